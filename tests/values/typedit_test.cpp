/*
 * Tests the typed edits. edittype and editname map names to codes, useredit finds loaded user
 * edits from code 50 on, and editcheck validates a field for a code and rewrites it into a
 * standard layout. Date and time helpers and the century window that QXCMARK sets are tested too.
 * Each test starts with QXCMARK unset and the config pointed at a missing file, with base and
 * values state reset, so the default settings apply.
 */
#include "values/typedit.h"

#include "base/abortpt.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "values/dates.h"
#include "values/editpat.h"
#include "base/testreset.h"
#include "values/testreset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

class TypEdit : public ::testing::Test {
protected:
    EnvGuard env;
    // The rows point at string literals, so no storage for the texts is needed.
    std::vector<editdef> table;

    void SetUp() override
    {
        env.unset("QXCMARK");
        env.set("QXCONFIG", "/nonexistent/none.cfg");
        base_reset_for_test();
        values_reset_for_test();
        erredit = nullptr;
        errnum = 0;
    }
    void TearDown() override
    {
        values_reset_for_test();
        base_reset_for_test();
        // Values are reset again after base, so anything they derive from base settings, such as
        // the century window, is rebuilt from the restored settings.
        values_reset_for_test();
    }
    void define(std::vector<std::pair<const char*, const char*>> edits)
    {
        table.clear();
        for (auto& e : edits) {
            editdef row{};
            std::strncpy(row.name, e.first, 7);
            row.pattern = e.second;
            table.push_back(row);
        }
        table.push_back(editdef{});
        useredits = table.data();
    }
};

TEST_F(TypEdit, NamesAndCodes)
{
    // Names compare without case, "." and "," are short forms of 12 and 36, and an empty name
    // gives 0.
    const std::pair<const char*, int> names[] = {
        {"*", 0}, {"hms", 1}, {"TIME", 2}, {"HM", 3}, {"F", 9}, {".0", 10}, {".8", 18}, {"ymd", 21},
        {"ymd/", 24}, {"MDYY/", 32}, {",F", 33}, {",0", 34}, {",8", 42}, {"MEMO", 43}, {"blob", 44},
        {"UpLow", 48}, {"LOWUP", 49}, {".", 12}, {",", 36}, {".f", 9}, {"", 0},
    };
    for (auto& n : names)
        EXPECT_EQ(edittype(n.first), n.second) << n.first;
    EXPECT_EQ(edittype(nullptr), 0);
    char name[] = "NOSUCH";
    // An unknown name gives 255 and sets erredit to its own copy of the name, which the change to
    // the caller's buffer shows.
    EXPECT_EQ(edittype(name), 255);
    name[0] = 'X';
    EXPECT_STREQ(erredit, "NOSUCH") << "kept, not the caller's buffer";

    // Every code that has a name maps back to itself. Code 4 has no name, and codes out of range
    // give "ERRTYPE".
    for (int code = 0; code < 50; ++code) {
        const char* n = editname(code);
        if (*n) {
            EXPECT_EQ(edittype(n), code) << n;
        }
    }
    EXPECT_STREQ(editname(4), "");
    EXPECT_STREQ(editname(255), "ERRTYPE");
    EXPECT_STREQ(editname(60), "ERRTYPE");
}

TEST_F(TypEdit, UserEditNames)
{
    EXPECT_EQ(useredit("ZIP"), 0) << "no table loaded";
    // The third row's "zip" can never be found by name, because the first match wins without case.
    define({{"ZIP", "{*}"}, {"PH", "**"}, {"zip", "*"}});
    EXPECT_EQ(useredit("ZIP"), 50);
    EXPECT_EQ(useredit("ph"), 51);
    EXPECT_EQ(useredit("P"), 0);
    EXPECT_EQ(edittype("ph"), 51);
    // When a user edit has the same name as a built-in one, the built-in code is returned.
    EXPECT_EQ(edittype("hms"), 1) << "built-in names come first";
    EXPECT_STREQ(editname(51), "PH");
}

struct Check {
    int code;
    const char* before; // its length is the field width
    int pass;
    const char* after;
};

