#include "print_fixture.h"
#include "small_fs.h"

#include "base/basehooks.h"
#include "base/errreport.h"
#include "print/spooler.h"
#include "terminal/keystr.h"
#include "terminal/scrout.h"
#include "dialogs/errscreen.h"
#include "base/testreset.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

std::string crlf_lines(int n, const std::string& eol = "\r\n")
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += eol;
    return s;
}

class JobTest : public PrintTest {
protected:
    // A shell script as the print command, first on PATH: it records its
    // arguments one a line and copies the job to a file. Its lpstat knows
    // every queue but "Gone" and names a default destination.
    void fake_lp(const char* default_line = "system default destination: Desk")
    {
        make_dirs(tmp.file("bin"));
        tmp.write("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$LP_ARGS\"\ncat > \"$LP_JOB\"\n");
        chmod(tmp.file("bin/lp").c_str(), 0755);
        tmp.write("bin/lpstat", std::string("#!/bin/sh\n[ \"$1\" = -d ] && { echo '") + default_line +
                                    "'; exit 0; }\n[ \"$2\" != Gone ]\n");
        chmod(tmp.file("bin/lpstat").c_str(), 0755);
        env.set("PATH", tmp.file("bin") + ":" + std::getenv("PATH"));
        env.set("LP_ARGS", tmp.file("lp.args"));
        env.set("LP_JOB", tmp.file("lp.job"));
    }
};

TEST_F(JobTest, PagingWithLineFeeds)
{
    std::string out = file_job("#t\nL:66\nP:60\n");
    prtCur->hdrfunc = record_header;
    for (int i = 0; i < 61; ++i)
        prtString("x\n");
    prtString("y");
    EXPECT_EQ(prtCur->page, 2);
    prtClose();
    std::string page1 = "";
    for (int i = 0; i < 60; ++i)
        page1 += "x\r\n";
    EXPECT_EQ(read_file(out), page1 + "x" + crlf_lines(6) + "y" + crlf_lines(66));
    EXPECT_EQ(header_pages, (std::vector<int>{1, 2}));
}

TEST_F(JobTest, PagingWithFormFeedAndLineEndModes)
{
    const struct {
        const char* header;
        std::string line_end;
        std::string page_end;
    } cases[] = {
        {"#t\nP:2\nF:Y\n", "\r\n", "\f"},
        {"#t\nP:2\nL:4\nN:2\n", "\r", "\r\r"},
        {"#t\nP:2\nL:3\nN:3\n", "\n", "\n"},
        {"#t\nP:2\nL:3\nN:4\n", "\\\n", "\\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        reset_print();
        std::string out = file_job(c.header);
        prtString("a\nb\nc\n");
        prtCur->eject = 0;
        prtClose();
        EXPECT_EQ(read_file(out), "a" + c.line_end + "b" + c.line_end + "c" + c.page_end);
    }
}

TEST_F(JobTest, InitAndResetCodesAndReopen)
{
    std::string out = file_job("#t\nL:5\nF:N\nI:1\nT:2\n1:0:<I>\n2:0:<T>\n");
    prtString("ab\n");
    ASSERT_NE(prtOpen(), nullptr) << "reopening an open job starts a new document";
    EXPECT_EQ(prtCur->page, 1);
    prtString("c");
    prtClose();
    EXPECT_EQ(read_file(out), "<I>ab\r\n" + crlf_lines(4) + "<I>c" + crlf_lines(5) + "<T>");
}

TEST_F(JobTest, CharacterDeviceAndFailingDevice)
{
    env.set("QXPRT", "/dev/null");
    dict("default", "#d\n");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    EXPECT_EQ(prtCur->spooled, 0);
    EXPECT_EQ(prtCur->eject, 1);
    prtString("fine\n");
    prtClose();

    // A full character device may take bytes again: not ready, not fatal.
    prtSetCode(0, "/dev/full");
    ASSERT_NE(prtCur->stream, nullptr);
    answer_boxes(0);
    console.push_key('N', 0x31, 'n');
    console.push_key('Y', 0x15, 'y');
    prtString("lost");
    EXPECT_EQ(console.queued(), 0u) << "N retried, Y cancelled";
    EXPECT_EQ(prtCancel, 1);
    EXPECT_EQ(errnum, 0);
    EXPECT_EQ(prtClose(), 0);
    EXPECT_EQ(prtCur->stream, nullptr);
}

// The failure names the destination whether or not a configuration file
// answers the lookups that follow the open.
TEST_F(JobTest, OpenFailures)
{
    for (const char* config : {"", "missing-config"}) {
        SCOPED_TRACE(std::string("QXCONFIG=") + config);
        reset_print();
        print_install();
        base_reset_for_test();
        if (*config)
            env.set("QXCONFIG", tmp.file(config));
        dict("default", "#d\n");
        env.set("QXPRT", tmp.file("no/such/dir/out.txt"));
        prtSetup();
        errno = 0;
        EXPECT_EQ(prtOpen(), nullptr);
        EXPECT_EQ(errnum, -1);
        EXPECT_EQ(std::string(errfile), tmp.file("no/such/dir/out.txt"));
        EXPECT_EQ(errno, ENOENT) << std::strerror(errno);
    }
}

TEST_F(JobTest, JobToANamedPipe)
{
    std::string fifo = tmp.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read_file(fifo); });
    dict("default", "#d\nL:3\n");
    env.set("QXPRT", ">" + fifo);
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("p\n");
    prtClose();
    reader.join();
    EXPECT_EQ(got, "p\r\n\r\n\r\n");
}

