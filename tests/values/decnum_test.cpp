/*
 * Checks the decimal record used for numbers: 25 digits, where the first is a sign digit, then 16
 * integer places, then 8 decimal places. Negatives are held in ten's complement, so they begin
 * with 9. Overflow and division by zero replace the first digit with NUM_OVERFLOW or NUM_DIVZERO.
 * The tests cover parsing, formatting under edit codes, arithmetic that leaves its result in the
 * first operand, and the low-level digit routines, and they compare random cases with a Python
 * Decimal oracle. numerror and numcommas are module-wide flags, so the fixture resets the values
 * module around each test.
 */
#include "values/indexn.h"

#include "support/testutil.h"
#include "values/testreset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

class DecNum : public ::testing::Test {
protected:
    void SetUp() override { values_reset_for_test(); }
    void TearDown() override { values_reset_for_test(); }
};

// The record as its 25 digits, or its error marker.
std::string digits(const decnum& r)
{
    if (r.d[0] == NUM_OVERFLOW)
        return "OV";
    if (r.d[0] == NUM_DIVZERO)
        return "D0";
    std::string s;
    for (unsigned char c : r.d)
        s += static_cast<char>('0' + c);
    return s;
}

// The length is passed, so the text needs no terminator and embedded bytes past it are never read.
decnum parse(const std::string& text)
{
    decnum r;
    numparse(text.data(), static_cast<int>(text.size()), &r);
    return r;
}

std::string format(const decnum& r, int width, int code)
{
    std::string field(width, '#');
    numfmt(&r, field.data(), width, code);
    return field;
}

// A fixed-layout text of 16 integer and 8 decimal places for the expectations.
std::string rec(const char* intpart, const char* frac = "")
{
    std::string i(intpart), f(frac);
    return "0" + std::string(16 - i.size(), '0') + i + f + std::string(8 - f.size(), '0');
}

// The oracle writes blanks as '_', so each field stays one token for the stream reads.
std::string underscores(std::string s)
{
    for (char& c : s)
        if (c == '_')
            c = ' ';
    return s;
}

std::string oracle(const std::string& args)
{
    return run_output("python3 " TEST_SOURCE_DIR "/values/fixtures/decnum_oracle.py " + args);
}

TEST_F(DecNum, ParsesTexts)
{
    struct Case {
        const char* text;
        int result;
        int error;
        std::string want;
    };
    // Commas must come in groups of three, or numerror is set; the text stops at a blank without
    // error, but other stray bytes set it. A ninth decimal is dropped quietly, while a seventeenth
    // integer digit overflows even after leading zeros. A leading '/' gives an error state and
    // result 0. Setting numerror to 7 first proves each parse rewrites it.
    const Case cases[] = {
        {"  $1,234.50", 1, 0, rec("1234", "5")},
        {"1,234,567", 1, 0, rec("1234567")},
        {"1,23", 1, 1, rec("123")},
        {"1234,567", 1, 1, rec("1234567")},
        {",123", 1, 1, rec("123")},
        {"12 5", 1, 0, rec("12")},
        {"12x", 1, 1, rec("12")},
        {"12.5.3", 1, 1, rec("12", "5")},
        {".5", 1, 0, rec("0", "5")},
        {"12.123456789", 1, 0, rec("12", "12345678")},
        {"+7", 1, 0, rec("7")},
        {"-0", 1, 0, rec("0")},
        {"", 1, 0, rec("0")},
        {"  $ $ ", 1, 0, rec("0")},
        {"00000000000000001", 0, 0, "OV"},
        {"12345678901234567", 0, 0, "OV"},
        {"9999999999999999.99999999", 1, 0, rec("9999999999999999", "99999999")},
        {"/D0", 0, 0, "D0"},
        {"/OV", 0, 0, "OV"},
        {"/X", 0, 0, "OV"},
        {"/", 0, 0, "OV"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        numerror = 7;
        decnum r;
        EXPECT_EQ(numparse(k.text, static_cast<int>(std::strlen(k.text)), &r), k.result);
        EXPECT_EQ(numerror, k.error);
        EXPECT_EQ(digits(r), k.want);
    }
}

TEST_F(DecNum, ParsesNegativesInTensComplement)
{
    // -5 is 10^25 - 5·10^8: sixteen 9s, then 5, then eight zeros. The smallest negative step is
    // all 9s. A null text reads as zero and succeeds.
    EXPECT_EQ(digits(parse("-$5")), "9999999999999999500000000");
    EXPECT_EQ(digits(parse("-.00000001")), std::string(25, '9'));
    decnum r;
    EXPECT_EQ(numparse(nullptr, 5, &r), 1);
    EXPECT_EQ(numsign(&r), 0);
    // Only the field's own characters are read.
    EXPECT_EQ(digits(parse(std::string("12", 2) + "")), rec("12"));
    r = decnum{};
    // Only the first three bytes are read, giving 123.
    EXPECT_EQ(numparse("123456", 3, &r), 1);
    EXPECT_EQ(digits(r), rec("123"));
}

TEST_F(DecNum, CommaWidthRule)
{
    struct Case {
        const char* text;
        int width;
        int error;
    };
    const Case cases[] = {
        {"12345", 5, 1}, {"12345", 6, 0}, {"-1234", 6, 0}, {"-1234", 5, 1},
        {"00012", 6, 0}, {"0", 1, 0},     {"123", 3, 0},
    };
    // With numcommas on, numerror is set when the value, written with its commas, could not have
    // fit the field. "12345" needs "12,345", six places, so width 5 errs. "00012" and "123" need
    // no comma. With numcommas off, no case errs.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::string field = std::string(k.text) + std::string(k.width - std::strlen(k.text), ' ');
        numcommas = 1;
        decnum r;
        numparse(field.data(), k.width, &r);
        numcommas = 0;
        EXPECT_EQ(numerror, k.error);
        numparse(field.data(), k.width, &r);
        EXPECT_EQ(numerror, 0);
    }
}

