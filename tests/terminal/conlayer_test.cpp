/*
 * Tests the console layer from two ends. On input, key, mouse and decoded terminal events are
 * pushed into a memory console and read back through con_getch as the classic reader's codes: a
 * character, or a 0 followed by a second code for extended keys. On output, they check how the raw
 * writers, the fill and the size and cursor settings reach the backend, and they cover the helpers
 * for error texts, standard handles, the null device and the console modes. Most tests use the
 * ScreenTest fixture's `console`. Tests that build their own backend call reset_all before and
 * after, so the next test starts clean.
 */
#include "support/screen_fixture.h"
#include "support/screen_recorders.h"
#include "support/testutil.h"

#include "terminal/conlayer.h"
#include "terminal/testreset.h"

#include "platform/keydec.h"
#include "platform/terminfo.h"

#include "platform/term.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>
#undef tab

namespace {

using con::ks::alt;
using con::ks::ctrl;
using con::ks::shift;

// Fixture for the input tests; each test queues events on the fixture's console and reads them
// back in order.
class Getch : public ScreenTest {
protected:
    // Collects every code con_getch gives until it returns -1, which here means the queue is used
    // up, so one call checks a whole sequence.
    std::vector<int> drain()
    {
        std::vector<int> codes;
        for (int c; (c = con_getch()) != -1;)
            codes.push_back(c);
        return codes;
    }
};

// Extended keys come out as 0 and a second code that depends on the modifier: plain F1 gives
// 0,0x3B and shifted F1 gives 0,0x54. Alt+Del gives no code at all, so the ten keys yield fifteen
// codes.
TEST_F(Getch, KeysAsTheClassicReaderGivesThem)
{
    namespace vk = con::vk;
    namespace sc = con::sc;
    console.push_key(vk::f1, sc::f1, 0);
    console.push_key(vk::f1, sc::f1, 0, shift);
    console.push_key(vk::f1 + 10, sc::f11, 0, alt);
    console.push_key(vk::f1 + 11, sc::f12, 0);
    console.push_key(vk::del, sc::del, 0, alt); // gives nothing
    console.push_key(vk::tab, sc::tab, 9, shift);
    console.push_key(vk::enter, sc::enter, 13);
    console.push_key('C', 0x2E, 3, ctrl);
    console.push_key('A', 0x1E, 'a');
    console.push_key(vk::up, sc::up, 0, ctrl);
    // Shift+Tab is 0,15 even though the event carries character 9; Ctrl+C keeps its character 3.
    std::vector<int> want = {0, 0x3B, 0, 0x54, 0, 0x8B, 0, 0x86, 0, 15, 13, 3, 'a', 0, 0x8D};
    EXPECT_EQ(drain(), want);
}

// The keypad with Num Lock on: its digits and the decimal point share the
// scan codes of the cursor keys and Del, yet type their characters.
TEST_F(Getch, NumLockKeypadTypesItsCharacters)
{
    namespace vk = con::vk;
    // With Num Lock the event's character wins over the scan code it shares with Up, so '8' comes
    // out instead of 0,0x48.
    console.push_key(vk::numpad0 + 8, con::sc::up, '8', con::ks::numlock);
    console.push_key(vk::decimal, con::sc::del, '.', con::ks::numlock);
    console.push_key(vk::numpad0 + 7, con::sc::home, '7', con::ks::numlock);
    // The same scan code marked enhanced is the cursor-block Up and gives the extended pair
    // 0,0x48.
    console.push_key(vk::up, con::sc::up, 0, con::ks::enhanced);
    std::vector<int> want = {'8', '.', '7', 0, 0x48};
    EXPECT_EQ(drain(), want);
}

// Every key of the keypad and the cursor block, in the forms a terminal
// sends with the keypad in application mode and in numeric mode, and every
// key string that each entry's own description lists, gives the classic
// reader's code on every terminal type people have. What the entry names
// comes first: vt100 lists keypad forms as its F5 to F10 and F0.
TEST_F(Getch, KeypadAndCursorBlockOnEveryTerminalType)
{
    // One input case: the name used in failure messages, the bytes a terminal sends and the codes
    // con_getch must give for them.
    struct Form {
        const char* key;
        std::string bytes;
        std::vector<int> codes;
    };
    std::vector<Form> forms = {
        {"Enter", "\033OM", {13}}, {"Enter", "\r", {13}},
        {"*", "\033Oj", {'*'}},    {"+", "\033Ok", {'+'}}, {",", "\033Ol", {','}},
        {"-", "\033Om", {'-'}},    {".", "\033On", {'.'}}, {"/", "\033Oo", {'/'}},
        {"Up", "\033[A", {0, 0x48}},    {"Up", "\033OA", {0, 0x48}},
        {"Down", "\033[B", {0, 0x50}},  {"Down", "\033OB", {0, 0x50}},
        {"Right", "\033[C", {0, 0x4D}}, {"Right", "\033OC", {0, 0x4D}},
        {"Left", "\033[D", {0, 0x4B}},  {"Left", "\033OD", {0, 0x4B}},
        {"Home", "\033[H", {0, 0x47}},  {"Home", "\033OH", {0, 0x47}}, {"Home", "\033[1~", {0, 0x47}},
        {"End", "\033[F", {0, 0x4F}},   {"End", "\033OF", {0, 0x4F}},  {"End", "\033[4~", {0, 0x4F}},
        {"Ins", "\033[2~", {0, 0x52}},  {"Del", "\033[3~", {0, 0x53}},
        {"PgUp", "\033[5~", {0, 0x49}}, {"PgDn", "\033[6~", {0, 0x51}},
    };
    // Application mode sends ESC O and a letter from 'p' upward, so '5' arrives as ESC O u ('p' +
    // 5); numeric mode sends the digit itself.
    for (char d = '0'; d <= '9'; ++d) {
        forms.push_back({"digit", std::string("\033O") + static_cast<char>('p' + d - '0'), {d}});
        forms.push_back({"digit", std::string(1, d), {d}});
    }
    for (const char* op : {"*", "+", ",", "-", ".", "/"})
        forms.push_back({op, op, {*op}});
    // What the entry itself says the keys send.
    std::vector<std::pair<std::string, std::vector<int>>> listed = {
        {"kent", {13}}, {"kcuu1", {0, 0x48}}, {"kcud1", {0, 0x50}}, {"kcuf1", {0, 0x4D}},
        {"kcub1", {0, 0x4B}}, {"khome", {0, 0x47}}, {"kend", {0, 0x4F}}, {"kich1", {0, 0x52}},
        {"kdch1", {0, 0x53}}, {"kpp", {0, 0x49}}, {"knp", {0, 0x51}}, {"kcbt", {0, 15}},
        {"kLFT", {0, 0x4B}}, {"kRIT", {0, 0x4D}}, {"kf0", {0, 0x44}},
        {"kf11", {0, 0x85}}, {"kf12", {0, 0x86}},
    };
    // kf1 to kf10 give 0 and 0x3B to 0x44 (0x3A + n); kf0 is listed with 0x44 as well.
    for (int n = 1; n <= 10; ++n)
        listed.push_back({"kf" + std::to_string(n), {0, 0x3A + n}});
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "vt100", "vt220", "linux"}) {
        con::TermCaps caps;
        std::string error;
        // The decoder's key table comes from the program's own terminfo loader; the expected
        // sequences come separately from ncurses.
        ASSERT_TRUE(con::load_terminfo(term, -1, caps, error)) << error;
        std::vector<Form> named;
        int err = 0;
        // setupterm and tigetstr read what the entry lists; tigetstr gives null for an absent
        // capability and (char*)-1 for one that is not a string, and both are skipped along with
        // empty strings.
        ASSERT_EQ(setupterm(const_cast<char*>(term), -1, &err), 0);
        for (const auto& [name, codes] : listed) {
            char* seq = tigetstr(const_cast<char*>(name.c_str()));
            if (seq && seq != reinterpret_cast<char*>(-1) && *seq)
                named.push_back({name.c_str(), seq, codes});
        }
        // Frees the terminal that setupterm loaded before the next type loads its own.
        del_curterm(cur_term);
        // The entry's own capabilities come first, and a fixed form whose bytes they already cover
        // is dropped, so vt100's keypad sequences are checked under the F-key meaning the entry
        // gives them.
        std::vector<Form> all = named;
        for (const Form& f : forms)
            if (std::none_of(named.begin(), named.end(), [&](const Form& n) { return n.bytes == f.bytes; }))
                all.push_back(f);
        for (const Form& f : all) {
            // A fresh decoder for each form, so no part of an earlier sequence is still held.
            con::KeyDecoder dec;
            dec.set_keys(caps.keys);
            dec.feed(f.bytes.data(), f.bytes.size(), 0);
            // Moves the decoder's clock past the feed at time 0, so a sequence it is still
            // holding, such as ESC alone, is given out before next is read.
            dec.timeout(1000);
            // The decoded events go through the console queue, so con_getch translates them
            // exactly as keyboard input.
            for (con::InputEvent ev; dec.next(ev);)
                console.push(ev);
            EXPECT_EQ(drain(), f.codes) << term << " " << f.key << " " << testing::PrintToString(f.bytes);
        }
    }
}

