/*
 * Checks the date routines against fixed cases and against a Python oracle script. The cases show
 * that day number 0 is 1983-01-01 and that a date's text layout is chosen by codes 21 to 32. They
 * also show that two-digit years are placed by a century mark read from QXCMARK, and that any date
 * a layout cannot hold is written as "/OV" padded with blanks. The fixture clears the mark
 * settings and resets the base and values modules before and after each test. setmark resets the
 * values module after setting the mark, because the mark is read only once.
 */
#include "values/dates.h"

#include "base/settings.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "values/testreset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

namespace {

// The six two-digit-year layouts come first, then six four-digit ones; each group is Y-M-D, D-M-Y
// and M-D-Y, then the same three with separators. dateindex maps 21 to 32 onto 0 to 11, and 20 or
// 33 onto -1.
constexpr int YMD = 21, DMY = 22, MDY = 23, YMDS = 24, DMYS = 25, MDYS = 26;
constexpr int YYMD = 27, DMYY = 28, MDYY = 29, YYMDS = 30, DMYYS = 31, MDYYS = 32;

class Dates : public ::testing::Test {
protected:
    // The environment is set before the resets, so the modules read these values afresh and no
    // earlier mark leaks into a test.
    void SetUp() override
    {
        for (const char* name : {"QXCMARK", "ZRCMARK", "QXBLANKOV", "ZRBLANKOV"})
            env.unset(name);
        env.set("QXPROG", dir.path());
        env.set("ZRPATH", dir.path());
        base_reset_for_test();
        values_reset_for_test();
    }
    void TearDown() override
    {
        base_reset_for_test();
        values_reset_for_test();
    }
    void setmark(const char* mark)
    {
        env.set("QXCMARK", mark);
        values_reset_for_test();
    }

