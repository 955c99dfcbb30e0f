/*
 * Checks that the menu loader reads the fixed-layout menu files built by a Python writer script.
 * The tests cover clamped item counts, optional description and password parts, the search order
 * between QXMENU and the program tree, refused over-long paths, the three-try password box and the
 * info and loading screens. Each test writes a menu under the fixture's temporary tree, calls
 * menuload, then inspects the globals it fills (_menubuf rows, menureq, menudescs, menupw,
 * menuhelp) or the screen. SetUp clears the QX variables and points QXPROG at the tree before any
 * load, so every path is built from that tree. Error reports go into a vector instead of to the
 * screen, and running out of keys throws NoMoreKeys, so a test ends instead of blocking on input.
 */
#include "support/dialog_fixture.h"

#include "base/basehooks.h"
#include "base/errstate.h"
#include "base/pwcode.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "menu/menufile.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "dialogs/prompt.h"
#include "terminal/scrtext.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "dialogs/testreset.h"
#include "menu/testreset.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Thrown when the key queue runs dry, so a wait that would otherwise block forever ends the test
// step instead.
struct NoMoreKeys {};
void no_more_keys() { throw NoMoreKeys{}; }

// One captured error report: the message plus errnum, errsub and errfile as they stood when the
// report was made.
struct Report {
    std::string msg;
    int num, sub;
    std::string file;
};
std::vector<Report> reports;
// Report hook installed by SetUp: it records the report with the current error globals and returns
// 0, ignoring its second argument.
int capture_report(const char* msg, int)
{
    reports.push_back({msg, errnum, errsub, errfile});
    return 0;
}

std::vector<std::string> seen;
// Copies the 24 rows of 80 characters from scrimage; it runs from the debug hook, so a test can
// see a screen that is gone by the time the call returns.
void snapshot()
{
    seen.clear();
    for (int r = 0; r < 24; ++r)
        seen.push_back(std::string(reinterpret_cast<const char*>(scrimage.chars) + r * 80, 80));
}

std::string field(const char* p, int n) { return std::string(p, n); }
// Pads s with blanks to n characters; n must be at least s.size(), since the subtraction is
// unsigned.
std::string padded(const std::string& s, int n) { return s + std::string(n - s.size(), ' '); }

// Base menu: three items (a plain command, a '!' command and a blank-key note line), two
// descriptions and a password. The JSON object is left open so with() can append more fields.
const char* const BASIC = R"({"title": "Main Menu", "tag": "TAG1",
  "items": [{"key": "a", "text": "Alpha", "cmd": "echo alpha"},
            {"key": "B", "text": "Beta", "cmd": "!sub"},
            {"key": " ", "text": "Note"}],
  "descs": ["first", "second"], "password": "pw")";

class MenuFileTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Clears the menu globals so nothing loaded by an earlier test carries over.
        menu_reset_for_test();
        // Unsets every variable the loader reads here, so the host environment cannot steer the
        // menu path, the error log or the password keys.
        for (const char* name : {"QXMENU", "QXCONFIG", "QXERRORLOGFILE", "QXMENUPWKEY1", "QXMENUPWKEY2", "QXVER"})
            env.unset(name);
        // From here on, menus are looked up under <tree>/zr/menus.
        set_prog(tree.path());
        menus = tree.path() + "/zr/menus";
        make_dirs(menus);
        basehooks().report = capture_report;
        reports.clear();
        // No shadow columns or rows, so the screen columns checked below are not shifted.
        display.shadowcols = display.shadowrows = 0;
        // Breaks are ignored by default; single tests install their own disposition.
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        set_input_lost_handler(no_more_keys);
    }
    void TearDown() override
    {
        set_input_lost_handler(nullptr);
        set_debug_hook(nullptr);
        pwdboxoff();
        menu_reset_for_test();
        DialogTest::TearDown();
    }
    void set_prog(const std::string& dir)
    {
        env.set("QXPROG", dir);
        // base_reset_for_test makes the new QXPROG take effect; the zrpath file is pointed at a
        // name that does not exist under the tree.
        base_reset_for_test();
        qxprog_set_zrpath_for_test(tree.file("no-zrpath").c_str());
    }
    // Writes a menu file through the fixture writer; its path.
    std::string write_menu(const std::string& dir, const std::string& name, const std::string& desc)
    {
        std::string descfile = tree.write("desc.json", desc);
        std::string path = dir + "/" + name;
        // The writer script turns the JSON description into the binary menu; the path is
        // single-quoted for the shell, so it must not itself contain a quote.
        std::string cmd = "python3 " + std::string(TEST_SOURCE_DIR) + "/fixtures/menufile.py " + descfile + " '" + path + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    // Closes a description left open with one more field; e.g. with(BASIC, x) ends in ", x}".
    static std::string with(const std::string& desc, const std::string& more) { return desc + ", " + more + "}"; }
    // Text field of one loaded row, MENU_TEXTLEN bytes including its blank padding.
    static std::string row_text(int row) { return field(menu_row(row) + MENU_TEXT, MENU_TEXTLEN); }

    TempDir tree;
    std::string menus;
    EnvGuard env;
};

