/*
 * Tests program start and end by running each scenario in a forked child whose console is a memory
 * console. in_child sets the child up, registers report_console with atexit and runs the scenario.
 * When the child exits through exit or endprog, the report writes the console mode, cursor, one
 * attribute and every row into a pipe. The parent collects that report, the exit code and the
 * child's standard error, and the tests read them to check how settings, failures, signals and the
 * break handling leave the program and the terminal. Scenarios that end with _exit or _Exit skip
 * the report and speak only through their exit code.
 */
#include "support/screen_fixture.h"

#include "base/casetab.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "dialogs/install.h"
#include "dialogs/window.h"
#include "terminal/initprog.h"
#include "terminal/keyinput.h"
#include "terminal/prthooks.h"
#include "platform/signals.h"
#include "terminal/scrtext.h"
#include "platform/process.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs f in a child process whose console is a memory console; returns the
// exit code and what the child wrote to standard error. At its exit the
// child reports the console through `report` into the pipe `out`.
struct ChildResult {
    // The child's exit status, or the negated signal number when a signal killed it.
    int code = -1;
    std::string err;
    std::string out;
};

// Globals, because an atexit handler takes no arguments.
con::MemConsole* child_console;
int report_fd = -1;

// Lines in order: "program" or "start", the cursor, the attribute of row 0, column 10, then each
// console row; console_row_of depends on this order.
void report_console()
{
    std::string s = child_console->in_program_mode() ? "program\n" : "start\n";
    int row, col;
    child_console->cursor(row, col);
    s += "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
    s += "attr " + std::to_string(child_console->cell(0, 10).attr) + "\n";
    for (const std::string& r : child_console->dump())
        s += r + "\n";
    // A failed write ends the child with 99, so a lost report shows up as an exit code.
    if (write(report_fd, s.data(), s.size()) < 0)
        _exit(99);
}

// push_title as the fail argument means no failure is injected; any other call is set to fail with
// -1.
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
        // Standard error goes to a file so that reports written there can be checked after the
        // child ends.
        dup2(fd, 2);
        ScreenTest::reset_all();
        base_reset_for_test();
        child_console = new con::MemConsole;
        if (fail != con::MemCall::push_title)
            child_console->fail(fail, -1);
        con_set_backend(child_console);
        dialogs_install(); // the error report's screens, as the program has them
        report_fd = p[1];
        // Registered before the scenario runs, so any exit() or endprog reports the console as the
        // end left it.
        std::atexit(report_console);
        f();
        // Reached only if the scenario returns instead of exiting.
        _exit(98);
    }
    // The parent closes its write end so that read sees end-of-file once the child's copy closes
    // at exit.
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
    // Clears the settings the tests vary and points QXPROG at a fresh directory and QXCONFIG at a
    // file that does not exist.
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
        // After initialisation, output is held (holdlevel 1), so showraw reaches the screen image
        // but not the console.
        initprog();
        bool ok = scrimage.holdlevel == 1 && cursorwanted == 0 && termmode == 1 && scrwidth == 80 &&
                  scrrows == 24 && display.shadowcols == 0;
        showraw("drawn", 2, 0);
        // exit rather than endprog still runs the report, which then shows program mode and no
        // "drawn".
        std::exit(ok ? 0 : 10); // not endprog: the console stays as initialisation left it
    });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), "program\n");
    EXPECT_EQ(r.out.find("drawn"), std::string::npos) << "held output is not on the console";
}

// A step of the end that meets a key wait (the printer stack's close
// asking the operator) finds no key: the end goes on with its next steps,
// restores the console and keeps the signal's exit code.
TEST_F(Init, AKeyWaitInsideTheEndAtASignalEndsOnlyThatStep)
{
    ChildResult r = in_child([] {
        initprog();
        // The close hook waits for a key; if getkey blocked or went on, the child would exit with
        // 7 instead of the signal's code.
        prthooks().pop_all = [] {
            getkey();
            std::_Exit(7);
        };
        showraw("bye", 0, 0);
        raise(SIGTERM);
        sig_end_check();
        std::_Exit(8);
    });
    // 128 + SIGTERM shows that the end kept the signal's code after the step with the key wait
    // ended.
    EXPECT_EQ(r.code, 128 + SIGTERM);
    EXPECT_NE(r.out.find("start\ncursor 24,0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nbye\n"), std::string::npos) << "the screen steps of the end ran";
}

