/*
 * Tests how menu commands are prepared and run: variable expansion, product path rewriting,
 * scripts copied into numbered batch files in QXTEMP, submenu pushes and the breaks in name
 * dialogs. The `Commands` fixture points QXPROG, QXTEMP and QXCONFIG into a temporary directory,
 * clears user variables and resets the base and menu state. `ItemWaits` runs on the memory
 * console, with a report hook that records each message, `errfile` and the console mode, and with
 * a level disposition that counts the breaks reaching it.
 */
#include "base/basehooks.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "menu/menucmd.h"
#include "menu/menuloop.h"
#include "menu/menustate.h"
#include "platform/process.h"
#include "support/screen_fixture.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "menu/testreset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unset so that references to these variables expand as missing in every run.
        for (const char* n : {"QXMENU", "ZRMENU", "USER", "QXPERL", "ZRPERL", "NOSUCH", "TEMP", "TMP"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        env.set("QXCONFIG", tmp.file("none"));
        env.set("QXTEMP", tmp.path());
        env.set("HOME", "/home/op");
        base_reset_for_test();
        menu_reset_for_test();
        menus = MenuState{};
        // `menuname` points into the menu stack, as the menu code expects.
        menus.menuname = menus.menustack[0];
    }
    void TearDown() override
    {
        menu_reset_for_test();
        base_reset_for_test();
    }
    std::string expand(const char* text, int size = 64)
    {
        // The result is capped by `size`, which must stay within this 256-byte buffer.
        char out[256];
        return expandvars(text, out, size);
    }
    TempDir tmp;
    EnvGuard env;
};

TEST_F(Commands, VariableExpansion)
{
    // A value that names itself, to check that expansion stops.
    env.set("LOOP", "$LOOP$LOOP");
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"Menu of $USER", "Menu of  "},
        {"%HOME%/x", "/home/op/x"},
        {"$HOME and %HOME%", "/home/op and /home/op"},
        {"50% off", "50% off"},
        {"no variables", "no variables"},
    };
    // Per the cases, a missing variable such as $USER becomes a blank, and a lone % is kept.
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.text), c.want) << c.text;
    // A size of 8 leaves room for 7 characters, so "/home/op/long" is cut to "/home/o".
    EXPECT_EQ(expand("%HOME%/long", 8), "/home/o") << "the result holds size - 1 characters";
    EXPECT_LE(expand("$LOOP", 200).size(), 199u) << "a value that names itself stops";
}

TEST_F(Commands, ProductPaths)
{
    struct Case {
        const char* cmd;
        int want;
        const char* after;
    } cases[] = {
        {"/qx/bin/tool", 1, "/zr/bin/tool"}, {"/zr/bin/tool", 1, "/zr/bin/tool"},
        {"\\zr\\bin", 1, "\\zr\\bin"},       {"/ZR/bin/tool", 0, "/ZR/bin/tool"},
        {"/z", 0, "/z"},                     {"ls", 0, "ls"},
    };
    for (const Case& c : cases) {
        char buf[64];
        // The buffer is passed because `is_product_path` rewrites a qx prefix to zr in place.
        std::snprintf(buf, sizeof buf, "%s", c.cmd);
        EXPECT_EQ(is_product_path(buf), c.want) << c.cmd;
        EXPECT_STREQ(buf, c.after);
    }
    // `menu_prepcmd` puts the QXPROG directory in front of a product path.
    char cmd[] = "/qx/bin/tool -a";
    EXPECT_EQ(std::string(menu_prepcmd(cmd)), tmp.path() + "/zr/bin/tool -a");
    char backslashes[] = "\\qx\\bin\\tool a\\b";
    EXPECT_EQ(std::string(menu_prepcmd(backslashes)), tmp.path() + "/zr/bin/tool a\\b")
        << "the first word's backslashes become slashes";
}

