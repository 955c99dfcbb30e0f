/*
 * Tests the case and character-class tables. The built-in tables are checked against code page 437
 * as Python's codec sees it, along with the class tests and the case-blind comparisons.
 * load_colfile replaces the tables from a file holding a collation table, upper- and lower-case
 * tables and a NUL-terminated capitals list. Each test starts from base_reset_for_test with errors
 * cleared, and the file tests check the error state that each failure leaves.
 */
#include "base/casetab.h"

#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/xfile.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct CaseRow {
    int up, low, cap, lower;
};

// The case maps of code page 437 as Python's codec sees them.
std::vector<CaseRow> cp437_oracle()
{
    // Each line the script prints is read as five numbers: the code, its upper case, its lower
    // case, and its capital and lower-case flags.
    std::string cmd = std::string("python3 ") + TEST_SOURCE_DIR + "/base/fixtures/cp437_case.py";
    // Rows stay at -1 where the script gives no line, and the test reports that. A failed popen
    // returns no rows, which fails the size check.
    std::vector<CaseRow> rows(256, CaseRow{-1, -1, -1, -1});
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {};
    int c;
    CaseRow r;
    while (std::fscanf(p, "%d %d %d %d %d", &c, &r.up, &r.low, &r.cap, &r.lower) == 5)
        if (c >= 0 && c < 256)
            rows[c] = r;
    pclose(p);
    return rows;
}

class CaseTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_reset_for_test();
        errstate_clear();
    }
    void TearDown() override { base_reset_for_test(); }
};

TEST_F(CaseTab, BuiltInTablesAgreeWithPythonCp437)
{
    std::vector<CaseRow> rows = cp437_oracle();
    ASSERT_EQ(rows.size(), 256u);
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        ASSERT_NE(rows[c].up, -1) << "oracle gave no line";
        EXPECT_EQ(upcase(c), rows[c].up);
        EXPECT_EQ(locase(c), rows[c].low);
        EXPECT_EQ(isupcase(c), rows[c].cap);
        EXPECT_EQ(islocase(c), rows[c].lower);
    }
}

TEST_F(CaseTab, KeyCodesAndLowBytes)
{
    // Values outside a byte, such as key codes and -1, pass through the case maps unchanged.
    EXPECT_EQ(upcase(300), 300);
    EXPECT_EQ(locase(300), 300);
    EXPECT_EQ(upcase(-1), -1);
    EXPECT_EQ(upcase(0x84), 0x8E);
    EXPECT_EQ(upcase(0x85), 0x41);
    // The class tests look at the low byte only.
    EXPECT_EQ(isupcase(0x100 + 'A'), 1);
    EXPECT_EQ(islocase(0x100 + 'a'), 1);
    EXPECT_EQ(isalnumc(0x100 + '7'), 1);
    EXPECT_EQ(isnamechr(0x100 + ' '), 0);
}

TEST_F(CaseTab, CharacterClasses)
{
    struct Case {
        int c, alnum, name, wild, file, digit;
    };
    const Case cases[] = {
        {'a', 1, 1, 1, 1, 0},    {'Z', 1, 1, 1, 1, 0},  {'5', 1, 1, 1, 1, 1},
        {' ', 0, 0, 0, 0, 0},    {'.', 0, 1, 1, 1, 0},  {'@', 0, 1, 1, 0, 0},
        {'_', 0, 1, 1, 1, 0},    {'*', 0, 0, 1, 0, 0},  {'-', 0, 0, 1, 1, 0},
        {'/', 0, 0, 0, 0, 0},    {0x84, 1, 1, 1, 1, 0}, {0xE1, 1, 1, 1, 1, 0},
        {0x9F, 0, 0, 0, 1, 0},   {0xE4, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0},
        {'~', 0, 0, 0, 1, 0},    {'\t', 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.c);
        EXPECT_EQ(isalnumc(k.c), k.alnum);
        EXPECT_EQ(isnamechr(k.c), k.name);
        EXPECT_EQ(iswildchr(k.c), k.wild);
        EXPECT_EQ(isfilechr(k.c), k.file);
        EXPECT_EQ(isdigitc(k.c), k.digit);
    }
    for (char c : std::string("\"+,/:;<=>[\\]|?*@"))
        EXPECT_EQ(isfilechr(static_cast<unsigned char>(c)), 0) << c;
    // Unlike the low-byte class tests above, isfilechr gives 0 for a code past 255 even when its
    // low byte is a file character.
    EXPECT_EQ(isfilechr(256 + 'A'), 0);
    EXPECT_EQ(alwaystrue(0), 1);
}