TEST_F(Init, EndprogRestoresAndExitsWithTheCode)
{
    for (bool keep_colours : {false, true}) {
        // An empty QXCF keeps the program's colours after the end: cell 10 keeps 0x1F (31) instead
        // of going back to 7.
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
    // A colour file of 700 bytes is too short to load, which gives the error number in the second
    // case.
    make_dirs(tmp.file("zr/lib"));
    write_file(tmp.file("zr/lib/short.col"), std::string(700, 'x'));
    struct Case {
        const char* var;
        const char* value;
        const char* shown;
    } cases[] = {
        {"QXKEYTAB", "nosuchmap", "nosuchmap.key: No such file or directory"},
        {"QXLANG", "short", "Zarnel Error Number: 72"},
        {"QXLANG", "nosuch", "/zr/lib/nosuch.col: No such file or directory"},
    };
    for (const Case& c : cases) {
        env.set(c.var, c.value);
        // Each failure is expected to put the console modes back, report the cause and exit with
        // 1.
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
    // The console open fails, so the report cannot appear on the console and is written to
    // standard error.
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
        // A default disposition, so the raised break ends the program with 130 after restoring the
        // terminal.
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
        // SIGPIPE is set to its default first, so finding it ignored afterwards shows that
        // initprog ignored it.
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
        // The shell sends itself SIGPIPE; no output and code -SIGPIPE show that it ran with the
        // default action.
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
            // Encodes the shadow as columns * 10 + rows: 21 means 2 columns and 1 row, and
            // monochrome gives 0.
            std::exit(display.shadowcols * 10 + display.shadowrows);
        });
        EXPECT_EQ(r.code, std::string(mono) == "on" ? 0 : 21) << mono;
    }
}

// ---- The plain start and the settings that initialisation keeps ----

// Row n of the console as the child's report shows it (UTF-8, trailing blanks cut).
std::string console_row_of(const ChildResult& r, int n)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(r.out.substr(at, end - at));
    size_t i = static_cast<size_t>(3 + n); // after the mode, cursor and attribute lines
    return i < lines.size() ? lines[i] : "";
}

TEST_F(Init, PlainStartIsTermmodeZero)
{
    ChildResult r = in_child([] {
        // tfunc refuses with -1 until initialisation has run.
        if (tfunc(K_HOME) != -1)
            std::_Exit(10); // before initialisation function values are refused
        if (initprog_plain() != 0)
            std::_Exit(11);
        bool ok = termmode == 0 && tfunc(K_HOME) >= 0 && scrimage.holdlevel == 1 && scrwidth == 80;
        std::exit(ok ? 0 : 12);
    });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), "program\n");
}

TEST_F(Init, QXFILESRaisesTheOpenFileLimit)
{
    rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < 100)
        GTEST_SKIP() << "the hard limit is below 100";
    struct Case {
        const char* files; // null: unset
        int start, want;
    } cases[] = {{nullptr, 16, 16}, {"20", 16, 16}, {"10", 16, 16}, {"40", 16, 40}, {"100", 64, 100},
                 {"40", 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files ? c.files : "unset");
        if (c.files)
            env.set("QXFILES", c.files);
        else
            env.unset("QXFILES");
        const int start = c.start;
        ChildResult r = in_child([start] {
            rlimit l;
            getrlimit(RLIMIT_NOFILE, &l);
            // Sets the soft limit first, so the exit code shows what initprog did to it.
            l.rlim_cur = static_cast<rlim_t>(start);
            if (setrlimit(RLIMIT_NOFILE, &l) != 0)
                std::_Exit(1);
            initprog();
            getrlimit(RLIMIT_NOFILE, &l);
            std::exit(static_cast<int>(l.rlim_cur));
        });
        EXPECT_EQ(r.code, c.want) << r.err;
    }
}

TEST_F(Init, QXEOFAndQXEOPAreTheGlyphsOfTheFieldEnds)
{
    struct Case {
        const char* eof; // null: unset
        const char* eop;
        bool client;     // the client's start has made the end-of-field code a blank
        const char* shown; // screen codes 16 and 19 on the console
    } cases[] = {
        {nullptr, nullptr, false, "◄◄"},
        {"30", nullptr, false, "▲▲"},
        {"30", "4", false, "▲♦"},
        {nullptr, "27", false, "◄←"},
        {"30", nullptr, true, "◄▲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.eof ? c.eof : "-") + " " + (c.eop ? c.eop : "-") + (c.client ? " client" : ""));
        c.eof ? env.set("QXEOF", c.eof) : env.unset("QXEOF");
        c.eop ? env.set("QXEOP", c.eop) : env.unset("QXEOP");
        const bool client = c.client;
        ChildResult r = in_child([client] {
            if (client)
                eofcode = 32;
            initprog();
            showraw("\x10\x13", 3, 0);
            endprog(0);
        });
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(console_row_of(r, 3), c.shown);
    }
}

TEST_F(Init, QXREFRESHRATEIsKeptInItsRange)
{
    struct Case {
        const char* rate;
        int want;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"-3", 1}, {"7", 7}, {"60", 60}, {"500", 60}};
    for (const Case& c : cases) {
        c.rate ? env.set("QXREFRESHRATE", c.rate) : env.unset("QXREFRESHRATE");
        ChildResult r = in_child([] {
            initprog();
            std::exit(display.refreshrate);
        });
        EXPECT_EQ(r.code, c.want) << (c.rate ? c.rate : "unset");
    }
}

