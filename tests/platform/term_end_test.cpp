// SIGTERM and SIGHUP while the terminal takes no output: its writes are
// bounded like the link's, and the end still puts the start modes back.
// Other signals during the end do not cut its writes short.
#include "platform/signals.h"
#include "support/testutil.h"
#include "platform/term.h"

#include <gtest/gtest.h>
#include <csignal>
#include <poll.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int ENDED = 100;

struct Tester {
    con::TermConsole* console = nullptr;
    int slave = -1;
    termios start{};
};
Tester t;

bool same_termios(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

[[noreturn]] void end_of_terminal(int sig)
{
    t.console->close();
    termios now{};
    tcgetattr(t.slave, &now);
    _exit(same_termios(now, t.start) ? ENDED + sig : 6);
}

TEST(TermEnd, ABlockedTerminalCannotHoldTheEnd)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        // Nobody reads the master side: the terminal's output fills up.
        TestPty pty = open_test_pty(80, 25);
        int master = pty.master, slave = pty.slave;
        ASSERT_GE(master, 0);
        ASSERT_GE(slave, 0);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t tester = fork();
        if (tester == 0) {
            setpgid(0, 0);
            close(ready[0]);
            t.slave = slave;
            tcgetattr(slave, &t.start);
            static con::TermConsole console({slave, slave, false, "xterm", "UTF-8"});
            t.console = &console;
            sig_startup(end_of_terminal);
            if (!console.open() || !console.program_mode(false))
                _exit(2);
            if (write(ready[1], "r", 1) != 1)
                _exit(2);
            std::string screenful(200000, 'x');
            for (;;)
                console.write_text(screenful.data(), static_cast<int>(screenful.size()));
        }
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        // Again until it ends: one that comes before the write blocks is
        // noticed by the next write. A tester that has not ended after half
        // a minute hangs.
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 300 && r == 0; ++i) {
            kill(tester, sig);
            usleep(100 * 1000);
            r = waitpid(tester, &status, WNOHANG);
        }
        kill(-tester, SIGKILL);
        if (r == 0)
            waitpid(tester, &status, 0);
        close(slave);
        close(master);
        ASSERT_NE(r, 0) << "the end hung on the terminal";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), ENDED + sig) << "6: the start modes were not put back";
    }
}

// Fills the terminal's output to the brim, then leaves its file blocking
// or not.
void fill_terminal(int slave, bool nonblocking)
{
    int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    std::string block(4096, 'f');
    while (write(slave, block.data(), block.size()) > 0) {
    }
    fcntl(slave, F_SETFL, nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// What the master side gets until the text came, or nothing more came for
// a while.
std::string read_until(int master, const std::string& text)
{
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (got.find(text) == std::string::npos && poll(&p, 1, 5000) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// The end writes its last frame and the restoring bytes to a terminal
// that takes nothing; a SIGINT (the console's interrupt handler) or a
// SIGWINCH (its resize handler) comes, then the terminal is read again:
// the restoring bytes still arrive.
TEST(TermEnd, AnInterruptDuringTheEndKeepsTheRestoringBytes)
{
    for (int sig : {SIGINT, SIGWINCH}) {
        for (bool nonblocking : {false, true}) {
            SCOPED_TRACE(std::string(sig == SIGINT ? "SIGINT" : "SIGWINCH") + (nonblocking ? ", non-blocking" : ", blocking"));
            TestPty pty = open_test_pty(80, 25);
            ASSERT_GE(pty.master, 0);
            ASSERT_GE(pty.slave, 0);
            int ready[2], told[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(told), 0);
            pid_t tester = fork();
            if (tester == 0) {
                setpgid(0, 0);
                close(ready[0]);
                close(told[0]);
                close(pty.master);
                t.slave = pty.slave;
                tcgetattr(pty.slave, &t.start);
                static con::TermConsole console({pty.slave, pty.slave, false, "xterm", "UTF-8"});
                static volatile std::sig_atomic_t brk = 0;
                t.console = &console;
                sig_startup(end_of_terminal);
                if (!console.open() || !console.program_mode(false))
                    _exit(2);
                console.set_ctrl_flag(&brk);
                announce_signal(sig, told[1]);
                fill_terminal(pty.slave, nonblocking);
                if (write(ready[1], "r", 1) != 1)
                    _exit(2);
                raise(SIGTERM);
                sig_end_check();
                _exit(3);
            }
            close(pty.slave);
            close(ready[1]);
            close(told[1]);
            char c;
            ASSERT_EQ(read(ready[0], &c, 1), 1);
            close(ready[0]);
            usleep(200 * 1000); // the end waits for the terminal
            kill(tester, sig);
            pollfd handled{told[0], POLLIN, 0};
            EXPECT_EQ(poll(&handled, 1, 10000), 1) << "the signal was not handled";
            close(told[0]);
            std::string got = read_until(pty.master, "\033[?7h");
            int status = 0;
            pid_t r = wait_within(tester, &status, 30000);
            kill(-tester, SIGKILL);
            if (r == 0)
                waitpid(tester, &status, 0);
            close(pty.master);
            EXPECT_NE(got.find("\033[?1l\033>"), std::string::npos) << "the keypad was left transmitting";
            EXPECT_NE(got.find("\033[?7h"), std::string::npos) << "autowrap was left off";
            ASSERT_NE(r, 0) << "the end hung on the terminal";
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), ENDED + SIGTERM) << "6: the start modes were not put back";
        }
    }
}

} // namespace
