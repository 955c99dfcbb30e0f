/*
 * Tests keyhelp(), the screen that lists each key function beside the keys that invoke it. Each
 * script includes a [DBUG] key, and the installed debug hook then copies the screen's characters,
 * attributes and break depth while the help screen is waiting. Tests compare that copy with the
 * built-in table, with key map changes and with renamed functions. After Enter they check that the
 * covered screen, the cursor, the break depth and the key script are all back as SetUp left them.
 * The keyfn_row, keyfn_keys and keyfn_setname lookups are tested directly as well.
 */
#include "support/keymap_fixture.h"
#include "support/screen_fixture.h"

#include "dialogs/install.h"
#include "dialogs/keyhelp.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "dialogs/testreset.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The rows as the operator sees them with the built-in table.
struct Shown {
    const char* name;
    const char* keys;
};
// Indexed by help row number; row_of and col_of give each entry's place on the screen, and entry()
// gives its expected text.
const Shown defaults[KEYFN_ROWS] = {
    {"Print This Table", "Alt-F10"}, {"Cursor Up", "Up"}, {"Cursor Down", "Down"},
    {"Cursor Left", "Left"}, {"Cursor Right", "Right"}, {"Cursor Home", "Home"},
    {"Insert a Character", "F1"}, {"Delete a Character", "F2"}, {"Insert a Line", "F3"},
    {"Delete a Line", "F4"}, {"Record Information", "ESC"}, {"Duplicate Information", "F5"},
    {"Up Tab", "PgUp"}, {"Down Tab", "PgDn"}, {"Left Tab", "ShiftTab"}, {"Right Tab", "Tab"},
    {"Clear to End of Field", "Ctrl-End"}, {"Display Fields", "F6"}, {"Redraw Screen", "Ctrl-L"},
    {"Enter Print Code", "F7"}, {"Display Print Codes", "F8"}, {"Restore Cursor", "N/A"},
    {"Toggle Inverse", "Alt-F9"}, {"Toggle Graphics", "F9"}, {"Display Help Text", "F10"},
    {"Cancel", "Ctrl-C"}, {"Enter Data", "\x10\xff\xff\x03"},
};

// What the debug hook saw while the screen showed.
struct Seen {
    // Each string holds one 80-cell row of scrimage.chars, including nul cells, which the
    // separator row contains.
    std::vector<std::string> rows;
    std::vector<unsigned char> attrs;
    // Break nesting depth when the hook ran; OnlyEnterCloses expects 1 while the screen is up.
    int depth;
};
// A global because the hook is a plain function with no arguments; SetUp and OnlyEnterCloses clear
// it so a hook that never ran leaves rows empty.
Seen seen;

// Each call replaces the earlier copy, so the last [DBUG] in a script is what a test sees.
void look()
{
    seen.rows.clear();
    for (int r = 0; r < 24; ++r)
        seen.rows.emplace_back(reinterpret_cast<const char*>(scrimage.chars) + r * 80, 80);
    seen.attrs.assign(scrimage.attrs, scrimage.attrs + SCR_CELLS);
    seen.depth = brk_depth();
}

// Counts breaks that reach the handler installed by OnlyEnterCloses; it must stay 0 there.
int outer_breaks = 0;
void count_break() { ++outer_breaks; }

class KeyHelp : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        dialogs_install(); // KEYS in key input opens the screen
        dialogs_reset_for_test();
        set_debug_hook(look);
        // Clears any capture left by an earlier test, so the size assertions catch a hook that
        // never ran.
        seen = Seen{};
        outer_breaks = 0;
        // Something to cover and put back.
        for (int r = 0; r < 24; ++r)
            scrfill('a' + r, 0x17, 80, r, 0);
        // Taken after the fill, so every row differs ('a' on row 0, 'b' on row 1, and so on) and
        // any cell left unrestored shows up.
        before = all_rows();
        before_attrs.assign(scrimage.attrs, scrimage.attrs + SCR_CELLS);
        // expect_restored checks that the cursor is back at row 5, column 7.
        cursor_to(5, 7);
    }
    void TearDown() override
    {
        dialogs_reset_for_test();
        ScreenTest::TearDown();
    }

    static std::vector<std::string> all_rows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < 24; ++r)
            rows.push_back(plane_row(r));
        return rows;
    }
    // The name is padded or cut to 22 cells, then one blank and the keys; for example "Delete a
    // Character" (18 chars) becomes "Delete a Character     F2".
    static std::string entry(const char* name, const char* keys)
    {
        char line[80];
        std::snprintf(line, sizeof line, "%-22.22s %s", name, keys);
        return line;
    }
    // Where help row i stands on the screen.
    static int row_of(int i) { return 5 + (i < 14 ? i : i - 14); }
    // Rows 0 to 13 fill the left column on screen rows 5 to 18; rows 14 up go to column 41 from
    // row 5, so row 26 lands on screen row 17, column 41.
    static int col_of(int i) { return i < 14 ? 2 : 41; }
    // Uses .at, so a test where the hook never ran throws instead of reading past the end.
    static std::string at(int i, size_t n) { return seen.rows.at(row_of(i)).substr(col_of(i), n); }

    // Compares characters, attributes, cursor, break depth and the unread key count with the state
    // SetUp recorded.
    void expect_restored()
    {
        EXPECT_EQ(all_rows(), before);
        EXPECT_TRUE(std::memcmp(scrimage.attrs, before_attrs.data(), SCR_CELLS) == 0);
        EXPECT_EQ(currow, 5);
        EXPECT_EQ(curcol, 7);
        EXPECT_EQ(brk_depth(), 0);
        EXPECT_EQ(keystr_count(), 0);
    }

    std::vector<std::string> before;
    std::vector<unsigned char> before_attrs;
};