TEST_F(JobTest, SpoolerJobGoesToThePrintCommand)
{
    fake_lp();
    dict("default", "#d\n");
    env.set("QXPRT", "WIN:Office Laser; rm -rf x");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    EXPECT_EQ(prtCur->spooled, 1);
    EXPECT_EQ(prtCur->eject, 0);
    std::string big(2000, 'z');
    prtString(big.c_str());
    prtString("\n");
    prtClose();
    EXPECT_EQ(read_file(tmp.file("lp.job")), big + "\r\n");
    EXPECT_EQ(read_file(tmp.file("lp.args")), "-d\nOffice Laser; rm -rf x\n-o\nraw\n-t\nZarnel document\n");
}

// The record held the page-end mark of the file job it opened before; the
// spooler ends its own pages.
TEST_F(JobTest, ASpooledJobAfterAFileJobEjectsNoPage)
{
    fake_lp();
    dict("default", "#d\n");
    env.set("QXPRT", tmp.file("first.txt"));
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    ASSERT_EQ(prtCur->eject, 1);
    prtString("f\n");
    ASSERT_NE(prtSetCode(1, "WIN:Laser"), nullptr);
    EXPECT_EQ(prtCur->spooled, 1);
    EXPECT_EQ(prtCur->eject, 0);
    prtString("s\n");
    prtClose();
    EXPECT_EQ(read_file(tmp.file("lp.job")), "s\r\n");
}

TEST_F(JobTest, SpoolerWithoutPrintCommandFailsTheOpen)
{
    make_dirs(tmp.file("empty"));
    env.set("PATH", tmp.file("empty"));
    dict("default", "#d\n");
    env.set("QXPRT", "win:Laser");
    prtSetup();
    EXPECT_EQ(prtOpen(), nullptr);
    EXPECT_EQ(errnum, -1);
    EXPECT_STREQ(errfile, "win:Laser");
}

TEST_F(JobTest, SpoolerRecordBuffersAndReportsARefusedJob)
{
    fake_lp();
    tmp.write("bin/lp", "#!/bin/sh\ncat > \"$LP_JOB\"\nexit 1\n");
    uint32_t id = 0;
    spoolJob* job = spool_open("Laser", nullptr, "Doc", &id);
    ASSERT_NE(job, nullptr);
    EXPECT_NE(id, 0u);
    for (int i = 0; i < 1030; ++i)
        ASSERT_EQ(spool_putc(job, static_cast<unsigned char>('0' + i % 10)), 0);
    EXPECT_EQ(spool_close(job), -1);
    EXPECT_EQ(read_file(tmp.file("lp.job")).size(), 1030u);
}

TEST_F(JobTest, PostPrintCommandRunsForDiskFilesOnly)
{
    tmp.write("post.sh", "cp \"$1\" \"$1.copy\"\n");
    env.set("QXPOSTPRINT", "/bin/sh " + tmp.file("post.sh"));
    dict("default", "#d\n");
    env.set("QXPRT", tmp.file("r.txt"));
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("report");
    prtCur->eject = 0;
    prtEnd();
    EXPECT_EQ(prtCur->stream, nullptr) << "with QXPOSTPRINT the end closes the job";
    EXPECT_EQ(read_file(tmp.file("r.txt.copy")), "report");

    env.set("QXPRT", "/dev/null");
    base_reset_for_test();
    prtSetCode(0, "/dev/null");
    prtString("x");
    prtClose();
    EXPECT_FALSE(file_exists("/dev/null.copy"));
    EXPECT_EQ(prtIsDevice("lpt3"), 1);
    EXPECT_EQ(prtIsDevice("LPT10"), 0);
    EXPECT_EQ(prtIsDevice("prn"), 1);
    EXPECT_EQ(prtIsDevice("\\dev\\lp0"), 1);
    EXPECT_EQ(prtIsDevice("report.txt"), 0);
}