TEST_F(MenuFileTest, WriterLayoutMatchesTheFormat)
{
    // CR LF line ends, so both separator pairs read back as 0d0a.
    std::string path = write_menu(menus, "main", with(BASIC, R"("lineend": "\r\n")"));
    // An independent reading of the format with Python's struct.
    const char* reader = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
print(len(d))
count, title, tag = struct.unpack_from('<B34s', d, 0) + struct.unpack_from('8s', d, 36)
print(count, title.rstrip(b' ').decode(), tag.rstrip(b' ').decode(), sep='|')
for i in (1, 2, 3, 24):
    key, text = struct.unpack_from('<c34s', d, 112 * i)
    cmd, = struct.unpack_from('75s', d, 112 * i + 36)
    print(key.hex(), text.rstrip(b' ').decode(), cmd.rstrip(b' ').decode(), sep='|')
print(d[2800:2802].hex(), d[2802 + 76 * 25:2804 + 76 * 25].hex())
lines = struct.unpack_from('76s' * 25, d, 2802)
print(lines[0].strip().decode(), lines[1][:75].rstrip().decode(), lines[2][:75].rstrip().decode(), sep='|')
print(d[2804 + 76 * 25:].decode())
)PY";
    std::string script = tree.write("reader.py", reader);
    std::string out = run_output("python3 " + script + " '" + path + "'");
    // Offsets traced in the reader: 25 rows of 112 bytes fill 2800 bytes, two line-end bytes
    // follow, then 25 description lines of 76 bytes (1900 bytes), two more line-end bytes at 4702,
    // and the encoded password takes the rest, 16 bytes for a file of 4720.
    std::string pw = pw_encode("pw", menupw_first(), menupw_second());
    EXPECT_EQ(out, "4720\n"
                   "3|Main Menu|TAG1\n"
                   "61|Alpha|echo alpha\n"
                   "42|Beta|!sub\n"
                   "20|Note|\n"
                   "00||\n"
                   "0d0a 0d0a\n"
                   "|first|second\n" +
                       pw + "\n");
}