TEST_F(KeyHelp, ShowsEveryFunctionWithItsKeysAndPutsTheScreenBack)
{
    keystr_parse("[DBUG][ENTR]", -1);
    // Checks that keyhelp leaves the hold nesting as it found it.
    int hold = scrimage.holdlevel;
    keyhelp();
    ASSERT_EQ(seen.rows.size(), 24u);

    std::string title = " Zarnel key functions for MS-DOS ";
    EXPECT_EQ(seen.rows[1].substr(23, title.size()), title);
    // Index 80 + 23 is row 1, column 23; the first and last title cells are inverse.
    EXPECT_EQ(seen.attrs[80 + 23], attrinverse);
    EXPECT_EQ(seen.attrs[80 + 23 + title.size() - 1], attrinverse);
    std::string heading = entry("Function", "Keystroke(s)");
    EXPECT_EQ(seen.rows[3].substr(2, heading.size()), heading);
    EXPECT_EQ(seen.rows[3].substr(41, heading.size()), heading);
    for (int i = 0; i < KEYFN_ROWS; ++i) {
        std::string want = entry(defaults[i].name, defaults[i].keys);
        EXPECT_EQ(at(i, want.size()), want) << "row " << i + 1;
    }
    // The right column holds 13 rows (5 to 17), so screen row 18 is blank there.
    EXPECT_EQ(seen.rows[18].substr(41, 20), std::string(20, ' ')) << "the right column ends a row earlier";
    EXPECT_EQ(seen.rows[21], std::string("\x04") + std::string(78, '\0') + "\x06");
    std::string footer = "Press  \x10\xff\xff\x03  To Continue"; // the Enter label as a button's caption
    // The extra blank after the footer shows that nothing trails the caption.
    EXPECT_EQ(seen.rows[22].substr(28, footer.size() + 1), footer + " ");
    for (int r : {2, 4, 19, 20})
        EXPECT_EQ(seen.rows[r].substr(1, 78), std::string(78, ' ')) << "row " << r;

    expect_restored();
    EXPECT_EQ(scrimage.holdlevel, hold);
}

TEST_F(KeyHelp, ConsoleShowsTheScreenWhileEnterIsAwaited)
{
    // No key script is set, so keyhelp reads this Enter from the console.
    console.push_key(con::vk::enter, con::sc::enter, 13);
    scrhold();
    keyhelp();
    // The restore is still held, so the console shows what the operator saw.
    std::vector<std::string> d = console.dump();
    ASSERT_GE(d.size(), 24u);
    EXPECT_EQ(d[21], "├" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i)
            s += "─";
        return s;
    }() + "┤");
    // The box-drawing characters are three bytes in UTF-8, so the row's text starts at byte 3; row
    // 12 is row_of(7).
    EXPECT_EQ(d[12].substr(0, 3), "│");
    EXPECT_EQ(d[12].substr(3, 27), " Delete a Character     F2 ");
    expect_restored();
    scrrelease();
}

