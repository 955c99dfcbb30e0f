// The signal state at start and the orderly end at a wait. Each case runs
// in a forked process of its own group, so the signals and the dispositions
// stay away from the test runner.
#include "platform/commport.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "support/testutil.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ENDED = 100; // the tester's exit code is ENDED + the signal when the end ran

[[noreturn]] void end_here(int sig) { _exit(ENDED + sig); }

// Runs work in a forked process of its own group; its exit status. The
// group is killed afterwards, with any child the work left behind.
int in_tester(const std::function<int()>& work)
{
    pid_t tester = fork();
    if (tester == 0) {
        setpgid(0, 0);
        _exit(work());
    }
    int status = 0;
    waitpid(tester, &status, 0);
    kill(-tester, SIGKILL);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

bool handler_is(int sig, void (*h)(int))
{
    struct sigaction now = {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler == h;
}

// What a parent may leave behind: everything ignored, everything blocked.
void hostile_parent()
{
    for (int sig : {SIGCHLD, SIGTERM, SIGHUP, SIGWINCH})
        std::signal(sig, SIG_IGN);
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
}

TEST(Signals, StartupSetsWhatTheParentLeft)
{
    struct Check {
        const char* what;
        std::function<bool()> holds;
    };
    const Check checks[] = {
        {"SIGCHLD default", [] { return handler_is(SIGCHLD, SIG_DFL); }},
        {"SIGWINCH default", [] { return handler_is(SIGWINCH, SIG_DFL); }},
        {"SIGPIPE ignored", [] { return handler_is(SIGPIPE, SIG_IGN); }},
        {"SIGTERM caught", [] { return !handler_is(SIGTERM, SIG_DFL) && !handler_is(SIGTERM, SIG_IGN); }},
        {"SIGHUP caught", [] { return !handler_is(SIGHUP, SIG_DFL) && !handler_is(SIGHUP, SIG_IGN); }},
        {"nothing blocked",
         [] {
             sigset_t now;
             sigprocmask(SIG_SETMASK, nullptr, &now);
             for (int sig = 1; sig < NSIG; ++sig)
                 if (sigismember(&now, sig) == 1)
                     return false;
             return true;
         }},
        {"a child's exit code comes back",
         [] {
             long code = -1;
             pid_t child = proc_start(proc_plan("exit 3"), nullptr);
             return child > 0 && proc_wait(child, &code) && code == 3;
         }},
    };
    for (const Check& c : checks) {
        int r = in_tester([&c] {
            hostile_parent();
            sig_startup(end_here);
            return c.holds() ? 0 : 1;
        });
        EXPECT_EQ(r, 0) << c.what;
    }
}

// A pipe whose write end stays open and silent: a read of it blocks.
struct SilentPipe {
    int fds[2];
    SilentPipe() { EXPECT_EQ(pipe(fds), 0); }
    ~SilentPipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
};

// Fills a pipe to the brim and leaves its write end blocking.
void fill(int fd)
{
    fcntl(fd, F_SETFL, O_NONBLOCK);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    fcntl(fd, F_SETFL, 0);
}

// The waits a termination signal must end, each entered with the signal
// already caught (raised first) or with it coming while the wait blocks.
TEST(Signals, ATerminationSignalEndsEveryWait)
{
    struct Wait {
        const char* what;
        std::function<void()> run; // blocks for good unless the end comes
    };
    const Wait waits[] = {
        {"a read",
         [] {
             SilentPipe p;
             char c;
             sig_read(p.fds[0], &c, 1);
         }},
        {"a poll",
         [] {
             SilentPipe p;
             pollfd fd{p.fds[0], POLLIN, 0};
             while (sig_poll(&fd, 1, -1) < 0 && errno == EINTR) {
             }
         }},
        {"a child's end",
         [] {
             long code;
             pid_t child = proc_start(proc_plan("exec sleep 60"), nullptr);
             if (child > 0)
                 proc_wait(child, &code);
         }},
        {"a device that takes nothing",
         [] {
             SilentPipe p;
             fcntl(p.fds[1], F_SETFL, O_NONBLOCK);
             fill(p.fds[1]);
             fcntl(p.fds[1], F_SETFL, O_NONBLOCK);
             wait_writable(p.fds[1], 60000);
         }},
        {"a write to a reader that takes nothing",
         [] {
             SilentPipe p;
             fill(p.fds[1]);
             char block[4096] = {};
             sig_write(p.fds[1], block, sizeof block);
         }},
    };
    for (const Wait& w : waits) {
        for (int sig : {SIGTERM, SIGHUP}) {
            for (bool before : {true, false}) {
                int ready[2];
                ASSERT_EQ(pipe(ready), 0);
                pid_t tester = fork();
                if (tester == 0) {
                    setpgid(0, 0);
                    close(ready[0]);
                    sig_startup(end_here);
                    if (before)
                        raise(sig);
                    if (write(ready[1], "r", 1) != 1)
                        _exit(2);
                    w.run();
                    _exit(3);
                }
                close(ready[1]);
                char c;
                ASSERT_EQ(read(ready[0], &c, 1), 1);
                close(ready[0]);
                int status = 0;
                // Again until it ends: a signal that comes just before a
                // write blocks is noticed only by the next one.
                while (!before && waitpid(tester, &status, WNOHANG) == 0) {
                    kill(tester, sig);
                    usleep(50 * 1000);
                }
                if (before)
                    waitpid(tester, &status, 0);
                kill(-tester, SIGKILL);
                ASSERT_TRUE(WIFEXITED(status)) << w.what;
                EXPECT_EQ(WEXITSTATUS(status), ENDED + sig) << w.what << ", signal " << sig << (before ? " before" : " during");
            }
        }
    }
}

TEST(Signals, TheEndRunsOnceAndItsOwnWaitsGoOn)
{
    static int ends = 0;
    int r = in_tester([] {
        sig_startup([](int sig) {
            ++ends;
            // A wait inside the end: it waits as usual instead of starting the end again.
            int fds[2];
            if (pipe(fds) != 0 || write(fds[1], "x", 1) != 1)
                _exit(2);
            char c;
            long n = sig_read(fds[0], &c, 1);
            sig_end_check();
            _exit(ends == 1 && n == 1 && c == 'x' ? ENDED + sig : 4);
        });
        raise(SIGHUP);
        raise(SIGTERM);
        sig_end_check();
        return 3;
    });
    EXPECT_EQ(r, ENDED + SIGHUP) << "the first signal decides";
}

// The end's own write to a reader that never reads gives up: after a
// while on its own, at once on a second signal.
TEST(Signals, TheEndsWriteToAReaderThatNeverReadsGivesUp)
{
    for (bool second : {false, true}) {
        int r = in_tester([second] {
            static int stuck[2];
            if (pipe(stuck) != 0)
                return 2;
            fill(stuck[1]);
            static bool again = second;
            sig_startup([](int sig) {
                if (again) {
                    // Another signal, well before the write's own second runs out.
                    pid_t self = getpid();
                    if (fork() == 0) {
                        usleep(100 * 1000);
                        kill(self, SIGTERM);
                        _exit(0);
                    }
                }
                char block[4096] = {};
                long n = sig_write(stuck[1], block, sizeof block);
                _exit(n < 0 && errno == EINTR ? ENDED + sig : 4);
            });
            raise(SIGTERM);
            sig_end_check();
            return 3;
        });
        EXPECT_EQ(r, ENDED + SIGTERM) << (second ? "a second signal" : "the reader takes nothing");
    }
}

// The end that a wait started runs with SIGTERM and SIGHUP free, so that a
// further one can cut it short, and each of its own waits gives up: a
// poll, a read and a child that goes on running.
TEST(Signals, TheEndRunsWithTheSignalsFreeAndGivesItsWaitsUp)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        pid_t tester = fork();
        if (tester == 0) {
            setpgid(0, 0);
            sig_startup([](int s) {
                sigset_t now;
                pthread_sigmask(SIG_SETMASK, nullptr, &now);
                if (sigismember(&now, SIGTERM) || sigismember(&now, SIGHUP))
                    _exit(4);
                SilentPipe p;
                pollfd fd{p.fds[0], POLLIN, 0};
                char c;
                long code = 0;
                pid_t child = proc_start(proc_plan("exec sleep 60"), nullptr);
                bool polled = sig_poll(&fd, 1, -1) == 0;
                bool read_given_up = sig_read(p.fds[0], &c, 1) < 0 && errno == ETIMEDOUT;
                bool let_go = child > 0 && !proc_wait(child, &code) && errno == ETIMEDOUT && kill(child, 0) == 0;
                _exit(polled && read_given_up && let_go ? ENDED + s : 5);
            });
            raise(sig);
            SilentPipe p;
            pollfd fd{p.fds[0], POLLIN, 0};
            sig_poll(&fd, 1, -1);
            _exit(3);
        }
        int status = 0;
        pid_t r = wait_within(tester, &status, 30000);
        kill(-tester, SIGKILL);
        if (r == 0)
            waitpid(tester, &status, 0);
        ASSERT_NE(r, 0) << "the end hung, signal " << sig;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), ENDED + sig) << "4: signals held in the end; 5: a wait of the end did not give up";
    }
}

