/*
 * Drives the line, number, password and yes/no prompts and the password box on the memory screen,
 * with keys stuffed as text and the outcome read back from the screen plane, the cursor and the
 * keys left over. The Prompts fixture counts bells instead of ringing them, turns off shadows and
 * needenter, sets the Popup colours, ignores breaks and fills 25 rows with a pattern to compare
 * against; TearDown takes down any password box and the debug hook. Client cases install a
 * RecordingRemote, a LinkPeer or a socketpair client, and expect each field to be announced,
 * entered and withdrawn in that order. Break cases push a handler and check brk_depth ends where
 * it started.
 */
#include "support/dialog_fixture.h"

#include "base/basehooks.h"
#include "client/client.h"
#include "terminal/brkhandler.h"
#include "dialogs/fldedit.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "dialogs/msgbox.h"
#include "dialogs/prompt.h"
#include "link_peer.h"
#include "support/remote_fake.h"
#include "terminal/scrtext.h"
#include "client/testreset.h"
#include "dialogs/testreset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Frame characters the tests expect where boxes are drawn: TL opens a box's top row and BL its
// bottom row, H fills those rows and V stands at the sides.
constexpr char H = static_cast<char>(255), V = 10, TL = 7, BL = 1;

// Global, because the bell hook is a plain function; it is zeroed in SetUp and before each case
// that checks it.
int bells = 0;
void count_bell() { ++bells; }

class Prompts : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        basehooks().bell = count_bell;
        bells = 0;
        // With no shadow a box covers exactly its frame, so the column arithmetic in the box tests
        // holds.
        display.shadowcols = display.shadowrows = 0;
        display.needenter = 0;
        colorscheme.PopupNormal = 0x1F;
        colorscheme.PopupInverse = 0x71;
        // Breaks do nothing unless a test installs its own handler.
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        show_pattern(25);
    }
    void TearDown() override
    {
        // Takes down a password box that a failing test left up, so it cannot leak into the next
        // test.
        pwdboxoff();
        set_debug_hook(nullptr);
        DialogTest::TearDown();
    }
};