    TempDir dir;
    EnvGuard env;
};

// Fills len '#' bytes plus a '!' sentinel; datetext must write exactly the layout's bytes and no
// terminator, so a surviving '!' proves nothing was written past the field.
std::string text(int daynum, int code, int len)
{
    std::string buf(len, '#');
    buf += '!';
    const char* back = datetext(daynum, buf.data(), code);
    EXPECT_EQ(back, buf.data());
    EXPECT_EQ(buf.back(), '!'); // only the layout's characters
    buf.pop_back();
    return buf;
}

// dateconv writes no terminator; untouched positions stay '#', which shows how much of the field
// the conversion filled.
std::string conv(const std::string& src, int from, int to, int len)
{
    std::string dest(len, '#');
    dateconv(src.data(), dest.data(), from, to);
    return dest;
}

// Returns the script's standard output; the random tests read it as whitespace-separated fields.
std::string oracle(const std::string& args)
{
    return run_output("python3 " TEST_SOURCE_DIR "/values/fixtures/dates_oracle.py " + args);
}

TEST_F(Dates, DayNumbers)
{
    struct Case {
        int daynum;
        const char* date;
    };
    // 1983 is not a leap year, so 365 is 1984-01-01 and 424 = 365 + 31 + 28 is 1984-02-29; year 78
    // is still written as four digits, "0078".
    const Case cases[] = {
        {0, "19830101"},   {-1, "19821231"},  {365, "19840101"}, {424, "19840229"},
        {-366, "19811231"}, {6268, "20000229"}, {-30000, "19001112"}, {-695754, "00780202"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.daynum);
        EXPECT_EQ(text(k.daynum, YYMD, 8), k.date);
        EXPECT_EQ(datenum(k.date, YYMD), k.daynum);
    }
    // Counts from the first date to the second: 1983-01-01 to 1984-03-01 is 365 + 31 + 29 = 425,
    // and the reverse order gives -425.
    EXPECT_EQ(daysfrom(1984, 3, 1, 1983, 1, 1), -425);
    EXPECT_EQ(daysfrom(1983, 1, 1, 1984, 3, 1), 425);
    // Leap years in the half-open range from the first year up to the second: 1983 to 1989 counts
    // 1984 and 1988; 1900 is not leap, 2000 is.
    EXPECT_EQ(leapdays(1983, 1989), 2);
    EXPECT_EQ(leapdays(1989, 1983), -2);
    EXPECT_EQ(leapdays(1900, 1901), 0);
    EXPECT_EQ(leapdays(2000, 2001), 1);
}

TEST_F(Dates, Calendar)
{
    EXPECT_EQ(isleap(1900), 0);
    EXPECT_EQ(isleap(2000), 1);
    EXPECT_EQ(isleap(1984), 1);
    EXPECT_EQ(isleap(1983), 0);
    EXPECT_EQ(isleap(-4), 1);
    EXPECT_EQ(monthdays(2, 1900), 28);
    EXPECT_EQ(monthdays(2, 2000), 29);
    EXPECT_EQ(monthdays(4, 2000), 30);
    EXPECT_EQ(monthdays(12, 2000), 31);
    EXPECT_EQ(monthdays(0, 2000), -1);
    EXPECT_EQ(monthdays(13, 2000), -1);
    EXPECT_EQ(dateindex(21), 0);
    EXPECT_EQ(dateindex(32), 11);
    EXPECT_EQ(dateindex(20), -1);
    EXPECT_EQ(dateindex(33), -1);
    // Today by the local calendar, as Python's datetime sees it.
    time_t now = std::time(nullptr);
    std::string want = run_output(
        "python3 -c \"import datetime,sys; t=int(sys.argv[1]); "
        "print((datetime.date.fromtimestamp(t)-datetime.date(1983,1,1)).days)\" " + std::to_string(now));
    EXPECT_EQ(std::to_string(todaynum(now)) + "\n", want);
}

TEST_F(Dates, CenturyWindow)
{
    // With mark 0 every two-digit year is 19yy, so 2003 cannot be written in a two-digit layout
    // and comes out as "/OV" padded with blanks.
    EXPECT_EQ(centmark(), 0);
    int y, m, d;
    EXPECT_EQ(dateparts("010203", DMY, &y, &m, &d), 0);
    EXPECT_EQ(y, 1903);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(text(datenum("20031225", YYMD), MDYS, 8), "/OV     ");
    EXPECT_STREQ(centtext(3), "19");

    // With mark 50, two-digit years below 50 are 20yy and the rest 19yy, so the two-digit layouts
    // cover only 1950 to 2049. Four-digit years give their own century.
    setmark("50");
    EXPECT_EQ(dateparts("010203", DMY, &y, &m, &d), 0);
    EXPECT_EQ(y, 2003);
    EXPECT_EQ(century(49), 20);
    EXPECT_EQ(century(50), 19);
    EXPECT_EQ(century(2003), 20);
    EXPECT_EQ(century(1999), 19);
    EXPECT_STREQ(centtext(49), "20");
    EXPECT_STREQ(centtext(1875), "18");
    EXPECT_EQ(text(datenum("19500101", YYMD), YMD, 6), "500101");
    EXPECT_EQ(text(datenum("19491231", YYMD), YMD, 6), "/OV   ");
    EXPECT_EQ(text(datenum("20491231", YYMD), YMD, 6), "491231");
    EXPECT_EQ(text(datenum("20500101", YYMD), YMD, 6), "/OV   ");

    // Read once: a later change of the setting has no effect.
    env.set("QXCMARK", "10");
    EXPECT_EQ(centmark(), 50);

    // Neither out-of-range value is taken as given: 150 reads as 50 and -5 as 0.
    setmark("150");
    EXPECT_EQ(centmark(), 50);
    setmark("-5");
    EXPECT_EQ(centmark(), 0);
}

TEST_F(Dates, Validity)
{
    struct Case {
        const char* text;
        int code, valid;
    };
    // In September 1752 the 3rd to the 13th are rejected, while the 2nd and 14th pass. Separators
    // may be '/' or '-', but not a letter or a blank, and code 33 is unknown. A blank field
    // parses, but it is not valid.
    const Case cases[] = {
        {"29021900", DMYY, 0},    {"29022000", DMYY, 1},    {"03091752", DMYY, 0},
        {"13091752", DMYY, 0},    {"02091752", DMYY, 1},    {"14091752", DMYY, 1},
        {"12/25/0999", MDYYS, 0}, {"12/25/1999", MDYYS, 1}, {"12-25-1999", MDYYS, 1},
        {"12a25a1999", MDYYS, 0}, {"12 25 1999", MDYYS, 0}, {"12/25/1999", 33, 0},
        {"310103", DMY, 1},       {"300203", DMY, 0},       {"1x0103", DMY, 0},
        {"000103", DMY, 0},       {"011303", DMY, 0},       {"03/12/25", YMDS, 1},
        {"2003/02/29", YYMDS, 0}, {"2004/02/29", YYMDS, 1}, {"31/04/2004", DMYYS, 0},
        {"      ", YMD, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(datevalid(k.text, k.code), k.valid);
    }
    EXPECT_EQ(datevalid(nullptr, YMD), 0);
    // A separator must be ASCII punctuation, not a byte above 127.
    EXPECT_EQ(datevalid("12\xc4" "25\xc4" "1999", MDYYS), 0);
}

TEST_F(Dates, PartsAndDifferences)
{
    int y = 7, m = 7, d = 7;
    // A failed parse returns -1 and sets all three outputs to zero.
    EXPECT_EQ(dateparts(" 10203", DMY, &y, &m, &d), -1);
    EXPECT_EQ(y + m + d, 0);
    EXPECT_EQ(dateparts(nullptr, DMY, &y, &m, &d), -1);
    EXPECT_EQ(dateparts("010203", 20, &y, &m, &d), -1);
    EXPECT_EQ(dateparts("12/25/2003", MDYYS, &y, &m, &d), 0);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20031225);
    EXPECT_EQ(datenum("      ", YMD), 0);
    // datediff is the first date less the second; the rejected days of 1752 are still counted,
    // giving 12. With mark 0, "03/01/84" is 1984-03-01, which is 31 + 29 = 60 days after
    // 1984-01-01.
    EXPECT_EQ(datediff("14091752", "02091752", DMYY, DMYY), 12);
    EXPECT_EQ(datediff("03/01/84", "840101", MDYS, YMD), 60);

    EXPECT_EQ(datecmp("12/25/2003", "20031225", MDYYS, YYMD), 0);
    EXPECT_EQ(datecmp("12/24/2003", "20031225", MDYYS, YYMD), -1);
    EXPECT_EQ(datecmp("20040101", "12/25/2003", YYMD, MDYYS), 1);
    EXPECT_EQ(datecmp("20031125", "20031224", YYMD, YYMD), -1);
    // A blank date has day number 0, so it equals an all-zero date and falls below any real date.
    EXPECT_EQ(datecmp("        ", "00000000", YYMD, YYMD), 0);
    EXPECT_EQ(datecmp("        ", "10000101", YYMD, YYMD), -1);
}

TEST_F(Dates, TextsInEveryLayout)
{
    // The day number is taken before the mark changes; it does not depend on the mark, since YYMD
    // has four-digit years.
    int day = datenum("20030704", YYMD);
    setmark("50");
    const char* want[12] = {"030704", "040703", "070403", "03/07/04", "04/07/03", "07/04/03",
                            "20030704", "04072003", "07042003", "2003/07/04", "04/07/2003", "07/04/2003"};
    for (int code = YMD; code <= MDYYS; ++code) {
        SCOPED_TRACE(code);
        std::string t = text(day, code, static_cast<int>(std::strlen(want[code - YMD])));
        EXPECT_EQ(t, want[code - YMD]);
        EXPECT_EQ(datenum(t.c_str(), code), day);
        EXPECT_EQ(datevalid(t.c_str(), code), 1);
    }
    // On an unknown code or a null buffer, datetext returns dateovmark and leaves the buffer as it
    // was.
    char buf[4] = "abc";
    EXPECT_EQ(datetext(0, buf, 33), dateovmark);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(datetext(0, nullptr, YMD), dateovmark);
    // Years that four digits cannot show.
    EXPECT_EQ(text(2147483647, YYMD, 8), "/OV     ");
    EXPECT_EQ(text(-2147483647 - 1, DMYYS, 10), "/OV       ");
}

TEST_F(Dates, Make)
{
    // datemake does not always end its text: after the ten-byte YYMDS text, the eight-byte DMYY
    // text is compared by length, and the buffer is cleared before the later STREQ.
    char buf[11] = {};
    setmark("50");
    EXPECT_EQ(datemake(buf, MDYS, 2003, 12, 25), 0);
    EXPECT_STREQ(buf, "12/25/03");
    EXPECT_EQ(datemake(buf, YYMDS, 1999, 1, 2), 0);
    EXPECT_STREQ(buf, "1999/01/02");
    EXPECT_EQ(datemake(buf, DMYY, 2003, 13, 45), 0); // not checked
    EXPECT_EQ(std::string(buf, 8), "45132003");
    EXPECT_EQ(datemake(buf, YMD, 3, 1, 2), 0);
    EXPECT_EQ(std::string(buf, 6), "030102");
    EXPECT_EQ(datemake(nullptr, YMD, 3, 1, 2), -1);
    EXPECT_EQ(datemake(buf, 20, 3, 1, 2), -1);
    std::memset(buf, 0, sizeof buf);
    setmark("0");
    // If the year cannot fit under the mark, datemake still writes the blank-padded "/OV" but
    // returns -1.
    EXPECT_EQ(datemake(buf, MDYS, 2003, 12, 25), -1);
    EXPECT_STREQ(buf, "/OV     ");
}

TEST_F(Dates, Conversion)
{
    setmark("50");
    EXPECT_EQ(conv("20031225", YYMD, MDYS, 8), "12/25/03");
    EXPECT_EQ(conv("12-25-03", MDYS, DMYS, 8), "25-12-03");
    EXPECT_EQ(conv("12-25-03", MDYS, YYMD, 8), "20031225");
    EXPECT_EQ(conv("251299", DMY, DMYYS, 10), "25/12/1999");
    EXPECT_EQ(conv("19991225", YYMD, YMD, 6), "991225");
    EXPECT_EQ(conv("18991225", YYMD, YMD, 6), "/OV   ");
    // A blank source stays blank and a "/ov" source, in either case, becomes "/OV". An unknown
    // source code gives blanks, while an unknown target code or a null source returns dateovmark
    // and leaves dest untouched.
    EXPECT_EQ(conv("        ", YYMD, DMYYS, 10), "          ");
    EXPECT_EQ(conv("/ov     ", YYMD, DMY, 6), "/OV   ");
    EXPECT_EQ(conv("xxxxxx", 20, DMY, 6), "      ");
    std::string dest(6, '#');
    EXPECT_EQ(dateconv("20031225", dest.data(), YYMD, 33), dateovmark);
    EXPECT_EQ(dateconv(nullptr, dest.data(), YYMD, DMY), dateovmark);
    EXPECT_EQ(dest, "######");
    setmark("0");
    EXPECT_EQ(conv("20031225", YYMD, MDYS, 8), "/OV     ");
    EXPECT_EQ(conv("19031225", YYMD, MDYS, 8), "12/25/03");
}

TEST_F(Dates, Adding)
{
    // dateadd returns a ten-character text padded with blanks, with the blank date counted as day
    // 0. With mark 0, 1999-12-31 plus one day leaves the two-digit range. With QXBLANKOV on, a
    // blank date overflows instead.
    EXPECT_STREQ(dateadd("          ", 1, YYMDS), "1983/01/02");
    EXPECT_STREQ(dateadd("1984/02/28", 2, YYMDS), "1984/03/01");
    EXPECT_STREQ(dateadd("010383", -1, DMY), "280283    ");
    EXPECT_STREQ(dateadd("991231", 1, YMD), "/OV       ");
    EXPECT_STREQ(dateadd("20000101", 2147483647, YYMD), "/OV       ");
    EXPECT_STREQ(dateadd("19000101", -2147483647 - 1, YYMD), "/OV       ");

    env.set("QXBLANKOV", "on");
    values_reset_for_test();
    EXPECT_EQ(blankov(), 1);
    EXPECT_STREQ(dateadd("          ", 1, YYMDS), "/OV       ");
    EXPECT_STREQ(dateadd("1983/01/01", 1, YYMDS), "1983/01/02");
}

TEST_F(Dates, RandomDayNumbersAgainstPython)
{
    // Each line holds a day number and its YYYYMMDD text; daysfrom between consecutive dates must
    // equal the difference of their day numbers.
    std::istringstream lines(oracle("days 1983 300"));
    int daynum, count = 0;
    std::string want;
    int prev = 0;
    std::string prevtext = "19830101";
    while (lines >> daynum >> want) {
        SCOPED_TRACE(daynum);
        EXPECT_EQ(text(daynum, YYMD, 8), want);
        EXPECT_EQ(datenum(want.c_str(), YYMD), daynum);
        int y = std::stoi(want.substr(0, 4)), m = std::stoi(want.substr(4, 2)), d = std::stoi(want.substr(6, 2));
        int py = std::stoi(prevtext.substr(0, 4)), pm = std::stoi(prevtext.substr(4, 2)),
            pd = std::stoi(prevtext.substr(6, 2));
        EXPECT_EQ(daysfrom(py, pm, pd, y, m, d), daynum - prev);
        prev = daynum;
        prevtext = want;
        ++count;
    }
    EXPECT_EQ(count, 300);
}

TEST_F(Dates, RandomValidityAgainstPython)
{
    std::istringstream lines(oracle("valid 7 400"));
    std::string date;
    int valid, count = 0;
    while (lines >> date >> valid) {
        SCOPED_TRACE(date);
        EXPECT_EQ(datevalid(date.c_str(), DMYY), valid);
        ++count;
    }
    EXPECT_EQ(count, 400);
}

TEST_F(Dates, RandomWindowAgainstPython)
{
    for (const char* mark : {"0", "50", "83"}) {
        setmark(mark);
        std::istringstream lines(oracle(std::string("window 11 150 ") + mark));
        int daynum, count = 0;
        std::string want;
        while (lines >> daynum >> want) {
            SCOPED_TRACE(std::string(mark) + " " + std::to_string(daynum));
            std::string got = text(daynum, YMD, 6);
            // The oracle writes a bare "/OV", which matches the six-byte field padded with blanks.
            if (want == "/OV") {
                EXPECT_EQ(got, "/OV   ");
            } else {
                EXPECT_EQ(got, want);
                EXPECT_EQ(datenum(got.c_str(), YMD), daynum);
            }
            ++count;
        }
        EXPECT_EQ(count, 150);
    }
}

} // namespace
