/*
 * Tests the field edits: patcheck matches a field's text against a pattern, may rewrite the field
 * in place, and sets fldstartpos to where matching stopped. Patterns builds an in-memory table of
 * named edits and points the global useredits at it. EditsFiles writes edit files into a temporary
 * data and product tree and loads them with loadedits. Error cases expect errnum and erredit to be
 * set, and an AbortJump to be thrown when an AbortPoint is armed. Both fixtures reset module state
 * before and after each test so that globals carry nothing between tests.
 */
#include "values/editpat.h"
#include "values/typedit.h"

#include "base/abortpt.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "values/testreset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A table of user edits built in memory, as a load would leave it.
class Patterns : public ::testing::Test {
protected:
    // The rows that useredits points at, so the vector must live as long as the test uses the
    // table. The last row is all zero and marks the end.
    std::vector<editdef> table;
    // Owns the pattern texts whose c_str() pointers the rows keep.
    std::vector<std::string> texts;

    void SetUp() override
    {
        // Clearing errnum and erredit here lets each test see only the errors it causes itself.
        values_reset_for_test();
        errnum = 0;
        erredit = nullptr;
    }
    void TearDown() override { values_reset_for_test(); }

    // Replaces the whole table with the given name and pattern pairs, in order. The first pair
    // gets user code 50, as the Messages test relies on.
    void define(std::vector<std::pair<std::string, std::string>> edits)
    {
        texts.clear();
        table.clear();
        // All texts are stored before any pointer is taken, because a push_back that reallocates
        // would move the strings and leave earlier c_str() pointers dangling.
        for (auto& e : edits)
            texts.push_back(e.second);
        for (size_t i = 0; i < edits.size(); ++i) {
            editdef row{};
            // Names longer than 7 characters are cut to 7, and row{} leaves the rest of the name
            // zeroed.
            std::strncpy(row.name, edits[i].first.c_str(), 7);
            row.pattern = texts[i].c_str();
            table.push_back(row);
        }
        // rows() and the code under test stop at the first row with an empty name.
        table.push_back(editdef{});
        useredits = table.data();
    }
};

// One patcheck case: the pattern, the field before the call, the expected return value, the field
// after it, and fldstartpos after it.
struct Case {
    const char* pattern;
    const char* field; // its length is the width
    int pass;
    const char* result; // the field afterwards
    int cursor;         // fldstartpos afterwards
};

TEST_F(Patterns, MatchTable)
{
    const Case cases[] = {
        {"\"AB\"", "ab", 0, "ab", 0},
        {"^\"AB\"", "ab", 1, "ab", 0},
        {"~\"AB\"", "ab", 1, "AB", 0},
        {"{*}", "x1 y", 1, "x1 y", 0},
        {"<\"(\">\"123\"<\")\">", "123  ", 1, "(123)", 0},
        {"<\"(\">\"123\"<\")\">", "(123)", 1, "(123)", 0},
        {"!-!*", "-5", 1, "5 ", 0},
        {"\"AB\"\"CD\"", "ABXY", 0, "ABXY", 2},
        {"\"AB\"", "ABC ", 0, "ABC ", 2},
        {"\"AB\"", "AB  ", 1, "AB  ", 0},
        {"\"X\"-\"Y\"", "Y", 1, "Y", 0},
        {"\"X\"-\"Y\"", "W", 0, "W", 0},
        {"\"A\"-\"Z\"", "B", 1, "B", 0},
        {"\"A\"-(\"Z\")", "B", 0, "B", 0},
        {"\"A\"-\"B\"-\"C\"", "C", 1, "C", 0},
        {"\"A\"|\"B\"", "B", 1, "B", 0},
        {"\"A\"&*", "A", 1, "A", 0},
        {"\"A\"&\"B\"", "A", 0, "A", 0},
        {"\\{*}", "ab  ", 1, "  ab", 0},
        {"\\0\\{*}", "ab  ", 1, "00ab", 0},
        {"(~\"a\")\"b\"", "ab", 1, "AB", 0},
        {"\\\"AB\"", "  AB", 1, "  AB", 0},
        {"\\\"AB\"", "  XY", 0, "XY  ", 0},
        {"'Two letters' ** @", "ab  ", 1, "ab  ", 0},
        {"**@", "ab c", 0, "ab c", 2},
        {"[\"-\"]{*}", "-12", 1, "-12", 0},
        {"[\"-\"]\"1\"", "12", 0, "12", 1},
        {"_{*}", "AbC", 1, "abc", 0},
        {"<\"X\">*", "7 ", 1, "X7", 0},
        {"<\"X\">**", "7 ", 0, "7 ", 0},
        {"-\"9\" *", "5", 1, "5", 0},
    };
    // fldstartpos starts at 77 before each call, so the cursor check proves that patcheck writes
    // it, even 0 on a pass.
    for (const Case& c : cases) {
        std::string field = c.field;
        fldstartpos = 77;
        EXPECT_EQ(patcheck(field.data(), static_cast<int>(field.size()), c.pattern), c.pass) << c.pattern << " on " << c.field;
        EXPECT_EQ(field, c.result) << c.pattern << " on " << c.field;
        EXPECT_EQ(fldstartpos, c.cursor) << c.pattern << " on " << c.field;
    }
}