TEST_F(JobTest, SetCodeSavesAndRestoresSettings)
{
    fake_lp();
    dict("default", "#d\n");
    prtSetup();
    prtSave();
    prtSetCode(3, "");
    EXPECT_EQ(prtCur->screen, 1);
    prtSetCode(4, "");
    EXPECT_EQ(prtCur->screen, 0);
    EXPECT_EQ(prtCur->dest, "/dev/prn");
    prtClose();
    prtSetCode(6, "other");
    EXPECT_EQ(prtCur->slots[SLOT_DICT].text, "other");
    EXPECT_EQ(prtCur->slots[SLOT_DICT].level, 6);
}

TEST_F(JobTest, ScreenJobShowsControlsAsDotsAndPausesAtAFormFeed)
{
    dict("default", "#d\n");
    env.set("QXPRT", "screen");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    EXPECT_EQ(prtCur->screen, 1);
    EXPECT_EQ(prtCur->stream, stdout);
    cursor_to(3, 0);
    console.push_key('X', 0x2D, 'x');
    prtString("a\x07z\f");
    EXPECT_EQ(console.queued(), 0u) << "the form feed waited for a key";
    EXPECT_EQ(plane_row(3).substr(0, 3), "a.z");
    EXPECT_EQ(prtCur->col, 3);
    prt_set_exiting(1);
    prtClose();
    EXPECT_EQ(prtCur->stream, nullptr);
}

// Each flush of the screen leaves the last row as it shows then.
class LastRowAtFlush : public ScreenOutput {
public:
    bool write(const ScrChange&) override { return true; }
    void refresh(const ScrFrame&) override {}
    void flush() override
    {
        const char* plane = reinterpret_cast<const char*>(scrimage.chars);
        rows.emplace_back(plane + SCR_LASTROW * 80, 80);
        screens.emplace_back(plane, SCR_ROWS * 80);
    }
    // Whether some flush showed the text anywhere on the screen.
    bool showed(const std::string& text) const
    {
        for (const std::string& s : screens)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> rows;
    std::vector<std::string> screens;
};

// A line longer than the screen wraps on the bottom row as anywhere else;
// the close shows " End " at its first pause: the screen has no page to eject.
TEST_F(JobTest, ScreenJobWrapsOnTheBottomRowAndEndsAtOnce)
{
    struct Case {
        const char* name;
        const char* first_dest; // the record printed elsewhere before
    } cases[] = {{"a new screen job", nullptr}, {"a file job turned to the screen", "file.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_print();
        print_install();
        dict("default", "#d\n");
        if (c.first_dest) {
            env.set("QXPRT", tmp.file(c.first_dest));
            prtSetup();
            ASSERT_NE(prtOpen(), nullptr);
            prtString("x\n");
            ASSERT_EQ(prtSetCode(3, ""), prtCur);
        } else {
            env.set("QXPRT", "SCREEN");
            prtSetup();
            ASSERT_NE(prtOpen(), nullptr);
        }
        ASSERT_EQ(prtCur->screen, 1);
        con_clrscr();
        cursor_to(23, 0);
        prtString(("A1\n" + std::string(80, 'a') + "bcdef\nB3\n").c_str());
        EXPECT_EQ(plane_row(19), "A1" + std::string(78, ' '));
        EXPECT_EQ(plane_row(20), std::string(80, 'a'));
        EXPECT_EQ(plane_row(21), "bcdef" + std::string(75, ' '));
        EXPECT_EQ(plane_row(22), "B3" + std::string(78, ' '));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(scrimage.chars) + 1920, 80), std::string(80, ' '))
            << "nothing below the screen";
        scrrefresh();
        const std::vector<std::string> shown = console.dump();
        ASSERT_EQ(prtOpen(), prtCur) << "a new document on the open job";
        scrrefresh();
        EXPECT_EQ(console.dump(), shown) << "its page ended without blank lines";
        EXPECT_EQ(prtCur->page, 1);

        console.push_key('X', 0x2D, 'x');
        LastRowAtFlush seen;
        scr_add_output(&seen);
        prtClose();
        scr_remove_output(&seen);
        ASSERT_TRUE(seen.showed("Press any key to continue"));
        for (const std::string& row : seen.rows) {
            if (row.find("Press any key to continue") != std::string::npos) {
                EXPECT_NE(row.find("End"), std::string::npos) << "a pause before the last: " << row;
            }
        }
        EXPECT_EQ(prtCur->stream, nullptr);
    }
}

