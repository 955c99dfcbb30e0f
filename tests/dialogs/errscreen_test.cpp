/*
 * Tests the error report that qxerror draws after seterr. SetUp points QXPROG at a temporary tree
 * whose zr/lib/errmsg gives error 22 its text, installs the report with errscreen_install, and
 * holds the screen with scrhold. Each test queues keys, calls qxerror, and checks the answer, the
 * screen rows, the remote's calls, the spool or log file, or the time taken. TearDown puts the
 * base hooks back to their defaults before resetting base state.
 */
#include "support/screen_fixture.h"

#include "base/basehooks.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "dialogs/errscreen.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/prthooks.h"
#include "terminal/scrtext.h"
#include "support/remote_fake.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "dialogs/testreset.h"

#include <chrono>
#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Report : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Unset so the error key, spool file and log file come only from what each test sets.
        for (const char* n : {"QXERRKEY", "ZRERRKEY", "QXSPOOL", "QXERRORLOGFILE"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        env.set("QXCONFIG", tmp.file("none"));
        make_dirs(tmp.file("zr/lib"));
        write_file(tmp.file("zr/lib/errmsg"), "##022\nThe menu password was wrong.\n");
        base_reset_for_test();
        dialogs_reset_for_test();
        errscreen_install();
        scrhold();
    }
    void TearDown() override
    {
        basehooks() = BaseHooks{};
        base_reset_for_test();
        ScreenTest::TearDown();
    }
    // The 24 rows of the terminal plane joined with newlines, so a test can search the whole
    // report.
    std::string screen_text() const
    {
        std::string s;
        for (int r = 0; r < 24; ++r)
            s += plane_row(r) + "\n";
        return s;
    }
    TempDir tmp;
    EnvGuard env;
};

TEST_F(Report, ShowsTheReportAndTheButtonPrompt)
{
    // Drawn first so the test can see that the report clears the screen.
    showraw("menu under the report", 5, 0);
    seterr(22, 0, "");
    keystr_parse("\r", -1);
    EXPECT_EQ(qxerror("Menu password", 0), 0);
    std::string s = screen_text();
    EXPECT_NE(s.find("*** A Zarnel Error Has Occurred ***"), std::string::npos) << s;
    EXPECT_NE(s.find("Menu password"), std::string::npos);
    EXPECT_NE(s.find("The menu password was wrong."), std::string::npos);
    EXPECT_EQ(s.find("menu under the report"), std::string::npos) << "the screen is cleared first";
    EXPECT_NE(plane_row(23).find("Press  H -Hardcopy"), std::string::npos) << plane_row(23);
    EXPECT_EQ(errnum, 0);
}

TEST_F(Report, AnswersWithAndWithoutCancel)
{
    // With cancel allowed, Enter and [CDWN] answer 1 and X in either case answers 0. With cancel
    // not allowed, qX and Enter answer 0.
    struct Case {
        const char* keys;
        int allow_cancel, want;
    } cases[] = {{"\r", 1, 1}, {"X", 1, 0}, {"x", 1, 0}, {"qX\r", 0, 0}, {"[CDWN]", 1, 1}};
    for (const Case& c : cases) {
        seterr(22, 0, "");
        keystr_parse(c.keys, -1);
        EXPECT_EQ(qxerror("m", c.allow_cancel), c.want) << c.keys;
    }
}

TEST_F(Report, ARemoteHasTheWholeScreenPoppedUpAroundTheReport)
{
    // The recorded calls show the report wrapped in one popup that covers all 80 by 24 cells.
    RecordingRemote remote;
    seterr(22, 0, "");
    keystr_parse("\r", -1);
    EXPECT_EQ(qxerror("Menu password", 0), 0);
    EXPECT_EQ(remote.calls, (std::vector<std::string>{"popup rect open 0,0 80x24", "popup rect close 0,0 80x24"}));
}

TEST_F(Report, AClientOnStandardOutputIsNeverCut)
{
    RecordingRemote remote;
    remote.stdout_owned = true;
    // The test's own stdout is copied so it can be put back at the end.
    int keep = dup(STDOUT_FILENO);
    ASSERT_GE(keep, 0);
    // With the remote owning standard output, stdout_release must keep descriptor 1 open and not
    // mark it released.
    stdout_release();
    bool open = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    EXPECT_EQ(errstate.stdout_released, 0);
    stdout_reopen();
    // Equal inode numbers show that descriptor 1 still refers to the same file after
    // stdout_reopen.
    struct stat was, now;
    fstat(keep, &was);
    fstat(STDOUT_FILENO, &now);
    EXPECT_TRUE(open) << "the link's handle stays";
    EXPECT_EQ(was.st_ino, now.st_ino) << "and is not reopened elsewhere";
    dup2(keep, STDOUT_FILENO);
    close(keep);
}