TEST_F(MenuFileTest, LoadsWhatTheWriterWrote)
{
    std::string path = write_menu(menus, "main", with(BASIC, R"("help": "##\nMain help\n")"));
    // Ask 0 means no password prompt, so no keys are needed even though the menu has a password.
    ASSERT_EQ(menuload("main", 0), 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(static_cast<unsigned char>(_menubuf[0]), 3);
    EXPECT_EQ(row_text(0), padded("Main Menu", 34));
    EXPECT_EQ(field(menu_row(0) + MENU_TAG, 8), padded("TAG1", 8));
    EXPECT_EQ(menu_row(1)[0], 'a');
    EXPECT_EQ(row_text(1), padded("Alpha", 34));
    EXPECT_EQ(field(menu_row(1) + MENU_CMD, 75), padded("echo alpha", 75));
    EXPECT_EQ(menu_row(2)[0], 'B');
    EXPECT_EQ(menu_row(3)[0], ' ');
    // Rows past the written items stay zero-filled.
    EXPECT_EQ(menu_row(24)[0], '\0');
    ASSERT_NE(menureq.descs, nullptr);
    EXPECT_EQ(menureq.descs, menudescs.table + 1) << "entry k describes item k + 1";
    EXPECT_STREQ(menureq.descs[0], "first");
    EXPECT_STREQ(menureq.descs[1], "second");
    // Description slots past those in the file read as empty strings.
    EXPECT_STREQ(menureq.descs[2], "");
    EXPECT_STREQ(menupw, pw_encode("pw", menupw_first(), menupw_second()));
    ASSERT_NE(menuhelp, nullptr);
    EXPECT_EQ(std::string(menuhelp), path + ".hlp");
    EXPECT_EQ(read_file(menuhelp), "##\nMain help\n") << "the writer puts the help file there";
}

TEST_F(MenuFileTest, OptionalPartsAndLineEnds)
{
    struct Case {
        const char* what;
        std::string more;
        bool descs;
        const char* desc1;
        bool password;
    };
    // Each case changes one thing in BASIC: the bytes after the item block, a file cut at a given
    // length, or the number of description lines. The "\rQ" case shows that the second line-end
    // byte is skipped unchecked. With no line end written, the two skipped bytes are the start of
    // the first description. With 24 description lines instead of 25, neither the descriptions nor
    // the password are expected.
    const Case cases[] = {
        {"LF", R"("lineend": "\n")", true, "first", true},
        {"CR LF", R"("lineend": "\r\n")", true, "first", true},
        {"CR and any byte", R"("lineend": "\rQ")", true, "first", true},
        {"no line end: the first byte is lost", R"("lineend": "")", true, "irst", false},
        {"exactly the item block", R"("truncate": 2800)", false, nullptr, false},
        {"24 description lines", R"("desclines": 24)", false, nullptr, false},
        {"a password cut short", R"("truncate": 4710)", true, "first", false},
    };
    for (const Case& c : cases) {
        // Reset between cases so the descriptions and password of the previous load cannot satisfy
        // this case's checks.
        menu_reset_for_test();
        write_menu(menus, "m", with(BASIC, c.more));
        ASSERT_EQ(menuload("m", 0), 1) << c.what;
        EXPECT_TRUE(reports.empty()) << c.what;
        EXPECT_EQ(menureq.descs != nullptr, c.descs) << c.what;
        if (c.descs && menureq.descs) {
            EXPECT_STREQ(menureq.descs[0], c.desc1) << c.what;
        }
        // A missing password is expected to match the encoding of the empty string, not a null
        // pointer.
        const char* want = pw_encode(c.password ? "pw" : "", menupw_first(), menupw_second());
        EXPECT_STREQ(menupw, want) << c.what;
    }
}

TEST_F(MenuFileTest, DescriptionKeepsSeventyFiveCharacters)
{
    std::string text(75, 'd');
    // desc76 sets the 76th byte of each description line, while the 75-character description fills
    // the bytes before it.
    write_menu(menus, "m", R"({"items": [{"key": "a", "text": "A"}], "desc76": "!", "descs": [")" + text + "\"]}");
    ASSERT_EQ(menuload("m", 0), 1);
    EXPECT_EQ(std::string(menureq.descs[0]), text);
    EXPECT_STREQ(menureq.descs[1], "") << "the 76th byte never shows";
}

TEST_F(MenuFileTest, ItemCountIsClampedTo24)
{
    // Counts above 24 read back as 24; 0, 7 and 24 pass unchanged.
    for (int count : {0, 7, 24, 25, 255}) {
        write_menu(menus, "m", R"({"count": )" + std::to_string(count) + "}");
        ASSERT_EQ(menuload("m", 0), 1) << count;
        EXPECT_EQ(static_cast<unsigned char>(_menubuf[0]), count > 24 ? 24 : count);
    }
}

TEST_F(MenuFileTest, FailuresAreReported)
{
    struct Case {
        const char* what;
        const char* desc; // null: no file
        int errnum;
        const char* msg;
    };
    // The short case cuts the file at 1000 bytes, well inside the 2800-byte item block.
    const Case cases[] = {
        {"no file", nullptr, -1, "Cannot access menu."},
        {"a short item block", R"({"truncate": 1000})", 36, "Error reading menu."},
    };
    for (const Case& c : cases) {
        reports.clear();
        std::string path = menus + "/bad";
        // Removes the file left by the previous case so the no-file case really finds none.
        std::remove(path.c_str());
        if (c.desc)
            write_menu(menus, "bad", c.desc);
        // Ask 1, but both failures come before any password prompt.
        EXPECT_EQ(menuload("bad", 1), 0) << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0].msg, c.msg);
        EXPECT_EQ(reports[0].num, c.errnum) << c.what;
        if (!c.desc) {
            EXPECT_EQ(reports[0].sub, 0);
            EXPECT_EQ(reports[0].file, path) << "the report names the menu";
        } else {
            EXPECT_GT(reports[0].sub, 2) << "the handle of the menu file";
        }
        ASSERT_NE(menuhelp, nullptr) << "the help name is made before the open";
        EXPECT_EQ(std::string(menuhelp), path + ".hlp");
    }
}