std::vector<std::string> commands_run;
long record_command(const char* command)
{
    commands_run.push_back(command);
    return 3;
}

// "@" shows the command line and its exit value on the terminal, and pauses.
TEST_F(JobTest, VerbosePostPrintCommand)
{
    commands_run.clear();
    prt_set_runsys(record_command);
    env.set("QXPOSTPRINT", "@post");
    dict("default", "#d\n");
    std::string out = tmp.file("v.txt");
    env.set("QXPRT", out);
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    console.push_key('X', 0x2D, 'x');
    prtClose();
    EXPECT_EQ(commands_run, (std::vector<std::string>{"post '" + out + "'"}));
    EXPECT_EQ(console.text(), "\r\nQXPOSTPRINT:\r\ncmdline: post '" + out +
                                  "'\r\nexitvalue: 3\r\nPress any key to continue . . . ");
    EXPECT_EQ(console.queued(), 0u) << "dalvo itself waited for the key";
}

TEST_F(JobTest, ErrorReportHardcopyWithoutAPrinter)
{
    env.set("QXPRT", tmp.file("no/such/dir/printer"));
    prtSetup();
    errscreen_install();
    seterr(22, 0, "");
    keystr_parse("H\r", -1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(qxerror("m", 0), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "\"Cannot Open Printer\" stays 5 s";
    EXPECT_EQ(prtCur->stream, nullptr);
    basehooks() = BaseHooks{};
}

TEST_F(JobTest, ErrorReportHardcopyGoesThroughThePrintJob)
{
    dict("default", "#d\nL:10\n");
    env.set("QXPRT", tmp.file("hard.txt"));
    errstate.hcheading = "Nightly run";
    seterr(-1, 0, "/data/accounts.dat");
    errno = ENOENT;
    errhardcopy("Cannot read the accounts");
    errstate.hcheading = nullptr;
    std::string got = read_file(tmp.file("hard.txt"));
    EXPECT_EQ(got.rfind("Nightly run - ", 0), 0u) << got;
    EXPECT_NE(got.find("Cannot read the accounts"), std::string::npos) << got;
    EXPECT_NE(got.find("\r\n"), std::string::npos) << "lines end by the dictionary's mode";
    EXPECT_EQ(prtCur->stream, nullptr);
}

// The print command takes the report and then refuses the job: the operator
// reads "Hardcopy Failed" on the last row while dalvo waits, then it goes.
TEST_F(JobTest, ErrorReportHardcopyThatFailsSaysSo)
{
    fake_lp();
    tmp.write("bin/lp", "#!/bin/sh\ncat > \"$LP_JOB\"\nexit 1\n");
    dict("default", "#d\n");
    env.set("QXPRT", "WIN:Laser");
    LastRowAtFlush seen;
    scr_add_output(&seen);
    seterr(22, 0, "");
    errhardcopy("Cannot read the accounts");
    scr_remove_output(&seen);
    EXPECT_NE(read_file(tmp.file("lp.job")).find("Cannot read the accounts"), std::string::npos);
    bool shown = false;
    for (const std::string& row : seen.rows)
        shown = shown || row.find("Hardcopy Failed") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(plane_row(SCR_LASTROW).find("Hardcopy Failed"), std::string::npos) << "cleared after the wait";
    EXPECT_EQ(prtCur->stream, nullptr);
}

} // namespace

namespace {

// What dalvo sets at start: a reader that leaves is a failed write.
struct IgnorePipeSignal {
    struct sigaction old = {};
    IgnorePipeSignal()
    {
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ign, &old);
    }
    ~IgnorePipeSignal() { sigaction(SIGPIPE, &old, nullptr); }
};

TEST_F(JobTest, LocalPrinterNamesGoToTheDefaultDestination)
{
    fake_lp();
    dict("default", "#d\n");
    for (const char* name : {"PRN", "prn:", "LPT", "LPT1", "lpt9:", "LOCAL", "/dev/prn"}) {
        SCOPED_TRACE(name);
        reset_print();
        env.set("QXPRT", name);
        prtSetup();
        ASSERT_NE(prtOpen(), nullptr);
        EXPECT_EQ(prtCur->spooled, 1);
        prtString("page\n");
        EXPECT_EQ(prtClose(), 0);
        EXPECT_EQ(read_file(tmp.file("lp.job")), "page\r\n");
        EXPECT_EQ(read_file(tmp.file("lp.args")), "-o\nraw\n-t\nZarnel document\n") << "no queue named";
        if (name[0] != '/') {
            EXPECT_FALSE(file_exists(name)) << "no file in the working directory";
        }
        EXPECT_FALSE(file_exists("LPT1:"));
    }
}

TEST_F(JobTest, NoDefaultDestinationOrUnknownQueueFailsTheOpen)
{
    fake_lp("no system default destination");
    dict("default", "#d\n");
    for (const char* name : {"PRN", "WIN:Gone"}) {
        SCOPED_TRACE(name);
        reset_print();
        env.set("QXPRT", name);
        prtSetup();
        EXPECT_EQ(prtOpen(), nullptr);
        EXPECT_EQ(errnum, -1);
        EXPECT_STREQ(errfile, name);
        EXPECT_FALSE(file_exists(tmp.file("lp.job").c_str())) << "no job started";
    }
}

TEST_F(JobTest, FifoWithoutAReaderIsNotReadyAndAReaderThatLeavesIsFatal)
{
    IgnorePipeSignal ignore;
    std::string fifo = tmp.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dict("default", "#d\n");
    env.set("QXPRT", fifo);
    prtSetup();
    console.push_key('N', 0x31, 'n');
    console.push_key('Y', 0x15, 'y');
    EXPECT_EQ(prtOpen(), nullptr) << "the open did not wait for a reader";
    EXPECT_EQ(console.queued(), 0u) << "not ready twice: retried, then cancelled";
    EXPECT_EQ(errnum, -1);

    // Armed, the failed write leaves through the abort point; with none
    // armed it ends the job with failure and the caller goes on. Either way
    // the close reports it.
    for (bool armed : {true, false}) {
        SCOPED_TRACE(armed ? "abort point armed" : "no abort point");
        seterr(0, 0, "");
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_NE(prtOpen(), nullptr);
        prtString("a");
        close(reader);
        bool abandoned = false;
        try {
            std::optional<AbortPoint> point;
            if (armed)
                point.emplace();
            prtString("b");
            prtString("c\n");
        } catch (const AbortJump&) {
            abandoned = true;
        }
        EXPECT_EQ(abandoned, armed);
        EXPECT_EQ(errnum, -1);
        EXPECT_EQ(prtClose(), -1);
        EXPECT_EQ(errnum, -1);
        EXPECT_EQ(errno, EPIPE);
        EXPECT_EQ(prtCur->stream, nullptr);
    }
}

TEST_F(JobTest, PrintCommandThatLeavesOrRefusesFailsTheJob)
{
    IgnorePipeSignal ignore;
    fake_lp();
    tmp.write("bin/lp", "#!/bin/sh\nexit 3\n");
    dict("default", "#d\n");
    env.set("QXPRT", "WIN:Desk");
    prtSetup();
    std::string big(100000, 'z');
    for (bool armed : {true, false}) {
        SCOPED_TRACE(armed ? "abort point armed" : "no abort point");
        ASSERT_NE(prtOpen(), nullptr);
        bool abandoned = false;
        try {
            std::optional<AbortPoint> point;
            if (armed)
                point.emplace();
            prtString(big.c_str());
        } catch (const AbortJump&) {
            abandoned = true;
        }
        EXPECT_EQ(abandoned, armed) << "the write to a command that left failed";
        EXPECT_EQ(prtClose(), -1);
        EXPECT_EQ(errnum, -1);
    }
}

// Files grow no larger than the limit: a write past it fails as on a full
// disk (EFBIG), and the signal that would end the process is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ign, &old_);
        rlimit small = {};
        ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &old_, nullptr);
    }
    bool ok() const { return ok_; }

