/*
 * Tests the time conversions. timeparts splits text into hours, minutes and seconds; timesecs
 * turns text into seconds held in the int range; secsfield writes seconds into a fixed-width field
 * in the layout a code selects; and fieldsecs reads a field back. It also covers the helpers
 * colonize and trimzeros. The random and narrow cases are compared with the output of a Python
 * script that prints one expected line per value.
 */
#include "values/times.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Codes for hours:minutes:seconds, a wrapping clock time, and hours:minutes. Per the cases, codes
// 10 to 18 give decimal hours with the code minus 10 places, 36 adds thousands separators, and 9
// and 0 trim trailing zeros.
constexpr int HMS = 1, TIME = 2, HM = 3;

// Fills the field with '#' and puts a '!' past its width, so the test shows that secsfield writes
// no more than width characters and returns the field pointer.
std::string tofield(int seconds, int width, int code)
{
    std::string field(width, '#');
    field += '!';
    EXPECT_EQ(secsfield(seconds, field.data(), width, code), field.data());
    EXPECT_EQ(field.back(), '!'); // nothing past the field
    field.pop_back();
    return field;
}

int fromfield(const std::string& field, int code)
{
    return fieldsecs(field.data(), static_cast<int>(field.size()), code);
}

// The oracle writes '_' for blanks so that reading by whitespace keeps each field in one token.
// This turns them back into blanks.
std::string blanks(std::string s)
{
    for (char& c : s)
        if (c == '_')
            c = ' ';
    return s;
}

TEST(Times, SplitsTexts)
{
    struct Case {
        const char* text;
        int count;
        long h, m, s;
    };
    // Preset to 9, unread parts must come back as 0. A leading minus applies to every part, and
    // ':' and '.' both separate.
    const Case cases[] = {
        {" -1:30", 2, -1, -30, 0}, {"abc", 0, 0, 0, 0},     {"0", 1, 0, 0, 0},
        {"12.30.15", 3, 12, 30, 15}, {":30", 2, 0, 30, 0},  {"12abc", 1, 12, 0, 0},
        {"", 0, 0, 0, 0},          {"-", 0, 0, 0, 0},       {"-0", 1, 0, 0, 0},
        {"1:2:3xyz", 3, 1, 2, 3},  {"7:5:3", 3, 7, 5, 3},   {"1:", 2, 1, 0, 0},
        // Hours past the int range are kept; past the long range they stop at LONG_MAX.
        {"99999999999", 1, 99999999999L, 0, 0}, {"-2147483648:5", 2, -2147483648L, -5, 0},
        {"99999999999999999999", 1, LONG_MAX, 0, 0}, {"1:99999999999999999999", 2, 1, LONG_MAX, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        long h = 9, m = 9, s = 9;
        EXPECT_EQ(timeparts(k.text, &h, &m, &s), k.count);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(m, k.m);
        EXPECT_EQ(s, k.s);
    }
    EXPECT_EQ(timesecs("1:01:01"), 3661);
    EXPECT_EQ(timesecs(" -1:30"), -5400);
    EXPECT_EQ(timesecs("abc"), 0);
    // Huge hours stay within the int range instead of wrapping.
    EXPECT_EQ(timesecs("99999999999"), INT_MAX);
    EXPECT_EQ(timesecs("-99999999999"), INT_MIN);
    EXPECT_EQ(timesecs("99999999999999999999"), INT_MAX);
    EXPECT_EQ(timesecs("0:99999999999999999999"), INT_MAX);
    EXPECT_EQ(timesecs("-0:99999999999999999999"), INT_MIN);
}

TEST(Times, SecondsIntoFields)
{
    struct Case {
        int seconds, width, code;
        const char* want;
    };
    // HM drops seconds, so -30 gives "-0:00". TIME wraps around the day, so 90000 gives 01:00:00
    // and -1 gives 23:59:59. A field too narrow gets the "/OV" marker, padded or cut to the width.
    const Case cases[] = {
        {-30, 5, HM, "-0:00"},
        {-30, 4, HM, "/OV "},
        {0, 8, HMS, " 0:00:00"},
        {0, 7, HMS, "/OV    "},
        {90000, 8, TIME, "01:00:00"},
        {-1, 8, TIME, "23:59:59"},
        {3661, 10, TIME, "01:01:01  "},
        {3661, 7, TIME, "/OV    "},
        {90, 5, HM, " 0:01"},
        {90, 4, HM, "0:01"},
        {360000, 8, HMS, "/OV     "},
        {360000, 9, HMS, "100:00:00"},
        {-5400, 5, HM, "-1:30"},
        {-5430, 8, HMS, "-1:30:30"},
        {-5430, 7, HMS, "/OV    "},
        {5400, 6, 12, "  1.50"},
        {5400, 6, 9, "   1.5"},
        {5400, 6, 0, "   1.5"},
        {-5400, 6, 12, " -1.50"},
        {1, 10, 18, " .00027777"},
        {5400000, 8, 36, "1,500.00"},
        {5400, 2, HM, "/O"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.seconds) + " code " + std::to_string(k.code));
        EXPECT_EQ(tofield(k.seconds, k.width, k.code), k.want);
    }
}

