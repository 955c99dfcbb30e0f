/*
 * Tests the error report. seterr records an error number, a handle and a file name; qxerror then
 * writes a report to the screen hook, looks up that number's section in the errmsg file under the
 * program's zr/lib, writes the log named by QXERRORLOGFILE, and clears the error state. The
 * fixture removes every variable that changes the report and catches screen output in a global
 * string. Further tests cover PRMESSG's copying of a section, ismarker, the text of errbox's
 * popup, and the date and time texts.
 */
#include "base/basehooks.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/xfile.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

// A global, because the screen_out hook is a lambda with no capture; SetUp empties it before each
// test.
std::string screen;

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These variables would add a log, a key or the system error lines, so a value left in the
        // caller's environment cannot leak into a report.
        for (const char* n : {"QXERRORLOGFILE", "QXERRKEY", "ZRERRKEY", "QXSHOWWINERROR", "ZRSHOWWINERROR"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        // QXCONFIG names a file that nothing creates, so no settings are read.
        env.set("QXCONFIG", tmp.file("noconfig"));
        // The errmsg helper writes the message file into this directory.
        make_dirs(tmp.file("zr/lib"));
        base_reset_for_test();
        errstate_clear();
        screen.clear();
        basehooks().screen_out = [](const char* t) { screen += t; };
    }
    void TearDown() override
    {
        // The hook is removed before the reset, so nothing written later lands in the string of a
        // finished test.
        basehooks().screen_out = nullptr;
        base_reset_for_test();
    }
    void errmsg(const std::string& text) { write_file(tmp.file("zr/lib/errmsg"), text); }

    TempDir tmp;
    EnvGuard env;
};

TEST_F(Report, OwnErrorWithMessageFileSection)
{
    // A section runs from its ##NNN line up to the next marker. Here section 022 stops at ##023,
    // CR LF becomes LF, and the blank line inside the section is kept.
    errmsg("##021\r\nwrong checksum\r\n##022\r\nThe password is wrong.\r\n\r\nAsk the supervisor.\r\n##023\r\nother\r\n");
    seterr(22, 0, "");
    EXPECT_EQ(qxerror("Menu password", 0), 0);
    // The layout is a banner, the caller's text, "On File:" followed by errfile (empty here), a
    // blank line, and then the section.
    EXPECT_EQ(screen, "\n\n*** A Zarnel Error Has Occurred ***\n"
                      "\nMenu password\n"
                      "\nOn File: \n"
                      "\n"
                      "The password is wrong.\n\nAsk the supervisor.\n");
    EXPECT_EQ(errnum, 0) << "the report clears the state";
    EXPECT_STREQ(errfile, "");
}