private:
    struct sigaction old_ = {};
    rlimit saved_ = {};
    bool ok_ = false;
};

// The last bytes of a file job are written at its close: a disk that is
// full then fails the close, reported, and runs no post-print command.
TEST_F(JobTest, DiskFullAtTheCloseIsAFailure)
{
    tmp.write("post.sh", "touch \"$1.post\"\n");
    env.set("QXPOSTPRINT", "/bin/sh " + tmp.file("post.sh"));
    dict("default", "#d\n");
    std::string out = tmp.file("full.txt");
    env.set("QXPRT", out);
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("more than ten bytes\n");
    int result;
    {
        FileSizeLimit limit(10);
        ASSERT_TRUE(limit.ok());
        result = prtClose();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(std::string(errfile), out);
    EXPECT_FALSE(file_exists((out + ".post").c_str()));
}

// Output stopped on a terminal: the write time-out ends the wait with the
// not-ready box; the device's modes stay as they were.
TEST_F(JobTest, StoppedTerminalTimesOutIntoTheNotReadyBox)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keep, 0);
    termios before;
    ASSERT_EQ(tcgetattr(keep, &before), 0);
    ASSERT_EQ(tcflow(keep, TCOOFF), 0);
    dict("default", "#d\n");
    env.set("QXPRT", slave);
    env.set("QXTIMEOUT", "1");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    console.push_key('Y', 0x15, 'y');
    std::string lots(200000, 'x');
    prtString(lots.c_str());
    EXPECT_EQ(console.queued(), 0u) << "the box came up";
    EXPECT_EQ(prtCancel, 1);
    termios after;
    ASSERT_EQ(tcgetattr(keep, &after), 0);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    prtCur->eject = 0;
    EXPECT_EQ(prtClose(), 0);
    close(keep);
    close(master);
}