// Digits typed on the keypad while Alt is held are collected and given as one code when Alt is
// released.
TEST_F(Getch, AltNumpadEntry)
{
    namespace vk = con::vk;
    auto alt_down = [&] { console.push_key(vk::alt, 0x38, 0, alt); };
    // The final false marks a release; that release is what ends the collected number.
    auto alt_up = [&] { console.push_key(vk::alt, 0x38, 0, 0, false); };
    alt_down();
    console.push_key(vk::numpad0 + 6, 0x4D, 0, alt);
    console.push_key(vk::numpad0 + 5, 0x4C, 0, alt);
    alt_up();
    alt_down();
    // 3, 2, 1 make 321, which comes out as 65, that is 321 less 256, just as 6, 5 do.
    for (int d : {3, 2, 1})
        console.push_key(vk::numpad0 + d, 0x50, 0, alt);
    alt_up();
    alt_down();
    // Up without Num Lock counts as keypad 8, so this group gives 8; the Alt press and release
    // after it give nothing.
    console.push_key(vk::up, con::sc::up, 0, alt); // Up is keypad 8
    alt_up();
    alt_down();
    alt_up(); // alone: nothing
    std::vector<int> want = {65, 65, 8};
    EXPECT_EQ(drain(), want);
}

// A pending break makes con_getch give 3 without reading a key and leaves the flag set; the test
// clears the flag itself so later tests do not see it.
TEST_F(Getch, BreakFlagGivesThree)
{
    brkpending = 1;
    EXPECT_EQ(con_getch(), 3);
    EXPECT_EQ(brkpending, 1) << "key input clears it";
    brkpending = 0;
}

