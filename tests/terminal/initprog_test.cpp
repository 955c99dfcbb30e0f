#include "support/screen_fixture.h"

#include "base/casetab.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "dialogs/install.h"
#include "terminal/initprog.h"
#include "terminal/scrtext.h"
#include "platform/process.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs f in a child process whose console is a memory console; returns the
// exit code and what the child wrote to standard error. At its exit the
// child reports the console through `report` into the pipe `out`.
struct ChildResult {
    int code = -1;
    std::string err;
    std::string out;
};

con::MemConsole* child_console;
int report_fd = -1;

void report_console()
{
    std::string s = child_console->in_program_mode() ? "program\n" : "start\n";
    int row, col;
    child_console->cursor(row, col);
    s += "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
    s += "attr " + std::to_string(child_console->cell(0, 10).attr) + "\n";
    for (const std::string& r : child_console->dump())
        s += r + "\n";
    if (write(report_fd, s.data(), s.size()) < 0)
        _exit(99);
}

template <typename F> ChildResult in_child(F f, con::MemCall fail = con::MemCall::push_title)
{
    TempDir tmp;
    std::string errpath = tmp.file("stderr");
    int p[2];
    if (pipe(p) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        int fd = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ScreenTest::reset_all();
        base_reset_for_test();
        child_console = new con::MemConsole;
        if (fail != con::MemCall::push_title)
            child_console->fail(fail, -1);
        con_set_backend(child_console);
        dialogs_install(); // the error report's screens, as the program has them
        report_fd = p[1];
        std::atexit(report_console);
        f();
        _exit(98);
    }
    close(p[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        r.out.append(buf, n);
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.err = read_file(errpath);
    return r;
}

class Init : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : {"QXKEYTAB", "QXLANG", "QXCF", "QXMONO", "QXERRORLOGFILE", "QXDROPSHADOW"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        env.set("QXCONFIG", tmp.file("none"));
    }
    TempDir tmp;
    EnvGuard env;
};

TEST_F(Init, StartsInProgramModeWithTheOutputHeld)
{
    ChildResult r = in_child([] {
        initprog();
        bool ok = scrimage.holdlevel == 1 && cursorwanted == 0 && termmode == 1 && scrwidth == 80 &&
                  scrrows == 24 && display.shadowcols == 0;
        showraw("drawn", 2, 0);
        std::exit(ok ? 0 : 10); // not endprog: the console stays as initialisation left it
    });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), "program\n");
    EXPECT_EQ(r.out.find("drawn"), std::string::npos) << "held output is not on the console";
}

TEST_F(Init, EndprogRestoresAndExitsWithTheCode)
{
    for (bool keep_colours : {false, true}) {
        if (keep_colours)
            env.set("QXCF", "");
        ChildResult r = in_child([] {
            initprog();
            scrfilla(0x1F, 80, 0, 0);
            showraw("bye", 0, 0);
            endprog(5);
        });
        EXPECT_EQ(r.code, 5);
        EXPECT_NE(r.out.find("start\ncursor 24,0\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nbye\n"), std::string::npos) << "the screen was flushed first";
        EXPECT_NE(r.out.find(keep_colours ? "attr 31\n" : "attr 7\n"), std::string::npos) << r.out;
    }
}

TEST_F(Init, FailuresEndWithCodeOne)
{
    make_dirs(tmp.file("zr/lib"));
    write_file(tmp.file("zr/lib/short.col"), std::string(700, 'x'));
    struct Case {
        const char* var;
        const char* value;
        const char* shown;
    } cases[] = {
        {"QXKEYTAB", "nosuchmap", "nosuchmap.key: No such file or directory"},
        {"QXLANG", "short", "Zarnel Error Number: 72"},
    };
    for (const Case& c : cases) {
        env.set(c.var, c.value);
        ChildResult r = in_child([] { initprog(); });
        env.unset(c.var);
        EXPECT_EQ(r.code, 1) << c.var;
        EXPECT_NE(r.out.find("Cannot initialize program:"), std::string::npos) << c.var << ": " << r.out;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.var << ": " << r.out;
        EXPECT_EQ(r.out.substr(0, 6), "start\n") << "the console modes were put back";
    }
}

TEST_F(Init, ConsoleThatCannotOpenFailsWithoutWaiting)
{
    ChildResult r = in_child([] { initprog(); }, con::MemCall::open);
    EXPECT_EQ(r.code, 1);
    // The report as the terminal cannot show it: on standard error.
    for (const char* part : {"*** A System Error Has Occurred ***", "\nCannot initialize program:\n",
                             "\nmemory console failure\n"})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
}

TEST_F(Init, BreakUnderTheDefaultDispositionEndsInOrder)
{
    ChildResult r = in_child([] {
        initprog();
        brk_set(BrkDisp{});
        brk_raise();
    });
    EXPECT_EQ(r.code, 130);
    EXPECT_EQ(r.out.substr(0, 18), "start\ncursor 24,0\n") << "the terminal was restored";
}

// A reader that leaves is a failed write for dalvo, not its end; a child
// it starts has SIGPIPE at its default again.
TEST_F(Init, StartIgnoresSigpipeButChildrenGetTheDefault)
{
    ChildResult r = in_child([] {
        std::signal(SIGPIPE, SIG_DFL);
        initprog();
        struct sigaction now = {};
        sigaction(SIGPIPE, nullptr, &now);
        int p[2];
        if (now.sa_handler != SIG_IGN || pipe(p) != 0)
            std::_Exit(10);
        close(p[0]);
        bool failed = write(p[1], "x", 1) < 0 && errno == EPIPE;
        std::string out;
        long code = 0;
        proc_run_output({"/bin/sh", "-c", "kill -PIPE $$; echo survived"}, &out, &code);
        std::_Exit(!failed ? 11 : out.empty() && code == -SIGPIPE ? 0 : 12);
    });
    EXPECT_EQ(r.code, 0) << "10: not ignored, 11: the write did not fail with EPIPE, 12: the child ignored it too";
}

TEST_F(Init, MonochromeTakesTheShadowAway)
{
    env.set("QXDROPSHADOW", "on");
    for (const char* mono : {"off", "on"}) {
        env.set("QXMONO", mono);
        ChildResult r = in_child([] {
            initprog();
            std::exit(display.shadowcols * 10 + display.shadowrows);
        });
        EXPECT_EQ(r.code, std::string(mono) == "on" ? 0 : 21) << mono;
    }
}

} // namespace
