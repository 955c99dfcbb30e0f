// SIGTERM and SIGHUP while the terminal takes no output: its writes are
// bounded like the link's, and the end still puts the start modes back.
#include "platform/signals.h"
#include "support/testutil.h"
#include "platform/term.h"

#include <gtest/gtest.h>
#include <csignal>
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

} // namespace
