/*
 * Tests readln and writeln. readln fills a caller's buffer of n bytes with one line, treats LF, CR
 * and CR LF each as a line end, cuts longer lines into pieces of n-1 characters, and stops for
 * good at Ctrl-Z. The three-argument form leaves errnum at -1 once nothing is left. The
 * four-argument form tells whether each piece ended with a line end, and does not touch errnum.
 * writeln appends CR LF, and returns its text, or null with errnum -1 when the write fails.
 */
#include "base/lineio.h"

#include "base/errstate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every line readln gives until none; errnum must then be -1.
Lines read_all(FILE* f, int n)
{
    Lines lines;
    // At least one byte, so data() is valid when n is 0 or below. The 10000-line limit stops a
    // readln that never ends from hanging the test.
    std::vector<char> buf(n > 0 ? n : 1);
    errstate_clear();
    while (char* p = readln(buf.data(), n, f)) {
        // readln returns the caller's buffer itself, not a copy.
        EXPECT_EQ(p, buf.data());
        lines.emplace_back(p);
        if (lines.size() > 10000)
            break;
    }
    EXPECT_EQ(errnum, -1);
    return lines;
}

Lines read_file(const std::string& path, int n)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {"<no file>"};
    Lines lines = read_all(f, n);
    std::fclose(f);
    return lines;
}

TEST(Readln, LineEndsCtrlZAndLongLines)
{
    struct Case {
        std::string bytes;
        int n;
        Lines want;
    };
    // "a\r\r\nb": the lone CR ends "a", then CR LF ends an empty line. With n 4, "abc\r\nd" fills
    // the buffer with "abc", and the CR LF read next ends an empty line. With n 2, every piece is
    // one character, so "ab\rcd" gives "a", "b", "", "c", "d".
    const Case cases[] = {
        {"a\nb\n", 80, {"a", "b"}},
        {"a\r\nb\rc\n", 80, {"a", "b", "c"}},
        {"a\r\r\nb", 80, {"a", "", "b"}},
        {"last", 80, {"last"}},
        {"one\nlast", 80, {"one", "last"}},
        {"x\r", 80, {"x"}},
        {"", 80, {}},
        {"\n\n", 80, {"", ""}},
        {"ab\x1a" "cd\nef\n", 80, {"ab"}},
        {"ab\n\x1a" "cd\n", 80, {"ab"}},
        {"\x1a", 80, {}},
        {"abcdefgh\n", 4, {"abc", "def", "gh"}},
        {"abcdefgh", 4, {"abc", "def", "gh"}},
        {"abc\r\nd", 4, {"abc", "", "d"}},
        {"abc\x1a" "def", 4, {"abc"}},
        {"ab\rcd", 2, {"a", "b", "", "c", "d"}},
    };
    TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.bytes) + " n " + std::to_string(k.n));
        EXPECT_EQ(read_file(dir.write("t.txt", k.bytes), k.n), k.want);
    }
}

