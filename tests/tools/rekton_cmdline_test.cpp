// rekton's command line, files, texts and exit codes.
#include "rektonrun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// rekton writes this text to standard error when the argument count is wrong or an option word is
// refused. Each such case expects exactly this text and exit code 255.
const char* usage = "Usage:  rekton filename [[input_lines_per_form] #_of_records]\n";

// Holds one run of the fixed build. A leading '@' in an argument stands for the case's input path,
// with the rest of the word appended. The case also gives the expected exit code and the exact
// standard error.
struct ArgCase {
    std::vector<std::string> args;
    int code;
    std::string err;
};

}

// Each argument check is tied to its message and exit code: 255 for bad arguments, 1 for input
// that cannot be opened, and 0 when the arguments are accepted. The limits sit side by side: 66-30
// passes and 66-31 fails, 32000 lines to skip pass and 32001 fail, records 1-32001 pass and
// 1-32002 fail.
TEST(RektonCmdline, ArgumentChecks)
{
    // A non-numeric count is reported as 0, as "abc" shows. The skip message shows top and bottom
    // in that order, so "66-60-6" reports (60,6).
    const std::vector<ArgCase> cases = {
        {{}, 255, usage},
        {{"-F"}, 255, usage},
        {{"@", "66", "x", "0", "more"}, 255, usage},
        {{"-Q", "@", "66", "x", "0", "more"}, 255, usage},
        {{"@", "0"}, 255, "Invalid number of input lines per form. (0)\n"},
        {{"@", "32001"}, 255, "Invalid number of input lines per form. (32001)\n"},
        {{"@", "abc"}, 255, "Invalid number of input lines per form. (0)\n"},
        {{"@", "66-70"}, 255, "Invalid number of skip lines. (70,0)\n"},
        {{"@", "66-60-6"}, 255, "Invalid number of skip lines. (60,6)\n"},
        {{"@", "66--66"}, 255, "Invalid number of skip lines. (0,66)\n"},
        {{"@", "66-3--1"}, 255, "Invalid number of skip lines. (3,-1)\n"},
        // The record would lie past the 96 lines of the form buffer.
        {{"@", "100-10"}, 255, "Invalid number of skip lines. (10,0)\n"},
        {{"@", "66-31"}, 255, "Invalid number of skip lines. (31,0)\n"},
        {{"@", "66", "0"}, 255, "Invalid number of records. (0)\n"},
        {{"@", "66", "32001"}, 255, "Invalid number of records. (32001)\n"},
        {{"@", "66", "3-2"}, 255, "Invalid range of records \"3-2\".\n"},
        {{"@", "66", "0-2"}, 255, "Invalid range of records \"0-2\".\n"},
        {{"@", "66", "1-32002"}, 255, "Invalid range of records \"1-32002\".\n"},
        {{"@", "66", "x", "32001"}, 255, "Invalid number of lines to skip. (32001)\n"},
        {{"@", "66", "x", "-1"}, 255, "Invalid number of lines to skip. (-1)\n"},
        {{"@", "66-30"}, 0, ""},
        {{"@", "60-4-2"}, 0, ""},
        {{"@", "66--3"}, 0, ""},
        {{"-v", "@"}, 0, ""},
        {{"@", "66", "x", "32000"}, 0, ""},
        {{"@", "66", "1-32001"}, 0, ""},
        {{"/nonexistent/in"}, 1, "Cannot open input file\n/nonexistent/in: No such file or directory\n"},
        // A word that names no convention is the file name.
        {{"-Z"}, 1, "Cannot open input file\n-Z: No such file or directory\n"},
        {{"@/x"}, 1, "Cannot open input file\n@/x: Not a directory\n"},
    };
    // A fresh TempDir per case means the rekton.dat check at the end sees only this case's output.
    for (const ArgCase& c : cases) {
        TempDir d;
        d.write("in", "a\n");
        std::vector<std::string> args;
        std::string shown;
        for (const std::string& a : c.args) {
            // "@/x" becomes the input path plus "/x", a path through a regular file, so the open
            // fails with "Not a directory".
            std::string real = a[0] == '@' ? d.file("in") + a.substr(1) : a;
            args.push_back(real);
            shown += real + " ";
        }
        SCOPED_TRACE(shown);
        // Standard input is empty. With QXDATA set to the temp dir and QXDIR empty, the output
        // goes to the temp dir's rekton.dat.
        RunResult r = runprog({REKTON_FIXED, args, {"QXDATA=" + d.path(), "QXDIR="}, "", d.path()});
        EXPECT_EQ(r.code, c.code);
        std::string err = c.err;
        // Only the "@/x" message holds a path, so its '@' is replaced by the input path.
        if (size_t at = err.find("@/x"); at != std::string::npos)
            err.replace(at, 1, d.file("in"));
        EXPECT_EQ(r.err, err);
        // rekton.dat exists exactly when the run exits 0, so no failed check leaves an output
        // file.
        EXPECT_EQ(d.exists("rekton.dat"), c.code == 0);
    }
}