TEST_F(CaseTab, Comparisons)
{
    struct Case {
        const char *a, *b;
        int eq, cmp;
    };
    const Case cases[] = {
        {"abc", "ABC", 1, 0},     {"abc", "ABCD", 0, -1}, {"ab", "abc", 0, -1},
        {"b", "A", 0, 1},         {"", "", 1, 0},         {"", "a", 0, -1},
        {"\x84", "\x8E", 1, 0},   {"\x85", "a", 1, 0},    {"\x9A", "z", 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.a) + "|" + k.b);
        // ustreq is 1 for a case-blind match. ustrcmp and ucmp give the sign of the comparison,
        // and swapping the arguments flips it.
        EXPECT_EQ(ustreq(k.a, k.b), k.eq);
        EXPECT_EQ(ustrcmp(k.a, k.b), k.cmp);
        EXPECT_EQ(ucmp(k.a, k.b), k.cmp);
        EXPECT_EQ(ustrcmp(k.b, k.a), -k.cmp);
    }
    // ustrncmp compares at most n characters. With 3 the differing fourth character is not seen,
    // with 0 nothing is compared, and a shorter string compares as less.
    EXPECT_EQ(ustrncmp("abcX", "ABCy", 3), 0);
    EXPECT_EQ(ustrncmp("abcX", "ABCy", 4), -1);
    EXPECT_EQ(uncmp("ab", "ab", 10), 0);
    EXPECT_EQ(ustrncmp("a", "b", 0), 0);
    EXPECT_EQ(ustrncmp("ab", "abc", 5), -1);
}

TEST_F(CaseTab, PrefixAndWord)
{
    // prefix_eqi is 1 when the first text starts with the second, ignoring case. An empty prefix
    // matches.
    EXPECT_EQ(prefix_eqi("Help.txt", "HELP"), 1);
    EXPECT_EQ(prefix_eqi("He", "help"), 0);
    EXPECT_EQ(prefix_eqi("x", ""), 1);
    // word_eqi also needs the word to end there. The end of the text, a space or a colon ends it,
    // but a dot or a letter does not.
    EXPECT_EQ(word_eqi("help.txt", "help"), 0);
    EXPECT_EQ(word_eqi("help x", "help"), 1);
    EXPECT_EQ(word_eqi("HELP", "help"), 1);
    EXPECT_EQ(word_eqi("helper", "help"), 0);
    EXPECT_EQ(word_eqi("help:x", "help"), 1);
}

TEST_F(CaseTab, UpcaseN)
{
    char buf[] = "ab\x84" "cd";
    // Only the first 3 bytes are raised to upper case, so cd stays as it is. With n 0 the result
    // is null.
    EXPECT_EQ(upcase_n(buf, 3), buf + 2);
    EXPECT_STREQ(buf, "AB\x8E" "cd");
    EXPECT_EQ(upcase_n(buf, 0), nullptr);
}

class ColFile : public CaseTab {
protected:
    TempDir dir;

    // A full file: collation, upper and lower tables, then the capitals.
    static std::string image(const std::string& caps)
    {
        // Bytes collate in reverse order (255 - c). The upper and lower tables are identities
        // except q to # and 0xC8 to 0x85, and the capitals list follows with its NUL.
        std::string b(768, '\0');
        for (int c = 0; c < 256; ++c) {
            b[c] = static_cast<char>(255 - c);
            b[256 + c] = static_cast<char>(c);
            b[512 + c] = static_cast<char>(c);
        }
        b[256 + 'q'] = '#';       // a strange upper case, to see the table taken
        b[512 + 0xC8] = '\x85';
        return b + caps + std::string(1, '\0');
    }
};

TEST_F(ColFile, FullFileReplacesTables)
{
    std::string path = dir.write("lang.col", image("\xC8\xC9"));
    ASSERT_EQ(load_colfile(path.c_str()), 0);
    // upcase('a') stays 'a' because the loaded upper table is an identity there. That is also why
    // ustreq('a', 'A') below is 0 while q and # now match.
    EXPECT_EQ(upcase('q'), '#');
    EXPECT_EQ(upcase('a'), 'a');
    EXPECT_EQ(locase(0xC8), 0x85);
    EXPECT_EQ(collate(0), 255);
    EXPECT_EQ(collate('A'), 255 - 'A');
    EXPECT_EQ(isupcase(0xC8), 1);
    EXPECT_EQ(isupcase(0x80), 0);
    // The extra lower-case letters keep their built-in list.
    EXPECT_EQ(islocase(0x81), 1);
    EXPECT_EQ(ustreq("q", "#"), 1);
    EXPECT_EQ(ustreq("a", "A"), 0);
}

