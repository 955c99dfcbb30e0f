/*
 * Tests the process helpers: proc_words splits a command line into words, proc_plan picks how a
 * command runs from its first word, proc_start and proc_wait launch and reap it, proc_start_feed
 * and proc_end_feed run an argv with a pipe to its input, and proc_replace_sh replaces the current
 * process with a shell. Where it can serve, /bin/sh itself supplies the expected words. Exit codes
 * come back as they are, deaths by signal as the negated signal number, and start failures as -1
 * with errno set. Several tests check that signals ignored or blocked here are reset in the child.
 */
#include "platform/process.h"
#include "support/testutil.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The shell's own splitting of the same line: the oracle for lines without
// '$' or backslashes.
Words shell_words(const TempDir& tmp, const std::string& line)
{
    // Each word is printed inside brackets so that an empty word still gives its own line.
    std::string script = tmp.write("split.sh", "for w in " + line + "; do printf '%s\\n' \"[$w]\"; done\n");
    std::string out = run_output("/bin/sh '" + script + "'");
    Words words;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        // Strips the brackets: for "[a b]\n" at 0 the newline is at 5, and the substring from 1 of
        // length 3 is "a b".
        words.push_back(out.substr(at + 1, nl - at - 2));
        at = nl + 1;
    }
    return words;
}

long run_plan(const ProcPlan& plan, const char* envblock = nullptr)
{
    pid_t pid = proc_start(plan, envblock);
    EXPECT_GT(pid, 0) << "start failed: errno " << errno;
    // 12345 marks a wait that never filled in the code.
    long code = 12345;
    EXPECT_TRUE(proc_wait(pid, &code));
    return code;
}

long run_line(const std::string& line) { return run_plan(proc_plan(line.c_str())); }

TEST(Process, WordsSplitAsTheShellDoes)
{
    TempDir tmp;
    const char* lines[] = {
        "a b c",
        "  lead   and trail  ",
        "tab\tseparated\t\twords",
        "'a b' c",
        "\"a b\"c",
        "a''b",
        "'' x",
        "\"\"",
        "\"it's\" 'say \"hi\"'",
        "x'y z'\"w v\"u",
        "/usr/bin/prog --opt='a b' -- last",
    };
    for (const char* line : lines)
        EXPECT_EQ(proc_words(line), shell_words(tmp, line)) << line;
}

TEST(Process, WordsBeyondTheShellOracle)
{
    struct {
        const char* line;
        Words want;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"c:\\tools\\x.exe -a", {"c:\\tools\\x.exe", "-a"}},
        {"'/tmp/$$ZR0000.bat' x", {"/tmp/$$ZR0000.bat", "x"}},
        {"'open quote runs on", {"open quote runs on"}},
        {"a \"open", {"a", "open"}},
    };
    // Lines the shell oracle cannot check: empty input gives no words, backslashes and '$' stay as
    // typed, and an unclosed quote runs to the end of the line.
    for (const auto& c : cases)
        EXPECT_EQ(proc_words(c.line), c.want) << c.line;
}