TEST_F(MenuFileTest, QxmenuDirectoryFirst)
{
    TempDir other;
    write_menu(menus, "m", R"({"title": "From PROG"})");
    // QXMENU names an empty directory, so the lookup falls back to the program tree.
    env.set("QXMENU", other.path());
    base_reset_for_test();
    ASSERT_EQ(menuload("m", 0), 1);
    EXPECT_EQ(row_text(0), padded("From PROG", 34)) << "not in QXMENU: taken from PROG";
    EXPECT_EQ(std::string(menuhelp), menus + "/m.hlp");

    // Once the QXMENU directory holds the menu, it wins over the program tree, and the help name
    // follows the file actually found.
    std::string there = write_menu(other.path(), "m", R"({"title": "From QXMENU"})");
    ASSERT_EQ(menuload("m", 0), 1);
    EXPECT_EQ(row_text(0), padded("From QXMENU", 34));
    EXPECT_EQ(std::string(menuhelp), there + ".hlp");

    // A 600-byte QXMENU cannot form a path, so it is skipped rather than treated as a failure.
    env.set("QXMENU", "/" + std::string(600, 'q'));
    base_reset_for_test();
    ASSERT_EQ(menuload("m", 0), 1) << "a QXMENU path that cannot be formed is not looked at";
    EXPECT_EQ(row_text(0), padded("From PROG", 34));
}

TEST_F(MenuFileTest, PathsThatDoNotFitAreRefused)
{
    // A 600-byte name fails before any path is built, so menuhelp stays null.
    EXPECT_EQ(menuload(std::string(600, 'n').c_str(), 0), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].msg, "Cannot access menu.");
    EXPECT_EQ(reports[0].num, -1);
    EXPECT_EQ(menuhelp, nullptr);

    // A path four bytes too long must not be cut into the name of another menu.
    const std::string name = "menuname" + std::string(20, 'x');
    std::string prog = tree.path() + "/" + std::string(200, 'p');
    // rest is chosen so that full (prog, the 10 bytes of "/zr/menus/" and the name) is exactly
    // sizeof errfile + 3 bytes long.
    int rest = static_cast<int>(sizeof errfile) + 3 - static_cast<int>(prog.size() + 1 + 10 + name.size());
    ASSERT_GT(rest, 0);
    ASSERT_LT(rest, 256);
    prog += "/" + std::string(rest, 'q');
    make_dirs(prog + "/zr/menus");
    std::string full = prog + "/zr/menus/" + name;
    ASSERT_EQ(full.size(), sizeof errfile + 3);
    // cut keeps sizeof errfile - 1 bytes, what fits a buffer of that size with its terminator: the
    // same path with the name four 'x' shorter.
    std::string cut = full.substr(0, sizeof errfile - 1);
    // A decoy menu stored under the truncated name; the load of the full name must fail rather
    // than open it.
    write_menu(prog + "/zr/menus", cut.substr(cut.rfind('/') + 1), R"({"title": "Wrong menu"})");
    set_prog(prog);
    reports.clear();
    EXPECT_EQ(menuload(name.c_str(), 0), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].msg, "Cannot access menu.");
    EXPECT_NE(row_text(0), padded("Wrong menu", 34));
}