// Patterns can name table edits. Names compare without case and must match in full length.
TEST_F(Patterns, NamedEdits)
{
    define({{"ZIP", "{*}"}, {"D2", "**"}, {"PH", "D2 !-! D2"}, {"up", "~{*}"}});
    std::string field = "12-34";
    // The first ZIP's {*} takes "12-34" whole, so nothing is left for !-! and the second ZIP.
    EXPECT_EQ(patcheck(field.data(), 5, "ZIP !-! ZIP"), 0) << "a repetition gives nothing back";
    // PH expands to "** !-! **": each D2 takes two digits and the dash is dropped, so the result
    // shifts left and pads with a blank.
    EXPECT_EQ(patcheck(field.data(), 5, "PH"), 1);
    EXPECT_EQ(field, "1234 ");
    field = "ab";
    EXPECT_EQ(patcheck(field.data(), 2, "UP"), 1) << "names compare without case";
    EXPECT_EQ(field, "AB");
    field = "ab";
    EXPECT_EQ(patcheck(field.data(), 2, "ZI"), 0) << "a shorter name is another name";
    // With no AbortPoint armed, an unknown name only sets errnum to 35, and patcheck returns 0.
    EXPECT_EQ(errnum, 35);
}

// SELF refers to itself, which gives the nesting error 34 and leaves erredit at the edit being
// checked. An unknown name gives 35 and sets erredit to that name, read as one token through the
// dash.
TEST_F(Patterns, ErrorsLeaveThroughTheAbortPoint)
{
    define({{"SELF", "[\"A\"] SELF"}});
    struct Err {
        const char* pattern;
        int err;
        const char* edit;
    };
    const Err cases[] = {
        {"SELF", 34, "CHECKED"},
        {"\"A\" NOPE", 35, "NOPE"},
        {"NOPE-X", 35, "NOPE-X"},
    };
    for (const Err& c : cases) {
        erredit = "CHECKED";
        errnum = 0;
        std::string field = "AAAA";
        // Armed anew in each iteration and released when it goes out of scope, as the
        // abort_armed() check after the loop confirms.
        AbortPoint armed;
        try {
            patcheck(field.data(), 4, c.pattern);
            ADD_FAILURE() << c.pattern << " returned";
        } catch (const AbortJump& jump) {
            EXPECT_EQ(jump.err, c.err) << c.pattern;
        }
        EXPECT_EQ(errnum, c.err) << c.pattern;
        EXPECT_STREQ(erredit, c.edit) << c.pattern;
    }
    std::string field = "AAAA";
    errnum = 0;
    // The same recursion with nothing armed returns 0 instead of throwing.
    EXPECT_EQ(patcheck(field.data(), 4, "SELF"), 0) << "unarmed, the check just fails";
    EXPECT_EQ(errnum, 34);
    EXPECT_EQ(abort_armed(), 0);
}

// Nineteen nested parentheses still match, twenty raise error 34, and thirty optional brackets are
// too deep as well.
TEST_F(Patterns, NestingDepth)
{
    auto nested = [](int n) { return std::string(n, '(') + "\"A\"" + std::string(n, ')'); };
    std::string field = "A";
    EXPECT_EQ(patcheck(field.data(), 1, nested(19).c_str()), 1);
    AbortPoint armed;
    EXPECT_THROW(patcheck(field.data(), 1, nested(20).c_str()), AbortJump);
    EXPECT_EQ(errnum, 34);
    std::string deeper = std::string(30, '[') + "*" + std::string(30, ']');
    EXPECT_THROW(patcheck(field.data(), 1, deeper.c_str()), AbortJump);
}

TEST_F(Patterns, OutputLongerThanTheField)
{
    std::string field = "ab";
    fldstartpos = 5;
    // The insertion makes the output 5 characters for a field of width 2, so the check fails, the
    // cursor goes to 0 and the field stays as it was.
    EXPECT_EQ(patcheck(field.data(), 2, "<\"XYZ\">{*}"), 0);
    EXPECT_EQ(fldstartpos, 0);
    EXPECT_EQ(field, "ab");
    // A 600-character insertion tests that the output area is bounded however long the pattern's
    // literal is.
    std::string huge = "{<\"" + std::string(600, 'x') + "\">*}";
    std::string wide(40, 'a');
    EXPECT_EQ(patcheck(wide.data(), 40, huge.c_str()), 0) << "the output area never overflows";
}