TEST(Process, PlanByFirstWord)
{
    TempDir tmp;
    std::string myshell = tmp.file("myshell");
    struct {
        const char* comspec; // nullptr: unset
        const char* command;
        std::string interpreter;
        Words argv;
    } cases[] = {
        {nullptr, "dir /w", "/bin/sh", {"/bin/sh", "-c", "--", "dir /w"}},
        {"c:\\command.com", "dir /w", "/bin/sh", {"/bin/sh", "-c", "--", "dir /w"}},
        {"relative/sh", "echo x", "/bin/sh", {"/bin/sh", "-c", "--", "echo x"}},
        {myshell.c_str(), "echo 'a b'", myshell, {myshell, "-c", "--", "echo 'a b'"}},
        {nullptr, "c:/tools/x.exe -a", "/bin/sh", {"/bin/sh", "-c", "--", "c:/tools/x.exe -a"}},
        {nullptr, "", "/bin/sh", {"/bin/sh", "-c", "--", ""}},
        {myshell.c_str(), "/usr/bin/prog 'a b' c", "", {"/usr/bin/prog", "a b", "c"}},
        {myshell.c_str(), "  /x//y  ", "", {"/x//y"}},
        {myshell.c_str(), "'/tmp/$$ZR0001.bat' 'one two' 3", "/bin/sh",
         {"/bin/sh", "/tmp/$$ZR0001.bat", "one two", "3"}},
        {nullptr, "RUN.BAT", "/bin/sh", {"/bin/sh", "RUN.BAT"}},
        {nullptr, "dir\\x.bat a", "/bin/sh", {"/bin/sh", "dir\\x.bat", "a"}},
        {nullptr, ".bat", "/bin/sh", {"/bin/sh", ".bat"}},
        {nullptr, "bat", "/bin/sh", {"/bin/sh", "-c", "--", "bat"}},
        {nullptr, "x.bat.txt", "/bin/sh", {"/bin/sh", "-c", "--", "x.bat.txt"}},
        {nullptr, "+abc cmd", "/bin/sh", {"/bin/sh", "-c", "--", "+abc cmd"}},
        {nullptr, "-x cmd", "/bin/sh", {"/bin/sh", "-c", "--", "-x cmd"}},
    };
    // From these cases: a first word ending in .bat, in any case, runs under /bin/sh with the
    // words as arguments whatever COMSPEC is; a first word starting with '/' runs directly with no
    // interpreter; anything else runs as interpreter -c -- line, the interpreter being COMSPEC
    // only when it is an absolute path and /bin/sh otherwise. The -- keeps a line starting with -
    // or + from being read as shell options.
    for (const auto& c : cases) {
        EnvGuard env;
        if (c.comspec)
            env.set("COMSPEC", c.comspec);
        else
            env.unset("COMSPEC");
        ProcPlan plan = proc_plan(c.command);
        EXPECT_EQ(plan.interpreter, c.interpreter) << c.command;
        EXPECT_EQ(plan.argv, c.argv) << c.command;
    }
}