// A scan code that con_extkey has no row for gives 0xFFFF, and a key like that with no character
// is skipped, so the next key's 'b' is what comes back.
TEST_F(Getch, ExtendedKeyWithoutARowIsNoCode)
{
    con::KeyEvent k;
    k.scan = 0x1C;
    EXPECT_EQ(con_extkey(k), 0xFFFF);
    console.push_key(con::vk::enter, 0x1C, 0); // neither character nor code
    console.push_key('B', 0x30, 'b');
    EXPECT_EQ(con_getch(), 'b');
}

// Not a fixture test, because QXMOUSEINPUT is read at con_open and has to be set before the
// console opens.
TEST(GetchMouse, ClicksOnlyWithMouseInput)
{
    for (const char* setting : {"off", "on"}) {
        ScreenTest::reset_all();
        con::MemConsole console;
        setenv("QXMOUSEINPUT", setting, 1);
        con_set_backend(&console);
        ASSERT_EQ(con_open(), 1);
        unsetenv("QXMOUSEINPUT");
        console.push_mouse(4, 2, con::mouse::left, 0);
        console.push_key('X', 0x2D, 'x');
        int first = con_getch();
        if (std::string(setting) == "off") {
            EXPECT_EQ(first, 'x');
        } else {
            // A click gives 32 and records its position counted from 1: column 4 becomes 5 and row
            // 2 becomes 3.
            EXPECT_EQ(first, 32);
            EXPECT_EQ(mousestate.col, 5);
            EXPECT_EQ(mousestate.row, 3);
            EXPECT_EQ(mousestate.kind, 1);
        }
        ScreenTest::reset_all();
    }
}

// A failing wait for input ends con_getch with -1, the same value that drain treats as the end.
TEST_F(Getch, ConsoleErrorGivesMinusOne)
{
    console.fail(con::MemCall::wait_input, -1);
    EXPECT_EQ(con_getch(), -1);
}

using Console = ScreenTest;