TEST_F(Report, ErrorKeySetting)
{
    // QXERRKEY set to C changes the prompt, and Enter and [CDWN] stop answering. Lowercase c is
    // still taken, so all three queued keys are read.
    env.set("QXERRKEY", "C");
    EXPECT_STREQ(errkey_prompt(0), "Press \\R H \\R For Hardcopy, \\R C \\r To Continue ");
    seterr(22, 0, "");
    keystr_parse("\r[CDWN]c", -1); // Enter and CDWN no longer answer
    EXPECT_EQ(qxerror("m", 1), 1);
    EXPECT_EQ(keystr_count(), 0);
}

TEST_F(Report, HardcopyToTheSpoolFile)
{
    std::string spool = tmp.file("hardcopy.txt");
    // H writes the report to the spool file. Its first line is a time and date of the form the
    // pattern gives: two-digit hour and minute, a three-letter month, a day padded to two places,
    // a comma and a four-digit year.
    env.set("QXSPOOL", spool);
    seterr(22, 0, "");
    keystr_parse("H\r", -1);
    qxerror("Menu password", 0);
    std::string text = read_file(spool);
    EXPECT_TRUE(std::regex_search(text, std::regex("^\\d\\d:\\d\\d [A-Z][a-z]{2} [ \\d]\\d, \\d{4}\n")));
    EXPECT_NE(text.find("*** A Zarnel Error Has Occurred ***"), std::string::npos) << text;
}

// Without printing installed the hardcopy fails as a printer that does not open.
TEST_F(Report, HardcopyWithoutPrinting)
{
    // Printing hooks are not installed, so H ends at a printer that cannot open. The message holds
    // for at least five seconds, printing is cleared, and the prompt returns to take the Enter.
    ASSERT_EQ(prthooks().open, nullptr);
    seterr(22, 0, "");
    keystr_parse("H\r", -1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(qxerror("m", 0), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "\"Cannot Open Printer\" stays 5 s";
    EXPECT_EQ(errstate.printing, 0);
    EXPECT_EQ(keystr_count(), 0) << "the prompt came back and took the Enter";
}

TEST_F(Report, LogDoesNotHoldTypedAheadKeys)
{
    std::string log = tmp.file("err.log");
    env.set("QXERRORLOGFILE", log);
    // Enter is queued, and the letters of secret are pushed onto the console as typed-ahead input.
    // The log may show flushed keys only as stars, never their characters. steps gives the order
    // the log must follow: flush, bell, report, clear input, then wait.
    keystr_parse("\r", -1);
    for (unsigned char c : std::string("secret"))
        console.push_key(0, 0, c);
    seterr(22, 0, "");
    qxerror("m", 0);
    std::string text = read_file(log);
    for (char c : std::string("secret"))
        EXPECT_EQ(text.find(std::string("\n ") + c + "\n"), std::string::npos) << text;
    std::regex steps("\nm\ncalling flushin\\(\\)\n( \\*\n)*done\nringbell\ncalling showerr\ndone\n"
                     "getkey 0 loop to clear input\n( \\*\n)*done\nwaiting for input\n");
    EXPECT_TRUE(std::regex_search(text, steps)) << text;
}

TEST_F(Report, DeadTerminalEndsThePrompt)
{
    seterr(22, 0, "");
    // With no queued keys and no terminal, the prompt ends with 0 even though cancel is allowed.
    EXPECT_EQ(qxerror("m", 1), 0) << "no keys and no terminal: the report returns";
}

// Runs in a child process because it replaces standard input and the console; the child reports
// its three checks only through its exit status.
TEST(ReportUnattended, RedirectedInputWaitsTenSecondsWithoutAKey)
{
    TempDir tmp;
    // Standard input becomes a file holding only Enter, so the report sees redirected input.
    write_file(tmp.file("input"), "\r");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = open(tmp.file("input").c_str(), O_RDONLY);
        dup2(fd, 0);
        ScreenTest::reset_all();
        static con::MemConsole console;
        con_set_backend(&console);
        con_open();
        scr_alloc(CON_CELLS);
        termmode = 1;
        errscreen_install();
        seterr(22, 0, "");
        auto t0 = std::chrono::steady_clock::now();
        int answer = qxerror("m", 1);
        // The report must wait at least ten seconds, show the redirection message and answer 0;
        // the Enter in the file does not answer it.
        bool waited = std::chrono::steady_clock::now() - t0 >= std::chrono::seconds(10);
        std::string all;
        for (int r = 0; r < 24; ++r)
            all += std::string(reinterpret_cast<char*>(scrimage.chars) + r * 80, 80);
        bool shown = all.find("Standard Input Redirected") != std::string::npos;
        // _exit skips exit handlers and static destructors in the child, and the parent reads 0
        // only when all three checks held.
        _exit(answer == 0 && waited && shown ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
