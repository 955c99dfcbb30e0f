/*
 * Tests the case and word helpers of values/uplow.h through tables of input and expected text.
 * Each field rule runs through apply, which checks that the rule returns its own buffer and writes
 * nothing past the counted width. The cases pin down the expected behaviour: Roman numerals, name
 * prefixes such as Mac and Del, letters after apostrophes, counted widths, bytes of the active
 * character set, and the digit count of signed numbers.
 */
#include "values/uplow.h"

#include "base/casetab.h"
#include "base/testreset.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct Case {
    std::string in, out;
};

// Runs a field rule on a copy that ends in a '#' guard byte, passing only the field's length, so
// any write beyond the width changes the guard and fails the test.
std::string apply(char* (*rule)(char*, int), std::string field)
{
    std::string guard = field + "#";
    char* back = rule(guard.data(), static_cast<int>(field.size()));
    EXPECT_EQ(back, guard.data());
    EXPECT_EQ(guard.back(), '#'); // nothing past the field
    guard.pop_back();
    return guard;
}

TEST(Uplow, CapitalisedForm)
{
    // The prefix's own case decides: "MacKELBY" keeps its capital K, while "MACKELBY" and
    // "Mackelby" have no capital after the prefix and come out "Mackelby". Only numerals that
    // isroman accepts stay upper, so "VI" gives "Vi".
    const Case cases[] = {
        {"MAIN STREET", "Main Street"},
        {"main street", "Main Street"},
        {"A B", "A B"},
        {"CHAPTER VIII", "Chapter Viii"},
        {"PART II", "Part II"},
        {"iv", "IV"},
        {"ii iii i", "II III I"},
        {"VI XI", "Vi Xi"},
        {"MacKELBY", "MacKelby"},
        {"McBRANE", "McBrane"},
        {"DeLARO", "DeLaro"},
        {"DelVENTO", "DelVento"},
        {"MACKELBY", "Mackelby"},
        {"Delgano", "Delgano"},
        {"MAC", "Mac"},
        {"SanDRO", "SanDro"},
        {"Macdonald", "Macdonald"},
        {"MacDONALD", "MacDonald"},
        {"Maccaroni", "Maccaroni"},
        {"CAPTAIN'S LOG", "Captain's Log"},
        {"CAPTAIN'S", "Captain's"},
        {"L'ARBRE", "L'Arbre"},
        {"O'NEIL'S", "O'Neil's"},
        {"3RD AVE", "3rd Ave"},
        {"  --  ", "  --  "},
        {"x", "X"},
        {"ab-CD,ef", "Ab-Cd,Ef"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(apply(uplowfld, k.in), k.out);
    }
}

TEST(Uplow, FirstLettersOnly)
{
    const Case cases[] = {
        {"old mill and l'arbre", "Old Mill And L'Arbre"},
        {"xRay", "XRay"},
        {"MAIN st", "MAIN St"},
        {"  --  ", "  --  "},
        {"it's", "It's"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(apply(lowup, k.in), k.out);
    }
}

TEST(Uplow, CountedFieldsStopAtTheirWidth)
{
    std::string text = "ab CD";
    // Width 4 covers "ab C", so 'C' is judged as a word start and the 'D' at index 4 stays as it
    // was.
    capwords(text.data(), 4, 1);
    EXPECT_EQ(text, "Ab CD");
    // The apostrophe's letter must lie inside the field.
    std::string field = "JOE'S";
    // With width 4 the S lies outside the field and keeps its capital, while "JOE'" becomes
    // "Joe'".
    capwords(field.data(), 4, 1);
    EXPECT_EQ(field, "Joe'S");
}

TEST(Uplow, LettersOfTheCharacterSet)
{
    base_reset_for_test();
    // c-cedilla and its capital in code page 437.
    std::string field = "\x87" "A\x87";
    uplowfld(field.data(), 3);
    // The expected first byte comes from upcase, so the test follows the active case table rather
    // than a fixed byte.
    std::string want = {static_cast<char>(upcase(0x87)), 'a', '\x87'};
    EXPECT_EQ(field, want);
}

TEST(Uplow, WordHelpers)
{
    EXPECT_EQ(isroman("iV", 2), 1);
    EXPECT_EQ(isroman("VI", 2), 0);
    EXPECT_EQ(isroman("IIII", 4), 0);
    EXPECT_EQ(particle("MacKELBY", 8), 4);
    EXPECT_EQ(particle("DelVENTO", 8), 4);
    EXPECT_EQ(particle("DeLARO", 6), 3);
    EXPECT_EQ(particle("Mcab", 4), 1);
    EXPECT_EQ(particle("LaXY", 4), 3);

    std::string buf = "ab1c";
    // Only the first three bytes are raised, and the count 3 comes back; the digit is unchanged.
    EXPECT_EQ(upcasebuf(buf.data(), 3), 3);
    EXPECT_EQ(buf, "AB1c");

    const char* text = "12=4=";
    EXPECT_EQ(findchar(text, 5, '='), text + 2);
    EXPECT_EQ(findchar(text, 2, '='), nullptr);
    // Passing 0xff as an int still finds the byte "\xff", whether plain char is signed or not.
    EXPECT_NE(findchar("\xff", 1, 0xff), nullptr);

    struct Digits {
        int value, want;
    };
    // The minus sign counts as a digit: -5 gives 2, -100 gives 4, and INT_MIN gives its 10 digits
    // plus the sign, 11.
    const Digits digits[] = {{0, 1}, {-5, 2}, {100, 3}, {99, 2}, {-100, 4},
                             {INT_MAX, 10}, {INT_MIN, 11}};
    for (const Digits& k : digits)
        EXPECT_EQ(numdigits(k.value), k.want) << k.value;
}

} // namespace