TEST_F(TypEdit, Checks)
{
    // Examples: TIME rejects 24:00, negative times and minute 60, while HM fails "100:0" at width
    // 5 because "100:00" needs 6. Code 22 rejects 30 February, and 30 accepts 29 February only in
    // the leap year 2004. Code 34 fails "12345" at width 5 because "12,345" needs 6. Blanks and
    // '$' around a number are dropped.
    const Check cases[] = {
        {1, "1:5     ", 1, " 1:05:00"}, {1, "-1:30   ", 1, "-1:30:00"}, {1, "-0:30   ", 1, "-0:30:00"},
        {2, "7:5:3   ", 1, "07:05:03"}, {2, "24:00   ", 0, "24:00   "}, {2, "-1:00   ", 0, "-1:00   "},
        {2, "12:60   ", 0, "12:60   "}, {2, "12      ", 1, "12:00:00"}, {3, "100:0", 0, "100:0"},
        {3, "100:0 ", 1, "100:00"}, {2, ".5      ", 1, "00:05:00"}, {2, "abc     ", 0, "abc     "},
        {2, "0       ", 1, "00:00:00"}, {2, "1:00", 0, "1:00"}, {1, "1=00    ", 0, "1=00    "},
        {1, "12:0:59 ", 1, "12:00:59"}, {1, "123456:0", 0, "123456:0"}, {2, "       5", 1, "05:00:00"},
        // Hours past the int range are written back as typed; past the long range the entry fails.
        {1, "99999999999         ", 1, "   99999999999:00:00"}, {3, "-2147483648:5   ", 1, "  -2147483648:05"},
        {1, "9223372036854775806:1:2   ", 1, " 9223372036854775806:01:02"},
        {1, "99999999999999999999:00:00   ", 0, "99999999999999999999:00:00   "},
        {3, "-99999999999999999999:00      ", 0, "-99999999999999999999:00      "},
        {26, "1/2/3   ", 1, "01/02/03"}, {26, "12-25-03", 1, "12-25-03"}, {26, "12a25a03", 0, "12a25a03"},
        {32, "12252003  ", 1, "12/25/2003"}, {31, "25122003  ", 0, "25122003  "}, {22, "310103", 1, "310103"},
        {22, "300203", 0, "300203"}, {22, "310103  ", 1, "310103  "}, {22, "3101", 0, "3101"},
        {26, "1/2/=   ", 0, "1/2/=   "}, {26, "13/45/03", 0, "13/45/03"}, {24, "100/1/1 ", 0, "100/1/1 "},
        {30, "2003/2/29 ", 0, "2003/2/29 "}, {30, "2004/2/29 ", 1, "2004/02/29"}, {26, "1/2     ", 0, "1/2     "},
        {12, "1,234.5   ", 1, "   1234.50"}, {34, "12345", 0, "12345"}, {34, "1234  ", 1, " 1,234"},
        {9, "abc ", 0, "abc "}, {12, "/OV  ", 1, "  /OV"}, {12, "/D0  ", 1, "  /D0"}, {9, "/O", 1, "/O"},
        // A number with a blank inside is no number of the field.
        {12, "12 500  ", 0, "12 500  "}, {9, "1 000 ", 0, "1 000 "}, {34, "1 000 ", 0, "1 000 "},
        {9, "- 12 ", 0, "- 12 "}, {9, "12 x", 0, "12 x"}, {9, " $ $12 ", 1, "     12"}, {9, "  12  ", 1, "    12"},
        // An entry that would come out as an error marker fails and stays as typed.
        {12, "/X   ", 0, "/X   "}, {9, "12345678901234567", 0, "12345678901234567"},
        {10, "9999999999999999.9", 0, "9999999999999999.9"}, {34, "999999.9", 0, "999999.9"},
        {34, "99999.9 ", 1, " 100,000"},
        // Digits read by position: blanks inside would shift them into another date.
        {26, "12 25 03", 0, "12 25 03"}, {32, "12 25 2003", 0, "12 25 2003"}, {31, "2 5 1203  ", 0, "2 5 1203  "},
        {26, " 122503 ", 1, "12/25/03"},
        // A date followed by other characters.
        {26, "12/25/03xy", 0, "12/25/03xy"}, {32, "12/25/2003xy", 0, "12/25/2003xy"}, {26, "12/25/3 x ", 0, "12/25/3 x "},
        {30, "2003/12/25 x", 0, "2003/12/25 x"}, {22, "310103xy", 0, "310103xy"}, {27, "20031225 .", 0, "20031225 ."},
        {26, "12/25/ 3  ", 1, "12/25/03  "},
        {0, "anything", 1, "anything"}, {43, "memo", 1, "memo"}, {255, "x", 1, "x"}, {5, "x", 1, "x"},
        {48, "JOHN SMITH", 1, "John Smith"}, {49, "john smith", 1, "John Smith"},
    };
    for (const Check& c : cases) {
        std::string field = c.before;
        EXPECT_EQ(editcheck(field.data(), static_cast<int>(field.size()), c.code), c.pass)
            << c.code << " «" << c.before << "»";
        EXPECT_EQ(field, c.after) << c.code << " «" << c.before << "»";
    }
}

