/*
 * Runs either build of rekton on an input in a fresh temporary directory and reads back the
 * rekton.dat it writes. The fixed build writes records of K lines of 150 columns, preceded by a
 * "### K" line when K is not 66. forms() turns each record into text, and aslines() turns the file
 * into what the line build should write. check_forms() runs both builds on each case and checks
 * them against the expected forms and each other.
 */
#include "rektonrun.h"

#include <gtest/gtest.h>

namespace {

const size_t width = 150;

// For example, "### 96\n..." gives 96 with bodystart 7, and a file without that prefix gives 66
// and 0.
size_t headerlines(const std::string& dat, size_t& bodystart)
{
    bodystart = 0;
    if (dat.rfind("### ", 0) != 0)
        return 66;
    size_t nl = dat.find('\n');
    bodystart = nl + 1;
    return std::stoul(dat.substr(4, nl - 4));
}

std::string trimright(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}

Import import(const std::string& program, const std::vector<std::string>& args, const std::string& input,
    const std::string& stdin_text)
{
    TempDir d;
    d.write("in", input);
    std::vector<std::string> a;
    for (const std::string& arg : args)
        a.push_back(arg == "@" ? d.file("in") : arg);
    RunResult r = runprog({program, a, {"QXDATA=" + d.path(), "QXDIR="}, stdin_text, d.path()});
    return {r, d.read("rekton.dat")};
}

std::vector<std::string> forms(const std::string& dat)
{
    size_t start = 0;
    size_t k = headerlines(dat, start);
    std::vector<std::string> result;
    size_t recsize = k * width;
    // A partial record at the end fails this check, and the loop below skips it.
    EXPECT_EQ((dat.size() - start) % recsize, 0u) << "records of " << k << " lines";
    for (size_t at = start; at + recsize <= dat.size(); at += recsize) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < k; i++)
            lines.push_back(trimright(dat.substr(at + i * width, width)));
        // Trailing blanks and empty lines are dropped, so expected forms list only up to their
        // last text.
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        std::string joined;
        for (size_t i = 0; i < lines.size(); i++)
            joined += (i ? "\n" : "") + lines[i];
        result.push_back(joined);
    }
    return result;
}

std::string aslines(const std::string& dat)
{
    size_t start = 0;
    headerlines(dat, start);
    std::string out = dat.substr(0, start);
    for (size_t at = start; at + width <= dat.size(); at += width) {
        std::string line = dat.substr(at, width);
        // These bytes would split a line record, so the line build is expected to write them as
        // blanks.
        for (char& c : line) {
            if (c == '\n' || c == '\f' || c == '\0')
                c = ' ';
        }
        out += trimright(line) + "\n";
    }
    return out;
}

void check_forms(const std::vector<FormCase>& cases)
{
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        Import fixed = import(REKTON_FIXED, c.args, c.input);
        ASSERT_EQ(fixed.run.code, 0) << fixed.run.err;
        EXPECT_EQ(forms(fixed.dat), c.expected);
        Import lines = import(REKTON_LINES, c.args, c.input);
        ASSERT_EQ(lines.run.code, 0) << lines.run.err;
        EXPECT_EQ(lines.dat, aslines(fixed.dat));
        // The two builds must also print the same progress and summary.
        EXPECT_EQ(lines.run.out, fixed.run.out);
    }
}
