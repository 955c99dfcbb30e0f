/*
 * Tests the string and number helpers of base/strutil using tables of inputs and expected outputs.
 * field() copies exactly n bytes, padding and bytes past any terminator included, so fixed-width
 * results are compared whole.
 */
#include "base/strutil.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace {

std::string field(const char* p, int n)
{
    return std::string(p, n);
}

TEST(StrUtil, FindAndWordLengths)
{
    const char* text = "abcabc";
    // strfind takes the text to find first; an empty one matches at the start, and the match is
    // case-sensitive.
    EXPECT_EQ(strfind("ca", text), text + 2);
    EXPECT_EQ(strfind("", text), text);
    EXPECT_EQ(strfind("x", text), nullptr);
    EXPECT_EQ(strfind("ABC", text), nullptr);

    struct Case {
        const char* text;
        int word, cmd;
    };
    // cmdwordlen counts '-' and "*." as part of a word where wordlen stops: "a-b c" gives 1 and 3.
    // '@' starts both, and the byte 0x84 counts as a word character. A leading blank and '/' end
    // both.
    const Case cases[] = {
        {"help.txt more", 8, 8}, {"a-b c", 1, 3},     {"*.col x", 0, 5},
        {"@run it", 4, 4},       {"@run", 4, 4},      {"", 0, 0},
        {" x", 0, 0},            {"x\x84y z", 3, 3},  {"a/b", 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(wordlen(k.text), k.word);
        EXPECT_EQ(cmdwordlen(k.text), k.cmd);
    }
}

TEST(StrUtil, StrcatListIsBounded)
{
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    // The list ends at nullptr, and the returned pointer addresses the terminating NUL.
    char* end = strcat_list(buf, sizeof buf, "ab", "", "cd", nullptr);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(end, buf + 4);

    char small[6] = "zzzzz";
    // A size of 4 holds three characters and the NUL, so "def" is dropped and small[4] is never
    // touched.
    end = strcat_list(small, 4, "abc", "def", nullptr);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(end, small + 3);
    EXPECT_EQ(small[4], 'z');

    // A size of 1 holds only the terminator.
    EXPECT_EQ(strcat_list(buf, 1, "x", nullptr), buf);
    EXPECT_STREQ(buf, "");
}

TEST(StrUtil, FieldCopies)
{
    char f[7] = "xxxxxx";
    // padcopy fills exactly n bytes, padding with blanks or cutting off, and writes no terminator:
    // f[5] stays 'x'. nullptr gives all blanks.
    padcopy("ab", f, 5);
    EXPECT_EQ(field(f, 6), "ab   x");
    padcopy("abcdefgh", f, 5);
    EXPECT_EQ(field(f, 6), "abcdex");
    padcopy(nullptr, f, 5);
    EXPECT_EQ(field(f, 6), "     x");

    char d[8] = "yyyyyyy";
    // copyn copies 3 bytes, adds a terminator and returns its address; d[4] is not touched.
    EXPECT_EQ(copyn("abcdef", 3, d), d + 3);
    EXPECT_STREQ(d, "abc");
    EXPECT_EQ(d[4], 'y');

    char t[] = "abc";
    setlastch(t, 'Z');
    EXPECT_STREQ(t, "abZ");
    char e[] = "";
    setlastch(e, 'Z');
    EXPECT_STREQ(e, "");

    EXPECT_EQ(imin(-3, 2), -3);
    EXPECT_EQ(imax(-3, 2), 2);

    char m[6] = "abcde";
    setmem(m + 1, 3, '-');
    EXPECT_STREQ(m, "a---e");
}

TEST(StrUtil, TrimAndJustify)
{
    struct Case {
        const char* in;
        int trim;
        const char *right, *left;
    };
    // trimlen counts up to the last non-blank within n: " ab  " gives 3, its leading blank
    // included. rjust and ljust drop outer blanks and push the text to one edge. memcpy takes 6
    // bytes so the terminator comes along.
    const Case cases[] = {
        {"ab   ", 2, "   ab", "ab   "}, {"     ", 0, "     ", "     "},
        {"  a b", 5, "  a b", "a b  "}, {" ab  ", 3, "   ab", "ab   "},
        {"abcde", 5, "abcde", "abcde"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(trimlen(k.in, 5), k.trim);
        char r[6], l[6];
        std::memcpy(r, k.in, 6);
        std::memcpy(l, k.in, 6);
        rjust(r, 5);
        ljust(l, 5);
        EXPECT_EQ(field(r, 5), k.right);
        EXPECT_EQ(field(l, 5), k.left);
    }
    EXPECT_EQ(trimlen("", 0), 0);
}

TEST(StrUtil, FourByteValuesAtAnyAddress)
{
    unsigned char buf[9] = {};
    // copy4 stores in native byte order at an odd address, and buf[0] and buf[5] prove exactly
    // four bytes were written.
    copy4(0x11223344u, buf + 1);
    EXPECT_EQ(load4(buf + 1), 0x11223344u);
    uint32_t native;
    std::memcpy(&native, buf + 1, 4);
    EXPECT_EQ(native, 0x11223344u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[5], 0);
    if constexpr (std::endian::native == std::endian::little) {
        EXPECT_EQ(buf[1], 0x44);
    }
}

TEST(StrUtil, RotlTakesCountModulo32)
{
    struct Case {
        uint32_t value;
        int n;
        uint32_t want;
    };
    // The count is taken modulo 32: 36 acts as 4 and -1 as 31, so 0x12345678 by 36 gives
    // 0x23456781.
    const Case cases[] = {
        {0x80000001u, 1, 0x00000003u}, {0x12345678u, 0, 0x12345678u},
        {0x12345678u, 4, 0x23456781u}, {0x12345678u, 32, 0x12345678u},
        {0x12345678u, 36, 0x23456781u}, {0x12345678u, 31, 0x091A2B3Cu},
        {0x12345678u, -1, 0x091A2B3Cu}, {0xFFFFFFFFu, 13, 0xFFFFFFFFu},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rotl(k.value, k.n), k.want) << std::hex << k.value << " by " << std::dec << k.n;
}

TEST(StrUtil, Atoin)
{
    struct Case {
        const char* text;
        int n, want;
    };
    // atoin reads at most n characters. "  -12x" with n 3 sees only "  -" and gives 0, while n 4
    // sees "  -1" and gives -1. A leading + gives 0, reading stops at the first non-digit, and
    // overflow saturates.
    const Case cases[] = {
        {"  -12x", 6, -12},   {"  -12x", 3, 0},    {"  -12x", 4, -1},   {"42", 1, 4},
        {"42", 5, 42},        {"", 4, 0},          {"-", 3, 0},         {" 7 8", 4, 7},
        {"+5", 2, 0},         {"007", 3, 7},       {"12", 0, 0},
        {"99999999999", 11, INT_MAX}, {"-99999999999", 12, INT_MIN},
        {"2147483647", 10, INT_MAX},  {"-2147483648", 11, INT_MIN},
    };
    for (const Case& k : cases)
        EXPECT_EQ(atoin(k.text, k.n), k.want) << "'" << k.text << "' n " << k.n;
}

TEST(StrUtil, DecimalValueSaturates)
{
    struct Case {
        const char* text;
        int want;
    };
    // decimal_value skips any whitespace, accepts + and saturates rather than wrapping.
    const Case cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+8", 8},
        {"\t\n 5", 5},
        {"abc", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-4294967297", INT_MIN},
        {"4294967296", INT_MAX}, // wrapped to 0 in 32 bits
    };
    for (const Case& k : cases)
        EXPECT_EQ(decimal_value(k.text), k.want) << "'" << k.text << "'";
}

TEST(StrUtil, ItoanNeverDropsTheSign)
{
    struct Case {
        long value;
        int n;
        const char* want;
        int first; // offset of the returned address
    };
    // itoan right-aligns the number in n characters, pads with blanks and returns the address of
    // its first character: -45 in 6 gives "   -45" at buf + 3. A positive number too long keeps
    // its low digits, and a negative one that does not fit becomes all '*'. buf[n] is never
    // written.
    const Case cases[] = {
        {-45, 6, "   -45", 3},     {1234567, 4, "4567", 0},  {0, 3, "  0", 2},
        {-123, 4, "-123", 0},      {-1234, 4, "****", 0},    {-5, 1, "*", 0},
        {99, 2, "99", 0},          {123, 2, "23", 0},
        {-2147483648L, 11, "-2147483648", 0}, {-1000000000L, 12, " -1000000000", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(itoan(k.value, buf, k.n), buf + k.first);
        EXPECT_EQ(field(buf, k.n), k.want);
        EXPECT_EQ(buf[k.n], '#');
    }
    char buf[2] = "#";
    // A width of 0 writes nothing.
    EXPECT_EQ(itoan(5, buf, 0), buf);
    EXPECT_EQ(buf[0], '#');
}

TEST(StrUtil, SplitFields)
{
    char t1[] = "a:b:c";
    char* f[4];
    // At most the given count of fields is split off.
    EXPECT_EQ(splitfields(t1, ':', f, 2), 2);
    EXPECT_STREQ(f[0], "a");
    EXPECT_STREQ(f[1], "b");

    char t2[] = "x\x01y:z";
    // Fields past the end all point at the same empty string, and a \x01 byte inside a field comes
    // back as the separator.
    EXPECT_EQ(splitfields(t2, ':', f, 4), 4);
    EXPECT_STREQ(f[0], "x:y");
    EXPECT_STREQ(f[1], "z");
    EXPECT_STREQ(f[2], "");
    EXPECT_STREQ(f[3], "");
    EXPECT_EQ(f[2], f[3]);

    char t3[] = "::";
    splitfields(t3, ':', f, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(f[i], "");
}

} // namespace