TEST_F(ColFile, ComparisonsStopAtTheTerminatorWhateverNulMapsTo)
{
    std::string img = image("");
    // If the terminator went through the table, a against aX would compare X with X and read past
    // the end of a. The expected -1 needs the raw NUL to stop the walk.
    img[256 + 0] = 'X'; // the upper-case table maps NUL to a letter
    std::string path = dir.write("nul.col", img);
    ASSERT_EQ(load_colfile(path.c_str()), 0);
    // Heap copies of their own size, so that a read past a terminator is caught.
    auto text = [](const char* t) { return std::vector<char>(t, t + std::strlen(t) + 1); };
    struct Case {
        const char *a, *b;
        int cmp;
    } cases[] = {{"ab", "ab", 0}, {"a", "aX", -1}, {"aX", "a", 1}, {"", "", 0}, {"", "X", -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.a) + " / " + k.b);
        std::vector<char> a = text(k.a), b = text(k.b);
        EXPECT_EQ(ustrcmp(a.data(), b.data()), k.cmp);
        EXPECT_EQ(ustrncmp(a.data(), b.data(), 100), k.cmp);
        EXPECT_EQ(ustreq(a.data(), b.data()), k.cmp == 0);
    }
}

TEST_F(ColFile, LongCapitalListIsKeptAsASet)
{
    std::string caps;
    // The list is 400 bytes cycling through the 40 values 0xB0 to 0xD7. Each of those is a
    // capital, and 0xD8 is not.
    for (int i = 0; i < 400; ++i)
        caps += static_cast<char>(0xB0 + i % 40);
    std::string path = dir.write("long.col", image(caps));
    ASSERT_EQ(load_colfile(path.c_str()), 0);
    EXPECT_EQ(isupcase(0xB0), 1);
    EXPECT_EQ(isupcase(0xB0 + 39), 1);
    EXPECT_EQ(isupcase(0xB0 + 40), 0);
}

TEST_F(ColFile, ShortFilesFailWithError72)
{
    const std::string full = image("\xC8");
    // The failing sizes are an empty file, 255 bytes, 700 bytes (partway into the lower table),
    // 768 bytes (all three tables but no capitals), and the full file less its final NUL.
    const size_t sizes[] = {0, 255, 700, 768, full.size() - 1};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        base_reset_for_test();
        errstate_clear();
        std::string path = dir.write("short.col", full.substr(0, n));
        EXPECT_EQ(load_colfile(path.c_str()), -1);
        EXPECT_EQ(errnum, 72);
        EXPECT_GT(errsub, 2);
        EXPECT_STREQ(errfile, path.c_str());
    }
}

// A path that does not fit errfile is refused rather than cut: the cut
// path here names a character-set file of its own.
TEST_F(ColFile, OverlongPathIsRefused)
{
    std::string cut = dir.path();
    // Nested 200-character directories grow cut until one more would pass sizeof errfile - 1. The
    // last component then brings cut to exactly that length.
    while (cut.size() + 201 < sizeof errfile - 1) {
        cut += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(cut.c_str(), 0700), 0);
    }
    cut += "/" + std::string(sizeof errfile - 2 - cut.size(), 'c');
    ASSERT_EQ(cut.size(), sizeof errfile - 1);
    write_file(cut, image(""));
    errstate_clear();
    // Adding .col passes the limit. A cut name would be the file written above, so loading it
    // would change the tables, which the q check below rules out.
    EXPECT_EQ(load_colfile((cut + ".col").c_str()), -1);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(upcase('q'), 'Q') << "nothing was loaded";
}

TEST_F(ColFile, PlainNameLiesUnderProgLib)
{
    std::string lib = dir.path() + "/zr/lib";
    ASSERT_EQ(mkdir((dir.path() + "/zr").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(lib.c_str(), 0700), 0);
    dir.write("zr/lib/german.col", image(""));
    setenv("QXPROG", dir.path().c_str(), 1);
    qxprog_set_zrpath_for_test(dir.file("no-zrpath").c_str());
    base_reset_for_test();
    // A plain name is looked up as zr/lib/name.col under QXPROG, and errfile keeps the path tried.
    EXPECT_EQ(load_colfile("german"), 0);
    EXPECT_EQ(upcase('q'), '#');
    EXPECT_EQ(std::string(errfile), lib + "/german.col");
    base_reset_for_test();
    errno = 0;
    EXPECT_EQ(load_colfile("french"), -1);
    EXPECT_EQ(std::string(errfile), lib + "/french.col");
    EXPECT_EQ(errnum, -1) << "a missing file is a system error for the report to name";
    EXPECT_EQ(errsub, 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(upcase('q'), 'Q');
    unsetenv("QXPROG");
    base_reset_for_test();
}

} // namespace