TEST_F(Commands, ScriptBecomesAPrivateBatchFile)
{
    make_dirs(tmp.file("zr/menus"));
    std::string longline(300, 'y');
    // Line ending in " ~" joins the next line; there are also a blank line, a 300-character line
    // and a last line with no newline.
    write_file(tmp.file("zr/menus/rep.sh"), "copy a ~\nb\n\n" + longline + "\nlast");
    char cmd[] = "/zr/menus/rep.sh one two";
    std::string prepared = menu_prepcmd(cmd);
    std::string bat = menu_batname();
    EXPECT_EQ(bat, tmp.path() + "/$$ZR0000.bat");
    EXPECT_EQ(prepared, "'" + bat + "' one two") << "quoted so that $$ never expands";
    EXPECT_EQ(read_file(bat), "copy a b\n" + longline + "\nlast\n")
        << "joined, blank lines dropped, a long line whole, the last line run";
    struct stat st;
    ASSERT_EQ(stat(bat.c_str(), &st), 0);
    // The batch file is readable and writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char again[] = "/zr/menus/rep.sh";
    menu_prepcmd(again);
    EXPECT_EQ(std::string(menu_batname()), tmp.path() + "/$$ZR0001.bat") << "a name in use is skipped";
}

TEST_F(Commands, BackslashScriptPathIsRead)
{
    make_dirs(tmp.file("zr/menus"));
    write_file(tmp.file("zr/menus/rep.sh"), "echo hi\n");
    char cmd[] = "\\zr\\menus\\rep.sh one";
    std::string prepared = menu_prepcmd(cmd);
    EXPECT_EQ(prepared, "'" + tmp.path() + "/$$ZR0000.bat' one");
    EXPECT_EQ(read_file(menu_batname()), "echo hi\n");
}

// The shell and the process layer's splitter agree on the batch path,
// whatever the temporary directory's name holds.
TEST_F(Commands, BatchPathIsOneWordWithBlanksAndQuotes)
{
    make_dirs(tmp.file("zr/menus"));
    write_file(tmp.file("zr/menus/rep.sh"), "echo hi\n");
    std::string dir = tmp.file("it's my \"temp\"");
    make_dirs(dir);
    env.set("QXTEMP", dir);
    char cmd[] = "/zr/menus/rep.sh one";
    std::string prepared = menu_prepcmd(cmd);
    std::string bat = dir + "/$$ZR0000.bat";
    ASSERT_EQ(std::string(menu_batname()), bat);
    EXPECT_EQ(proc_words(prepared.c_str()), (std::vector<std::string>{bat, "one"}));
    // The shell's own word splitting must give the same two words as `proc_words`.
    FILE* sh = popen(("printf '%s\\n' " + prepared).c_str(), "r");
    ASSERT_NE(sh, nullptr);
    std::string out;
    for (int c; (c = std::fgetc(sh)) != EOF;)
        out += static_cast<char>(c);
    EXPECT_EQ(pclose(sh), 0);
    EXPECT_EQ(out, bat + "\none\n");
}

TEST_F(Commands, MissingScriptIsReported)
{
    char cmd[] = "/zr/menus/none.sh";
    // A missing script gives a null command and leaves the batch name empty.
    EXPECT_EQ(menu_prepcmd(cmd), nullptr);
    EXPECT_STREQ(menu_batname(), "");
}

TEST_F(Commands, SubmenuPushAndReplace)
{
    menus.menudepth = 2;
    // A plain name pushes a new menu and raises the depth by one. A name starting with '#'
    // replaces the top entry, keeping only its first word.
    EXPECT_EQ(menu_push("sales"), 1);
    EXPECT_EQ(menus.menudepth, 3);
    EXPECT_STREQ(menus.menuname, "sales");
    EXPECT_EQ(menu_push("#report x"), 1);
    EXPECT_EQ(menus.menudepth, 3) << "'#' replaces the current menu";
    EXPECT_STREQ(menus.menustack[3], "report");
    // Leading blanks are skipped and the 40-character name is cut to 32.
    std::string longname = "  " + std::string(40, 'n');
    EXPECT_EQ(menu_push(longname.c_str()), 1);
    EXPECT_EQ(std::strlen(menus.menuname), 32u);
    EXPECT_EQ(menus.entered, 1);
}

TEST_F(Commands, OverlongRunLineIsRefusedNotCut)
{
    std::string marker = tmp.file("ran");
    std::string cmd = "touch " + marker + " #" + std::string(300, 'x');
    // The line is over-long because of its comment, so it is refused with -1 and never run, which
    // the missing marker file shows.
    EXPECT_EQ(menu_run(cmd.c_str(), "Long", 0), -1);
    EXPECT_FALSE(file_exists(marker.c_str()));
}

TEST(MenuStubs, ZeroAnswersOne)
{
    // `menu_stub0` answers 1, and the other two stubs are only called.
    EXPECT_EQ(menu_stub0(), 1);
    menu_stub1();
    menu_stub2();
}

