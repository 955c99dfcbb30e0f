#include "base/qxprog.h"
#include "base/settings.h"
#include "menu/menucmd.h"
#include "menu/menustate.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "menu/testreset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : {"QXMENU", "ZRMENU", "USER", "QXPERL", "ZRPERL", "NOSUCH", "TEMP", "TMP"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        env.set("QXCONFIG", tmp.file("none"));
        env.set("QXTEMP", tmp.path());
        env.set("HOME", "/home/op");
        base_reset_for_test();
        menu_reset_for_test();
        menus = MenuState{};
        menus.menuname = menus.menustack[0];
    }
    void TearDown() override
    {
        menu_reset_for_test();
        base_reset_for_test();
    }
    std::string expand(const char* text, int size = 64)
    {
        char out[256];
        return expandvars(text, out, size);
    }
    TempDir tmp;
    EnvGuard env;
};

TEST_F(Commands, VariableExpansion)
{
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
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.text), c.want) << c.text;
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
        std::snprintf(buf, sizeof buf, "%s", c.cmd);
        EXPECT_EQ(is_product_path(buf), c.want) << c.cmd;
        EXPECT_STREQ(buf, c.after);
    }
    char cmd[] = "/qx/bin/tool -a";
    EXPECT_EQ(std::string(menu_prepcmd(cmd)), tmp.path() + "/zr/bin/tool -a");
}

TEST_F(Commands, ScriptBecomesAPrivateBatchFile)
{
    make_dirs(tmp.file("zr/menus"));
    std::string longline(300, 'y');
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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char again[] = "/zr/menus/rep.sh";
    menu_prepcmd(again);
    EXPECT_EQ(std::string(menu_batname()), tmp.path() + "/$$ZR0001.bat") << "a name in use is skipped";
}

TEST_F(Commands, MissingScriptIsReported)
{
    char cmd[] = "/zr/menus/none.sh";
    EXPECT_EQ(menu_prepcmd(cmd), nullptr);
    EXPECT_STREQ(menu_batname(), "");
}

TEST_F(Commands, SubmenuPushAndReplace)
{
    menus.menudepth = 2;
    EXPECT_EQ(menu_push("sales"), 1);
    EXPECT_EQ(menus.menudepth, 3);
    EXPECT_STREQ(menus.menuname, "sales");
    EXPECT_EQ(menu_push("#report x"), 1);
    EXPECT_EQ(menus.menudepth, 3) << "'#' replaces the current menu";
    EXPECT_STREQ(menus.menustack[3], "report");
    std::string longname = "  " + std::string(40, 'n');
    EXPECT_EQ(menu_push(longname.c_str()), 1);
    EXPECT_EQ(std::strlen(menus.menuname), 32u);
    EXPECT_EQ(menus.entered, 1);
}

TEST_F(Commands, OverlongRunLineIsRefusedNotCut)
{
    std::string marker = tmp.file("ran");
    std::string cmd = "touch " + marker + " #" + std::string(300, 'x');
    EXPECT_EQ(menu_run(cmd.c_str(), "Long", 0), -1);
    EXPECT_FALSE(file_exists(marker.c_str()));
}

TEST_F(Commands, MenuNameFilter)
{
    EXPECT_EQ(menu_name_filter(nullptr, "dzrmenu"), 1);
    EXPECT_EQ(menu_name_filter(nullptr, "dzrmenu.hlp"), 0);
}

} // namespace
