// The EBCDIC inputs: the print file (E) and the fixed records (Q, R, S),
// written by Python's struct and cp500 codec.
#include "rektonrun.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

namespace {

// Writes the file that json describes through pyfixture, then returns its bytes, read before the
// TempDir goes out of scope.
std::string fixture(const std::string& json)
{
    TempDir d;
    pyfixture(json, d.file("fixture"));
    return d.read("fixture");
}

// Returns n copies of c, with 'X' as the default.
std::string x(int n, char c = 'X')
{
    return std::string(static_cast<size_t>(n), c);
}

}

// Print records are given as page, line and text. A page change opens a form, and text past 137
// bytes is lost. A line number outside 1..K drops the record. A record cut short by a fourth
// element keeps only its own bytes, and if the cut falls before its numbers it ends the input.
TEST(RektonEbcdic, PrintFile)
{
    std::string three = R"([[1,1,"HELLO"],[1,2,"WORLD"],[2,1,"NEXT"]])";
    check_forms({
        {"page change opens a form", {"-E", "@"}, fixture(R"({"kind":"print","pagelen":66,"records":)" + three + "}"),
            {"HELLO\nWORLD", "NEXT"}},
        {"first page other than 1 gives an empty form", {"-E", "@"},
            fixture(R"({"kind":"print","pagelen":66,"records":[[2,1,"A"]]})"), {"", "A"}},
        {"long format", {"-E", "@"},
            fixture(R"({"kind":"print","pagelen":66,"long":true,"records":[[1,1,"LONG"],[1,3,"THREE"]]})"),
            {"LONG\n\nTHREE"}},
        {"page length 2: every record ends its form", {"-E", "@"},
            fixture(R"({"kind":"print","pagelen":2,"records":[[1,1,"a"],[1,2,"b"]]})"), {"a", "\nb"}},
        {"leading lines dropped before the header", {"-E", "@", "66", "x", "2"},
            fixture(R"({"kind":"print","pagelen":66,"skip":"junk\nmore\n","records":[[1,1,"HELLO"]]})"), {"HELLO"}},
        {"text past 137 bytes lost", {"-E", "@"},
            fixture(R"({"kind":"print","pagelen":66,"records":[[1,1,")" + x(142, 'Y') + R"("]]})"), {x(137, 'Y')}},
        {"short last record has only its own bytes", {"-E", "@"},
            fixture(R"({"kind":"print","pagelen":66,"records":[[1,1,")" + x(137) + R"("],[1,2,"ABCD",12]]})"),
            {x(137) + "\nABCD"}},
        {"record without its numbers ends the input", {"-E", "@"},
            fixture(R"({"kind":"print","pagelen":66,"records":[[1,1,"A"],[1,2,"B",5]]})"), {"A"}},
        {"line numbers outside the form", {"-E", "@", "100"},
            fixture(R"({"kind":"print","pagelen":66,"records":[[1,97,"lost"],[1,0,"lost"],[1,96,"last"],[1,1,"kept"]]})"),
            {"kept" + x(95, '\n') + "last"}},
        {"empty file", {"-E", "@"}, "", {}},
    });
}

// Q, R and S read fixed records of 144, 132 and 150 bytes, each one line behind a three-character
// prefix. A form feed inside a record splits it into two forms.
TEST(RektonEbcdic, FixedRecords)
{
    check_forms({
        {"Q records of 144 bytes", {"-Q", "@"}, fixture(R"({"kind":"fixed","size":144,"records":["002AAA","003BBB"]})"),
            {"AAA\nBBB"}},
        {"R records of 132 bytes", {"-R", "@"}, fixture(R"({"kind":"fixed","size":132,"records":["002AAA","003BBB"]})"),
            {"AAA\nBBB"}},
        {"S records of 150 bytes", {"-S", "@"}, fixture(R"({"kind":"fixed","size":150,"records":["002AAA","003BBB"]})"),
            {"AAA\nBBB"}},
        {"short last record carries nothing of the one before", {"-Q", "@"},
            fixture(R"({"kind":"fixed","size":144,"records":["002)" + x(100) + R"("],"short":"003CC"})"),
            {x(100) + "\nCC"}},
        {"form feed inside a record", {"-S", "@"}, fixture(R"({"kind":"fixed","size":150,"records":["002ab\fcd"]})"),
            {"ab", "cd"}},
        {"blank and spacing digit", {"-R", "@"}, fixture(R"({"kind":"fixed","size":132,"records":["002a"," xx3b"]})"),
            {"a\n\n\n b"}},
    });
}

TEST(RektonEbcdic, TranslationTableMatchesCodePage500)
{
    TempDir d;
    pyfixture(R"({"kind":"cp500table"})", d.file("table"));
    std::string hex = d.read("table");
    // 512 hex digits give 256 table entries, one for each byte value.
    ASSERT_EQ(hex.size(), 512u);
    std::string table;
    for (size_t i = 0; i < hex.size(); i += 2)
        table += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));

    std::string low;
    std::string high;
    for (int b = 0; b < 137; b++)
        low += static_cast<char>(b);
    for (int b = 137; b < 256; b++)
        high += static_cast<char>(b);
    std::string json = R"({"kind":"print","pagelen":66,"records":[[1,1,{"hex":")" + ::hex(low)
        + R"("}],[1,2,{"hex":")" + ::hex(high) + R"("}]]})";
    std::string input = fixture(json);
    // The print file copies translated text as it is, control bytes too.
    Import fixed = import(REKTON_FIXED, {"-E", "@"}, input);
    ASSERT_EQ(fixed.run.code, 0) << fixed.run.err;
    ASSERT_EQ(fixed.dat.size(), 66u * 150);
    std::string got = fixed.dat.substr(0, 137) + fixed.dat.substr(150, 119);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(static_cast<unsigned char>(got[b]), static_cast<unsigned char>(table[b])) << "byte " << b;
    EXPECT_EQ(fixed.dat.substr(150 + 119, 31), x(31, ' '));

    // The departures and the cases named for the table.
    EXPECT_EQ(table[0xC1], 'A');
    EXPECT_EQ(table[0x40], ' ');
    EXPECT_EQ(table[0x4A], '[');
    EXPECT_EQ(table[0x5A], ']');
    EXPECT_EQ(table[0x6A], '|');
    EXPECT_EQ(table[0xFA], '|');
    EXPECT_EQ(table[0xBB], '?');
    EXPECT_EQ(table[0x25], '\x05');

    // Translated line feeds, form feeds and NULs must not split a line record.
    Import lines = import(REKTON_LINES, {"-E", "@"}, input);
    ASSERT_EQ(lines.run.code, 0) << lines.run.err;
    // aslines writes those bytes of the fixed output as blanks, so the line build must do the
    // same.
    EXPECT_EQ(lines.dat, aslines(fixed.dat));
}