TEST_F(Prompts, VersionOption)
{
    struct Case {
        std::vector<const char*> args;
        int want;
    };
    // Taken together, these expect a case-blind match of "-ver" up to the full "-version": "-v"
    // and "-versions" fail, and a further argument after the option does not matter.
    const Case cases[] = {
        {{"dalvo", "-VERSION"}, 1}, {{"dalvo", "-ver"}, 1}, {{"dalvo", "-Ver", "x"}, 1},
        {{"dalvo", "-v"}, 0},       {{"dalvo", "-versions"}, 0}, {{"dalvo"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        testing::internal::CaptureStdout();
        int got = version_option(static_cast<int>(argv.size()), argv.data(), "dalvo 1.0");
        // Flushes so that anything printed reaches the capture before it is read back.
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.want) << c.args.back();
        EXPECT_EQ(out, c.want ? "dalvo 1.0\n" : "") << c.args.back();
    }
}

TEST_F(Prompts, ScreenHeaderBox)
{
    std::string title(20, 'T');
    screen_header(nullptr, title.c_str());
    // A 20-character title gives a box 24 wide (22 fill plus two corners), centred at (80 - 24) /
    // 2 = 28 with 28 blanks after it.
    EXPECT_EQ(plane_row(0), std::string(28, ' ') + TL + std::string(22, H) + char(9) + std::string(28, ' '));
    EXPECT_EQ(plane_row(1), std::string(28, ' ') + V + ' ' + title + ' ' + V + std::string(28, ' '));
    EXPECT_EQ(plane_row(2).substr(28, 1), std::string(1, BL));
    EXPECT_EQ(plane_row(3), std::string(80, ' '));
    // The cursor ends at row 4, column 0, below the three-row box and one blank row.
    EXPECT_EQ(currow, 4);
    EXPECT_EQ(curcol, 0);

    setenv("QXVER", "yes", 1);
    screen_header("v2.1", "Menu");
    // With QXVER set, the four-character version ends in column 79, so it starts at 80 - 4 = 76.
    EXPECT_EQ(plane_row(0).substr(76), "v2.1") << "ends in column 79";
    screen_title("v2.1", "Title");
    // QXVER is unset before the later header, so that call shows it is read each time rather than
    // once.
    unsetenv("QXVER");
    // "Title" is centred at (80 - 5) / 2 = 37, and 37 + 5 + 34 + 4 fill the 80 columns.
    EXPECT_EQ(plane_row(0), std::string(37, ' ') + "Title" + std::string(34, ' ') + "v2.1");
    EXPECT_EQ(plane_row(1), std::string(80, '\0'));
    EXPECT_EQ(currow, 4);
    screen_header("v2.1", "Menu");
    EXPECT_EQ(plane_row(0).substr(76), std::string(4, ' ')) << "QXVER off";
}

TEST_F(Prompts, LineInput)
{
    struct Case {
        const char* keys;
        int length;
        bool spaces, needenter;
        const char* want;
        int left; // keys not taken
        int bells;
    };
    // The cases trace the rules: blanks are dropped unless inputsp is used; a leading [BS  ] does
    // nothing; [CLFT] takes back the last character ("ac" becomes "a"); a full line ends by itself
    // unless needenter is set, in which case each extra key rings and Enter still ends it; [CDWN]
    // ends the line and leaves what follows; running out of keys returns what was typed.
    const Case cases[] = {
        {"abc[ENTR]", 10, false, false, "abc", 0, 0},
        {"a b[ENTR]", 10, false, false, "ab", 0, 0},
        {"a b[ENTR]", 10, true, false, "a b", 0, 0},
        {"[BS  ]ab[BS  ]c[CLFT]d[ENTR]", 10, false, false, "ad", 0, 0},
        {"abcdefghijklmnopq", 16, false, false, "abcdefghijklmnop", 1, 0},
        {"abcdefghijklmnopqr[ENTR]", 16, false, false, "abcdefghijklmnop", 3, 0},
        {"abcdefghijklmnopqr[ENTR]", 16, false, true, "abcdefghijklmnop", 0, 2},
        {"abcd[BS  ]e[ENTR]", 4, false, true, "abce", 0, 0},
        {"ab[CDWN]x", 4, false, false, "ab", 1, 0},
        {"ab", 4, false, false, "ab", 0, 0}, // end of input
    };
    for (const Case& c : cases) {
        bells = 0;
        display.needenter = c.needenter;
        keys(c.keys);
        char buffer[32];
        // Filling with 'Z' makes STREQ prove the routine wrote a terminator right after the text.
        std::memset(buffer, 'Z', sizeof buffer);
        cursor_to(5, 0);
        int n = c.spaces ? inputsp(buffer, c.length) : inputline(buffer, c.length);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.want))) << c.keys;
        EXPECT_STREQ(buffer, c.want) << c.keys;
        EXPECT_EQ(bells, c.bells) << c.keys;
        EXPECT_EQ(plane_row(5).substr(0, n), c.want) << "echoed: " << c.keys;
        // The routine always moves to a new line, even when the line ended without Enter.
        EXPECT_EQ(currow, 6) << "a new line after the input";
        EXPECT_EQ(keystr_count(), c.left) << c.keys;
        drop_keys();
    }
}