// The printed file's path is one argument, whole: blanks, quotes and
// semicolons in it run nothing.
TEST_F(JobTest, PostPrintPathIsOneArgument)
{
    tmp.write("post.sh", "printf '%s\\n' \"$#\" \"$1\" > \"$POST_OUT\"\n");
    env.set("POST_OUT", tmp.file("post.out"));
    dict("default", "#d\n");
    std::string dir = tmp.file(std::string(150, 'd'));
    make_dirs(dir);
    for (const std::string& cmd : {"/bin/sh " + tmp.file("post.sh"), "sh " + tmp.file("post.sh")}) {
        for (const std::string& name : {std::string("a b;touch PWNED"), std::string("it's $(touch PWNED)")}) {
            SCOPED_TRACE(cmd + " " + name);
            reset_print();
            env.set("QXPOSTPRINT", cmd);
            std::string out = dir + "/" + name + std::string(150, 'n');
            env.set("QXPRT", out);
            prtSetup();
            ASSERT_NE(prtOpen(), nullptr);
            prtCur->eject = 0;
            EXPECT_EQ(prtClose(), 0);
            EXPECT_EQ(read_file(tmp.file("post.out")), "1\n" + out + "\n");
            EXPECT_FALSE(file_exists("PWNED"));
        }
    }
}

} // namespace

namespace {

// A reader of a named pipe that takes the first bytes written and leaves;
// the writer then meets a pipe without a reader.
class LeavingReader {
public:
    LeavingReader(const std::string& fifo, size_t take)
    {
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        fcntl(fd_, F_SETFL, 0);
        capacity_ = fcntl(fd_, F_GETPIPE_SZ);
        thread_ = std::thread([this, take] {
            // A read before any writer came would see the end at once; the
            // poll waits for the first bytes.
            char c;
            pollfd p = {fd_, POLLIN, 0};
            while (got.size() < take && poll(&p, 1, -1) == 1 && read(fd_, &c, 1) == 1)
                got += c;
            close(fd_);
        });
    }
    ~LeavingReader() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool ok() const { return fd_ >= 0 && capacity_ > 0; }
    // More than the pipe holds: a writer of this many bytes meets the reader's leaving.
    size_t beyond_capacity() const { return static_cast<size_t>(capacity_) * 2 + 4096; }
    std::string got;

private:
    int fd_ = -1;
    int capacity_ = 0;
    std::thread thread_;
};

class FailingJobTest : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        fifo = tmp.file("pipe");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The reader's leaving ends a wait for room, not the time-out.
        env.set("QXTIMEOUT", "120");
        env.set("QXDLDIR", tmp.path());
    }
    // A dictionary whose init code downloads a file of n bytes.
    void init_download(size_t n)
    {
        tmp.write("init.bin", std::string(n, 'i'));
        dict("default", "#d\nI:1\n1:0:%\"init.bin\"\n");
    }
    // The printer is the pipe, whose reader takes ten bytes of a long init
    // code and leaves.
    LeavingReader& reader_leaving_in_init()
    {
        reader.emplace(fifo, 10);
        init_download(reader->beyond_capacity());
        env.set("QXPRT", fifo);
        return *reader;
    }
    static int open_fds()
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)e;
            ++n;
        }
        return n;
    }
    IgnorePipeSignal ignore;
    std::string fifo;
    std::optional<LeavingReader> reader;
};