// A "### K" line comes first only when K is not 66. For example, 100 gives 96 and 90-4-6 gives 80,
// while 60-4-2 and 66--3 keep 66.
TEST(RektonCmdline, HeaderLineOnlyWhenRecordsAreNot66Lines)
{
    // geometry, header line, lines per record, first line of the record
    const std::vector<std::tuple<std::string, std::string, size_t, std::string>> cases = {
        {"66", "", 66, "a"},
        {"60-4-2", "", 66, ""},
        {"66--3", "", 66, "a"},
        {"100", "### 96\n", 96, "a"},
        {"80", "### 80\n", 80, "a"},
        {"90-4-6", "### 80\n", 80, ""},
    };
    for (const auto& [geometry, header, k, first] : cases) {
        SCOPED_TRACE(geometry);
        Import fixed = import(REKTON_FIXED, {"@", geometry}, "a\n");
        ASSERT_EQ(fixed.run.code, 0) << fixed.run.err;
        EXPECT_EQ(fixed.dat.substr(0, header.size()), header);
        EXPECT_EQ(fixed.dat.size(), header.size() + k * 150);
        Import lines = import(REKTON_LINES, {"@", geometry}, "a\n");
        // The line build ends each line with a line feed, so a record is the first line followed
        // by K-1 empty lines.
        EXPECT_EQ(lines.dat, header + first + "\n" + std::string(k - 1, '\n'));
    }
}

// The four forms are split by form feeds. A range keeps those records and stops at the last one,
// as "4-9" shows. A single number N keeps the first N records, and "x" keeps all of them.
TEST(RektonCmdline, RecordSelection)
{
    const std::string input = "1\f2\f3\f4\n";
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
        {"2-3", {"2", "3"}, "Imported 2 records.\n"},
        {"1", {"1"}, "Imported 1 records.\n"},
        {"3", {"1", "2", "3"}, "Imported 3 records.\n"},
        {"x", {"1", "2", "3", "4"}, "Imported 4 records.\n"},
        {"4-9", {"4"}, "Imported 1 records.\n"},
    };
    for (const auto& [selection, expected, endtext] : cases) {
        SCOPED_TRACE(selection);
        Import fixed = import(REKTON_FIXED, {"@", "66", selection}, input);
        ASSERT_EQ(fixed.run.code, 0) << fixed.run.err;
        EXPECT_EQ(forms(fixed.dat), expected);
        // Guards the substr below, whose start would wrap around if the output were shorter.
        ASSERT_GE(fixed.run.out.size(), endtext.size() + 1);
        EXPECT_EQ(fixed.run.out.substr(fixed.run.out.size() - endtext.size() - 1), "\r" + endtext);
    }
}

// Each progress step ends with a carriage return. For example, four lines at 2 lines per form step
// through 0%, 50% and 100% before the summary.
TEST(RektonCmdline, ProgressText)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"a\nb\nc\nd\n", "2", "Importing:   0%\rImporting:  50%\rImporting: 100%\r\rImported 2 records.\n"},
        // An empty input has no size to divide by.
        {"", "66", "Importing:   0%\r\rImported 0 records.\n"},
    };
    for (const auto& [input, lines, out] : cases) {
        Import fixed = import(REKTON_FIXED, {"@", lines}, input);
        EXPECT_EQ(fixed.run.code, 0);
        EXPECT_EQ(fixed.run.out, out);
        EXPECT_EQ(fixed.run.err, "");
    }
}