TEST_F(MenuFileTest, PasswordThreeTries)
{
    struct Case {
        const char* what;
        std::string more; // added to the menu's description
        int ask;
        const char* keys;
        int result;
        int keys_left;
        bool screen; // the password screen was shown
    };
    // keys_left counts what stays queued. In the three-wrong case the box takes three tries and
    // leaves the 7 keys of secret[ENTR]. The empty password behaves like none. With other key
    // words the stored password is encoded differently, so typing secret never matches.
    const Case cases[] = {
        {"no password", "", 1, "zz", 1, 2, false},
        {"the empty password", R"("descs": [], "password": "")", 1, "zz", 1, 2, false},
        {"right at once", R"("descs": [], "password": "secret")", 1, "secret[ENTR]zz", 1, 2, true},
        {"right on the third try", R"("descs": [], "password": "secret")", 1, "one[ENTR]two[ENTR]secret[ENTR]", 1, 0,
         true},
        {"three wrong", R"("descs": [], "password": "secret")", 1, "one[ENTR]two[ENTR]three[ENTR]secret[ENTR]", 0, 7,
         true},
        // A break at a level that ignores it is no try: the box asks for the same try again.
        {"a break, then right", R"("descs": [], "password": "secret")", 1, "one[BRKY]secret[ENTR]zz", 1, 2, true},
        {"a break in the second try", R"("descs": [], "password": "secret")", 1,
         "one[ENTR]t[BRKY][BRKY]two[ENTR]secret[ENTR]zz", 1, 2, true},
        {"a break, then three wrong", R"("descs": [], "password": "secret")", 1,
         "[BRKY]one[ENTR]two[ENTR]three[ENTR]secret[ENTR]", 0, 7, true},
        {"not asked", R"("descs": [], "password": "secret")", 0, "zz", 1, 2, false},
        {"other key words", R"("descs": [], "password": "secret", "pwkeys": ["ABCD", "EFGHIJKL"])", 1,
         "secret[ENTR]secret[ENTR]secret[ENTR]", 0, 0, true},
    };
    for (const Case& c : cases) {
        reports.clear();
        // Drops keys a previous case left, so the count starts from this case's input.
        drop_keys();
        // Fills the screen with a pattern; a row that differs afterwards shows that the password
        // screen was drawn.
        show_pattern(24);
        std::string desc = R"({"title": "Payroll", "items": [{"key": "a", "text": "A"}])";
        desc += c.more.empty() ? "}" : ", " + c.more + "}";
        write_menu(menus, "pm", desc);
        keys(c.keys);
        EXPECT_EQ(menuload("pm", c.ask), c.result) << c.what;
        EXPECT_EQ(keystr_count(), c.keys_left) << c.what;
        if (c.result) {
            EXPECT_TRUE(reports.empty()) << c.what;
        } else {
            ASSERT_EQ(reports.size(), 1u) << c.what;
            EXPECT_EQ(reports[0].msg, "Cannot execute menu");
            EXPECT_EQ(reports[0].num, 22);
            EXPECT_EQ(reports[0].sub, 0);
        }
        EXPECT_EQ(plane_row(5) != pattern(5), c.screen) << c.what << ": the password screen";
    }
}

// Thrown by the break handler, so the break leaves menuload by unwinding.
struct LevelLeft {};
void leave_level() { throw LevelLeft{}; }

TEST_F(MenuFileTest, ABreakThatLeavesTheLevelTakesTheBoxDownWithoutError22)
{
    write_menu(menus, "pm", R"({"title": "Payroll", "descs": [], "password": "secret"})");
    int depth = brk_depth();
    int hold = scrimage.holdlevel;
    brk_set_handler(leave_level);
    // After one wrong try the break falls inside the second, leaving the 7 keys of secret[ENTR]
    // unread.
    keys("one[ENTR]ab[BRKY]secret[ENTR]");
    EXPECT_THROW(menuload("pm", 1), LevelLeft);
    EXPECT_TRUE(reports.empty()) << "no error 22";
    EXPECT_EQ(keystr_count(), 7) << "nothing read after the break";
    // Unwinding must undo the break level and the screen hold that the box pushed.
    EXPECT_EQ(brk_depth(), depth);
    EXPECT_EQ(scrimage.holdlevel, hold) << "the box is down";
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(plane_row(r).find("Enter menu password"), std::string::npos) << r;
}

TEST_F(MenuFileTest, PasswordScreenShowsTheTitle)
{
    write_menu(menus, "pm", R"({"title": "Payroll Menu", "descs": [], "password": "pw"})");
    // [DBUG] calls snapshot while the password box is still on screen.
    set_debug_hook(snapshot);
    keys("[DBUG]pw[ENTR]");
    ASSERT_EQ(menuload("pm", 1), 1);
    ASSERT_EQ(seen.size(), 24u);
    // The screen header: a box of the title's width plus four, centred on rows 0 to 2.
    EXPECT_EQ(seen[1].substr(33, 14), " Payroll Menu ");
    bool prompt = false;
    for (const std::string& row : seen)
        prompt = prompt || row.find("Enter menu password: ") != std::string::npos;
    EXPECT_TRUE(prompt);
    EXPECT_EQ(plane_row(10).find("Enter menu password"), std::string::npos) << "the box is gone";
}

