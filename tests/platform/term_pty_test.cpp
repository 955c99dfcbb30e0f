#include "platform/term.h"
#include "support/testutil.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace con;

bool same_termios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo terminal: the backend gets the slave side, the test reads what
// it writes and types into it on the master side.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        set_size(80, 25);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    void set_size(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
    }
    // What the backend wrote, up to and including the first `end`.
    std::string read_until(const std::string& end) {
        std::string got;
        while (got.find(end) == std::string::npos) {
            pollfd pfd{master, POLLIN, 0};
            if (poll(&pfd, 1, 2000) <= 0)
                break;
            char buf[4096];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The xterm entry and UTF-8, whatever the test's own environment says.
    TermConfig config(const char* term = "xterm", const char* charset = "UTF-8") const {
        return {slave, slave, false, term, charset};
    }
    // What the backend wrote within a short while; "" when nothing came.
    std::string drain() {
        std::string got;
        pollfd pfd{master, POLLIN, 0};
        while (poll(&pfd, 1, 200) > 0) {
            char buf[4096];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    void fill_rows(TermConsole& t, unsigned char ch, unsigned char attr, int rows) {
        std::vector<Cell> cells(80, Cell{ch, attr});
        for (int r = 0; r < rows; ++r)
            ASSERT_EQ(t.write_cells(r, 0, cells.data(), 80), 80);
    }

    int master = -1, slave = -1;
};

TEST_F(PtyTest, RawModeIsSetAndRestored) {
    termios before{}, during{}, after{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    TermConsole t(config());
    ASSERT_TRUE(t.open()) << t.error_text();
    EXPECT_TRUE(t.start_modes_known());
    ASSERT_TRUE(t.program_mode(false));
    t.wait_input(0); // the mode sequences go out with the first frame
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_NE(read_until("\033[?7l").find("\033[?7l"), std::string::npos); // autowrap off
    ASSERT_TRUE(t.start_modes());
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_termios(before, after));
    EXPECT_NE(read_until("\033[?7h").find("\033[?7h"), std::string::npos);

    ASSERT_TRUE(t.program_mode(true));
    t.wait_input(0);
    EXPECT_NE(read_until("\033[?1006h").find("\033[?1000h"), std::string::npos);
    t.close(); // in program mode: close puts the start modes back
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_termios(before, after));
    EXPECT_NE(read_until("\033[?1000l").find("\033[?1000l"), std::string::npos);
}

TEST_F(PtyTest, DestructorRestoresTheTerminal) {
    termios before{}, after{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    {
        TermConsole t(config());
        ASSERT_TRUE(t.open());
        ASSERT_TRUE(t.program_mode(false));
    }
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_termios(before, after));
}

TEST_F(PtyTest, ProcessedOutputSwitch) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    termios now{};
    ASSERT_TRUE(t.processed_output(true));
    tcgetattr(slave, &now);
    EXPECT_NE(now.c_oflag & OPOST, 0u);
    ASSERT_TRUE(t.processed_output(false));
    tcgetattr(slave, &now);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
}

TEST_F(PtyTest, TooSmallTerminalFailsTheOpen) {
    struct Case {
        int cols, rows;
        bool ok;
    } cases[] = {{79, 25, false}, {80, 23, false}, {60, 20, false},
                 {80, 24, true},  {80, 25, true},  {132, 43, true}};
    for (const Case& c : cases) {
        set_size(c.cols, c.rows);
        TermConsole t(config());
        EXPECT_EQ(t.open(), c.ok) << c.cols << "x" << c.rows;
        if (c.ok) {
            int cols = 0, rows = 0;
            t.size(cols, rows);
            EXPECT_EQ(cols, c.cols);
            EXPECT_EQ(rows, std::max(c.rows, 25)); // a 25th row lives in memory only
        } else {
            std::string text = t.error_text();
            char size[32];
            std::snprintf(size, sizeof size, "%d x %d", c.cols, c.rows);
            EXPECT_NE(text.find(size), std::string::npos) << text;
            EXPECT_NE(text.find("at least 80 columns and 24 rows"), std::string::npos) << text;
        }
    }
}

TEST_F(PtyTest, OnlyChangedCellsAreWritten) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(25, false));
    std::string row(80, '=');
    std::vector<Cell> cells;
    for (char c : row)
        cells.push_back({static_cast<unsigned char>(c), 0x1F});
    for (int r = 0; r < 25; ++r)
        ASSERT_EQ(t.write_cells(r, 0, cells.data(), 80), 80);
    t.wait_input(0);
    t.bell(); // a mark: all before it belongs to the frame
    std::string first = read_until("\a");
    EXPECT_NE(first.find("\033[?2026h"), std::string::npos);
    EXPECT_NE(first.find(std::string(80, '=')), std::string::npos);

    // The same frame again: nothing.
    for (int r = 0; r < 25; ++r)
        t.write_cells(r, 0, cells.data(), 80);
    t.flush();
    t.bell();
    EXPECT_EQ(read_until("\a"), "\a");

    // One cell: one move and one glyph.
    const unsigned char smiley = 1;
    ASSERT_EQ(t.write_chars(12, 40, &smiley, 1), 1);
    t.flush();
    t.bell();
    EXPECT_EQ(read_until("\a"), "\033[?2026h\033[13;41H☺\033[?2026l\a");

    // Program mode again alone redraws nothing: what a child left stays
    // on the terminal while dalvo waits for a key.
    t.start_modes();
    read_until("\033[?7h");
    t.program_mode(false);
    t.wait_input(0);
    t.bell();
    std::string kept = read_until("\a");
    EXPECT_EQ(kept.find("☺"), std::string::npos);
    EXPECT_EQ(kept.find(std::string(40, '=')), std::string::npos);

    // After a child program ran on the terminal, all of it again.
    t.start_modes();
    read_until("\033[?7h");
    t.program_mode(false);
    t.repaint();
    t.wait_input(0);
    t.bell();
    std::string again = read_until("\a");
    EXPECT_NE(again.find("☺"), std::string::npos);
    EXPECT_NE(again.find(std::string(40, '=')), std::string::npos);
}