// The program path reaches the shell as $0, and the input is /dev/stdin fed by a pipe. With that
// input the progress stays at 0%.
TEST(RektonCmdline, InputFromAPipe)
{
    TempDir d;
    RunResult r = runprog({"/bin/sh", {"-c", "printf 'a\\nb\\n' | \"$0\" /dev/stdin", REKTON_FIXED},
        {"QXDATA=" + d.path(), "QXDIR="}, "", d.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Importing:   0%\rImporting:   0%\r\rImported 1 records.\n");
    EXPECT_EQ(forms(d.read("rekton.dat")), std::vector<std::string>{"a\nb"});
}

// The name "-" makes rekton prompt on standard output and read a name, relative to the working
// directory. A name that fails prints its error and asks again, and end of input at the prompt
// exits 1.
TEST(RektonCmdline, NamePrompt)
{
    const std::string prompt = "Enter the name of the file to convert: ";
    TempDir d;
    d.write("in.txt", "a\n");
    struct PromptCase {
        std::string input;
        int code;
        std::string outstart;
        std::string err;
    };
    const std::vector<PromptCase> cases = {
        {"in.txt\n", 0, prompt + "Importing:", ""},
        {"missing\nin.txt\n", 0, prompt + prompt + "Importing:", "No such file.\n"},
        {"in.txt/x\nin.txt", 0, prompt + prompt + "Importing:", "Cannot open input file\nin.txt/x: Not a directory\n"},
        {std::string(100, 'y') + "\nin.txt\n", 0, prompt + prompt + "Importing:", "No such file.\n"},
        // The prompt ends with its input.
        {"", 1, prompt, ""},
        {"missing\n", 1, prompt + prompt, "No such file.\n"},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.input);
        RunResult r = runprog({REKTON_FIXED, {"-"}, {"QXDATA=" + d.path(), "QXDIR="}, c.input, d.path()});
        EXPECT_EQ(r.code, c.code);
        // Only the start is compared, because progress text follows the prompts.
        EXPECT_EQ(r.out.substr(0, c.outstart.size()), c.outstart);
        EXPECT_EQ(r.err, c.err);
    }
}

// A directory opens but cannot be read. Both builds reject it with "Is a directory": a named
// directory exits 1, and a typed one is asked for again.
TEST(RektonCmdline, InputThatOpensButCannotBeRead)
{
    TempDir d;
    ASSERT_EQ(mkdir(d.file("dir").c_str(), 0700), 0);
    d.write("in.txt", "a\n");
    d.write("rekton.dat", "kept");
    const std::vector<std::string> env = {"QXDATA=" + d.path(), "QXDIR="};
    for (const char* program : {REKTON_FIXED, REKTON_LINES}) {
        SCOPED_TRACE(program);
        RunResult named = runprog({program, {d.file("dir")}, env, "", d.path()});
        EXPECT_EQ(named.code, 1);
        EXPECT_EQ(named.err, "Cannot open input file\n" + d.file("dir") + ": Is a directory\n");
        EXPECT_EQ(named.out, "");
        // The check comes before the output file is touched.
        EXPECT_EQ(d.read("rekton.dat"), "kept");
        RunResult asked = runprog({program, {"-"}, env, "dir\nin.txt\n", d.path()});
        EXPECT_EQ(asked.code, 0);
        EXPECT_EQ(asked.err, "Cannot open input file\ndir: Is a directory\n");
        bool fixed = program == std::string(REKTON_FIXED);
        // The single line "a" fills a full record: 66 lines of 150 columns for the fixed build, or
        // 66 line feeds for the line build.
        EXPECT_EQ(d.read("rekton.dat"), fixed ? "a" + std::string(66 * 150 - 1, ' ') : "a" + std::string(66, '\n'));
        // Both programs share d, so the marker is restored before the next program runs.
        d.write("rekton.dat", "kept");
    }
}

// A read error past the first record stops the import with exit 1 and the system's message. The
// records read before it are kept and counted.
TEST(RektonCmdline, ReadErrorInMidFileIsNotTheEnd)
{
    // Forms of 1000 bytes; the reads fail inside the 301st, well past the first block.
    std::string form = std::string(998, 'x') + "\n\f";
    TempDir d;
    d.write("in", repeat(form, 600));
    for (const char* program : {REKTON_FIXED, REKTON_LINES}) {
        SCOPED_TRACE(program);
        RunResult r = runprog({program, {d.file("in")}, [&] {
            // 300 * 1000 + 500 = 300500, which is halfway into form 301.
            std::vector<std::string> env = readfail_env(300 * form.size() + 500);
            env.push_back("QXDATA=" + d.path());
            env.push_back("QXDIR=");
            return env;
        }(), "", d.path()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, d.file("in") + ": Input/output error\n");
        const std::string end = "\rImported 300 records.\n";
        ASSERT_GE(r.out.size(), end.size());
        EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
        std::string dat = d.read("rekton.dat");
        // The 998 x of each form are cut to 150 columns.
        std::string line = std::string(150, 'x');
        bool fixed = program == std::string(REKTON_FIXED);
        std::string record = fixed ? line + std::string(65 * 150, ' ') : line + std::string(66, '\n');
        // There are 300 records: 66 * 150 = 9900 bytes each for the fixed build, or 150 + 66 = 216
        // bytes for the line build.
        EXPECT_EQ(dat.size(), 300 * record.size());
        // EXPECT_TRUE reports a mismatch without printing two strings of nearly 3 MB.
        EXPECT_TRUE(dat == repeat(record, 300));
    }
}

// QXDATA and QXDIR are joined into one directory, with a slash accepted at either end, and
// rekton.dat is placed there. A trailing backslash in QXDIR stays a character, which gives
// "sub\rekton.dat" in the top directory.
TEST(RektonCmdline, OutputPlacedByQxdataAndQxdir)
{
    TempDir d;
    ASSERT_EQ(mkdir(d.file("sub").c_str(), 0700), 0);
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {d.path(), "", "rekton.dat"},
        {d.path() + "/", "sub", "sub/rekton.dat"},
        {d.path() + "/", "sub/", "sub/rekton.dat"},
        {d.path(), "/sub", "sub/rekton.dat"},
        {d.path() + "/", "sub\\", "sub\\rekton.dat"},
    };
    d.write("in", "a\n");
    for (const auto& [data, dir, where] : cases) {
        SCOPED_TRACE(data + " " + dir);
        RunResult r = runprog({REKTON_FIXED, {d.file("in")}, {"QXDATA=" + data, "QXDIR=" + dir}, "", d.path()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(d.exists(where));
        // Removing the file stops the next case's exists() check from passing on this case's file.
        std::remove(d.file(where).c_str());
    }
    // A QXDIR that names no directory gives exit 2, with the full output path in the message.
    RunResult r = runprog({REKTON_FIXED, {d.file("in")}, {"QXDATA=" + d.path() + "/", "QXDIR=missing"}, "", d.path()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Cannot create output file\n" + d.path() + "/missing/rekton.dat: No such file or directory\n");
}

// rekton.dat links to /dev/full, so every write fails. A failed record gives exit 4 after the
// summary and an Enter prompt. A failed header line gives exit 2 with no standard output. Both
// cases print the same two lines on standard error.
TEST(RektonCmdline, FailedWritesAreReported)
{
    const std::string full = "write: No space left on device\nPossibly out of disk space\n";
    struct WriteCase {
        const char* program;
        std::string geometry;
        int code;
        std::string out;
    };
    const std::vector<WriteCase> cases = {
        {REKTON_FIXED, "66", 4, "Importing:   0%\r\rImported 0 records.\n\nPress Enter to continue: "},
        {REKTON_LINES, "66", 4, "Importing:   0%\r\rImported 0 records.\n\nPress Enter to continue: "},
        // The header line of 96-line records is the first write.
        {REKTON_FIXED, "100", 2, ""},
        {REKTON_LINES, "100", 2, ""},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.geometry);
        TempDir d;
        d.write("in", "a\n");
        ASSERT_EQ(symlink("/dev/full", d.file("rekton.dat").c_str()), 0);
        // No line comes for the Enter wait: the end of input ends it.
        RunResult r = runprog({c.program, {d.file("in"), c.geometry}, {"QXDATA=" + d.path(), "QXDIR="}, "", d.path()});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, full);
    }
}