// With no abort point armed, a fatal write of the init code ends the job:
// the open fails as one whose destination could not be opened, the pipe is
// closed, and the next job prints whole.
TEST_F(FailingJobTest, InitCodeToAReaderThatLeftFailsTheOpen)
{
    int fds = open_fds();
    ASSERT_TRUE(reader_leaving_in_init().ok());
    prtSetup();
    EXPECT_EQ(prtOpen(), nullptr);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(std::string(errfile), fifo);
    EXPECT_EQ(prtCur->stream, nullptr);
    reader->join();
    EXPECT_EQ(reader->got, "iiiiiiiiii");
    EXPECT_EQ(open_fds(), fds) << "the pipe was closed";

    dict("default", "#d\nI:1\n1:0:<init>\n");
    prtForgetLoaded();
    std::string out = tmp.file("next.txt");
    ASSERT_NE(prtSetCode(0, out.c_str()), nullptr);
    prtString("next");
    prtCur->eject = 0;
    EXPECT_EQ(prtClose(), 0);
    EXPECT_EQ(read_file(out), "<init>next");
}

// The error report's hardcopy: the init code failing is a printer that did
// not open; the report goes on, and so does dalvo.
TEST_F(FailingJobTest, HardcopyWhoseInitCodeFailsCannotOpenThePrinter)
{
    int fds = open_fds();
    ASSERT_TRUE(reader_leaving_in_init().ok());
    LastRowAtFlush seen;
    scr_add_output(&seen);
    seterr(22, 0, "");
    errhardcopy("Cannot read the accounts");
    scr_remove_output(&seen);
    EXPECT_TRUE(seen.showed("Cannot Open Printer"));
    EXPECT_FALSE(seen.showed("Hardcopy Failed"));
    EXPECT_EQ(prtCur->stream, nullptr);
    EXPECT_EQ(errstate.printing, 0);
    reader->join();
    EXPECT_EQ(open_fds(), fds) << "the pipe and the download file were closed";
}

// A full disk of the test's own: the init code that does not fit is a
// printer that did not open; a report that does not fit after it is a
// hardcopy that failed. Each runs in a child, which a crash would kill.
TEST_F(FailingJobTest, HardcopyToAFullDisk)
{
    const struct {
        const char* what;
        size_t init;
        const char* shown;
    } cases[] = {
        {"the init code does not fit", 20000, "Cannot Open Printer"},
        {"the report does not fit after the init code", 4000, "Hardcopy Failed"},
    };
    std::string disk = tmp.file("disk");
    make_dirs(disk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_print();
        init_download(c.init);
        env.set("QXPRT", disk + "/hard.txt");
        SmallFsRun run = run_on_small_fs(disk, 4096, [&] {
            LastRowAtFlush seen;
            scr_add_output(&seen);
            seterr(22, 0, "");
            errhardcopy("Cannot read the accounts");
            scr_remove_output(&seen);
            std::string said;
            for (const char* text : {"Cannot Open Printer", "Hardcopy Failed"})
                if (seen.showed(text))
                    said += text;
            return said + (prtCur->stream ? ", the job left open" : "");
        });
        if (!run.skip.empty())
            GTEST_SKIP() << "no full disk to print to: " << run.skip;
        EXPECT_EQ(run.result, c.shown);
    }
}

// A failed write inside a code chain sixteen deep leaves through the abort
// point; the next job still sends every byte of its codes.
TEST_F(FailingJobTest, FailedWriteInsideACodeLeavesLaterJobsTheirCodes)
{
    std::string d = "#d\nI:1\n";
    for (int n = 1; n < 16; ++n)
        d += std::to_string(n) + ":0:%" + std::to_string(n + 1) + "\n";
    d += "16:0:z\n";
    dict("default", d);
    env.set("QXPRT", fifo);
    prtSetup();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_NE(prtOpen(), nullptr);
        close(reader);
        bool abandoned = false;
        try {
            AbortPoint armed;
            prtCode(1);
        } catch (const AbortJump&) {
            abandoned = true;
        }
        EXPECT_TRUE(abandoned);
        EXPECT_EQ(prtClose(), -1);
    }
    std::string out = tmp.file("after.txt");
    ASSERT_NE(prtSetCode(0, out.c_str()), nullptr);
    EXPECT_EQ(prtCode(1), 0);
    prtCur->eject = 0;
    EXPECT_EQ(prtClose(), 0);
    EXPECT_EQ(read_file(out), "zz") << "the init code and the code sent";
}