// With n 1 or 0 there is no room for a character, so readln returns null before it reads; ftell
// stays at 0.
TEST(Readln, TooSmallBufferReadsNothing)
{
    TempDir dir;
    FILE* f = std::fopen(dir.write("t.txt", "abc\n").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[1] = {'x'};
    EXPECT_EQ(readln(buf, 1, f), nullptr);
    EXPECT_EQ(readln(buf, 0, f), nullptr);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

// On a pipe Ctrl-Z cannot seek to the end: the rest is read away instead.
TEST(Readln, CtrlZOnAPipe)
{
    // The \032 is Ctrl-Z. The text before it on its line still comes back, and no later line does.
    FILE* p = popen("printf 'ab\\nc\\032d\\nef\\n'", "r");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(read_all(p, 80), (Lines{"ab", "c"}));
    pclose(p);
}

// Python's universal newlines split the same way: LF, CR and CR LF, and a
// last line without its end.
TEST(Readln, AgreesWithPythonUniversalNewlines)
{
    std::string bytes;
    unsigned seed = 12345;
    // CR and LF each appear twice, so lines come often. sizeof - 1 keeps the terminator out of the
    // choice, and the LCG makes the mix repeatable.
    const char alphabet[] = "ab \r\n\r\nxyz\t";
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    TempDir dir;
    std::string path = dir.write("mixed.txt", bytes);
    // latin-1 maps each byte to one character, and hex output carries tabs and CRs through the
    // pipe unchanged. The loop below turns each pair of hex digits back into a byte.
    std::string cmd = "python3 -c \"import sys\n"
                      "for l in open(sys.argv[1], newline=None, encoding='latin-1'):\n"
                      "    print(l.rstrip('\\n').encode('latin-1').hex())\" " + path;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    Lines want;
    char hex[8192];
    while (std::fgets(hex, sizeof hex, p)) {
        std::string line;
        for (int i = 0; hex[i] && hex[i + 1] && hex[i] != '\n'; i += 2)
            line += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
        want.push_back(line);
    }
    pclose(p);
    ASSERT_GT(want.size(), 100u);
    // A 4096-byte buffer is longer than any generated line, so no line is cut into pieces.
    EXPECT_EQ(read_file(path, 4096), want);
}

// Each line with whether its line end was seen; the end of the file is no
// error to this form, so errnum stays as it was.
TEST(Readln, TellsWhetherTheLineEnded)
{
    using Piece = std::pair<std::string, bool>;
    struct Case {
        std::string bytes;
        int n;
        std::vector<Piece> want;
    };
    // ended is false for a piece cut by the buffer, for a last line with no end, and for the text
    // before Ctrl-Z. "a\n\r\n\r" gives three ended lines: one for the LF, one for the CR LF, and
    // one for the last CR.
    const Case cases[] = {
        {"a\nb\n", 80, {{"a", true}, {"b", true}}},
        {"a\r\nb\r\n", 80, {{"a", true}, {"b", true}}},
        {"a\rb\r", 80, {{"a", true}, {"b", true}}},
        {"a\n\r\n\r", 80, {{"a", true}, {"", true}, {"", true}}},
        {"one\nlast", 80, {{"one", true}, {"last", false}}},
        {"abcdefgh\n", 4, {{"abc", false}, {"def", false}, {"gh", true}}},
        {"abcdefgh", 4, {{"abc", false}, {"def", false}, {"gh", false}}},
        {"abc\r\nd", 4, {{"abc", false}, {"", true}, {"d", false}}},
        {"ab\x1a" "cd\n", 80, {{"ab", false}}},
        {"", 80, {}},
    };
    TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.bytes) + " n " + std::to_string(k.n));
        FILE* f = std::fopen(dir.write("t.txt", k.bytes).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<char> buf(static_cast<size_t>(k.n));
        std::vector<Piece> got;
        errstate_clear();
        // Starting at true proves that readln itself set ended to false when it returned null.
        bool ended = true;
        while (char* p = readln(buf.data(), k.n, f, ended)) {
            got.emplace_back(p, ended);
            if (got.size() > 100)
                break;
        }
        EXPECT_FALSE(ended) << "nothing more came";
        EXPECT_EQ(errnum, 0);
        EXPECT_EQ(got, k.want);
        std::fclose(f);
    }
}

TEST(Writeln, WritesCrLf)
{
    TempDir dir;
    std::string path = dir.file("out.txt");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const char* text = "first";
    // writeln returns the pointer it was given, and it appends CR LF even to an empty line.
    EXPECT_EQ(writeln(text, f), text);
    EXPECT_NE(writeln("", f), nullptr);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    char buf[32] = {};
    size_t got = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, got), "first\r\n\r\n");
}

TEST(Writeln, FailedWriteGivesNone)
{
    TempDir dir;
    // Writing to a stream opened for reading fails, so writeln returns null and sets errnum to -1.
    FILE* ro = std::fopen(dir.write("ro.txt", "").c_str(), "rb");
    ASSERT_NE(ro, nullptr);
    errstate_clear();
    EXPECT_EQ(writeln("abc", ro), nullptr);
    EXPECT_EQ(errnum, -1);
    std::fclose(ro);

    // Only the line end fails to go out: still a failure.
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    // Unbuffered, so the failure shows at the write itself. The empty text means only the CR LF is
    // written.
    std::setvbuf(full, nullptr, _IONBF, 0);
    errstate_clear();
    EXPECT_EQ(writeln("", full), nullptr);
    EXPECT_EQ(errnum, -1);
    std::fclose(full);
}

} // namespace