// After a child wrote on the terminal, what is drawn again goes out even
// where it equals the cells last sent, and nothing else.
TEST_F(PtyTest, OverwrittenSendsTheCellsDrawnAgain) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(25, false));
    fill_rows(t, '=', 0x1F, 25);
    t.wait_input(0);
    t.bell();
    read_until("\a");
    t.start_modes();
    read_until("\033[?7h");
    t.overwritten();
    t.program_mode(false);
    std::vector<Cell> same(3, Cell{'=', 0x1F});
    ASSERT_EQ(t.write_cells(3, 10, same.data(), 3), 3);
    const unsigned char attrs[2] = {0x1F, 0x1F};
    ASSERT_EQ(t.write_attrs(7, 0, attrs, 2), 2);
    t.wait_input(0);
    t.bell();
    std::string again = read_until("\a");
    size_t frame = again.find("\033[?2026h");
    ASSERT_NE(frame, std::string::npos) << again;
    EXPECT_EQ(again.substr(frame),
              "\033[?2026h\033[?6l\033[1;25r\033[4l\033[4;11H\033(B\033[0;1;37;44m===\033[8;1H==\033[H\033[?12l\033[?25h\033[?2026l\a");
}

// Text past the cells goes out as it is; the cursor is then not where the
// backend last put it, so the next cell is reached by an absolute move.
TEST_F(PtyTest, TextGoesOutAsItIs) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(25, false));
    t.wait_input(0); // the whole screen once
    const unsigned char a = 'a', b = 'b';
    ASSERT_EQ(t.write_chars(12, 40, &a, 1), 1);
    t.flush();
    t.bell();
    read_until("\a");
    t.write_text("\n\nQX", 4);
    ASSERT_EQ(t.write_chars(12, 41, &b, 1), 1);
    t.flush();
    t.bell();
    EXPECT_EQ(read_until("\a"), "\n\nQX\033[?2026h\033[13;42Hb\033[?2026l\a");
}

TEST_F(PtyTest, InvalidateTakesTheNewSize) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    t.flush();
    set_size(100, 30);
    t.repaint();
    int cols = 0, rows = 0;
    t.size(cols, rows);
    EXPECT_EQ(cols, 100);
    EXPECT_EQ(rows, 30);
    EXPECT_TRUE(t.set_size(80, 25)); // a size the terminal holds
    EXPECT_FALSE(t.set_size(132, 30));
}