// Print calls with no abort point armed on a job whose output fails: the
// push that flushes it, a printer selection that detaches from it, the pops
// at the end of the program. Each goes on, and the job is closed.
TEST_F(FailingJobTest, UnarmedCallsOnAFailingJobGoOn)
{
    dict("default", "#d\n");
    env.set("PRINTER1", "LASER,default,>" + tmp.file("laser.txt"));
    env.set("QXPRT", tmp.file("full.txt"));
    prtSetup();
    int fds = open_fds();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("more than ten bytes\n");
    {
        FileSizeLimit limit(10);
        ASSERT_TRUE(limit.ok());
        prtPush();
    }
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(prtCur->keepopen, 1);
    prtString("lost");
    EXPECT_EQ(prtSelect("LASER", 4), 0);
    EXPECT_EQ(prtCur->stream, nullptr) << "the new printer detached from the job";
    prtPopAll();
    EXPECT_EQ(prtstackPtr, 0);
    EXPECT_EQ(open_fds(), fds) << "the failed job was closed";
    EXPECT_FALSE(file_exists(tmp.file("laser.txt").c_str()));
}

// The push and the pop of a level while a job of the print service is
// open: the pushed level shares the job, and a level that detaches from it
// leaves it to the level below, whose close alone ends it.
TEST_F(JobTest, PushedLevelsShareAnOpenSpoolerJob)
{
    fake_lp();
    dict("other", "#o\n5:1:<five>\n");
    env.set("QXPRT", "WIN:Desk");
    answer_boxes(2); // "default" has no dictionary: a warning at each open
    prtSetup();
    prtRec* below = prtCur;
    ASSERT_NE(prtOpen(), nullptr);
    prtPush();
    EXPECT_EQ(prtCur->keepopen, 1);
    prtString("abc\nde\n");
    prtSetCode(6, "other"); // loaded at once: the job is open
    EXPECT_EQ(prtCode(5), 1);
    prtPop();
    ASSERT_EQ(prtCur, below);
    EXPECT_EQ(below->line, 2);
    ASSERT_NE(below->job, nullptr) << "the shared job stays open";
    EXPECT_EQ(prtCode(5), 0) << "the codes of the level above went with it";

    prtPush();
    std::string apart = tmp.file("apart.txt");
    prtSet(SLOT_DEST, 6, apart.c_str());
    EXPECT_EQ(prtCur->job, nullptr) << "detached from the job below";
    ASSERT_NE(prtOpen(), nullptr);
    prtString("apart");
    prtCur->eject = 0;
    EXPECT_EQ(prtClose(), 0);
    prtPop();
    ASSERT_NE(below->job, nullptr);
    prtString("f");
    EXPECT_EQ(prtClose(), 0);
    EXPECT_EQ(boxes_answered(), 2);
    EXPECT_EQ(read_file(tmp.file("lp.job")), "abc\r\nde\r\n<five>f");
    EXPECT_EQ(read_file(apart), "apart");
}

// The page end in every line-end mode, by line feeds and by a form feed:
// an exactly full page adds nothing, a short one is filled, a partial line
// on the next page ends that page.
TEST_F(JobTest, PageEndInEveryLineEndMode)
{
    const struct {
        const char* mode;
        std::string eol;
    } modes[] = {{"N:1", "\r\n"}, {"N:2", "\r"}, {"N:3", "\n"}, {"N:4", "\\\n"}};
    for (const auto& m : modes) {
        for (bool ff : {false, true}) {
            const std::string& eol = m.eol;
            std::string end1 = ff ? "\f" : eol;
            const struct {
                const char* text;
                std::string printed;
            } cases[] = {
                {"a\nb\n", "a" + eol + "b" + eol},
                {"a\n", "a" + eol + end1},
                {"a\nb\nc", "a" + eol + "b" + eol + "c" + (ff ? "\f" : eol + eol)},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(m.mode) + (ff ? " F:Y " : " F:N ") + hex(c.text));
                reset_print();
                std::string out = file_job(std::string("#t\nL:2\n") + m.mode + "\n" + (ff ? "F:Y\n" : "F:N\n"));
                prtString(c.text);
                EXPECT_EQ(prtClose(), 0);
                EXPECT_EQ(hex(read_file(out)), hex(c.printed));
            }
        }
    }
}

// The page heading holds the whole title, however wide.
TEST_F(JobTest, HeaderPrintsTheWholeTitle)
{
    std::string title;
    for (int i = 0; i < 150; ++i)
        title += static_cast<char>('A' + i % 26);
    std::string out = file_job("#t\nW:198\n");
    EXPECT_EQ(prtHeader(title.c_str()), 1);
    prtCur->eject = 0;
    prtClose();
    EXPECT_EQ(read_file(out), title + "   Page 1\r\n\r\n");
}

} // namespace