TEST_F(TypEdit, CenturyWindow)
{
    // Gives the four-digit year that the century window chooses for a two-digit year.
    auto full = [](int yy) { return std::to_string(century(yy) * 100 + yy); };
    std::string f = "251203    ";
    ASSERT_EQ(editcheck(f.data(), 10, 31), 1);
    EXPECT_EQ(f, "25/12/" + full(3));
    f = "3/12/25   ";
    ASSERT_EQ(editcheck(f.data(), 10, 30), 1);
    EXPECT_EQ(f, full(3) + "/12/25");
    // After QXCMARK changes, both resets must run again before the new window is used. With the
    // mark at 10, the year 3 reads as 2003.
    env.set("QXCMARK", "10");
    base_reset_for_test();
    values_reset_for_test();
    f = "3/12/25   ";
    ASSERT_EQ(editcheck(f.data(), 10, 30), 1);
    EXPECT_EQ(f, "2003/12/25");
}

// A blank field passes every code, including user edit 50, whose pattern would need an "X", and it
// is left unchanged.
TEST_F(TypEdit, BlankFieldsPassEverywhere)
{
    define({{"NEED", "\"X\""}});
    for (int code : {0, 1, 2, 3, 9, 12, 21, 26, 32, 34, 48, 49, 50, 255}) {
        std::string field(6, ' ');
        EXPECT_EQ(editcheck(field.data(), 6, code), 1) << code;
        EXPECT_EQ(field, std::string(6, ' ')) << code;
    }
    char none = 'q';
    EXPECT_EQ(editcheck(&none, 0, 50), 1) << "a field of width 0 is blank";
}

TEST_F(TypEdit, UserEditChecks)
{
    define({{"ZIP", "{*}"}, {"UP", "~{*}"}, {"BAD", "NOPE"}});
    std::string field = "ab ";
    EXPECT_EQ(editcheck(field.data(), 3, 51), 1);
    EXPECT_EQ(field, "AB ");
    // erredit is set to the name of the user edit being checked.
    EXPECT_STREQ(erredit, "UP");
    EXPECT_EQ(editcheck(field.data(), 3, 70), 1) << "a code no loaded edit owns";
    AbortPoint armed;
    EXPECT_THROW(editcheck(field.data(), 3, 52), AbortJump);
    EXPECT_EQ(errnum, 35);
    // BAD's pattern names an unknown edit, so error 35 is raised and erredit holds that name.
    EXPECT_STREQ(erredit, "NOPE");
}