TEST_F(PtyTest, KeysFromTheTerminal) {
    termios tio{};
    tcgetattr(slave, &tio);
    tio.c_cc[VERASE] = 0x08;
    tcsetattr(slave, TCSANOW, &tio);
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    InputEvent ev;
    EXPECT_EQ(t.wait_input(0), 0);
    EXPECT_EQ(t.peek_input(ev), 0);

    type("\033OP\x08\xC3\xA9\x03");
    struct Want {
        uint16_t vk;
        unsigned char ch;
    } wants[] = {{vk::f1, 0}, {vk::back, 8}, {0, 130}, {'C', 3}};
    for (const Want& w : wants) {
        ASSERT_EQ(t.wait_input(2000), 1);
        ASSERT_EQ(t.peek_input(ev), 1);
        ASSERT_EQ(t.read_input(ev), 1);
        EXPECT_EQ(ev.key_event.vk, w.vk);
        EXPECT_EQ(ev.key_event.ch, w.ch);
    }

    type("\033"); // a lone Esc comes out once its timeout has passed
    ASSERT_EQ(t.read_input(ev), 1);
    EXPECT_EQ(ev.key_event.vk, vk::escape);

    // The mouse only while it is asked for.
    type("\033[<0;5;3M");
    EXPECT_EQ(t.wait_input(300), 0);
    t.program_mode(true);
    type("\033[<0;5;3M");
    ASSERT_EQ(t.read_input(ev), 1);
    EXPECT_EQ(ev.kind, InputEvent::mouse);
    EXPECT_EQ(ev.mouse_event.col, 4);
    EXPECT_EQ(ev.mouse_event.row, 2);
}

TEST_F(PtyTest, EndOfInputIsAnError) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    type("x");
    InputEvent ev;
    ASSERT_EQ(t.read_input(ev), 1);
    EXPECT_EQ(ev.key_event.ch, 'x');
    ::close(master);
    master = -1;
    EXPECT_EQ(t.read_input(ev), -1);
    EXPECT_EQ(t.wait_input(100), -1);
}

TEST_F(PtyTest, InterruptSetsTheControlFlag) {
    static volatile std::sig_atomic_t brk = 0;
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    {
        TermConsole t(config());
        ASSERT_TRUE(t.open());
        t.set_ctrl_flag(&brk);
        raise(SIGINT);
        EXPECT_EQ(brk, 1);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler); // closing hands the signal back
}

// The terminal keeps the title on its own stack: pushed and popped at once,
// whatever the mode.
TEST_F(PtyTest, TitleStack) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.push_title());
    EXPECT_EQ(read_until("t"), "\033[22;0t");
    t.pop_title();
    EXPECT_EQ(read_until("t"), "\033[23;0t");
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The first frame: the mode sequences, then one synchronized frame that
// erases the display once in the most common colours and writes only the
// other cells. The same picture again writes nothing at all.
TEST_F(PtyTest, FirstFrameErasesOnceAndANoOpRefreshWritesNothing) {
    TermConsole t(config());
    ASSERT_TRUE(t.open()) << t.error_text();
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(25, false));
    fill_rows(t, ' ', 0x17, 25);
    const unsigned char word[] = {'M', 'E', 'N', 'U'};
    ASSERT_EQ(t.write_chars(3, 10, word, 4), 4);
    t.flush(); // drawing goes on: the repaint waits for the picture to settle
    EXPECT_EQ(drain(), "");
    EXPECT_EQ(t.wait_input(0), 0);
    std::string first = drain();
    EXPECT_EQ(first.rfind("\033[?7l\033[?1h\033=\033[?1006l\033[?1002l\033[?1000l\033[?2026h"
                          "\033[?6l\033[1;25r\033[4l", 0), 0u) << first;
    EXPECT_EQ(count(first, "\033[?2026h"), 1u);
    EXPECT_EQ(count(first, "\033[H\033[2J"), 1u);
    EXPECT_EQ(count(first, "\033[K"), 0u);
    EXPECT_NE(first.find("\033[0;37;44m"), std::string::npos) << first;
    EXPECT_NE(first.find("MENU"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 8), "\033[?2026l");

    fill_rows(t, ' ', 0x17, 25);
    ASSERT_EQ(t.write_chars(3, 10, word, 4), 4);
    t.flush();
    EXPECT_EQ(drain(), "");
    EXPECT_EQ(t.wait_input(0), 0); // a wait sends nothing new either
    EXPECT_EQ(drain(), "");
}