TEST(Process, FirstWordTakesForwardSlashes)
{
    struct {
        const char* command;
        const char* want;
    } cases[] = {
        {"\\zr\\bin\\tool a\\b", "/zr/bin/tool a\\b"},
        {"c:\\tools\\x.exe -a", "c:/tools/x.exe -a"},
        {"dir /w", "dir /w"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.command;
        // Backslashes become forward slashes in place in the first word only; later words keep
        // theirs.
        proc_first_word_slashes(line.data());
        EXPECT_EQ(line, c.want) << c.command;
    }
}

TEST(Process, ExitCodesAndSignals)
{
    EnvGuard env;
    env.unset("COMSPEC");
    struct {
        const char* command;
        long want;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", -SIGTERM},
        {"kill -KILL $$", -SIGKILL},
        {"kill -SEGV $$", -SIGSEGV},
        {"/bin/sh -c 'exit 9'", 9},
    };
    // A shell killed by its own kill comes back as the negated signal number, such as -SIGTERM.
    for (const auto& c : cases)
        EXPECT_EQ(run_line(c.command), c.want) << c.command;
}

TEST(Process, DirectRunPassesWordsAsArguments)
{
    TempDir tmp;
    std::string out = tmp.file("out");
    std::string prog = tmp.write("prog", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + out + "'\nexit 6\n");
    chmod(prog.c_str(), 0700);
    EnvGuard env;
    env.set("COMSPEC", "/nonexistent/interpreter"); // must not be used
    // Words after the program reach it as given, with no shell between: "$HOME" stays literal and
    // x;y is one word, while $0 is the program's path.
    EXPECT_EQ(run_line(prog + " a 'b  c' \"$HOME\" x;y"), 6);
    EXPECT_EQ(read_file(out), prog + "\na\nb  c\n$HOME\nx;y\n");
}

TEST(Process, BatchFileRunsUnderShellWithoutExecuteBit)
{
    TempDir tmp;
    make_dirs(tmp.file("sub dir"));
    std::string out = tmp.file("out");
    std::string bat = tmp.write("sub dir/$$ZR00a0.bat", "printf '%s\\n' \"$0\" \"$@\" > '" + out + "'\nexit 4\n");
    // Mode 0600 leaves the batch file without execute permission; it runs anyway because /bin/sh
    // reads it as a script, and the '$$' and space in its path pass through the quoting unchanged.
    chmod(bat.c_str(), 0600);
    EXPECT_EQ(run_line("'" + bat + "' 'arg one' two"), 4);
    EXPECT_EQ(read_file(out), bat + "\narg one\ntwo\n");
}

TEST(Process, StartFailuresComeBackWithErrno)
{
    TempDir tmp;
    std::string noexec = tmp.write("noexec", "#!/bin/sh\nexit 0\n");
    chmod(noexec.c_str(), 0600);
    struct {
        std::string command;
        int err;
    } cases[] = {
        {"/nonexistent/dir/prog a", ENOENT},
        {noexec, EACCES},
        {tmp.path(), EACCES},
    };
    // A missing file gives ENOENT; a file without execute permission or a directory gives EACCES.
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(proc_start(proc_plan(c.command.c_str()), nullptr), -1) << c.command;
        EXPECT_EQ(errno, c.err) << c.command;
    }
    EnvGuard env;
    // An absolute COMSPEC that does not exist is still chosen for a plain command, so the start
    // fails with ENOENT instead of using /bin/sh.
    env.set("COMSPEC", "/nonexistent/shell");
    errno = 0;
    EXPECT_EQ(proc_start(proc_plan("echo x"), nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Process, WaitForNoChildFails)
{
    long code = 0;
    errno = 0;
    // The test's own pid is not its child, so the wait fails with ECHILD.
    EXPECT_FALSE(proc_wait(getpid(), &code));
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, EnvironmentBlockIsTheChildsEnvironment)
{
    TempDir tmp;
    std::string out = tmp.file("out");
    EnvGuard env;
    env.set("DALVO_FROM_PROCESS", "not in the block");
    // Entries end in NUL; the literal's own terminating NUL after the last \0 ends the block with
    // an empty entry.
    const char block[] = "DALVO_A=1\0DALVO_B=two words\0PATH=/usr/bin:/bin\0";
    std::string line = "env > '" + out + "'";
    EXPECT_EQ(run_plan(proc_plan(line.c_str()), block), 0);
    std::string seen = read_file(out);
    EXPECT_NE(seen.find("DALVO_A=1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DALVO_B=two words\n"), std::string::npos) << seen;
    // A variable set in this process is absent, so the block replaces the environment instead of
    // adding to it.
    EXPECT_EQ(seen.find("DALVO_FROM_PROCESS"), std::string::npos) << seen;

    // With no block the child inherits this process's environment.
    EXPECT_EQ(run_plan(proc_plan(line.c_str()), nullptr), 0);
    EXPECT_NE(read_file(out).find("DALVO_FROM_PROCESS=not in the block\n"), std::string::npos);
}

// What dalvo sets for itself must not reach the child.
TEST(Process, ChildGetsDefaultSignalsAndEmptyMask)
{
    TempDir tmp;
    std::string out = tmp.file("out");
    // exec makes grep the process that reads its own /proc status, so the report shows what
    // reached it through the shell; the .bat name runs the file under /bin/sh.
    std::string bat = tmp.write("sig.bat", "exec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"$1\"\n");

    const int ignored[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP};
    struct sigaction ign = {}, old[std::size(ignored)];
    ign.sa_handler = SIG_IGN;
    for (size_t i = 0; i < std::size(ignored); ++i)
        sigaction(ignored[i], &ign, &old[i]);
    sigset_t block, oldmask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGCHLD);
    // The ignores and the block mask are held only around the run and put back afterwards, so
    // later tests see the runner's own signal state.
    sigprocmask(SIG_BLOCK, &block, &oldmask);

    long code = run_line("'" + bat + "' '" + out + "'");

    sigprocmask(SIG_SETMASK, &oldmask, nullptr);
    for (size_t i = 0; i < std::size(ignored); ++i)
        sigaction(ignored[i], &old[i], nullptr);

    EXPECT_EQ(code, 0);
    // Both masks are all zero: none of the six ignores and neither blocked signal reached the
    // child.
    EXPECT_EQ(read_file(out), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// Writes the input to a fed child and ends it; the exit code, or 12345 when
// the start, the writes or the end failed.
long feed_run(const Words& argv, const std::string& input)
{
    ProcFeed feed = proc_start_feed(argv);
    EXPECT_GT(feed.pid, 0) << argv[0] << ": start failed: errno " << errno;
    // With no child there is no pipe to write and no child to end, so the sentinel comes back at
    // once.
    if (feed.pid <= 0)
        return 12345;
    EXPECT_GE(feed.input, 0);
    EXPECT_EQ(write(feed.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    long code = 12345;
    // proc_end_feed must let the child see end of input, wait for it, give its exit code and reset
    // both fields to -1.
    EXPECT_TRUE(proc_end_feed(feed, &code)) << argv[0];
    EXPECT_EQ(feed.pid, -1);
    EXPECT_EQ(feed.input, -1);
    return code;
}

TEST(Process, FedChildReadsThePipeAndGivesItsExitCode)
{
    TempDir tmp;
    std::string out = tmp.file("out");
    // 200000 bytes is more than a Linux pipe holds by default, so the write completes only while
    // the child is reading.
    std::string big(200000, 'q');
    struct {
        std::string script;
        std::string input;
        long want;
        std::string written;
    } cases[] = {
        {"cat > '" + out + "'", "one\ntwo", 0, "one\ntwo"},
        {"cat > '" + out + "'", "", 0, ""},
        {"cat > '" + out + "'", big, 0, big},
        {"cat > '" + out + "'; exit 3", "refused", 3, "refused"},
        {"cat > '" + out + "'; kill -TERM $$", "killed", -SIGTERM, "killed"},
        {"echo out; echo err >&2; o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2); echo \"$o $e\" > '" +
             out + "'",
         "", 0, "/dev/null /dev/null\n"},
    };
    // The output file is removed first so each read sees only what that case wrote; the last case
    // shows the fed child's stdout and stderr both lead to /dev/null.
    for (const auto& c : cases) {
        std::remove(out.c_str());
        EXPECT_EQ(feed_run({"/bin/sh", "-c", c.script}, c.input), c.want) << c.script;
        EXPECT_EQ(read_file(out), c.written) << c.script;
    }
}

// The words reach the program as they are, with no shell between; a bare
// name is looked up on PATH.
TEST(Process, FedChildTakesItsWordsAndSearchesPath)
{
    TempDir tmp;
    std::string out = tmp.file("out");
    make_dirs(tmp.file("bin"));
    // The program writes its arguments one per line, then appends what it read from its input.
    std::string prog = tmp.write("bin/myprog", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + "'\ncat >> '" + out + "'\n");
    chmod(prog.c_str(), 0700);
    EnvGuard env;
    env.set("PATH", tmp.file("bin") + ":/usr/bin:/bin");
    // Shell syntax in the words stays literal: the semicolon, $HOME and the quotes all arrive
    // unchanged.
    EXPECT_EQ(feed_run({"myprog", "-d", "a b; rm x", "$HOME", "'q'"}, "job"), 0);
    EXPECT_EQ(read_file(out), "-d\na b; rm x\n$HOME\n'q'\njob");
}

TEST(Process, FedChildGetsDefaultSignals)
{
    TempDir tmp;
    std::string out = tmp.file("out");
    struct sigaction ign = {}, old;
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &old);
    // Under sh -c the first word after the script becomes $0, so the output path arrives there.
    long code = feed_run({"/bin/sh", "-c", "exec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"$0\"", out}, "");
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(out), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(Process, FedChildStartFailuresComeBackWithErrno)
{
    TempDir tmp;
    make_dirs(tmp.file("empty"));
    EnvGuard env;
    // PATH holds only an empty directory, so the bare name sh is not found.
    env.set("PATH", tmp.file("empty"));
    struct {
        Words argv;
        int err;
    } cases[] = {
        {{"sh", "-c", "exit 0"}, ENOENT},
        {{"/nonexistent/dir/prog"}, ENOENT},
        {{tmp.path()}, EACCES},
        {{}, EINVAL},
    };
    // An empty argv gives EINVAL; in every failure both fields stay -1.
    for (const auto& c : cases) {
        errno = 0;
        ProcFeed feed = proc_start_feed(c.argv);
        EXPECT_EQ(feed.pid, -1) << (c.argv.empty() ? "" : c.argv[0]);
        EXPECT_EQ(feed.input, -1);
        EXPECT_EQ(errno, c.err) << (c.argv.empty() ? "" : c.argv[0]);
    }
}

// The hex mask after "NAME:\t" in a /proc status text; ~0 when it is missing.
unsigned long long status_mask(const std::string& status, const std::string& name)
{
    // A missing field gives all bits set, so the checks below fail instead of reading as cleared.
    size_t at = status.find(name + ":\t");
    if (at == std::string::npos)
        return ~0ull;
    return std::strtoull(status.c_str() + at + name.size() + 2, nullptr, 16);
}

// /proc masks put signal n at bit n-1: SIGINT, signal 2, is 0x2.
unsigned long long sigbit(int sig) { return 1ull << (sig - 1); }

// The shell that replaces the process reports its own signal state. What
// dalvo ignores is gone; a signal that dalvo never touches keeps its
// disposition, which also shows that the report is the shell's real state.
// The mask cannot be seen this way: the shell empties its own at start.
TEST(Process, ReplacingByTheShellResetsTheSignals)
{
    const int reset[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP};
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        for (int sig : reset)
            std::signal(sig, SIG_IGN);
        std::signal(SIGUSR2, SIG_IGN);
        // stdout is a pipe here, so this line waits in the stdio buffer; it reaches the parent
        // only if proc_replace_sh flushes before the exec.
        std::printf("held in the buffer\n");
        proc_replace_sh("grep '^SigIgn' /proc/$$/status");
        // Reached only if the exec does not happen; 99 then fails the exit check.
        _exit(99);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    // Reads to end of file, which comes once the shell and grep have closed the write side.
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // rfind from position 0 checks that the text starts with the buffered line.
    EXPECT_EQ(text.rfind("held in the buffer\n", 0), 0u) << "stdout was flushed before the exec: " << text;
    unsigned long long ignored = status_mask(text, "SigIgn");
    for (int sig : reset)
        EXPECT_EQ(ignored & sigbit(sig), 0u) << "signal " << sig << " still ignored: " << text;
    EXPECT_NE(ignored & sigbit(SIGUSR2), 0u) << text;
}

volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

// A Ctrl-C reaches the whole foreground group: the child dies of it, the
// parent only notes it. Run in a process group of its own, so the signal
// stays away from the test runner.
TEST(Process, InterruptDuringChildLeavesParentRunning)
{
    pid_t tester = fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        setpgid(0, 0);
        struct sigaction sa = {};
        sa.sa_handler = on_interrupt; // no SA_RESTART: the wait sees EINTR
        sigaction(SIGINT, &sa, nullptr);
        // kill -INT 0 signals every process in the group, so both the shell and this tester
        // receive SIGINT.
        pid_t child = proc_start(proc_plan("sleep 0.2; kill -INT 0; exit 7"), nullptr);
        long code = 0;
        // proc_wait must carry on past the wait the handler interrupted and still give the shell's
        // code, -SIGINT.
        bool waited = child > 0 && proc_wait(child, &code);
        // Exit 0 only when the wait succeeded, the child died of SIGINT and the handler ran;
        // otherwise 10 or 11 tells whether the handler ran.
        _exit(waited && code == -SIGINT && interrupted ? 0 : 10 + static_cast<int>(interrupted));
    }
    int status = 0;
    ASSERT_EQ(waitpid(tester, &status, 0), tester);
    ASSERT_TRUE(WIFEXITED(status)) << "the parent died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