TEST_F(TypEdit, NowAndToday)
{
    // Today's date in mm/dd/yyyy comes from Python, to compare with what a leading '/' fills in.
    std::string expect = run_output("python3 -c \"import datetime;print(datetime.date.today().strftime('%m/%d/%Y'))\"");
    std::string f(12, ' ');
    f[0] = '/';
    ASSERT_EQ(editcheck(f.data(), 12, 32), 1);
    EXPECT_EQ(f, expect.substr(0, 10) + "  ");

    // In a two-digit layout today is a date only inside the century window.
    int year = std::stoi(expect.substr(6, 4));
    for (const char* mark : {"0", "50", "99"}) {
        env.set("QXCMARK", mark);
        base_reset_for_test();
        values_reset_for_test();
        int m = std::stoi(mark);
        // With mark m a two-digit year stands for 1900 + m to 1999 + m, so today fits only if its
        // year lies in that range.
        bool fits = year >= 1900 + m && year <= 1999 + m;
        std::string two = "/ ab    ";
        EXPECT_EQ(editcheck(two.data(), 8, 26), fits ? 1 : 0) << "QXCMARK=" << mark;
        EXPECT_EQ(two, fits ? expect.substr(0, 6) + expect.substr(8, 2) : "/ ab    ") << "QXCMARK=" << mark;
    }

    // The entries ":", "." and ". 5" fill in the current time. Since the time moves, the regular
    // expressions check only the layout and alignment of each code.
    const std::pair<int, const char*> now[] = {
        {2, "^\\d\\d:\\d\\d:\\d\\d  $"}, {1, "^  \\d\\d:\\d\\d:\\d\\d$"}, {3, "^     \\d\\d:\\d\\d$"}};
    for (auto& n : now) {
        for (const char* entry : {":", ".", ". 5"}) {
            std::string t(10, ' ');
            std::memcpy(t.data(), entry, std::strlen(entry));
            ASSERT_EQ(editcheck(t.data(), 10, n.first), 1) << entry;
            EXPECT_TRUE(std::regex_match(t, std::regex(n.second))) << "«" << t << "»";
        }
    }
}

TEST_F(TypEdit, Helpers)
{
    EXPECT_EQ(timelen(1), 8);
    EXPECT_EQ(timelen(2), 8);
    EXPECT_EQ(timelen(3), 5);
    EXPECT_EQ(timelen(21), 0);
    // The widths of the date codes 21 to 32 in order. Codes outside them give 0.
    const int lens[] = {6, 6, 6, 8, 8, 8, 8, 8, 8, 10, 10, 10};
    for (int code = 21; code <= 32; ++code)
        EXPECT_EQ(datelen(code), lens[code - 21]) << code;
    EXPECT_EQ(datelen(20), 0);
    EXPECT_EQ(datelen(33), 0);
    for (int c : {0, 32, 9, 10, 11, 12, 13})
        EXPECT_EQ(isspacenul(c), 1) << c;
    EXPECT_EQ(isspacenul('a'), 0);
    EXPECT_EQ(isdigblank(" 12 3", 5), 1);
    EXPECT_EQ(isdigblank("12/3", 4), 0);

    int a, b, c;
    char s1, s2;
    ASSERT_EQ(datesplit(" 12-5.2003 ", 11, 32, &a, &b, &c, &s1, &s2), 1);
    EXPECT_EQ(std::vector<int>({a, b, c, s1, s2}), std::vector<int>({12, 5, 2003, '-', '.'}));
    // Digits without separators are cut by position, so "1225200" gives 1, 22 and 5200, and '/' is
    // reported for both separators.
    ASSERT_EQ(datesplit("  1225200 ", 10, 32, &a, &b, &c, &s1, &s2), 1);
    EXPECT_EQ(std::vector<int>({a, b, c, s1, s2}), std::vector<int>({1, 22, 5200, '/', '/'}));
    ASSERT_EQ(datesplit("122503", 6, 31, &a, &b, &c, &s1, &s2), 1);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({12, 25, 3}));
    // Four digits, or a trailing separator, or only two parts are not enough to split.
    EXPECT_EQ(datesplit("1225", 4, 26, &a, &b, &c, &s1, &s2), 0);
    EXPECT_EQ(datesplit("1/2/", 4, 26, &a, &b, &c, &s1, &s2), 0);
    EXPECT_EQ(datesplit("1/2", 3, 26, &a, &b, &c, &s1, &s2), 0);
}

} // namespace