TEST_F(KeyHelp, KeyMapChangesWhatTheRowsShow)
{
    KeyMapDir dir;
    // Each quoted entry gives a code, a scan value and a label; the test expects the first to
    // relabel row 5 and the second, whose label is blank, to give row 10.
    dir.write("map", "'264,0x3B00,F1' '258,0x3C00,        '");
    ASSERT_EQ(loadkeys("map"), 0);
    EXPECT_STREQ(keyfn_keys(5), "F1");
    EXPECT_STREQ(keyfn_keys(10), "SAVE") << "an empty label falls back to the default key text";
    keystr_parse("[DBUG][ENTR]", -1);
    keyhelp();
    for (auto [i, keys] : {std::pair{5, "F1"}, {10, "SAVE"}}) {
        std::string want = entry(defaults[i].name, keys);
        // The blank after the expected text shows that no longer key text is left behind.
        EXPECT_EQ(at(i, want.size() + 1), want + " ");
    }
}

TEST_F(KeyHelp, SetNameReplacesTheDisplayName)
{
    // keyfn_setname returns the index of the row it renamed, or KEYFN_ROWS when no row has the
    // given code.
    EXPECT_EQ(keyfn_setname(260, "Rub Out"), 7);
    EXPECT_EQ(keyfn_setname(13, "A name longer than twenty-two"), 26);
    EXPECT_EQ(keyfn_setname(999, "Nothing"), KEYFN_ROWS);
    keystr_parse("[DBUG][ENTR]", -1);
    keyhelp();
    std::string want = entry("Rub Out", "F2");
    EXPECT_EQ(at(7, want.size() + 1), want + " ");
    // The 22-cell name field shows "A name longer than twe", 22 characters, then the separating
    // blank.
    EXPECT_EQ(at(26, 23), "A name longer than twe ");

    // A null name puts the built-in name back.
    EXPECT_EQ(keyfn_setname(260, nullptr), 7);
    keystr_parse("[DBUG][ENTR]", -1);
    keyhelp();
    want = entry("Delete a Character", "F2");
    EXPECT_EQ(at(7, want.size() + 1), want + " ");
}

TEST_F(KeyHelp, RowTexts)
{
    char text[32], deflt[32];
    // keyfn_row returns 1 for a row in range and fills the displayed keys and the default key
    // text; a row out of range gives 0.
    EXPECT_EQ(keyfn_row(text, sizeof text, deflt, sizeof deflt, 7), 1);
    EXPECT_STREQ(text, "F2");
    EXPECT_STREQ(deflt, "DELC");
    EXPECT_EQ(keyfn_row(text, sizeof text, nullptr, 0, 2), 1);
    EXPECT_STREQ(text, "Down");
    char small[4];
    EXPECT_EQ(keyfn_row(small, sizeof small, deflt, sizeof deflt, 1), 1);
    EXPECT_STREQ(small, "Up");
    // A 5-byte buffer exactly holds "Down" and its terminator.
    EXPECT_EQ(keyfn_row(small, sizeof small, deflt, 5, 2), 1);
    EXPECT_STREQ(deflt, "Down") << "cut to its buffer";
    EXPECT_EQ(keyfn_row(text, sizeof text, deflt, sizeof deflt, KEYFN_ROWS), 0);
    EXPECT_EQ(keyfn_row(text, sizeof text, deflt, sizeof deflt, -1), 0);
    EXPECT_EQ(keyfn_keys(KEYFN_ROWS), nullptr);
}

// Neither a break nor KEYS closes the screen; only Enter does, and the
// break does not reach the level below.
TEST_F(KeyHelp, OnlyEnterCloses)
{
    // A break key, the KEYS key, and ordinary keys ending in a carriage return as Enter; none of
    // them may close the screen before [DBUG] runs.
    const char* scripts[] = {"[BRKY][DBUG][ENTR]", "[KEYS][DBUG][ENTR]", "x[CDWN][DBUG]\r"};
    for (const char* keys : scripts) {
        SCOPED_TRACE(keys);
        seen = Seen{};
        // Set again on each pass; a break swallowed by keyhelp must not reach it.
        brk_set_handler(count_break);
        keystr_parse(keys, -1);
        keyhelp();
        ASSERT_EQ(seen.rows.size(), 24u) << "still showing after the first keys";
        EXPECT_EQ(seen.rows[1].substr(23, 7), " Zarnel");
        EXPECT_EQ(seen.depth, 1);
        expect_restored();
        EXPECT_EQ(outer_breaks, 0);
    }
}

TEST_F(KeyHelp, EndOfInputEndsTheWait)
{
    keystr_parse("x", -1); // then the console, whose input is gone
    keyhelp();
    // Once the console's input has failed, it reports itself no longer alive.
    EXPECT_FALSE(con_input_alive());
    expect_restored();
}

} // namespace