TEST_F(Report, MarkerWithFurtherWordsAndMissingSection)
{
    // A marker line may carry words after its number, and $$014 also ends the section. Number 68
    // has no section, so the report shows the number instead.
    errmsg("##014 out of memory section\nNo memory left.\n$$014\nclass one\n");
    seterr(14, 0, "");
    qxerror("", 0);
    EXPECT_NE(screen.find("\nNo memory left.\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("class one"), std::string::npos) << "the copy stops at the next marker";
    screen.clear();
    seterr(68, 0, "");
    qxerror("", 0);
    EXPECT_NE(screen.find("\nZarnel Error Number: 68\n"), std::string::npos) << screen;
}

// A section is copied line by line; only what starts a line can be a
// marker, and a line longer than a piece is copied whole.
TEST_F(Report, MessageFileSectionsLineByLine)
{
    // Worked pieces, each 254 characters long. "##001" plus 300 blanks is 305 characters: the
    // first piece holds the marker, and the other 51 blanks are copied as text. In "marker cut
    // into a piece", the "##001" lies past the first 254 characters of its line, so only the later
    // ##001 line starts the section.
    const std::string longtext = std::string(254, 'x') + "##009 not a marker";
    const struct {
        const char* name;
        std::string bytes;
        std::string want;
    } cases[] = {
        {"lf", "##001\nfirst\n\nsecond\n##002\nnext\n", "first\n\nsecond\n"},
        {"crlf", "##001\r\nfirst\r\nsecond\r\n$$001\r\n", "first\nsecond\n"},
        {"last line without end", "##001\nfirst\nlast", "first\nlast"},
        {"long marker line: its rest is text", "##001" + std::string(300, ' ') + "\nbody\n",
         std::string(51, ' ') + "\nbody\n"},
        {"long text line", "##001\n" + longtext + "\n^^002\n", longtext + "\n"},
        {"line end behind a full piece", "##001\n" + std::string(254, 'y') + "\r\nz\n", std::string(254, 'y') + "\nz\n"},
        {"marker cut into a piece", "##002 " + std::string(250, ' ') + "##001\nwrong\n##001\nright\n", "right\n"},
    };
    std::string path = tmp.file("zr/lib/errmsg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errmsg(c.bytes);
        screen.clear();
        // PRMESSG returns 1 when it found and copied the section, and 0 with no output when the
        // section is absent.
        EXPECT_EQ(PRMESSG(nullptr, "##001", path.c_str()), 1);
        EXPECT_EQ(screen, c.want);
    }
    screen.clear();
    EXPECT_EQ(PRMESSG(nullptr, "##003", path.c_str()), 0);
    EXPECT_EQ(screen, "");
}

TEST_F(Report, MissingMessageFile)
{
    // With no errmsg file the report names the path and errno, which is set to 0 so the line is
    // exact, and it still shows the error number.
    seterr(36, 0, "/data/menu");
    errno = 0;
    qxerror("short read", 0);
    std::string path = tmp.file("zr/lib/errmsg");
    EXPECT_NE(screen.find("\nOn File: /data/menu\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\n\nPRMESSG : Cannot Open " + path + "\nerrno is 0\n\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nZarnel Error Number: 36\n"), std::string::npos);
}

TEST_F(Report, FileLineNamesTheHandleOrTheErrfile)
{
    std::string path = tmp.file("data");
    write_file(path, "x");
    int fd = xopen(path.c_str(), O_RDONLY);
    // A handle above 2 proves xopen gave a descriptor of its own, not a standard stream.
    ASSERT_GT(fd, 2);
    seterr(22, fd, "/other"); // errsub first
    qxerror("", 0);
    EXPECT_NE(screen.find("\nOn File: " + path + "\n"), std::string::npos) << screen;
    screen.clear();
    seterr(21, fd, "/other"); // errfile first
    qxerror("", 0);
    EXPECT_NE(screen.find("\nOn File: /other\n"), std::string::npos) << screen;
    xclose(fd);
}

// errnum -1 marks a system error: the banner changes, and the line shows errfile and the text for
// errno. With EMFILE the report also lists the files opened through xopen as "n : path" pairs
// joined by commas.
TEST_F(Report, SystemErrorWithTooManyFilesListsOpenFiles)
{
    std::string a = tmp.file("a"), b = tmp.file("b");
    write_file(a, "");
    write_file(b, "");
    int fa = xopen(a.c_str(), O_RDONLY), fb = xopen(b.c_str(), O_RDONLY);
    seterr(-1, 0, "/x/config");
    errno = EMFILE;
    qxerror("open failed", 0);
    EXPECT_NE(screen.find("*** A System Error Has Occurred ***"), std::string::npos);
    EXPECT_NE(screen.find("/x/config: Too many open files\n"), std::string::npos) << screen;
    std::regex list("\n\nOpen files:\n1 : [^\n]*,  2 : [^\n]*\n");
    EXPECT_TRUE(std::regex_search(screen, list)) << screen;
    EXPECT_NE(screen.find(a), std::string::npos);
    EXPECT_NE(screen.find(b), std::string::npos);
    xclose(fa);
    xclose(fb);
}

TEST_F(Report, SavesErrnoBeforeAnyIo)
{
    make_dirs(tmp.file("logdir"));
    // A directory given as the log file makes the open fail. The report still shows EACCES, so
    // errno must be saved first.
    env.set("QXERRORLOGFILE", tmp.file("logdir")); // opening the log fails and changes errno
    seterr(-1, 0, "/f");
    errno = EACCES;
    qxerror("", 0);
    EXPECT_NE(screen.find("/f: Permission denied\n"), std::string::npos) << screen;
}

// The platform's error is the system's own code on Linux, and named so.
TEST_F(Report, SystemErrorLineOnRequest)
{
    // With QXSHOWWINERROR set the report adds the last system error. ENOENT gives its number,
    // while -1 has no text of its own and shows the library's "Unknown error" line. The second
    // check makes sure no other platform's name appears.
    struct Case {
        int code;
        const char* shown;
    } cases[] = {
        {ENOENT, "/f: No such file or directory\n\nLast system error was 2.\n\n"},
        {-1, "/f: Error Number -1\nSystem error #-1:\nUnknown error -1\n\n\nLast system error was -1:\nUnknown error -1\n"},
    };
    env.set("QXSHOWWINERROR", "yes");
    for (const Case& c : cases) {
        screen.clear();
        seterr(-1, 0, "/f");
        errno = c.code;
        qxerror("", 0);
        EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Windows"), std::string::npos) << screen;
    }
}

TEST_F(Report, ContextLinesWithCaret)
{
    // With ctxflag on, kind 2 prints "Input Processing" and the line. The caret at 11 is past the
    // end of "let x = 1  ", so it moves back to the '1' at index 8, which gives eight blanks and
    // then '^'.
    errstate.ctxflag = 1;
    errstate.kind = 2;
    errstate.lineno = 7;
    errstate.linetext = "let x = 1  ";
    errstate.caret = 11; // at the end: moves back to the last character that is not a blank
    seterr(6, 0, "");
    qxerror("", 0);
    EXPECT_NE(screen.find("\nInput Processing\nLine Number: 7\n\nlet x = 1  \n" + std::string(8, ' ') + "^"), std::string::npos)
        << screen;
}

TEST_F(Report, LogHoldsEachReportAndItsSteps)
{
    // The old contents go at the first report, and every report adds a block. Each block has a
    // rule, a timestamp in ctime form, a blank line, the message, and the step lines, so two
    // reports give exactly two blocks.
    std::string log = tmp.file("err.log");
    write_file(log, "old contents\n");
    env.set("QXERRORLOGFILE", log);
    seterr(22, 0, "");
    qxerror("first", 0);
    seterr(22, 0, "");
    qxerror("second", 0);
    std::string text = read_file(log);
    std::regex one("==========\n[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n\n"
                   "(first|second)\nringbell\ncalling showerr\ndone\n");
    auto begin = std::sregex_iterator(text.begin(), text.end(), one);
    EXPECT_EQ(std::distance(begin, std::sregex_iterator()), 2) << text;
    EXPECT_EQ(text.find("old contents"), std::string::npos) << "the log is emptied at the first report";
}

TEST_F(Report, ReportInsideAReportKeepsTheOuterState)
{
    std::string log = tmp.file("err.log");
    env.set("QXERRORLOGFILE", log);
    errmsg("##022\nwrong password\n");
    // Statics, because the hooks are lambdas with no capture; inner_done lets the hook start just
    // one inner report.
    static bool inner_done;
    inner_done = false;
    // The inner report starts while the outer one is still writing. The outer file line and
    // message must still appear, and the inner message must reach the log.
    basehooks().screen_out = [](const char* t) {
        screen += t;
        if (!inner_done) {
            inner_done = true;
            seterr(14, 0, "/inner");
            qxerror("inner", 0);
        }
    };
    static int overwritten;
    overwritten = 0;
    basehooks().overwritten = [] { ++overwritten; };
    seterr(22, 0, "/outer");
    qxerror("outer", 0);
    basehooks().overwritten = nullptr;
    // The inner report went straight to the terminal: the screen must not
    // trust what it believes is shown there.
    EXPECT_EQ(overwritten, 1);
    EXPECT_NE(screen.find("\nOn File: /outer\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("wrong password"), std::string::npos) << screen;
    EXPECT_NE(read_file(log).find("inner\n"), std::string::npos);
}

TEST_F(Report, LongLinesAreWrittenWhole)
{
    // A 600-character message has to appear unbroken between two line ends.
    std::string msg(600, 'm');
    seterr(22, 0, "");
    qxerror(msg.c_str(), 0);
    EXPECT_NE(screen.find("\n" + msg + "\n"), std::string::npos);
}

TEST_F(Report, ErrorBoxNamesTheFileAndError)
{
    static std::string shown;
    // The popup receives the message, " File: " with errfile, and "Error: " with the text for
    // errno. Returning 0 stands for the box being closed.
    basehooks().errpopup = [](const char* t) {
        shown = t;
        return 0;
    };
    seterr(-1, 0, "/swap/file");
    errno = ENOENT;
    errbox("swapfd: Attempt to reopen file failed");
    basehooks().errpopup = nullptr;
    EXPECT_EQ(shown, "swapfd: Attempt to reopen file failed\n File: /swap/file\nError: No such file or directory");
}

TEST(DateTexts, MatchTheSystemClock)
{
    // Python's time module is the oracle; retry when the minute turns over between the two reads.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Python's ctime gives the expected text. datestr must be the month and day, a comma, and
        // the year; datetimestr adds two blanks and the hours and minutes.
        std::string want = run_output("python3 -c \"import time; c=time.ctime(); "
                                      "print(c[4:10]+','+c[19:24]+'|'+c[4:10]+','+c[19:24]+'  '+c[11:16])\"");
        std::string got = std::string(datestr()) + "|" + datetimestr() + "\n";
        if (got == want) {
            SUCCEED();
            return;
        }
    }
    FAIL() << datestr() << " / " << datetimestr();
}

TEST(DateTexts, TimeHasHoursMinutesSeconds)
{
    EXPECT_TRUE(std::regex_match(std::string(timestr()), std::regex("\\d\\d:\\d\\d:\\d\\d")));
}

// ---- Section markers of the error message file ----

TEST(Markers, ALineThatEndsASection)
{
    // An empty line, "##", and any line starting with ##, $$ or ^^ ends a section. A single sign,
    // a mixed pair, a leading blank, a lone CR and other doubled signs do not.
    struct Case {
        const char* line;
        int want;
    } cases[] = {
        {"", 1},        {"##", 1},      {"##014 Out of memory", 1}, {"$$001", 1}, {"^^024", 1},
        {"#", 0},       {"#$014", 0},   {" ##014", 0},               {"$", 0},     {"^$", 0},
        {"text", 0},    {" ", 0},       {"\r", 0},                   {"%%001", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ismarker(c.line), c.want) << "«" << c.line << "»";
}

} // namespace