TEST_F(Init, QXQUALKeepsEightBytesZeroFilled)
{
    struct Case {
        const char* qual;
        std::string want;
    } cases[] = {
        {nullptr, std::string(8, '\0')},
        {"", std::string(8, '\0')},
        {"AB", std::string("AB") + std::string(6, '\0')},
        {"ABCDEFGH", "ABCDEFGH"},
        {"ABCDEFGHIJ", "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        c.qual ? env.set("QXQUAL", c.qual) : env.unset("QXQUAL");
        const std::string want = c.want;
        ChildResult r = in_child([want] {
            initprog();
            std::exit(std::string(display.qual, sizeof display.qual) == want ? 0 : 10);
        });
        EXPECT_EQ(r.code, 0) << (c.qual ? c.qual : "unset");
    }
}

TEST_F(Init, QXNOBOXDrawsFramesWithoutBorderCharacters)
{
    for (const char* nobox : {"off", "on"}) {
        env.set("QXNOBOX", nobox);
        ChildResult r = in_child([] {
            initprog();
            // Twenty x's under the frame show whether the frame writes blanks or border characters
            // over them.
            showraw("xxxxxxxxxxxxxxxxxxxx", 2, 0);
            framerec f{2, 10, 6, 3, WIN_BORDER};
            drawframe(&f, 0);
            endprog(0);
        });
        EXPECT_EQ(r.code, 0) << r.err;
        bool on = std::string(nobox) == "on";
        EXPECT_EQ(console_row_of(r, 2), on ? "xxxxxxxxxx      xxxx" : "xxxxxxxxxx┌────┐xxxx") << nobox;
        // Trailing blanks are cut from report rows, so rows of blanks under QXNOBOX compare as
        // empty.
        EXPECT_EQ(console_row_of(r, 3), on ? "" : "          │    │") << nobox;
        EXPECT_EQ(console_row_of(r, 4), on ? "" : "          └────┘") << nobox;
    }
}

TEST_F(Init, QXSHADOWCOLORIsTheShadowsAttribute)
{
    env.set("QXDROPSHADOW", "on");
    struct Case {
        const char* colour;
        int want;
    } cases[] = {{nullptr, 8}, {"5", 5}, {"112", 112}};
    for (const Case& c : cases) {
        c.colour ? env.set("QXSHADOWCOLOR", c.colour) : env.unset("QXSHADOWCOLOR");
        ChildResult r = in_child([] {
            initprog();
            scrblock* b = winsave(5, 10, 20, 6);
            winshadow(b);
            // The right band (2 columns from row 6) and the bottom row (from column 12).
            int right = scrimage.attrs[6 * 80 + 28], bottom = scrimage.attrs[10 * 80 + 12];
            std::exit(right == bottom && scrimage.attrs[5 * 80 + 28] != right ? right : 255);
        });
        EXPECT_EQ(r.code, c.want) << (c.colour ? c.colour : "unset");
    }
}

// SIGQUIT stands for Ctrl-Break: a break at the next key wait, every time.
int breaks_seen = 0;
// Sets itself again on each call, so the break is counted again at every later SIGQUIT.
void count_break()
{
    ++breaks_seen;
    brk_set(BrkDisp{BrkDisp::Handler, count_break});
}

TEST_F(Init, SigquitIsTheBreakSignal)
{
    ChildResult r = in_child([] {
        initprog();
        brk_set(BrkDisp{BrkDisp::Handler, count_break});
        // Two rounds show that the handling lasts past the first signal.
        for (int i = 1; i <= 2; ++i) {
            brkpending = 0;
            std::raise(SIGQUIT);
            if (!brkpending)
                std::_Exit(10 + i); // the handler did not run, or is gone after its first signal
            // The key wait delivers the pending break: the count rises, the flag clears and the
            // key comes back as 3.
            int key = getkey();
            if (breaks_seen != i || brkpending)
                std::_Exit(20 + i);
            if (key != 3)
                std::_Exit(30 + i); // a handler that returns leaves the interrupt's Ctrl-C
        }
        std::exit(0);
    });
    EXPECT_EQ(r.code, 0) << "1x: no pending break after the signal, 2x: no break at the key wait, 3x: not Ctrl-C";
}

} // namespace