// In written text, codes 0 and 255 both show as a horizontal line, 7 as a corner and 16 as a
// triangle; a fill keeps 255 as its own code-page character.
TEST_F(Console, LineDrawingGlyphs)
{
    const unsigned char text[] = {0, 255, 7, 16, 'A'};
    con_writechars(text, 5, 0, 0);
    EXPECT_EQ(console_row(0), "\u2500\u2500\u250c\u25c4A");
    con_fillchar(255, 1, 1, 0);
    EXPECT_EQ(console_row(1), "\u00a0") << "a fill with 255 shows code-page character 255";
}

// Each case sets both variables and rereads the size: 20 rows become 25 and width 132 is kept;
// 100000 rows are capped at 256 and width -5 falls back to 80; 30 by 80 is taken as it is.
TEST_F(Console, SizeSettingsAreBounded)
{
    struct Case {
        const char *height, *width;
        int rows, cols;
    } cases[] = {{"20", "132", 25, 132}, {"100000", "-5", 256, 80}, {"30", "80", 30, 80}};
    for (const Case& c : cases) {
        setenv("QXCONSOLEHEIGHT", c.height, 1);
        setenv("QXCONSOLEWIDTH", c.width, 1);
        con_getsize();
        EXPECT_EQ(conrows, c.rows);
        EXPECT_EQ(concols, c.cols);
    }
    unsetenv("QXCONSOLEHEIGHT");
    unsetenv("QXCONSOLEWIDTH");
}

// Hiding the cursor still sets its size from the settings: CURSOR "line" gives 10, QXCURSOR 150
// gives 25, no setting gives 99, and CURSOR 40 wins over QXCURSOR 60.
TEST_F(Console, CursorShapeSettings)
{
    struct Case {
        const char *cursor, *qxcursor;
        int size;
    } cases[] = {{"line", nullptr, 10}, {nullptr, "150", 25}, {nullptr, nullptr, 99}, {"40", "60", 40}};
    for (const Case& c : cases) {
        terminal_reset_for_test();
        con::MemConsole mem;
        con_set_backend(&mem);
        if (c.cursor) setenv("CURSOR", c.cursor, 1); else unsetenv("CURSOR");
        if (c.qxcursor) setenv("QXCURSOR", c.qxcursor, 1); else unsetenv("QXCURSOR");
        con_cursor(0);
        int size;
        bool visible;
        mem.cursor_info(size, visible);
        EXPECT_EQ(size, c.size);
        EXPECT_FALSE(visible);
        terminal_reset_for_test();
    }
    unsetenv("CURSOR");
    unsetenv("QXCURSOR");
}

// On a terminal the console's current size is the shape its user chose:
// a size outside 1 to 100 sends no shape at all, a size inside does.
TEST(TerminalCursor, SizeOutsideTheRangeLeavesTheShapeAlone)
{
    struct Case {
        const char* qxcursor;
        bool shape_sent;
    } cases[] = {{"150", false}, {"0", false}, {"10", true}, {"100", true}};
    for (const Case& c : cases) {
        ScreenTest::reset_all();
        TestPty pty = open_test_pty(80, 25);
        int master = pty.master, slave = pty.slave;
        ASSERT_GE(master, 0);
        ASSERT_GE(slave, 0);
        {
            // A terminal console on the slave side of a pseudo-terminal; whatever it sends is read
            // back from the master.
            con::TermConsole term({slave, slave, false, "xterm", "UTF-8"});
            con_set_backend(&term);
            setenv("QXCURSOR", c.qxcursor, 1);
            ASSERT_EQ(con_open(), 1);
            con_cursor(1);
            term.wait_input(0);
            std::string got;
            // Reads until 200 ms pass with nothing more, so all the output produced by opening and
            // showing the cursor is collected.
            for (pollfd pfd{master, POLLIN, 0}; poll(&pfd, 1, 200) > 0;) {
                char buf[4096];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0)
                    break;
                got.append(buf, static_cast<size_t>(n));
            }
            // A cursor-shape request ends in a space and 'q'; it is sent for 10 and 100 and left
            // out for 0 and 150.
            EXPECT_EQ(got.find(" q") != std::string::npos, c.shape_sent) << c.qxcursor << " " << testing::PrintToString(got);
            con_detach();
            ScreenTest::reset_all();
        }
        unsetenv("QXCURSOR");
        ::close(slave);
        ::close(master);
    }
}