TEST_F(DecNum, FormatsUnderEdits)
{
    struct Case {
        const char* value;
        int width;
        int code;
        const char* want;
        int result;
    };
    // The random tests use code 10 + d for d decimals and 34 + d for the same with commas. Code 9
    // and 33 act as d = -1, showing only the decimals needed. Results are right-aligned and round
    // half away from zero, as -1.25 becoming -1.3 shows. If the field is too narrow, decimals are
    // dropped before the value fails. A failure returns 0 and writes "/OV" cut to the width.
    const Case cases[] = {
        {"1234567.5", 12, 36, "1,234,567.50", 1},
        {"1234567.5", 11, 36, "1,234,567.5", 1},
        {"123.456", 6, 12, "123.46", 1},
        {"123.456", 5, 12, "123.5", 1},
        {"123.456", 4, 12, " 123", 1},
        {"123.456", 2, 12, "/O", 0},
        {"123.456", 1, 12, "/", 0},
        {"0", 5, 9, "    0", 1},
        {"0", 5, 12, "  .00", 1},
        {".5", 3, 10, "  1", 1},
        {".96", 4, 11, " 1.0", 1},
        {"-.004", 5, 12, " -.00", 1},
        {"-1.25", 6, 11, "  -1.3", 1},
        {"-1.24", 6, 11, "  -1.2", 1},
        {"99.96", 4, 9, " 100", 1},
        {"99.96", 2, 9, "/O", 0},
        {"-99.5", 3, 10, "/OV", 0},
        {"-99.5", 4, 10, "-100", 1},
        {"1.5", 8, 9, "     1.5", 1},
        {"1.5", 8, 33, "     1.5", 1},
        {"1234", 8, 33, "   1,234", 1},
        {"1234", 4, 33, " /OV", 0},
        {"123456", 7, 34, "123,456", 1},
        {"1234567", 8, 34, "     /OV", 0},
        {"2.5", 5, 0, "  2.5", 1},
        {"2.5", 5, 48, "  2.5", 1},
        {"12.123456789", 12, 18, " 12.12345678", 1},
        {"9999999999999999.5", 20, 10, "                 /OV", 0},
        {"/D0", 5, 12, "  /D0", 0},
        {"/OV", 5, 12, "  /OV", 0},
        // Fields of one and two: below 1 a digit is shown, a sign only with it.
        {".4", 1, 12, "0", 1},
        {".6", 1, 12, "1", 1},
        {".5", 2, 12, ".5", 1},
        {"0", 1, 12, "0", 1},
        {"0", 2, 34, " 0", 1},
        {"-.4", 2, 12, "-0", 1},
        {"-.6", 2, 9, "-1", 1},
        {"-.4", 1, 12, "/", 0},
        {"-.004", 2, 12, "-0", 1},
        {"-9.6", 2, 10, "/O", 0},
        {"9.6", 1, 10, "/", 0},
        {"9.4", 1, 9, "9", 1},
        {"-5", 2, 36, "-5", 1},
        // A field of no width holds nothing, not even a marker.
        {"5", 0, 12, "", 0},
        {"0", 0, 9, "", 0},
        {"/D0", 0, 12, "", 0},
        {"5", -1, 12, "", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.value) + " code " + std::to_string(k.code) + " width " + std::to_string(k.width));
        decnum r = parse(k.value);
        const size_t width = k.width > 0 ? static_cast<size_t>(k.width) : 0;
        // Negative widths count as zero; the extra '#' byte must survive, proving numfmt writes no
        // terminator or byte past the field.
        std::string field(width + 1, '#'); // one byte past the field stays
        EXPECT_EQ(numfmt(&r, field.data(), k.width, k.code), k.result);
        EXPECT_EQ(field, std::string(k.want) + "#");
    }
}