// A frame that only hides the cursor waits for the next drawing or wait.
TEST_F(PtyTest, HidingTheCursorAloneWaitsForTheNextFrame) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(25, true));
    t.wait_input(0);
    drain();
    t.set_cursor_info(25, false);
    t.flush();
    EXPECT_EQ(drain(), "");
    t.set_cursor_info(25, true);
    t.flush();
    EXPECT_EQ(drain(), "");
    t.set_cursor_info(25, false);
    EXPECT_EQ(t.wait_input(0), 0);
    EXPECT_EQ(drain(), "\033[?2026h\033[?25l\033[?2026l");
}

// Leaving hands the terminal back in its own colours, character set and
// cursor, the cursor on the terminal's last row, and then writes nothing.
TEST_F(PtyTest, NothingIsWrittenAfterTheStartModes) {
    set_size(80, 24);
    termios before{}, after{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(99, false));
    fill_rows(t, 196, 0x1F, 25);
    ASSERT_TRUE(t.set_cursor(24, 0)); // the console's 25th row
    t.wait_input(0);
    drain();
    ASSERT_TRUE(t.start_modes());
    std::string release = drain();
    EXPECT_EQ(release, "\033[?1l\033>\033[?7h\033(B\033[m\033[2 q\033[24;1H\033[?12l\033[?25h");
    t.flush();
    t.close();
    EXPECT_EQ(drain(), "");
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_termios(before, after));
}

TEST_F(PtyTest, TerminalsWithoutCursorAddressingAreRefused) {
    struct Case {
        const char* term;
        const char* says;
    } cases[] = {
        {"dumb", "\"dumb\" cannot place the cursor"},
        {"no-such-terminal-type", "\"no-such-terminal-type\" is not in the terminfo database"},
    };
    for (const Case& c : cases) {
        TermConsole t(config(c.term));
        EXPECT_FALSE(t.open()) << c.term;
        EXPECT_NE(std::string(t.error_text()).find(c.says), std::string::npos) << t.error_text();
        EXPECT_EQ(drain(), "");
    }
}

// Outside UTF-8 the line glyphs go through the terminal's line-drawing set
// and the letters through the character set, '?' where it has none.
TEST_F(PtyTest, GlyphsFollowTheCharacterSet) {
    struct Case {
        const char* charset;
        std::string want;
    } cases[] = {
        {"ANSI_X3.4-1968", "\033(0q\033(Bx?\033(0a\033(B"},
        {"ISO-8859-1", "\033(0q\033(Bx\xE9\033(0a\033(B"},
        {"UTF-8", "─x\xC3\xA9▒"},
    };
    for (const Case& c : cases) {
        TermConsole t(config("xterm", c.charset));
        ASSERT_TRUE(t.open());
        ASSERT_TRUE(t.program_mode(false));
        ASSERT_TRUE(t.set_cursor_info(25, false));
        t.wait_input(0);
        drain();
        const unsigned char text[] = {196, 'x', 130, 177};
        ASSERT_EQ(t.write_chars(5, 5, text, 4), 4);
        t.flush();
        EXPECT_EQ(drain(), "\033[?2026h\033[6;6H" + c.want + "\033[?2026l") << c.charset;
        t.close();
        drain();
    }
}

// The redraw and a resize forget what the terminal shows: every cell goes
// out again. Too small a terminal shows a notice until it is large enough.
TEST_F(PtyTest, RepaintResizeAndTooSmallNotice) {
    TermConsole t(config());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(t.program_mode(false));
    ASSERT_TRUE(t.set_cursor_info(25, false));
    fill_rows(t, '=', 0x07, 25);
    t.wait_input(0);
    drain();
    t.repaint();
    t.wait_input(0);
    std::string all = drain();
    EXPECT_NE(all.find("\033[H\033[2J"), std::string::npos);
    EXPECT_EQ(count(all, std::string(80, '=')), 25u);

    set_size(60, 20); // the pty sends SIGWINCH to its foreground group; raise it here
    raise(SIGWINCH);
    EXPECT_EQ(t.wait_input(50), 0);
    std::string notice = drain();
    EXPECT_NE(notice.find("The terminal is 60 x 20; dalvo needs at least 80 columns and"),
              std::string::npos) << notice;
    EXPECT_EQ(notice.find("=="), std::string::npos);
    type("b"); // a key behind the notice is dropped
    InputEvent ev;
    EXPECT_EQ(t.wait_input(50), 0);
    EXPECT_EQ(t.peek_input(ev), 0);
    set_size(80, 24);
    raise(SIGWINCH);
    EXPECT_EQ(t.wait_input(50), 0);
    std::string back = drain();
    EXPECT_NE(back.find("\033[H\033[2J"), std::string::npos);
    EXPECT_EQ(count(back, std::string(80, '=')), 24u); // the 25th row stays in memory
    type("c");
    ASSERT_EQ(t.read_input(ev), 1);
    EXPECT_EQ(ev.key_event.ch, 'c');
}