TEST_F(Patterns, UnclosedPatternsEndAtTheText)
{
    // Each pattern misses a closing quote, bracket, brace or bang, or has an extra ')'. Matching
    // must end at the end of the text, return 0 or 1, and never change the field's length.
    const char* bad[] = {"(\"A\"", "\"A", "<\"A\"", "!A", "{*", "[*", "\"A\")"};
    for (const char* p : bad) {
        std::string field = "A";
        int r = patcheck(field.data(), 1, p);
        EXPECT_TRUE(r == 0 || r == 1) << p;
        EXPECT_EQ(field.size(), 1u);
    }
    std::string field = "A";
    EXPECT_EQ(patcheck(field.data(), 1, "(\"A\""), 1);
}

TEST_F(Patterns, Helpers)
{
    // patcmp compares only up to the second length: "abc" against "ab" gives 0, a shorter first
    // text gives -1, and otherwise the result is the difference of the first unequal characters,
    // 'C' minus 'A' being 2. The last argument turns on case folding.
    EXPECT_EQ(patcmp("abc", 3, "ab", 2, 0), 0);
    EXPECT_EQ(patcmp("a", 1, "ab", 2, 0), -1);
    EXPECT_EQ(patcmp("ab", 2, "AB", 2, 0), 'a' - 'A');
    EXPECT_EQ(patcmp("ab", 2, "AB", 2, 1), 0);
    EXPECT_EQ(patcmp("C", 1, "A", 1, 0), 2);
    const char pat[] = "(a|b)\"|\"[|]|x";
    // patfind skips parentheses, quoted text and brackets. In "(a|b)\"|\"[|]|x" the bars at 2, 6
    // and 9 are inside those, so the one at 11 is found.
    EXPECT_EQ(patfind(pat, pat + std::strlen(pat), '|'), pat + 11);
    EXPECT_EQ(patclose(pat, pat + std::strlen(pat), '('), pat + 4);
    const char nest[] = "((x)(y))z";
    // Nesting is counted: the ')' at 3 closes the inner group and the one at 7 closes the outer
    // one.
    EXPECT_EQ(patclose(nest, nest + 9, '('), nest + 7);
    const char bang[] = "!\"!\"!x";
    // The quoted '!' at 2 is skipped, so the bang at 4 closes.
    EXPECT_EQ(patclose(bang, bang + 6, '!'), bang + 4);
    const char text[] = "ab:cd";
    EXPECT_EQ(skippast(text, ':'), text + 3);
    // skippast points just past the character, or at the terminating nul when the character is
    // absent.
    EXPECT_EQ(skippast(text, '#'), text + 5);
}

// editmsg(code) gives the quoted message of user edit code minus 50. Leading blanks are skipped,
// an unclosed quote runs to the end, and rows without a message and codes outside the table give
// nullptr.
TEST_F(Patterns, Messages)
{
    define({{"A", "  'Enter a code' **"}, {"B", "**"}, {"C", "'open"}});
    EXPECT_STREQ(editmsg(50), "Enter a code");
    EXPECT_EQ(editmsg(51), nullptr);
    EXPECT_STREQ(editmsg(52), "open");
    EXPECT_EQ(editmsg(49), nullptr);
    EXPECT_EQ(editmsg(53), nullptr);
    std::string field = "xy";
    EXPECT_EQ(patcheck(field.data(), 2, "'Enter a code' **"), 1) << "the message is no element";
}

// Edits files in a temporary product and data tree.
class EditsFiles : public ::testing::Test {
protected:
    // Serves as both the data tree and the product tree.
    TempDir tmp;
    EnvGuard env;