// With a client the line is a field of its own, announced around the
// field editor's exchange and withdrawn however the exchange ends.
TEST_F(Prompts, AClientEditsTheLineAsAField)
{
    // The field sits where the cursor stands (row 5, column 4), as wide as the length asked for;
    // the number form adds "edit 10".
    const std::string layout = "5,4 10x1 len 10 id 32767";
    const std::string number = "5,4 6x1 len 6 edit 10 id 32767";
    struct Case {
        const char* what;
        bool number, sent;
        RemoteEnd end;
        const char* text;
        int want;
        std::vector<std::string> calls;
    };
    // The three calls are expected whether the client typed text, could not enter the field, broke
    // off or went away; only a field the client left with text yields characters.
    const Case cases[] = {
        {"a line answered", false, true, RemoteEnd::left, "abc", 3,
         {"layout 1 " + layout, "enter 5,4 10x1 len 10 flags 0 exits 13 10 266", "layout 2 " + layout}},
        {"a number field", true, true, RemoteEnd::left, "42", 2,
         {"layout 1 " + number, "enter 5,4 6x1 len 6 edit 10 flags 0 exits 13 10 266", "layout 2 " + number}},
        {"the field could not be entered", false, false, RemoteEnd::left, "abc", 0,
         {"layout 1 " + layout, "enter 5,4 10x1 len 10 flags 0 exits 13 10 266", "layout 2 " + layout}},
        {"the client broke off", false, true, RemoteEnd::brk, "abc", 0,
         {"layout 1 " + layout, "enter 5,4 10x1 len 10 flags 0 exits 13 10 266", "layout 2 " + layout}},
        {"the client went away", false, true, RemoteEnd::gone, "abc", 0,
         {"layout 1 " + layout, "enter 5,4 10x1 len 10 flags 0 exits 13 10 266", "layout 2 " + layout}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRemote remote;
        remote.field_sent = c.sent;
        remote.field_end = c.end;
        remote.field_text = c.text;
        char buffer[11];
        std::memset(buffer, 'Z', sizeof buffer);
        cursor_to(5, 4);
        int depth = brk_depth();
        EXPECT_EQ(c.number ? inputnl(buffer, 6) : inputline(buffer, 10), c.want);
        // Substring 0 of c.want yields an empty string in the failing cases, so the buffer must be
        // terminated even then.
        EXPECT_EQ(std::string(buffer), std::string(c.text).substr(0, static_cast<size_t>(c.want)));
        EXPECT_EQ(remote.calls, c.calls);
        // The depth check proves any break level pushed around the exchange is popped on every way
        // out.
        EXPECT_EQ(brk_depth(), depth);
    }
    RecordingRemote remote;
    remote.field_end = RemoteEnd::left;
    char buffer[11];
    inputnl(buffer, 6);
    inputline(buffer, 10);
    // A plain inputline right after inputnl must send a plain layout, so the number mode does not
    // stay on.
    EXPECT_EQ(remote.calls.back(), "layout 2 " + layout) << "the number flag is one-shot";
}

TEST_F(Prompts, AClientsBreakReachesTheCallerAfterTheLayoutIsWithdrawn)
{
    RecordingRemote remote;
    remote.field_end = RemoteEnd::brk;
    char buffer[11];
    cursor_to(5, 4);
    int depth = brk_depth();
    std::vector<std::string> seen;
    // Pushes a level whose handler throws BreakJump, so the break can be caught here.
    brk_push();
    brk_set_handler(brk_handler);
    try {
        inputline(buffer, 10);
    } catch (const BreakJump&) {
        // Copies the calls at the moment the break arrives; three entries, the last a withdrawal,
        // show the layout went away before the caller saw the break.
        seen = remote.calls;
    }
    brk_pop_quiet();
    ASSERT_EQ(seen.size(), 3u) << "the break went on to the caller's handler";
    EXPECT_EQ(seen[2], "layout 2 5,4 10x1 len 10 id 32767");
    EXPECT_EQ(brk_depth(), depth);
}

TEST_F(Prompts, TypedAheadKeysGoIntoTheLineBeforeTheClientTakesIt)
{
    LinkPeer link;
    // The client answers with key 13 and the record text "abcd" of length 4.
    link.give(LinkPeer::message(CM_FIELD_LEAVE, {0, 13, 0, 0, 0, 0, 0, 0, 0}, "abcd", 4));
    keys("ab");
    char buffer[11];
    cursor_to(5, 0);
    // The typed-ahead "ab" is used up first and the client's answer returns all four characters.
    EXPECT_EQ(inputline(buffer, 10), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(keystr_count(), 0);
    EXPECT_EQ(plane_row(5).substr(0, 4), "abcd") << "the answer is on the screen";
    EXPECT_EQ(link.sent_types(), (std::vector<int>{CM_FIELD_LAYOUT, CM_FIELD_ENTER, CM_FIELD_LAYOUT}));

    keys("xy[ENTR]");
    // When Enter is already typed, the line ends on the console: the field is laid out and
    // withdrawn but never entered.
    EXPECT_EQ(inputline(buffer, 10), 2) << "Enter typed ahead ends the line on the console";
    EXPECT_STREQ(buffer, "xy");
    EXPECT_EQ(link.sent_types(), (std::vector<int>{CM_FIELD_LAYOUT, CM_FIELD_LAYOUT}));
}

TEST_F(Prompts, BlanksOnlyOnce)
{
    char buffer[11];
    keys("a b[ENTR]c d[ENTR]");
    // "a b" keeps its blank and counts 3; the next plain call reads "c d" without the blank.
    EXPECT_EQ(inputsp(buffer, 10), 3);
    EXPECT_EQ(inputline(buffer, 10), 2) << "the flag is one-shot";
    EXPECT_STREQ(buffer, "cd");
}

TEST_F(Prompts, PromptLinesWriteThePromptPlainOnTheNextRow)
{
    using PromptFn = int (*)(int, const char*, char*, int);
    struct Case {
        const char* what;
        PromptFn fn;
        int row, indent;
        const char* prompt;
        int length;
        const char* keys;
        int want;
        const char* shown;
    };
    const Case cases[] = {
        {"a line", prompt_line, 3, 2, "Name\\R: ", 10, "x[ENTR]", 1, "  Name\\R: x"},
        {"a password", getpasswd, 2, 1, "Password: ", 16, "pw[ENTR]", 2, " Password: ##"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[17];
        cursor_to(c.row, 0);
        keys(c.keys);
        // Each prompt is written at the indent on the row below the cursor, and the cursor ends
        // one row further down.
        EXPECT_EQ(c.fn(c.indent, c.prompt, buffer, c.length), c.want);
        EXPECT_EQ(plane_row(c.row + 1).substr(0, std::strlen(c.shown)), c.shown);
        EXPECT_EQ(currow, c.row + 2);
    }
}

TEST_F(Prompts, PasswordInputShowsHashesOnly)
{
    char buffer[17];
    cursor_to(7, 0);
    keys("se cr[BS  ]et[ENTR]");
    // "se cr", then a backspace and "et", gives "se cet": blanks are kept in passwords.
    EXPECT_EQ(readpasswd(buffer, 16), 6);
    EXPECT_STREQ(buffer, "se cet");
    // Six '#' cover the text, and column 6 still shows the pattern, so nothing is drawn past the
    // input.
    EXPECT_EQ(plane_row(7).substr(0, 7), "######" + std::string(1, pattern(7)[6]));
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(plane_row(r).find("se"), std::string::npos) << "the text never shows, row " << r;

    keys("abcdefghijklmnopXYZ");
    std::memset(buffer, 'Z', sizeof buffer);
    display.needenter = 1;
    // Nineteen keys for a length of 16 stop after the sixteenth key, leaving "XYZ", even with
    // needenter on.
    EXPECT_EQ(readpasswd(buffer, 16), 16) << "ends by itself, QXME or not";
    EXPECT_STREQ(buffer, "abcdefghijklmnop");
    EXPECT_EQ(keystr_count(), 3);
    drop_keys();

    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(readpasswd(buffer, 16), 0) << "end of input";
    EXPECT_STREQ(buffer, "");
}

TEST_F(Prompts, Enterpw)
{
    cursor_to(4, 0); // where a password prompt on row 2 left it
    keys("one[ENTR]");
    // The prompt goes on the row below the cursor (5), and the password is echoed as '#'.
    EXPECT_STREQ(enterpw("Menu", 0, 0), "one");
    EXPECT_EQ(plane_row(5).substr(0, 23), "Enter Menu Password: ##");
    keys("two[ENTR]");
    // Form 1 echoes plainly, on row 7, below the earlier prompt.
    EXPECT_STREQ(enterpw0(0, 1), "two");
    EXPECT_EQ(plane_row(7).substr(0, 19), "Enter Password: two") << "form 1 is the line input";
}

TEST_F(Prompts, PasswordWithAClientGoesToTheFieldEditor)
{
    // The client answers the field editor's FIELD_ENTER with a FIELD_LEAVE
    // that carries the typed text in its record area and Enter as its key.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    client_reset_for_test();
    // The client reads and writes on sv[1]; the test writes its reply into sv[0].
    client_setup(1, sv[1], sv[1]);
    std::string leave;
    // Writes 16-bit values with the high byte first: 13 becomes bytes 0x00 and 0x0D.
    auto w16 = [&leave](int v) {
        leave += static_cast<char>((v >> 8) & 0xFF);
        leave += static_cast<char>(v & 0xFF);
    };
    // Text padded with blanks to the 16-byte field; readpasswd returns 4 once the trailing blanks
    // are cut.
    std::string text = "pass" + std::string(12, ' ');
    for (int v : {0, int{CM_FIELD_LEAVE}, 1, 16, 16, 0, 0, 18, 0, 0})
        w16(v);
    for (int v : {0, 13, 0, 0, 0, 0, 0, 0, 0})
        w16(v);
    leave += text;
    ASSERT_EQ(write(sv[0], leave.data(), leave.size()), static_cast<ssize_t>(leave.size()));

    char buffer[17];
    std::memset(buffer, 'Z', sizeof buffer);
    cursor_to(4, 9);
    EXPECT_EQ(readpasswd(buffer, 16), 4);
    EXPECT_STREQ(buffer, "pass") << "trailing blanks cut";
    std::string row = plane_row(4);
    EXPECT_EQ(row.substr(9, 16), std::string(16, '#')) << "the field's length, row and column reached the editor";
    // Columns 8 and 25 just outside the 16 '#' still hold the pattern, so the mask covers the
    // field exactly.
    EXPECT_EQ(row[8], pattern(4)[8]);
    EXPECT_EQ(row[25], pattern(4)[25]);
    close(sv[0]);
    // Closes both ends and resets the client so later tests run without one.
    close(sv[1]);
    client_reset_for_test();
}

TEST_F(Prompts, BreakDuringInput)
{
    char buffer[17];
    int depth = brk_depth();
    std::memset(buffer, 'Z', sizeof buffer);
    keys("ab[BRKY]cd");
    // A break in a line input returns what was typed before it and swallows the break.
    EXPECT_EQ(inputline(buffer, 16), 2) << "a break ends the line";
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(brk_depth(), depth);

    std::memset(buffer, 'Z', sizeof buffer);
    keys("se[BRKY]");
    bool thrown = false;
    brk_push();
    brk_set_handler(brk_handler);
    try {
        readpasswd(buffer, 16);
    } catch (const BreakJump&) {
        thrown = true;
    }
    // A password input passes the break on; after the catch its buffer's first two bytes are zero.
    brk_pop_quiet();
    EXPECT_TRUE(thrown) << "the break goes on";
    EXPECT_EQ(buffer[0], '\0') << "terminated, nothing typed kept";
    EXPECT_EQ(buffer[1], '\0');
}

TEST_F(Prompts, MapAnswer)
{
    struct Case {
        int key;
        const char* pairs;
        int want;
    };
    // Letters come back upper-cased; the pairs string maps its first letter of each pair to the
    // second (J to Y, K to N), and a letter with no pair is just upper-cased; 266, 13 and '1' pass
    // through unchanged.
    const Case cases[] = {
        {'y', nullptr, 'Y'}, {'Y', "", 'Y'},    {'j', "JYKN", 'Y'}, {'k', "JYKN", 'N'},
        {'q', "JY", 'Q'},    {266, nullptr, 266}, {13, nullptr, 13},  {'1', nullptr, '1'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapanswer(c.key, c.pairs), c.want) << c.key;
    // The map is indexed by letter minus 'A'.
    answermap['O' - 'A'] = 'Y';
    EXPECT_EQ(mapanswer('o', nullptr), 'Y');
    EXPECT_EQ(mapanswer('o', "OK"), 'K') << "a pair comes before the map";
}

TEST_F(Prompts, YesNo)
{
    struct Case {
        const char* keys;
        int needenter;
        int want;
        const char* left;
    };
    const Case cases[] = {
        {"[ENTR]", 0, 0, ""},        {"y", 0, 1, ""},        {"xy", 0, 1, ""},       {"n", 0, 0, ""},
        {"y[ENTR]", 1, 1, ""},       {"x[ENTR]y[ENTR]", 1, 1, ""}, {"yn[ENTR]", 1, 0, ""},
        {"[CDWN]y", 0, 0, "y"},
    };
    for (const Case& c : cases) {
        display.needenter = c.needenter;
        keys(c.keys);
        cursor_to(8, 0);
        // The "\R" marks are dropped from the shown prompt, unlike prompt_line, which shows them
        // as they stand.
        EXPECT_EQ(yes_no(3, "Go \\Ron\\R? "), c.want) << c.keys;
        std::string row = plane_row(9);
        EXPECT_EQ(row.substr(0, 3), pattern(9).substr(0, 3)) << c.keys;
        EXPECT_EQ(row.substr(3, 14), std::string("Go on? ") + (c.want ? 'Y' : 'N') + pattern(9).substr(0, 6))
            << c.keys;
        EXPECT_EQ(currow, 10) << c.keys;
        EXPECT_EQ(keystr_count(), static_cast<int>(std::strlen(c.left))) << c.keys;
        drop_keys();
        // Puts row 9 back to the pattern so the next case compares against the same background.
        showraw(pattern(9).c_str(), 9, 0);
    }
    keys("y");
    cursor_to(10, 0);
    EXPECT_EQ(chgpwask("Menu", 0), 1);
    // chgpwask names the password in the question.
    EXPECT_EQ(plane_row(11).substr(0, 33), "Change Menu Password ( Y / N ): Y");
}

// The password box's rows while a password is read, taken at the DBUG key.
std::vector<std::string> seen;
// Copies the 24 rows of 80 characters as they stand when [DBUG] is read, so a test can see the box
// while a password is still being read.
void snapshot()
{
    seen.clear();
    for (int r = 0; r < 24; ++r)
        seen.push_back(std::string(reinterpret_cast<const char*>(scrimage.chars) + r * 80, 80));
}

TEST_F(Prompts, PasswordBoxThreeTries)
{
    const char* prompt = "Enter menu password: ";
    // Prompt 21 plus field 16 plus 4 for the frame and padding gives a width of 41, centred at (80
    // - 41) / 2 = 19.
    int width = 21 + 16 + 4, col = (80 - width) / 2;
    set_debug_hook(snapshot);
    char buffer[17];
    int tries = 0;
    int depth = brk_depth();

    keys("[DBUG]wrong[ENTR]");
    pwdbox(prompt, buffer, -1, -1, &tries);
    EXPECT_EQ(tries, 1);
    EXPECT_STREQ(buffer, "wrong");
    ASSERT_EQ(seen.size(), 24u);
    EXPECT_EQ(seen[9].substr(col, 2), std::string({TL, H}));
    EXPECT_EQ(seen[10].substr(col, 2 + 21), V + std::string(" ") + prompt);
    EXPECT_EQ(seen[13].substr(col, 2), std::string({BL, H}));
    // Rows 9 to 13 hold the box, and row 14 is untouched.
    EXPECT_EQ(seen[14], pattern(14)) << "5 rows";
    // The box stays up after the read, with five '#' for "wrong".
    EXPECT_EQ(plane_row(10).substr(col + 23, 6), "##### ") << "the box stays up between tries";
    EXPECT_EQ(scrimage.attrs[10 * 80 + col], 0x1F) << "Popup colours";
    EXPECT_EQ(attrnormal, 7);
    EXPECT_EQ(brk_depth(), depth);

    for (int n = 2; n <= 3; ++n) {
        keys("[DBUG]again[ENTR]");
        pwdbox(prompt, buffer, -1, -1, &tries);
        EXPECT_EQ(tries, n);
        EXPECT_EQ(seen[10].substr(col + 23, 16), std::string(16, ' ')) << "the field is cleared";
        EXPECT_EQ(seen[12].substr(col + 2, 30), "Password Incorrect - try again");
        // The error message is shown during a retry and cleared once the read ends.
        EXPECT_EQ(plane_row(12).substr(col + 1, width - 2), std::string(width - 2, ' '))
            << "the message is gone after the read";
    }
    pwdboxoff();
    // Taking the box down restores every cell it covered.
    EXPECT_TRUE(screen_untouched());
    EXPECT_EQ(brk_depth(), depth);
}

TEST_F(Prompts, PasswordBoxPlacement)
{
    struct Case {
        int row, col;
        int want_row, want_col;
    };
    // The 30-character error message is wider than "PW: " plus the 16-character field, so it sets
    // the width.
    const int width = 30 + 4; // a short prompt: the message sets the width
    // Row 24 and column 80 are pulled back to 24 - 5 = 19 and 80 - 34 = 46; row 0 and column 0
    // stay; row -1 centres to row 9 while column 3 is kept.
    for (Case c : {Case{24, 80, 19, 80 - width}, Case{0, 0, 0, 0}, Case{-1, 3, 9, 3}}) {
        char buffer[17];
        int tries = 0;
        keys("[ENTR]");
        pwdbox("PW: ", buffer, c.row, c.col, &tries);
        EXPECT_EQ(plane_row(c.want_row)[c.want_col], TL) << c.row << "," << c.col;
        EXPECT_EQ(plane_row(c.want_row)[c.want_col + width - 1], char(9)) << c.row << "," << c.col;
        pwdboxoff();
        EXPECT_TRUE(screen_untouched());
    }
}

TEST_F(Prompts, PasswordBoxThatCannotStand)
{
    struct Case {
        std::string prompt;
        int row, col;
    };
    // Each case is a box that cannot be drawn: an empty prompt, a 61-character prompt (61 + 20 =
    // 81 > 80), row 25, and column -2.
    const Case cases[] = {{"", -1, -1}, {std::string(61, 'p'), -1, -1}, {"PW: ", 25, 0}, {"PW: ", 0, -2}};
    for (const Case& c : cases) {
        char buffer[17] = "old";
        int tries = 0;
        keys("[ENTR]"); // answers the error box
        pwdbox(c.prompt.c_str(), buffer, c.row, c.col, &tries);
        EXPECT_EQ(tries, 1);
        EXPECT_EQ(keystr_count(), 0) << "the first call shows an error box";
        keys("secret[ENTR]");
        pwdbox(c.prompt.c_str(), buffer, c.row, c.col, &tries);
        EXPECT_EQ(tries, 2) << "later calls only count";
        // "secret" plus Enter is seven keys, all left unread, and the buffer is emptied.
        EXPECT_EQ(keystr_count(), 7) << "no password read";
        EXPECT_STREQ(buffer, "");
        drop_keys();
        pwdboxoff();
        EXPECT_TRUE(screen_untouched());
    }
    char buffer[17];
    int tries = 0;
    keys("[ENTR]");
    // Sixty plus 20 is exactly 80, so the box starts at column 0.
    pwdbox(std::string(60, 'p').c_str(), buffer, -1, -1, &tries);
    EXPECT_EQ(plane_row(9)[0], TL) << "a prompt of 60 fills the screen's width";
}

int outer_breaks = 0;
void outer_handler() { ++outer_breaks; }

TEST_F(Prompts, BreakInThePasswordBox)
{
    const char* prompt = "Password: ";
    // The error message sets the width at 34, so col = (80 - 34) / 2 = 23.
    int col = (80 - 30 - 4) / 2;
    char buffer[17];
    int tries = 0;
    int depth = brk_depth();
    outer_breaks = 0;
    cursor_to(2, 2);
    brk_set_handler(outer_handler);
    keys("ab[BRKY]");
    pwdbox(prompt, buffer, -1, -1, &tries);
    EXPECT_EQ(outer_breaks, 1) << "the break goes on";
    // A break does not count as a try, the buffer is emptied and the outer handler runs once.
    EXPECT_EQ(tries, 0) << "a break is no try";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(attrnormal, 7);
    EXPECT_EQ(brk_depth(), depth);
    EXPECT_EQ(plane_row(10).substr(col + 2, 10), prompt) << "the box stays up for the caller";

    // The same try again, then a break in the second try.
    brk_set_handler(outer_handler);
    keys("secret[ENTR]x[BRKY]");
    pwdbox(prompt, buffer, -1, -1, &tries);
    EXPECT_EQ(tries, 1);
    EXPECT_STREQ(buffer, "secret");
    // A second call in which the break arrives mid-read leaves the try count at 1.
    pwdbox(prompt, buffer, -1, -1, &tries);
    EXPECT_EQ(outer_breaks, 2);
    EXPECT_EQ(tries, 1);
    EXPECT_STREQ(buffer, "");

    brk_set_handler(outer_handler);
    set_debug_hook(snapshot);
    keys("[DBUG]again[ENTR]");
    pwdbox(prompt, buffer, -1, -1, &tries);
    set_debug_hook(nullptr);
    EXPECT_EQ(tries, 2);
    EXPECT_STREQ(buffer, "again");
    ASSERT_EQ(seen.size(), 24u);
    // Column col + 12 is past the 2-column frame and padding plus the 10-character prompt.
    EXPECT_EQ(seen[10].substr(col + 12, 16), std::string(16, ' ')) << "the field is cleared";
    EXPECT_EQ(seen[12].substr(col + 2, 30), "Password Incorrect - try again");
    EXPECT_EQ(outer_breaks, 2);

    pwdboxoff();
    EXPECT_TRUE(screen_untouched());
    // The cursor goes back to where it stood before the box was first shown.
    EXPECT_EQ(currow, 2);
    EXPECT_EQ(curcol, 2);
    EXPECT_EQ(scrimage.holdlevel, 0) << "the hold is lowered";
    EXPECT_EQ(brk_depth(), depth);
}

// ---- The number prompt and the two yes/no questions without callers ----

TEST_F(Prompts, PromptInputReadsANumberLine)
{
    // Seven bytes hold six digits and the terminator.
    char buffer[7];
    cursor_to(3, 0);
    keys("1 2[ENTR]");
    EXPECT_EQ(prompt_input(2, "Qty\\R: ", buffer, 6), 2);
    EXPECT_STREQ(buffer, "12") << "blanks are not taken";
    // The prompt appears as given, "\R" included, and the blank in "1 2" is dropped.
    EXPECT_EQ(plane_row(4).substr(0, 12), "  Qty\\R: 12" + pattern(4).substr(0, 1)) << "the prompt is plain text";
    EXPECT_EQ(currow, 5);

    keys("123456789");
    EXPECT_EQ(prompt_input(0, "N: ", buffer, 6), 6) << "a full line ends by itself";
    EXPECT_STREQ(buffer, "123456");
    drop_keys();

    RecordingRemote remote;
    remote.field_end = RemoteEnd::left;
    remote.field_text = "42";
    cursor_to(10, 0);
    EXPECT_EQ(prompt_input(1, "Qty: ", buffer, 6), 2);
    EXPECT_STREQ(buffer, "42");
    // Row 11 is the row below the cursor; column 6 is indent 1 plus the 5 characters of "Qty: ".
    const std::string field = "11,6 6x1 len 6 edit 10 id 32767";
    EXPECT_EQ(remote.calls, (std::vector<std::string>{"layout 1 " + field,
                                                      "enter 11,6 6x1 len 6 edit 10 flags 0 exits 13 10 266",
                                                      "layout 2 " + field}))
        << "a client is given a number field after the prompt";
}

TEST_F(Prompts, ChgpwaskAndAskyesno)
{
    struct Case {
        const char* what;
        int (*ask)(int col);
        const char* keys;
        int needenter;
        int want;
        const char* shown;
    };
    // Letters that are no answer are skipped, so in "qn" the 'n' answers and no key is left over.
    const Case cases[] = {
        {"yes", chgpwask0, "y", 0, 1, "Change Password ( Y / N ): Y"},
        {"no by Enter", chgpwask0, "[ENTR]", 0, 0, "Change Password ( Y / N ): N"},
        {"a letter that is no answer", chgpwask0, "qn", 0, 0, "Change Password ( Y / N ): N"},
        {"asked", [](int col) { return askyesno("Sure\\R?\\R ", col); }, "Y", 0, 1, "Sure? Y"},
        {"asked, with QXME", [](int col) { return askyesno("Sure? ", col); }, "y[ENTR]", 1, 1, "Sure? Y"},
        {"asked, changed before Enter", [](int col) { return askyesno("Sure? ", col); }, "yn[ENTR]", 1, 0,
         "Sure? N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        display.needenter = c.needenter;
        showraw(pattern(13).c_str(), 13, 0);
        cursor_to(12, 30);
        keys(c.keys);
        EXPECT_EQ(c.ask(6), c.want);
        const std::string shown = c.shown;
        // The answer is written at column 6 of the row below the cursor; with needenter the last
        // answer before Enter is the one shown.
        EXPECT_EQ(plane_row(13).substr(0, 6 + shown.size() + 1), pattern(13).substr(0, 6) + shown + pattern(13)[0])
            << "on the row below the cursor, at the column";
        EXPECT_EQ(currow, 14);
        EXPECT_EQ(keystr_count(), 0);
        drop_keys();
    }
}

} // namespace