// The writers that bypass the image: on the console at once only while the
// screen is live and output is not held; otherwise, and always with a
// client attached, their cells join the dirty range.
TEST_F(Console, RawWritersReachTheConsoleOnlyWhenLiveAndNotHeld)
{
    // live and hold set scrlive and holdlevel; written means the cells reached the console, dirty
    // means the write was recorded in the dirty range.
    struct Case {
        int live, hold;
        bool client, written, dirty;
    } cases[] = {
        {1, 0, false, true, false}, {1, -1, false, true, false}, {1, 1, false, false, true},
        {0, 0, false, false, true}, {1, 0, true, true, true},    {0, 1, true, false, true},
    };
    // Four cells written at row 2, column 78 run on into row 3, so the test looks at both ends of
    // the run.
    const unsigned char hi[] = {'A', 'b' | 0x80, 0, 'c' | 0x80};
    for (const Case& c : cases) {
        std::string what = testing::PrintToString(std::vector<int>{c.live, c.hold, c.client});
        // Each case is run once for each of the three writers, with a fresh console and screen
        // image each time.
        for (int writer = 0; writer < 3; ++writer) {
            reset_all();
            con::MemConsole mem;
            con_set_backend(&mem);
            ASSERT_EQ(con_open(), 1);
            ASSERT_EQ(scr_alloc(CON_CELLS), 0);
            RecordingClient client;
            if (c.client)
                termclient_install(&client);
            scrimage.scrlive = c.live;
            scrimage.holdlevel = c.hold;
            if (writer == 0)
                con_writehi(hi, 4, 2, 78);
            else if (writer == 1)
                con_writehi_mark(hi, 4, 2, 78);
            else
                con_putsat("\x01xy\xb3", 2, 78);
            bool shown = mem.cell(2, 78).ch != ' ' && mem.cell(3, 1).ch != ' ';
            EXPECT_EQ(shown, c.written) << what << " writer " << writer;
            // The dirty range spans cells 238 to 242 (2 * 80 + 78 on), around the four cells
            // written.
            bool dirty = scrimage.dirtyfirst == 2 * 80 + 78 && scrimage.dirtylast == 2 * 80 + 82;
            EXPECT_EQ(dirty, c.dirty) << what << " writer " << writer;
            if (writer == 1) {
                // 302 is row 3, column 2, the cell just after the four written from row 2, column
                // 78.
                EXPECT_EQ(currow * 100 + curcol, 302) << "the mark form moves past the text, also when held";
            }
            reset_all();
        }
    }
}

TEST_F(Console, RawWritersTranslateAsThePartsSay)
{
    // The high bit selects inverse and the low seven bits the glyph: 0 | 0x80 shows a line in
    // inverse, 7 a corner, 255 (127 once the bit is dropped) a house sign.
    const unsigned char hi[] = {'A', 'b' | 0x80, 0 | 0x80, 7, 255};
    con_writehi(hi, 5, 3, 0);
    // The first 11 bytes hold two ASCII characters and three three-byte UTF-8 glyphs.
    EXPECT_EQ(console_row(3).substr(0, 11), "Ab\u2500\u250c\u2302") << "the low seven bits, codes below 32 as lines";
    const int want_attrs[] = {attrnormal, attrinverse, attrinverse, attrnormal, attrinverse};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(console.cell(3, i).attr, want_attrs[i]) << i;
    // con_putsat writes its bytes unchanged and goes on past column 79 into the next row.
    con_putsat("\x07" "ab", 4, 79);
    EXPECT_EQ(console.cell(4, 79).ch, 7) << "untranslated";
    EXPECT_EQ(console.cell(5, 0).ch, 'a') << "column 80 goes on in the next row";
    EXPECT_EQ(console.cell(5, 1).ch, 'b');
    EXPECT_EQ(plane_row(4), std::string(80, ' ')) << "the image is not written";
}

TEST_F(Console, SystemErrorTextsShareOneBuffer)
{
    // Both calls return the same pointer, so a caller must copy a text before asking for another
    // one.
    const char* a = con_syserrtext(ENOENT);
    EXPECT_STREQ(a, "No such file or directory");
    const char* b = con_syserrtext(EACCES);
    EXPECT_EQ(a, b) << "the next call replaces the text";
    EXPECT_STREQ(a, "Permission denied");
    EXPECT_STREQ(con_syserrtext(99999), "Unknown error 99999");
}