    void SetUp() override
    {
        values_reset_for_test();
        // Points the data and product roots at the temporary tree, clears the directory and global
        // overrides, and points the config file and zrpath at missing files. base_reset_for_test
        // then makes the base module read these settings again.
        env.set("QXDATA", tmp.path());
        env.set("QXPROG", tmp.path());
        env.unset("QXDIR");
        env.unset("QXGLOB");
        env.set("QXCONFIG", tmp.file("none.cfg"));
        qxprog_set_zrpath_for_test(tmp.file("no-zrpath").c_str());
        base_reset_for_test();
        // These directories hold the data edits of "cust" and the global edits file.
        make_dirs(tmp.file("zarnel/cust"));
        make_dirs(tmp.file("zr/lib"));
    }
    void TearDown() override
    {
        values_reset_for_test();
        base_reset_for_test();
    }
    // Copies the loaded table into pairs up to the terminating row. A null table gives an empty
    // list.
    std::vector<std::pair<std::string, std::string>> rows() const
    {
        std::vector<std::pair<std::string, std::string>> r;
        for (const editdef* e = useredits; e && e->name[0]; ++e)
            r.emplace_back(e->name, e->pattern);
        return r;
    }
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(EditsFiles, NoFilesNoTable)
{
    EXPECT_EQ(loadedits("cust"), 0);
    EXPECT_EQ(useredits, nullptr);
}

// The data file is read first and the global file after it. Rows without a colon or with a name
// longer than the table holds are left out, the \r\n endings are stripped, and the blanks around "
// ** " are kept.
TEST_F(EditsFiles, DataFileFirstThenGlobal)
{
    write_file(tmp.file("zarnel/cust/edits"), ":a comment\r\nZIP:{*}\r\nPH: ** \r\nnocolon\r\nTOOLONGNAME:*\r\n");
    write_file(tmp.file("zr/lib/edits"), "ZIP:*\nG:\"G\"");
    int size = loadedits("cust");
    EXPECT_EQ(rows(), (Rows{{"ZIP", "{*}"}, {"PH", " ** "}, {"ZIP", "*"}, {"G", "\"G\""}}));
    // From each line's first ':' on, the comment and the name too long for the table included.
    EXPECT_EQ(size, 10 + 4 + 5 + 2 + 2 + 4);
    std::string field = "12345";
    // Lookup takes the first matching row, so the data file's "{*}" ZIP hides the global "*" one.
    EXPECT_EQ(patcheck(field.data(), 5, "ZIP"), 1) << "the data file's ZIP hides the global one";
}

TEST_F(EditsFiles, GlobalFromQxglob)
{
    write_file(tmp.file("mine.edt"), "X:\"X\"\n");
    write_file(tmp.file("zr/lib/other"), "Y:\"Y\"\n");
    // QXGLOB can be a path to a file, or a bare name looked up in zr/lib. Each change needs
    // base_reset_for_test to take effect.
    env.set("QXGLOB", tmp.file("mine.edt"));
    base_reset_for_test();
    EXPECT_EQ(loadedits("cust"), 4);
    EXPECT_EQ(rows(), (Rows{{"X", "\"X\""}}));
    env.set("QXGLOB", "other");
    base_reset_for_test();
    EXPECT_EQ(loadedits("cust"), 4);
    EXPECT_EQ(rows(), (Rows{{"Y", "\"Y\""}}));
    env.set("QXGLOB", "gone");
    base_reset_for_test();
    EXPECT_EQ(loadedits("cust"), 0);
    EXPECT_EQ(rows(), (Rows{{"Y", "\"Y\""}})) << "a failed load keeps the table";
}

TEST_F(EditsFiles, EmptyFileGivesAnEmptyTable)
{
    write_file(tmp.file("zr/lib/edits"), ":only a comment\n");
    // The size counts ":only a comment", 15 characters, and the table exists but starts with its
    // end row.
    EXPECT_EQ(loadedits("cust"), 15);
    ASSERT_NE(useredits, nullptr);
    EXPECT_EQ(useredits[0].name[0], '\0');
}

TEST_F(EditsFiles, LinesWithoutPatternsStillClaimTheBlock)
{
    struct Case {
        const char* text;
        int size;
    };
    // Per these sizes, each line counts from its first colon to its end, and a file with no colon
    // at all still gives 1.
    const Case cases[] = {
        {"nocolon\n", 1}, {"\n\n", 1}, {"A:\n", 1}, {"::\n", 2}, {"A:b:c\n", 4},
        {"LONGNAME9:xyz\n", 4}, {":\n:\n:\n", 3},
    };
    for (const Case& c : cases) {
        write_file(tmp.file("zr/lib/edits"), c.text);
        EXPECT_EQ(loadedits("cust"), c.size) << c.text;
    }
}

// Pointers into tables from earlier loads, and an erredit that points at a table name, must stay
// valid across later reloads.
TEST_F(EditsFiles, ReloadKeepsWhatEarlierResultsPointAt)
{
    write_file(tmp.file("zr/lib/edits"), "ZIP:{*}\nSELF:SELF\n");
    ASSERT_GT(loadedits("cust"), 0);
    const editdef* row = useredits;
    const char* pattern = row->pattern;
    std::string field = "ab";
    AbortPoint armed;
    // The nesting error leaves the name of the edit being checked, in the table.
    EXPECT_THROW(editcheck(field.data(), 2, useredit("SELF")), AbortJump);
    EXPECT_EQ(errnum, 34);
    const char* failed = erredit;
    write_file(tmp.file("zr/lib/edits"), "OTHER:{*}\n");
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(loadedits("cust"), 0);
    EXPECT_STREQ(useredits[0].name, "OTHER");
    EXPECT_STREQ(row->name, "ZIP");
    EXPECT_STREQ(pattern, "{*}");
    EXPECT_STREQ(failed, "SELF");
}

} // namespace
