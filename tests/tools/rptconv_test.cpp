// rptconv: golden files from the page rules, the prompts, and the failures.
#include "toolrun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <tuple>
#include <sstream>

namespace {

// The whole file is read as bytes, so line ends and form feeds compare exactly; a missing file
// fails the test and yields an empty string.
std::string golden(const std::string& name)
{
    std::ifstream f(TOOLS_TEST_DIR "/rptconv/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The temporary directory is the working directory, so the short names in args resolve inside it.
RunResult rptconv(const TempDir& d, const std::vector<std::string>& args, const std::string& input = "")
{
    return runprog({RPTCONV, args, {}, input, d.path()});
}

}

TEST(Rptconv, GoldenPages)
{
    // Each name picks name.in, name.stdout and name.out. The listed numbers follow the two file
    // names as the first and last record, with "5" "2" given in reverse order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"page10", {}},
        {"tl", {}},
        {"yrows", {}},
        {"noy", {}},
        {"range", {"2", "3"}},
        {"reverse", {"5", "2"}},
        {"empty", {}},
        {"noeol", {}},
        {"short", {}},
        {"longcr", {}},
    };
    for (const auto& [name, numbers] : cases) {
        SCOPED_TRACE(name);
        TempDir d;
        d.write("in.txt", golden(name + ".in"));
        std::vector<std::string> args = {"in.txt", "out.txt"};
        args.insert(args.end(), numbers.begin(), numbers.end());
        RunResult r = rptconv(d, args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, golden(name + ".stdout"));
        EXPECT_EQ(d.read("out.txt"), golden(name + ".out"));
    }
}

// A "-" in the place of a name or number makes the program ask for it. A blank answer or a missing
// input file makes it ask again, and a start of 0 or a non-number does the same.
TEST(Rptconv, Prompts)
{
    const std::string askin = "Enter the name of the file to convert: ";
    const std::string askout = "Enter the name of the output file: ";
    const std::string askfirst = "\nEnter starting record number to convert: ";
    const std::string asklast = "\nEnter last record number to convert:\n(Or press Enter for last record): ";
    struct PromptCase {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string outstart;
        std::string err;
        std::string result;   // golden output file, or "" when none is written
    };
    // In the fourth case, 0 and x are refused and 2 is taken. Then 1 is refused with "Must be
    // after starting record.", and the blank answer takes the last record. No output golden is
    // compared.
    const std::vector<PromptCase> cases = {
        {{}, "\nmissing\nin.txt\nout.txt\n", 0, askin + askin + askin + askout + "Converting:",
            "missing: No such file or directory\n", "page10.out"},
        {{"-", "-"}, "in.txt\nout.txt\n", 0, askin + askout + "Converting:", "", "page10.out"},
        {{"in.txt"}, "in.txt\nout.txt\n", 0, askout + askout + "Converting:", "in.txt: Output file is the input file\n",
            "page10.out"},
        {{"in.txt", "out.txt", "-", "-"}, "0\nx\n2\n1\n\n", 0,
            askfirst + askfirst + askfirst + asklast + asklast + "Skiping:", "Must be after starting record.\n", ""},
        {{"in.txt", "out.txt", "-", "-"}, "1\n0\n1\n", 0, askfirst + asklast + asklast + "Converting:", "",
            "page10.out"},
        {{"in.txt", "out.txt", "1", "-"}, "\n", 0, asklast + "Converting:", "", "page10.out"},
        // Each prompt ends with its input.
        {{}, "", 1, askin, "", ""},
        {{"in.txt"}, "", 2, askout, "", ""},
        {{"in.txt", "out.txt", "-"}, "", 1, askfirst, "", ""},
        {{"in.txt", "out.txt", "1", "-"}, "", 1, asklast, "", ""},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir d;
        d.write("in.txt", golden("page10.in"));
        RunResult r = rptconv(d, c.args, c.input);
        EXPECT_EQ(r.code, c.code);
        // Only the prefix is compared, because the progress text that follows "Converting:" is not
        // fixed.
        EXPECT_EQ(r.out.substr(0, c.outstart.size()), c.outstart);
        EXPECT_EQ(r.err, c.err);
        if (!c.result.empty()) {
            EXPECT_EQ(d.read("out.txt"), golden(c.result));
        }
        // No prompt path may change the input file.
        EXPECT_EQ(d.read("in.txt"), golden("page10.in"));
    }
}

TEST(Rptconv, Failures)
{
    struct FailCase {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // The exit code tells where the run stopped: 1 for the input, 2 for opening the output, and 3
    // for a failed write.
    const std::vector<FailCase> cases = {
        {{"missing", "out.txt"}, 1, "missing: No such file or directory\n"},
        {{"in.txt", "nodir/out.txt"}, 2, "nodir/out.txt: No such file or directory\n"},
        // Opening the output would empty the input before it is read.
        {{"in.txt", "in.txt"}, 2, "in.txt: Output file is the input file\n"},
        {{"in.txt", "./in.txt"}, 2, "./in.txt: Output file is the input file\n"},
        {{"in.txt", "/dev/full"}, 3, "/dev/full: No space left on device\n"},
        // A directory opens but cannot be read.
        {{"dir", "out.txt"}, 1, "dir: Is a directory\n"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        TempDir d;
        d.write("in.txt", golden("page10.in"));
        // The directory exists in every case, so the "dir" input case finds it.
        ASSERT_EQ(mkdir(d.file("dir").c_str(), 0700), 0);
        RunResult r = rptconv(d, c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(d.read("in.txt"), golden("page10.in"));
        // An input failure must not leave an output file behind.
        EXPECT_FALSE(c.code == 1 && d.exists("out.txt"));
    }
}

TEST(Rptconv, FailuresOfFilesNamedAtThePrompts)
{
    const std::string askin = "Enter the name of the file to convert: ";
    // Each tuple is standard input, exit code, start of standard output, and standard error.
    const std::vector<std::tuple<std::string, int, std::string, std::string>> cases = {
        // The failed write names the file that was asked for.
        {"in.txt\n/dev/full\n", 3, askin + "Enter the name of the output file: ",
            "/dev/full: No space left on device\n"},
        {"dir\nin.txt\nout.txt\n", 0, askin + askin, "dir: Is a directory\n"},
    };
    for (const auto& [input, code, outstart, err] : cases) {
        SCOPED_TRACE(input);
        TempDir d;
        d.write("in.txt", golden("page10.in"));
        ASSERT_EQ(mkdir(d.file("dir").c_str(), 0700), 0);
        RunResult r = rptconv(d, {}, input);
        EXPECT_EQ(r.code, code);
        EXPECT_EQ(r.out.substr(0, outstart.size()), outstart);
        EXPECT_EQ(r.err, err);
    }
}

TEST(Rptconv, ReadErrorInMidFileIsNotTheEnd)
{
    // Pages of two lines of 500 bytes; the reads fail inside the 301st page, past the first block.
    const std::string page = "123x5678" + std::string(491, 'a') + "\n" + "123 5678" + std::string(491, 'b') + "\n";
    TempDir d;
    d.write("in.txt", repeat(page, 600));
    // Each page is 1000 bytes, so reads fail 700 bytes into page 301, inside its second line; the
    // run must report the error and not finish as if at the end.
    RunResult r = runprog({RPTCONV, {"in.txt", "out.txt"}, readfail_env(300 * page.size() + 700), "", d.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "in.txt: Input/output error\n");
    EXPECT_EQ(r.out.find("Converting: 100%"), std::string::npos);
    std::string written = d.read("out.txt");
    // Each page's two 500-byte lines lose their first eight bytes and are followed by 65 line
    // feeds. Only the first line of page 301 is written.
    std::string expected = repeat(std::string(491, 'a') + "\n" + std::string(491, 'b') + "\n" + std::string(65, '\n'), 300)
        + std::string(491, 'a') + "\n";
    // The sizes are compared first so a mismatch prints two lengths. Comparing with EXPECT_TRUE
    // keeps gtest from printing the whole strings.
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}