TEST_F(MenuFileTest, Padlen)
{
    struct Case {
        const char* text;
        int n, want;
    };
    // Each case expects the length with trailing blanks and NULs dropped; a NUL or blank before a
    // later character still counts, so "\0\0x" gives 3.
    const Case cases[] = {
        {"abc  ", 5, 3}, {"ab\0\0 ", 5, 2}, {"     ", 5, 0}, {"abcdef", 3, 3}, {"", 0, 0}, {"a b \0", 5, 3}, {"\0\0x", 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padlen(c.text, c.n), c.want) << c.text;
}

TEST_F(MenuFileTest, CenterColumnFromTheLongestText)
{
    struct Case {
        std::vector<int> lengths;
        int want;
    };
    // The expected columns are 40 minus half the longest text rounded up: longest 9 gives 40 - 5 =
    // 35, 34 gives 23, and no items gives 40.
    const Case cases[] = {{{}, 40}, {{5, 9, 3}, 35}, {{34}, 23}, {{1}, 39}};
    for (const Case& c : cases) {
        std::string items;
        for (int n : c.lengths)
            items += std::string(items.empty() ? "" : ", ") + R"({"key": "k", "text": ")" + std::string(n, 't') + "\"}";
        write_menu(menus, "m", R"({"items": [)" + items + "]}");
        ASSERT_EQ(menuload("m", 0), 1);
        EXPECT_EQ(menu_centercol(), c.want);
    }
}

TEST_F(MenuFileTest, BannerAndLoadingScreens)
{
    // The pattern goes down first, so the clear can be seen.
    show_pattern(24);
    menu_loading("Payroll \\Iupdate\\I");
    EXPECT_EQ(plane_row(6).substr(25, 29), "Zarnel programs and this menu");
    EXPECT_EQ(plane_row(12).substr(30, 19), "Loading Program For");
    EXPECT_EQ(plane_row(14).substr(33, 14), "Payroll update") << "through the markup";
    EXPECT_NE(plane_row(5), pattern(5)) << "the screen was cleared";
    // The cursor is left at row 20, column 0.
    EXPECT_EQ(currow, 20);
    EXPECT_EQ(curcol, 0);
}

TEST_F(MenuFileTest, InformationScreenWaitsForEnter)
{
    write_menu(menus, "m", R"({"title": "T", "tag": "TAG1"})");
    ASSERT_EQ(menuload("m", 0), 1);
    set_debug_hook(snapshot);
    // The debug key takes the snapshot; a, b and the cursor key are read and ignored until Enter,
    // and c stays queued.
    keys("[DBUG]ab[CDWN][ENTR]c");
    menu_info();
    EXPECT_EQ(keystr_count(), 1) << "every key up to Enter is taken";
    ASSERT_EQ(seen.size(), 24u);
    EXPECT_NE(seen[6].find("Zarnel programs and this menu"), std::string::npos);
    EXPECT_EQ(seen[11].substr(30, 19), "User-Definable Menu");
    int v = static_cast<int>(std::strlen(MENU_VERSION));
    // The version string is centred, starting at (80 - length) / 2.
    EXPECT_EQ(seen[12].substr((80 - v) / 2, v), MENU_VERSION);
    EXPECT_EQ(seen[14].substr(36, 8), "TAG1    ") << "the tag field as the menu holds it";
    EXPECT_NE(seen[20].find("To Return To Menu ]"), std::string::npos);
}

TEST_F(MenuFileTest, TitleAndTagExpanded)
{
    // One variable for the $NAME form in the title and one for the %NAME% form in the tag.
    env.set("DALVO_T_USER", "ann");
    env.set("DT_TAG", "LONGVALUE123");
    base_reset_for_test();
    write_menu(menus, "m", R"({"title": "Menu of $DALVO_T_USER", "tag": "%DT_TAG%"})");
    ASSERT_EQ(menuload("m", 0), 1);
    show_pattern(24);
    // The terminators the menu loop puts after the title and the tag.
    char* row = menu_row(0);
    // The title ends after its last non-blank and the tag after MENU_TAGLEN bytes.
    row[MENU_TEXT + padlen(row + MENU_TEXT, MENU_TEXTLEN)] = '\0';
    row[MENU_TAG + MENU_TAGLEN] = '\0';
    // menu_descr_strings expands both fields in place, returns the tag and fills menureq.title and
    // menureq.tag.
    char* tag = menu_descr_strings(row + MENU_TAG, row + MENU_TEXT);
    EXPECT_STREQ(menureq.title, "Menu of ann");
    EXPECT_STREQ(tag, "LONGVALU") << "the tag holds 8 characters";
    EXPECT_EQ(menureq.tag, tag);
    EXPECT_STREQ(row + MENU_TEXT, "Menu of ann") << "and the menu holds them too";
    EXPECT_STREQ(row + MENU_TAG, "LONGVALU");
    EXPECT_NE(plane_row(3), pattern(3)) << "the screen was cleared";
}

} // namespace
