// SIGTERM and SIGHUP while a print job is in the middle of its work: the
// end closes the printer stack over it. Each case runs in a forked process
// group whose end is the printer stack's part of the program's end.
#include "print_fixture.h"

#include "platform/signals.h"
#include "support/testutil.h"
#include "terminal/scrimage.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ENDED = 100; // the tester's exit code is ENDED + the signal when the end ran
constexpr int BOX = 5;     // the end put up a box
constexpr int HUNG = 999;

bool screen_shows(const char* text)
{
    std::string plane(reinterpret_cast<const char*>(scrimage.chars), SCR_CELLS);
    return plane.find(text) != std::string::npos;
}

[[noreturn]] void end_of_printing(int sig)
{
    prtPopAll();
    _exit(screen_shows("Printer not ready") ? BOX : ENDED + sig);
}

// Runs work in a forked process of its own group; its exit status. A
// tester that has not ended after half a minute hangs: it is killed, with
// the group, and HUNG comes back.
int in_tester(const std::function<void()>& work)
{
    pid_t tester = fork();
    if (tester == 0) {
        setpgid(0, 0);
        sig_startup(end_of_printing);
        work();
        _exit(3);
    }
    int status = 0;
    pid_t r = wait_within(tester, &status, 30000);
    kill(-tester, SIGKILL);
    if (r == 0) {
        waitpid(tester, &status, 0);
        return HUNG;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class PrintEnd : public PrintTest {
protected:
    // A print command that sends the signal to dalvo when it has done
    // what it does first, then stays.
    void print_command(const std::string& first, int sig)
    {
        make_dirs(tmp.file("bin"));
        tmp.write("bin/lp", "#!/bin/sh\n" + first + "\nkill -" + std::to_string(sig) + " $PPID\nexec sleep 60\n");
        tmp.write("bin/lpstat", "#!/bin/sh\nexit 0\n");
        chmod(tmp.file("bin/lp").c_str(), 0755);
        chmod(tmp.file("bin/lpstat").c_str(), 0755);
        env.set("PATH", tmp.file("bin") + ":" + std::getenv("PATH"));
        env.set("LP_JOB", tmp.file("lp.job"));
        env.set("QXPRT", "WIN:Desk");
    }
    // A device (a named pipe) whose reader holds it open with a page of
    // room and takes nothing; a write to it is not ready within a second.
    std::string stuck_device()
    {
        std::string fifo = tmp.file("device");
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        reader_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(reader_, 0);
        fcntl(reader_, F_SETPIPE_SZ, 4096);
        env.set("QXPRT", fifo);
        env.set("QXPTO", "1");
        return fifo;
    }
    void TearDown() override
    {
        if (reader_ >= 0)
            close(reader_);
        PrintTest::TearDown();
    }
    int reader_ = -1;
};

TEST_F(PrintEnd, TheEndInsideWorkInProgress)
{
    struct Case {
        const char* wait;
        std::function<void(int sig)> setup; // before the tester starts
        std::function<void(int sig)> work;             // in the tester: meets the signal at a wait
        std::function<void()> after;          // what the job left
    };
    const std::string big(300000, 'z');
    const Case cases[] = {
        {"post-print command",
         [this](int sig) {
             env.set("QXPRT", tmp.file("report.txt"));
             env.set("QXPOSTPRINT", "kill -" + std::to_string(sig) + " $PPID; exec sleep 60 #");
         },
         [](int) {
             if (!prtOpen())
                 _exit(2);
             prtString("report");
             prtCur->eject = 0;
             prtClose();
         },
         [this] { EXPECT_EQ(read_file(tmp.file("report.txt")), "report"); }},
        {"print command end",
         [this](int sig) { print_command("cat > \"$LP_JOB\"", sig); },
         [](int) {
             if (!prtOpen())
                 _exit(2);
             prtString("job\n");
             prtClose();
         },
         [this] { EXPECT_EQ(read_file(tmp.file("lp.job")), "job\r\n"); }},
        {"print command feed",
         [this](int sig) { print_command(":", sig); },
         [&big](int) {
             if (!prtOpen())
                 _exit(2);
             prtString(big.c_str());
         },
         nullptr},
        {"reset code",
         [this](int) {
             stuck_device();
             tmp.write("big.bin", std::string(300000, 'r'));
             env.set("QXDLDIR", tmp.path());
             dict("default", "#d\nT:5\n5:0:%\"big.bin\":\n");
         },
         [](int sig) {
             if (!prtOpen())
                 _exit(2);
             raise(sig);
             prtClose();
         },
         nullptr},
        {"device write",
         [this](int) { stuck_device(); },
         [&big](int sig) {
             if (!prtOpen())
                 _exit(2);
             raise(sig);
             prtString(big.c_str());
         },
         nullptr},
    };
    for (const Case& c : cases) {
        for (int sig : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.wait) + (sig == SIGTERM ? ", SIGTERM" : ", SIGHUP"));
            if (reader_ >= 0)
                close(reader_);
            reader_ = -1;
            dict("default", "#d\n");
            for (const char* name : {"QXPRT", "QXPOSTPRINT", "QXDLDIR", "QXPTO"})
                env.unset(name);
            std::remove(tmp.file("device").c_str());
            reset_print();
            print_install();
            c.setup(sig);
            prtSetup();
            int r = in_tester([&c, sig] { c.work(sig); });
            EXPECT_EQ(r, ENDED + sig) << (r == HUNG ? "the end hung" : r == BOX ? "the end asked the operator" : "");
            if (c.after && r == ENDED + sig)
                c.after();
        }
    }
}

} // namespace