TEST_F(Commands, MenuNameFilter)
{
    // A name without the ".hlp" suffix passes, and a help file is filtered out.
    EXPECT_EQ(menu_name_filter(nullptr, "dzrmenu"), 1);
    EXPECT_EQ(menu_name_filter(nullptr, "dzrmenu.hlp"), 0);
}

// What an error report saw: its message, the file it named and the mode
// of the console.
struct Seen {
    std::string msg, file;
    bool program;
};
// Globals, because the report hook is a lambda without captures.
std::vector<Seen> seen;
con::MemConsole* watched;

// Counts breaks that get past a dialog to the level's handler.
int level_breaks; // breaks that reached the level's disposition
void level_handler() { ++level_breaks; }

// Item commands on the memory console, with the level's disposition a
// handler that counts what reaches it.
class ItemWaits : public ScreenTest {
protected:
    void SetUp() override
    {
        env.set("QXPROG", tmp.path());
        env.set("QXCONFIG", tmp.file("none"));
        env.set("QXTEMP", tmp.path());
        env.set("QXNAME", "keep");
        env.set("QXDATA", tmp.file("data"));
        // Data directory with a customer map file for the item commands.
        make_dirs(tmp.file("data/zarnel/cust"));
        write_file(tmp.file("data/zarnel/cust/map"), "x");
        make_dirs(tmp.file("zr/menus"));
        ScreenTest::SetUp(); // the settings are read afresh
        menu_reset_for_test();
        menus = MenuState{};
        menus.menudepth = 1;
        menus.menuname = menus.menustack[1];
        seen.clear();
        watched = &console;
        // Records each report with the console mode at that moment and returns 0.
        basehooks().report = [](const char* msg, int) {
            seen.push_back({msg, errfile, watched->in_program_mode()});
            return 0;
        };
        level_breaks = 0;
        // The level disposition that dialogs must restore when they end.
        brk_set(level);
    }
    void TearDown() override
    {
        basehooks().report = nullptr;
        menu_reset_for_test();
        ScreenTest::TearDown();
    }
    const BrkDisp level{BrkDisp::Handler, level_handler};
    TempDir tmp;
    EnvGuard env;
};

TEST_F(ItemWaits, ReportsWhilePreparingAreAnsweredInProgramMode)
{
    std::string prefix(300, 'p');
    // Expanding +LONGPFX+ yields 300 characters, making the command too long.
    env.set("LONGPFX", prefix);
    struct {
        const char* command;
        std::string msg, file;
    } cases[] = {
        {"/zr/menus/none.sh x", "Cannot create temp batch file", tmp.path() + "/zr/menus/none.sh"},
        {"+LONGPFX+true", "Command line too long", prefix + " true"},
    };
    for (const auto& c : cases) {
        seen.clear();
        con_restoremodes(); // an item is prepared in the modes found at start
        // Each failing command returns -1 after exactly one report made in program mode, and the
        // console then returns to its start modes.
        EXPECT_EQ(menu_run(c.command, "Item", 0), -1) << c.command;
        ASSERT_EQ(seen.size(), 1u) << c.command;
        EXPECT_EQ(seen[0].msg, c.msg);
        EXPECT_EQ(seen[0].file, c.file) << "the report names what failed";
        EXPECT_TRUE(seen[0].program) << c.command;
        EXPECT_FALSE(console.in_program_mode()) << c.command << ": the start modes come back";
    }
}

TEST_F(ItemWaits, BreakInADialogEndsOnlyTheDialog)
{
    const char* name = std::getenv("QXNAME");
    struct {
        const char* what;
        int (*run)();
    } cases[] = {
        {"run a menu", [] {
             char out[33] = "x";
             int r = menu_askname(out);
             // A break leaves the dialog with 0 and an empty name.
             return r == 0 && out[0] == '\0' ? 0 : 1;
         }},
        {"set file name", menu_setfile},
    };
    for (const auto& c : cases) {
        // Ctrl-C, which each dialog must take as a break and end only itself.
        console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
        EXPECT_EQ(c.run(), 0) << c.what;
        // The level handler is not reached, its disposition comes back, the menu depth stays at 1
        // and QXNAME is unchanged.
        EXPECT_EQ(level_breaks, 0) << c.what << ": the level is not left";
        EXPECT_EQ(brk_disposition(), level) << c.what;
        EXPECT_EQ(menus.menudepth, 1);
        EXPECT_STREQ(std::getenv("QXNAME"), name) << c.what;
    }
}

} // namespace