// The terminal's file left non-blocking by an earlier program: a child
// writes much more than the terminal holds, then the marker, and ends
// with 0. Returns once it is about to write.
pid_t start_writer(int master, int slave, int bytes, const std::string& marker) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t writer = fork();
    if (writer == 0) {
        ::close(master);
        ::close(ready[0]);
        fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
        TermConsole t({slave, slave, false, "xterm", "UTF-8"});
        if (!t.open() || ::write(ready[1], "r", 1) != 1)
            _exit(2);
        std::string line(1000, 'x');
        for (int done = 0; done < bytes; done += static_cast<int>(line.size()))
            t.write_text(line.data(), static_cast<int>(line.size()));
        t.write_text(marker.data(), static_cast<int>(marker.size()));
        _exit(0);
    }
    ::close(ready[1]);
    char c;
    if (writer > 0 && ::read(ready[0], &c, 1) != 1)
        writer = -1;
    ::close(ready[0]);
    return writer;
}

// Until the terminal has taken all it holds: a byte of the test's own
// (not an 'x') no longer goes in, again and again.
void wait_until_full(int slave) {
    for (int refused = 0; refused < 5;) {
        refused = ::write(slave, "z", 1) < 0 && errno == EAGAIN ? refused + 1 : 0;
        usleep(50 * 1000);
    }
}

// Nobody reads the terminal for more than a second once it is full (flow
// control, a slow link): the output waits for it and nothing is lost.
TEST_F(PtyTest, AStalledNonBlockingTerminalGetsAllItsOutputLater) {
    const int bytes = 200000;
    pid_t writer = start_writer(master, slave, bytes, "<after the stall>");
    ASSERT_GT(writer, 0);
    wait_until_full(slave); // the writer's file is the same, non-blocking
    usleep(1500 * 1000);
    std::string got = read_until("<after the stall>");
    int status = 0;
    pid_t r = wait_within(writer, &status, 30000);
    if (r == 0) {
        kill(writer, SIGKILL);
        waitpid(writer, &status, 0);
    }
    EXPECT_NE(got.find("<after the stall>"), std::string::npos) << "output stopped after the stall";
    EXPECT_EQ(std::count(got.begin(), got.end(), 'x'), bytes);
    ASSERT_NE(r, 0) << "the writer hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A terminal that is gone while the output waits for it ends the wait.
TEST_F(PtyTest, AHangUpEndsTheWaitForTheTerminal) {
    pid_t writer = start_writer(master, slave, 200000, "<end>");
    ASSERT_GT(writer, 0);
    usleep(200 * 1000);
    ::close(master);
    master = -1;
    int status = 0;
    pid_t r = wait_within(writer, &status, 30000);
    if (r == 0) {
        kill(writer, SIGKILL);
        waitpid(writer, &status, 0);
    }
    ASSERT_NE(r, 0) << "the writer went on waiting for a terminal that is gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TermNotATerminal, WritesNothing) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    {
        TermConsole t({in[0], out[1], false});
        ASSERT_TRUE(t.open()) << t.error_text();
        EXPECT_FALSE(t.start_modes_known());
        int cols = 0, rows = 0;
        t.size(cols, rows);
        EXPECT_EQ(cols, 80);
        EXPECT_EQ(rows, 25);
        t.program_mode(true);
        Cell c{'x', 0x07};
        EXPECT_EQ(t.write_cells(3, 3, &c, 1), 1);
        EXPECT_TRUE(t.scroll({1, 0, 24, 79}, 0, 0, Cell{}));
        Cell back{};
        EXPECT_EQ(t.read_cells(2, 3, &back, 1), 1);
        EXPECT_EQ(back, c);
        t.flush();
        EXPECT_FALSE(t.push_title()) << "no terminal: no title to keep";
        t.pop_title();
        t.bell();
        t.write_text("text", 4);
        t.start_modes();
        t.close();
    }
    char buf[16];
    EXPECT_EQ(::read(out[0], buf, sizeof buf), -1);
    EXPECT_EQ(errno, EAGAIN);
    for (int fd : {in[0], in[1], out[0], out[1]})
        ::close(fd);
}

} // namespace