TEST(Times, FieldsIntoSeconds)
{
    struct Case {
        std::string field;
        int code, want;
    };
    // Decimal hours round to the nearest second: 0.00015 h is 0.54 s and gives 1, while 0.000125 h
    // is 0.45 s and gives 0. "\x01" serves as a separator, and error markers and overlong numbers
    // give 0.
    const Case cases[] = {
        {"1.5", 12, 5400},
        {"0.000125", 18, 0},
        {"0.00015", 18, 1},
        {"0:01:30", HMS, 90},
        {std::string("1\x01" "30"), HM, 5400},
        {"  -1:30:00", HMS, -5400},
        {"12:00:00", TIME, 43200},
        {"xyz", HMS, 0},
        {"-1.5", 12, -5400},
        {"-0.00015", 18, -1},
        {"/OV", 12, 0},
        {"9999999999999999", 9, 0},
        {"abc", 9, 0},
        {"", 9, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        EXPECT_EQ(fromfield(k.field, k.code), k.want);
    }
    // A null field gives 0.
    EXPECT_EQ(fieldsecs(nullptr, 5, HMS), 0);
    // Only the field's own characters are read.
    EXPECT_EQ(fieldsecs("1:30:99", 4, HMS), 5400);
    EXPECT_EQ(fieldsecs("2.55", 3, 9), 9000);
}

TEST(Times, ColonizeAndTrimzeros)
{
    char out[8];
    // Each "\x01" among the first five characters becomes ':', and the output is terminated after
    // them.
    colonize("1\x01" "2\x01" "3xyz", 5, out);
    EXPECT_STREQ(out, "1:2:3");

    struct Case {
        const char* in;
        const char* want;
    };
    // The length is kept: trailing zeros after the point become blanks, and when no decimals
    // remain the point goes too and the digits move right by one, so "12.000" becomes " 12   ".
    const Case cases[] = {
        {"  12.500", "  12.5  "}, {"12.000", " 12   "}, {"1200", "1200"},
        {"1.25", "1.25"},         {".000", "    "},      {"10.", " 10"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.in);
        char text[16];
        std::snprintf(text, sizeof text, "%s", k.in);
        trimzeros(text);
        EXPECT_STREQ(text, k.want);
    }
}

TEST(Times, RandomSecondsAgainstPython)
{
    // The oracle is given 1983 and 300 and is expected to print 300 lines, each with seconds and
    // four expected layouts.
    std::istringstream lines(run_output("python3 " TEST_SOURCE_DIR "/values/fixtures/times_oracle.py 1983 300"));
    std::string hms, hm, clock, hours;
    int seconds, count = 0;
    while (lines >> seconds >> hms >> hm >> clock >> hours) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(tofield(seconds, 12, HMS), blanks(hms));
        EXPECT_EQ(tofield(seconds, 12, HM), blanks(hm));
        EXPECT_EQ(tofield(seconds, 8, TIME), clock);
        EXPECT_EQ(tofield(seconds, 14, 14), blanks(hours));
        if (blanks(hms)[0] != '/') {
            EXPECT_EQ(fromfield(blanks(hms), HMS), seconds);
        }
        // Reading a clock time back gives the seconds folded into one non-negative day, so -1
        // reads as 86399.
        EXPECT_EQ(fromfield(clock, TIME), ((seconds % 86400) + 86400) % 86400);
        ++count;
    }
    EXPECT_EQ(count, 300);
}

TEST(Times, NarrowFieldsAgainstPython)
{
    std::istringstream lines(
        run_output("python3 " TEST_SOURCE_DIR "/values/fixtures/times_oracle.py narrow 2026 300"));
    std::string hours, hms, hm, clock;
    int seconds, d, width, count = 0;
    while (lines >> seconds >> d >> width >> hours >> hms >> hm >> clock) {
        SCOPED_TRACE(std::to_string(seconds) + " d " + std::to_string(d) + " width " + std::to_string(width));
        // Code 10 + d asks for d decimal places in the field of the given width.
        EXPECT_EQ(tofield(seconds, width, 10 + d), blanks(hours));
        EXPECT_EQ(tofield(seconds, width, HMS), blanks(hms));
        EXPECT_EQ(tofield(seconds, width, HM), blanks(hm));
        EXPECT_EQ(tofield(seconds, width, TIME), blanks(clock));
        ++count;
    }
    EXPECT_EQ(count, 300);
}

} // namespace