// con_procoutput returns 1 when the backend accepts the switch; when the backend call fails it
// returns 0 and the mode stays as it was.
TEST_F(Console, ProcessedOutputSwitch)
{
    EXPECT_EQ(con_procoutput(0), 1);
    EXPECT_FALSE(console.processed());
    EXPECT_EQ(con_procoutput(1), 1);
    EXPECT_TRUE(console.processed());
    console.fail(con::MemCall::processed_output);
    EXPECT_EQ(con_procoutput(0), 0);
    EXPECT_TRUE(console.processed());
}

// Returns 0 when fstat fails, so a closed descriptor compares as 0.
ino_t inode_of(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

TEST_F(Console, StandardHandlesSwappedAndPutBack)
{
    TempDir dir;
    int file = ::open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ino_t out_before = inode_of(STDOUT_FILENO), err_before = inode_of(STDERR_FILENO);
    int oldout = -1, olderr = -1;
    // Both standard handles now point at the file, and copies of the earlier ones come back in
    // oldout and olderr.
    ASSERT_EQ(con_swapstd(file, file, &oldout, &olderr), 0);
    EXPECT_EQ(inode_of(STDOUT_FILENO), inode_of(file));
    EXPECT_EQ(inode_of(STDERR_FILENO), inode_of(file));
    EXPECT_EQ(inode_of(oldout), out_before);
    EXPECT_EQ(inode_of(olderr), err_before);
    std::printf("to out ");
    std::fprintf(stderr, "to err");
    ASSERT_EQ(con_restorestd(oldout, olderr), 0);
    EXPECT_EQ(inode_of(STDOUT_FILENO), out_before);
    EXPECT_EQ(inode_of(STDERR_FILENO), err_before);
    EXPECT_EQ(fcntl(oldout, F_GETFD), -1) << "the saved copies are closed";
    // stderr is unbuffered and lands in the file at once; stdout's text sat in its buffer and was
    // flushed at restore, which gives this order.
    EXPECT_EQ(dir.read("out"), "to errto out ") << "what standard output held went out before the handles came back";
    // A bad descriptor fails with EBADF before either handle changes.
    EXPECT_EQ(con_swapstd(-1, file, &oldout, &olderr), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(inode_of(STDOUT_FILENO), out_before) << "a failed swap changes nothing";
    EXPECT_EQ(inode_of(STDERR_FILENO), err_before);
    ::close(file);
}

TEST_F(Console, NullDeviceOpenedAndClosed)
{
    // The descriptor is checked to be the null device by its device number, not by its name.
    int fd = con_opennul();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    char c;
    EXPECT_EQ(::read(fd, &c, 1), 0);
    struct stat st {}, nul {};
    ASSERT_EQ(fstat(fd, &st), 0);
    ASSERT_EQ(stat("/dev/null", &nul), 0);
    EXPECT_EQ(st.st_rdev, nul.st_rdev);
    EXPECT_EQ(con_close(fd), 0);
    // A second close of the same descriptor, or a close of -1, returns -1.
    EXPECT_EQ(con_close(fd), -1);
    EXPECT_EQ(con_close(-1), -1);
}

TEST_F(Console, ModesAroundAChild)
{
    // The fixture starts the console in program mode; console_reset leaves that mode and
    // console_prog enters it again.
    EXPECT_TRUE(console.in_program_mode());
    console_reset();
    EXPECT_FALSE(console.in_program_mode());
    console_prog();
    EXPECT_TRUE(console.in_program_mode());
}

} // namespace

namespace {

// With termmode 1 on a 132-column console, a 100-character run wraps at column 80, so the
// remaining 20 land at the start of row 1.
TEST(WideConsole, RunsAreSplitAtEightyColumns)
{
    ScreenTest::reset_all();
    con::MemConsole wide(132, 25);
    con_set_backend(&wide);
    ASSERT_EQ(con_open(), 1);
    ASSERT_EQ(scr_alloc(132 * 25), 0);
    termmode = 1;
    std::string text(100, 'w');
    scrputs(text.c_str(), 100, 0, 0);
    std::vector<std::string> d = wide.dump();
    EXPECT_EQ(d[0], std::string(80, 'w')) << "nothing lands in columns 80 to 131";
    EXPECT_EQ(d[1], std::string(20, 'w'));
    ScreenTest::reset_all();
}

} // namespace