// Inside the end, a wait that a signal other than SIGTERM or SIGHUP
// interrupts goes on: a SIGINT must not cut the client's last message or
// the terminal's restoring bytes. A further termination signal still cuts
// it. A helper sends the signal while the wait blocks and, once it was
// handled, lets the wait through well within the end's second; after a
// termination signal it does so a little later, when a wait that was cut
// has given up (a child's end is looked at once more then).
TEST(Signals, InsideTheEndOnlyAFurtherTerminationSignalCutsAWait)
{
    constexpr int WAITED = 10, CUT = 11;
    struct Wait {
        const char* what;
        std::function<void()> setup;
        std::function<bool()> run; // true: the wait got what it waited for
        std::function<void()> release;
    };
    static int fds[2];
    static pid_t child = -1;
    const Wait waits[] = {
        {"a write to a full pipe", [] { fill(fds[1]); },
         [] {
             char block[4096] = {};
             return sig_write(fds[1], block, sizeof block) == static_cast<long>(sizeof block);
         },
         [] {
             char block[4096];
             [[maybe_unused]] ssize_t n = read(fds[0], block, sizeof block);
         }},
        {"a read of a silent pipe", [] {},
         [] {
             char c = 0;
             return sig_read(fds[0], &c, 1) == 1 && c == 'x';
         },
         [] { [[maybe_unused]] ssize_t n = write(fds[1], "x", 1); }},
        {"a child's end", [] { child = proc_start(proc_plan("exec sleep 60"), nullptr); },
         [] {
             long code = 0;
             return child > 0 && proc_wait(child, &code) && code == -SIGKILL;
         },
         [] { kill(child, SIGKILL); }},
    };
    const struct {
        int sig;
        int expected;
    } rows[] = {{SIGINT, WAITED}, {SIGQUIT, WAITED}, {SIGWINCH, WAITED}, {SIGCHLD, WAITED},
                {SIGTERM, CUT},   {SIGHUP, CUT}};
    for (const Wait& w : waits) {
        for (const auto& row : rows) {
            static const Wait* wait;
            static int sig, told[2];
            static bool cut;
            wait = &w;
            sig = row.sig;
            cut = row.expected == CUT;
            int r = in_tester([] {
                if (pipe(fds) != 0 || pipe(told) != 0)
                    return 2;
                wait->setup();
                sig_startup([](int) {
                    pid_t self = getpid();
                    if (fork() == 0) {
                        close(told[1]);
                        usleep(100 * 1000);
                        kill(self, sig);
                        char c;
                        if (read(told[0], &c, 1) != 1)
                            _exit(0);
                        if (cut)
                            usleep(300 * 1000);
                        wait->release();
                        _exit(0);
                    }
                    _exit(wait->run() ? WAITED : CUT);
                });
                announce_signal(sig, told[1]);
                raise(SIGTERM);
                sig_end_check();
                return 3;
            });
            EXPECT_EQ(r, row.expected) << w.what << ", signal " << row.sig << " (" << WAITED << ": waited through, "
                                       << CUT << ": cut)";
        }
    }
}

} // namespace