TEST_F(DecNum, NumformatTakesTheDecimalsLessTen)
{
    decnum r = parse("1234.5");
    char field[10];
    // numformat's last argument is the edit code less ten: 2 formats as code 12, -1 as code 9, and
    // 26 as code 36.
    numformat(&r, field, 10, 2);
    EXPECT_EQ(std::string(field, 10), "   1234.50");
    numformat(&r, field, 10, -1);
    EXPECT_EQ(std::string(field, 10), "    1234.5");
    numformat(&r, field, 10, 36 - 10);
    EXPECT_EQ(std::string(field, 10), "  1,234.50");
    // The record itself is never changed by formatting.
    EXPECT_EQ(digits(r), rec("1234", "5"));
}

TEST_F(DecNum, Arithmetic)
{
    struct Case {
        char op;
        const char* a;
        const char* b;
        int result;
        std::string want;
    };
    // Division truncates toward zero: 1/3 is .33333333, and -1/3 is 10^25 - 33333333.
    // Multiplication rounds half away from zero, so .00000001 × .5 gives .00000001. An error in
    // either operand is carried into the result, and the call returns 0.
    const Case cases[] = {
        {'/', "5", "0", 0, "D0"},
        {'/', "20000000", "0", 0, "OV"},
        {'/', "10000000", "0", 0, "OV"},
        {'/', "9999999", "0", 0, "D0"},
        {'/', "0", "0", 0, "D0"},
        {'/', "0", "3", 1, rec("0")},
        {'/', "1", "3", 1, rec("0", "33333333")},
        {'/', "-1", "3", 1, "9999999999999999966666667"},
        {'/', "1000000000000000", ".5", 0, "OV"},
        {'/', "1000000000000000", "2", 1, rec("500000000000000")},
        {'/', "9999999999999999", "1", 1, rec("9999999999999999")},
        {'/', ".00000001", "3", 1, rec("0")},
        {'/', "1", "9999999999999999", 1, rec("0")},
        {'*', ".00000001", ".5", 1, rec("0", "00000001")},
        {'*', "-.00000001", ".5", 1, std::string(25, '9')},
        {'*', ".00000001", ".4", 1, rec("0")},
        {'*', "9999999999999999", "10", 0, "OV"},
        {'*', "-3", "-4", 1, rec("12")},
        {'+', "9999999999999999", "1", 0, "OV"},
        {'+', "-9999999999999999", "-1", 0, "OV"},
        {'-', "-9999999999999999", "1", 0, "OV"},
        {'+', "-5", "5", 1, rec("0")},
        {'-', "3", "5", 1, "9999999999999999800000000"},
        {'+', "/D0", "1", 0, "D0"},
        {'*', "1", "/OV", 0, "OV"},
        {'-', "/D0", "/OV", 0, "D0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.a) + " " + k.op + " " + k.b);
        decnum a = parse(k.a), b = parse(k.b);
        int result = k.op == '+' ? numadd(&a, &b)
                     : k.op == '-' ? numsub(&a, &b)
                     : k.op == '*' ? nummul(&a, &b)
                                   : numdiv(&a, &b);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(digits(a), k.want);
    }
}

TEST_F(DecNum, SignNegationAndInts)
{
    // numneg returns the ten's complement; negating zero leaves zero, and a D0 record counts as
    // positive.
    decnum r = parse("-2.5");
    EXPECT_EQ(numsign(&r), -1);
    numneg(&r);
    EXPECT_EQ(digits(r), rec("2", "5"));
    EXPECT_EQ(numsign(&r), 1);
    decnum z = parse("0");
    numneg(&z);
    EXPECT_EQ(digits(z), rec("0"));
    EXPECT_EQ(numsign(&z), 0);
    decnum e = parse("/D0");
    EXPECT_EQ(numsign(&e), 1);

    struct Case {
        const char* text;
        int want;
    };
    // numtoint truncates toward zero and clamps to the int range; an overflowed record gives 0.
    const Case ints[] = {
        {"12.99", 12}, {"-12.99", -12}, {"-.5", 0},           {"2147483647", 2147483647},
        {"2147483648", 2147483647},     {"-2147483648", -2147483648LL}, {"-9999999999", -2147483648LL},
        {"/OV", 0},
    };
    for (const Case& k : ints) {
        SCOPED_TRACE(k.text);
        decnum v = parse(k.text);
        EXPECT_EQ(numtoint(&v), k.want);
    }
    for (int v : {0, 1, -1, 99999999, -9999999, -99999999, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(v);
        decnum n;
        inttonum(v, &n);
        EXPECT_EQ(numtoint(&n), v);
        EXPECT_EQ(digits(n), digits(parse(std::to_string(v))));
    }
}

TEST_F(DecNum, ErrorStatesTravel)
{
    decnum a = parse("5"), ov = parse("/OV"), d0 = parse("/D0");
    // When either record holds an error, numerrs copies it into the first and returns 0. D0 from
    // the first record stands even against OV in the second; two plain numbers are left as they
    // are and give 1.
    EXPECT_EQ(numerrs(&a, &d0), 0);
    EXPECT_EQ(digits(a), "D0");
    EXPECT_EQ(numerrs(&d0, &ov), 0);
    EXPECT_EQ(digits(d0), "D0");
    decnum b = parse("1"), c = parse("2");
    EXPECT_EQ(numerrs(&b, &c), 1);
    EXPECT_EQ(digits(b), rec("1"));
}

TEST_F(DecNum, DigitStringsAndRounding)
{
    // Both digit routines take a pointer to the last digit and work back through the count given,
    // returning the carry or borrow. Here 995 + 005 gives 000 with carry 1, then 000 - 005 gives
    // 995 with borrow 1, and a two-digit subtraction gives 990.
    unsigned char a[3] = {9, 9, 5}, b[3] = {0, 0, 5};
    EXPECT_EQ(digadd(&a[2], &b[2], 3), 1);
    EXPECT_EQ(a[0] * 100 + a[1] * 10 + a[2], 0);
    EXPECT_EQ(digsub(&a[2], &b[2], 3), 1);
    EXPECT_EQ(a[0] * 100 + a[1] * 10 + a[2], 995);
    EXPECT_EQ(digsub(&a[2], &b[2], 2), 0);
    EXPECT_EQ(a[0] * 100 + a[1] * 10 + a[2], 990);

    // A 7 at the pointer carries one into the two digits before it; 99 becomes 00, the carry stops
    // there, and the whole array reads 0. A 4 leaves the digits as they were.
    unsigned char d[4] = {0, 9, 9, 7};
    numround(&d[3], 2); // the carry stops after two digits
    EXPECT_EQ(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], 0);
    unsigned char e[3] = {1, 2, 4};
    numround(&e[2], 2);
    EXPECT_EQ(e[0] * 100 + e[1] * 10 + e[2], 124);
}

TEST_F(DecNum, RandomArithmeticAgainstPythonDecimal)
{
    // Each line gives an operation, two operands and the expected digits or error marker; the last
    // number in the arguments is the line count checked at the end.
    std::istringstream lines(oracle("arith 2026 400"));
    std::string op, a, b, want;
    int count = 0;
    while (lines >> op >> a >> b >> want) {
        SCOPED_TRACE(op + " " + a + " " + b);
        decnum x = parse(underscores(a)), y = parse(underscores(b));
        ASSERT_EQ(numerror, 0);
        int result = op == "add" ? numadd(&x, &y)
                     : op == "sub" ? numsub(&x, &y)
                     : op == "mul" ? nummul(&x, &y)
                                   : numdiv(&x, &y);
        EXPECT_EQ(digits(x), want);
        EXPECT_EQ(result, want == "OV" || want == "D0" ? 0 : 1);
        ++count;
    }
    EXPECT_EQ(count, 400);
}

TEST_F(DecNum, RandomFormattingAgainstPythonDecimal)
{
    std::istringstream lines(oracle("format 83 300"));
    std::string text, want;
    int d, commas, count = 0;
    while (lines >> text >> d >> commas >> want) {
        SCOPED_TRACE(text + " d " + std::to_string(d) + (commas ? " commas" : ""));
        // A 40-wide field leaves room for every value, so these cases test the rounding and comma
        // placement.
        EXPECT_EQ(format(parse(text), 40, (commas ? 34 : 10) + d), underscores(want));
        ++count;
    }
    EXPECT_EQ(count, 300);
}

TEST_F(DecNum, NarrowFieldsAgainstPythonDecimal)
{
    std::istringstream lines(oracle("narrow 1984 600"));
    std::string text, want;
    int d, commas, width, count = 0;
    while (lines >> text >> d >> commas >> width >> want) {
        SCOPED_TRACE(text + " d " + std::to_string(d) + (commas ? " commas" : "") + " width " +
                     std::to_string(width));
        EXPECT_EQ(format(parse(text), width, (commas ? 34 : 10) + d), underscores(want));
        ++count;
    }
    EXPECT_EQ(count, 600);
}

} // namespace
