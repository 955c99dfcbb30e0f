/*
 * Tests the field editor. infield, infld, getfield and getfield's hidden and edit forms run a
 * whole input from queued keys, while fldstart, fldkey, fldcursor, fldredraw, fldmarks, fldend and
 * editrec work on a caller's fieldrec. SetUp covers rows 0 to 24 with dots so that any write
 * outside a field's cells shows in plane_row. It also counts bells through basehooks and turns
 * running out of keys into a KeysRanOut exception. ClientField adds a LinkPeer whose messages play
 * the client end of a socket pair, and RecordingRemote lists what a remote is told.
 */
#include "support/screen_fixture.h"

#include "base/basehooks.h"
#include "base/errstate.h"
#include "terminal/brkhandler.h"
#include "dialogs/fldedit.h"
#include "link_peer.h"
#include "support/remote_fake.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"
#include "support/testutil.h"
#include "values/editpat.h"
#include "dialogs/testreset.h"
#include "values/testreset.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Counted through the bell hook; tests reset it before each input they check.
int bells = 0;
void count_bell() { ++bells; }

// Thrown out of the editor once its queued keys are used up; each test either catches it or
// expects it.
struct KeysRanOut {};
// A test whose keys do not end the input fails instead of waiting forever.
void keys_ran_out() { throw KeysRanOut{}; }

class FieldEditor : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        dialogs_reset_for_test();
        values_reset_for_test();
        saved = display;
        savedhooks = basehooks();
        basehooks().bell = count_bell;
        bells = 0;
        display.needenter = 0;
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        set_input_lost_handler(keys_ran_out);
        // Dots on all 25 rows, row 24 included, so cells a field must not touch can be compared
        // with a row of dots.
        for (int r = 0; r < 25; ++r)
            showraw(std::string(80, '.').c_str(), r, 0);
    }
    void TearDown() override
    {
        display = saved;
        basehooks() = savedhooks;
        set_input_lost_handler(nullptr);
        dialogs_reset_for_test();
        values_reset_for_test();
        ScreenTest::TearDown();
    }
    static void keys(const char* text) { keystr_parse(text, -1); }
    // Reads back the terminal plane, so the checks see what was actually echoed, not only the
    // caller's buffer.
    static std::string row_text(int row, int col, int n) { return plane_row(row).substr(col, n); }

    DisplaySettings saved{};
    BaseHooks savedhooks{};
};

// result is the key that ended the input, 13 being what [ENTR] gives; bells is how many times the
// bell hook ran.
struct KeyCase {
    const char* start; // the field, its length is the field's
    int startpos;
    const char* keys;
    int needenter;
    int result;
    const char* after;
    int bells;
};

TEST_F(FieldEditor, KeysOnAWholeField)
{
    // With needenter 0, the tenth typed character or a move past either end ends the input with
    // 13. With needenter 1, the eleventh character rings the bell instead and Enter is needed.
    // [CLEF] blanks from the cursor on, [DELC] pulls the rest left, [INSC] opens a blank and drops
    // the last character, and [PRTC] moves just past the text, so on abc from place 0, Z lands at
    // place 3.
    const KeyCase cases[] = {
        {"          ", 0, "abcdefghij", 0, 13, "abcdefghij", 0},
        {"          ", 0, "abcdefghijk[ENTR]", 1, 13, "abcdefghij", 1},
        {"abcdefghij", 9, "[CRGT]", 0, 13, "abcdefghij", 0},
        {"abcdefghij", 9, "[CRGT][ENTR]", 1, 13, "abcdefghij", 1},
        {"abcdefghij", 0, "[CLFT]", 0, 13, "abcdefghij", 0},
        {"abcdefghij", 3, "[CLEF]", 0, 13, "abc       ", 0},
        {"abcdefghij", 0, "[CLEF]x[ENTR]", 0, 13, "x         ", 0},
        {"abcdefghij", 2, "[DELC][ENTR]", 0, 13, "abdefghij ", 0},
        {"abcdefghij", 2, "[INSC]X[ENTR]", 0, 13, "abXcdefghi", 0},
        {"abcdefghij", 2, "[BS  ]Z[ENTR]", 0, 13, "aZcdefghij", 0},
        {"abc       ", 0, "[PRTC]Z[ENTR]", 0, 13, "abcZ      ", 0},
        {"          ", 0, "[RTAB]Z[LTAB]Y[ENTR]", 0, 13, " Y      Z ", 0},
        {"          ", 0, "[RTAB][RTAB]Z[ENTR]", 0, 13, "         Z", 0},
        {"          ", 0, "[HOME]a[ENTR]", 0, 13, "a         ", 0},
    };
    for (const KeyCase& c : cases) {
        display.needenter = c.needenter;
        bells = 0;
        std::string field = c.start;
        fldstartpos = c.startpos;
        keys(c.keys);
        // -2 is never a key, so a thrown KeysRanOut also shows as a wrong result.
        int result = -2;
        try {
            // Length 10 on row 5 from column 3; the row is checked too, so the echo must match the
            // field.
            result = infield(field.data(), 10, 5, 3, 0, nullptr);
        } catch (const KeysRanOut&) {
            ADD_FAILURE() << c.keys << " did not end the input";
        }
        EXPECT_EQ(result, c.result) << c.keys;
        EXPECT_EQ(field, c.after) << c.keys;
        EXPECT_EQ(bells, c.bells) << c.keys;
        EXPECT_EQ(row_text(5, 3, 10), c.after) << c.keys;
        drop_keys();
    }
}

TEST_F(FieldEditor, NumberEditsTakeOnlyNumberCharacters)
{
    std::string field(8, ' ');
    keys("1a-2,3 b.[ENTR]");
    // Edit 9 keeps digits, minus, comma, blank and dot. From 1a-2,3 b. the a and b are dropped,
    // leaving seven characters, so the eighth place stays blank.
    EXPECT_EQ(infld(field.data(), 8, 8, 0, 0, 9, nullptr, 0, 0), 13);
    EXPECT_EQ(field, "1-2,3 . ");
}

TEST_F(FieldEditor, ExitKeys)
{
    // A zero-terminated list of exit keys.
    static const int exits[] = {K_DUPL, K_CRGT, 0};
    std::string field = "ab   ";
    keys("x[DUPL]");
    EXPECT_EQ(infld(field.data(), 5, 5, 0, 0, 0, exits, 0, 0), K_DUPL);
    fldstartpos = 4;
    keys("[CRGT]");
    // [CRGT] exits from the field's last place, here place 4 of 5.
    EXPECT_EQ(infld(field.data(), 5, 5, 0, 0, 0, exits, 0, 0), K_CRGT) << "an exit key at the field's end";
    keys("[DMAP]");
    // FLD_F6 makes [DMAP] end the input even with no exit list.
    EXPECT_EQ(infld(field.data(), 5, 5, 0, 0, 0, nullptr, FLD_F6, 0), K_DMAP);
    EXPECT_EQ(isexitkey(exits, K_DUPL), 1);
    // isexitkey answers 0 for K_CRGT although it is in the list, while inlist finds it.
    EXPECT_EQ(isexitkey(exits, K_CRGT), 0);
    EXPECT_EQ(isexitkey(nullptr, K_DUPL), 0);
    EXPECT_EQ(inlist(exits, K_CRGT), 1);
    EXPECT_EQ(inlist(exits, 13), 0);
}

TEST_F(FieldEditor, InsertMode)
{
    std::string field = "abcdefghij";
    keys("[INSC]X[ENTR]");
    // Under FLD_INSERT, [INSC] opens a blank and X is inserted as well, so two characters fall off
    // the end.
    EXPECT_EQ(infld(field.data(), 10, 10, 0, 0, 0, nullptr, FLD_INSERT, 0), 13);
    EXPECT_EQ(field, "X abcdefgh") << "the opened blank and the typed character's own";

    std::string wide(40, 'w');
    keys("[INSC]X[ENTR]");
    // A 40-character field shown 20 wide without FLD_INSERT. [INSC] only rings once, and X
    // overwrites the first w.
    EXPECT_EQ(infld(wide.data(), 40, 20, 0, 0, 0, nullptr, 0, 0), 13);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(wide, "X" + std::string(39, 'w'));
}

TEST_F(FieldEditor, ScrollingAndMarkers)
{
    std::string field = std::string(30, 'a') + std::string(10, ' ');
    fieldrec r{};
    r.text = field.data();
    r.length = 40;
    r.row = 2;
    r.col = 10;
    r.width = 20;
    r.flags = FLD_MARKS;
    // The > marker goes in the cell right of the window, column 10 + 20 = 30, while text lies past
    // the window.
    fldstart(&r);
    EXPECT_EQ(plane_row(2)[30], '>') << "text lies right of the window";
    r.cursor = 20;
    // With cursor 20 in a 20-wide window, the scroll becomes 5 and the cursor shows at column 10 +
    // 20 - 5 = 25.
    fldcursor(&r);
    EXPECT_EQ(r.scroll, 5);
    EXPECT_EQ(curcol, 10 + 15);
    r.cursor = 39;
    // Cursor 39 scrolls as far as 40 - 20 = 20, the last window, and the marker clears.
    fldcursor(&r);
    EXPECT_EQ(r.scroll, 20);
    EXPECT_EQ(plane_row(2)[30], ' ') << "the window reached the end";
    EXPECT_EQ(row_text(2, 10, 20), std::string(10, 'a') + std::string(10, ' '));
    r.cursor = 2;
    fldcursor(&r);
    EXPECT_LE(r.scroll, 2) << "the cursor stays inside the window";
    // fldend shows the field from the start again and keeps the last cursor in lastcursor.
    fldend(&r);
    EXPECT_EQ(r.scroll, 0);
    EXPECT_EQ(r.lastcursor, 2);
    EXPECT_EQ(row_text(2, 10, 20), std::string(20, 'a'));
}

TEST_F(FieldEditor, NarrowWindowsKeepTheCursorInside)
{
    // Eight letters into seven places, moves past both ends, tabs, deletes and one insert. The
    // same sequence must give xbcdzyg and exactly one bell at every width.
    const int keyseq[] = {'a',    'b',    'c',    'd',    'e',    'f',    'g',    'h',    K_CLFT, K_CLFT, K_CLFT,
                          K_CLFT, K_CLFT, K_CLFT, K_CLFT, K_CRGT, K_CRGT, K_CRGT, K_CRGT, K_CRGT, K_LTAB, 'x',
                          K_RTAB, K_BS,   K_DELC, K_PRTC, K_CLFT, K_INSC, 'y',    K_CLFT, K_CLFT, 'z'};
    for (int width : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::string field(7, ' ');
        fieldrec r{};
        r.text = field.data();
        r.length = 7;
        r.row = 4;
        r.col = 10;
        r.width = width;
        bells = 0;
        fldstart(&r);
        for (int key : keyseq) {
            SCOPED_TRACE("key " + std::to_string(key) + " on «" + field + "»");
            fldkey(&r, key);
            EXPECT_EQ(row_text(4, 0, 10), std::string(10, '.'));
            EXPECT_EQ(row_text(4, 10 + width, 70 - width), std::string(70 - width, '.')) << "written past the window";
            // The window always shows the slice of the field that starts at scroll.
            EXPECT_EQ(row_text(4, 10, width), field.substr(r.scroll, width));
            EXPECT_EQ(currow, 4);
            // The cursor may stand at column 10 + width only when it is after the field's last
            // place.
            if (r.cursor < r.length) {
                EXPECT_GE(curcol, 10);
                EXPECT_LT(curcol, 10 + width);
            }
            EXPECT_EQ(curcol, 10 + r.cursor - r.scroll);
        }
        EXPECT_EQ(field, "xbcdzyg") << "the same edit at every width";
        EXPECT_EQ(bells, 1) << "only the character past the end";
    }
}

TEST_F(FieldEditor, FieldOverTheRowEnd)
{
    std::string field(20, ' ');
    fieldrec r{};
    r.text = field.data();
    r.length = 20;
    r.width = 20;
    r.row = 4;
    // Column 70 plus cursor 12 is column 82, which wraps to row 5, column 2.
    r.col = 70;
    r.cursor = 12;
    fldcursor(&r);
    EXPECT_EQ(currow, 5);
    EXPECT_EQ(curcol, 2);
}

TEST_F(FieldEditor, StartCursor)
{
    std::string field = "abc       ";
    // -1 puts the cursor after the text, at 3, and the editor sets fldstartpos back to 0. A start
    // of 50 is held to the last place, 9.
    fldstartpos = -1;
    keys("[ENTR]");
    infield(field.data(), 10, 0, 0, 0, nullptr);
    EXPECT_EQ(fldedit_last().lastcursor, 3);
    EXPECT_EQ(fldstartpos, 0);
    fldstartpos = 50;
    keys("[ENTR]");
    infield(field.data(), 10, 0, 0, 0, nullptr);
    EXPECT_EQ(fldedit_last().lastcursor, 9);
}

TEST_F(FieldEditor, HighlightWhileEditing)
{
    attrnormal = 0x07;
    attrinverse = 0x70;
    std::string field = "ab  ";
    keys("[ENTR]");
    // After the input, the field's cells at row 1, columns 1 to 4, are back to attrnormal.
    infld(field.data(), 4, 4, 1, 1, 0, nullptr, FLD_HILITE, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scrimage.attrs[80 + 1 + i], 0x07);
}

TEST_F(FieldEditor, FieldsOnTheConsole)
{
    struct Case {
        const char* what;
        bool hidden;
        int width, row, col, edit;
        const char* keys;
        const char* value;
        const char* shown;
    };
    // Under edit 2, the first Enter on 99:00 does not end the input. After [CLEF], 7:5:3 is
    // accepted and is stored and shown as 07:05:03.
    const Case cases[] = {
        {"edited until the value passes", false, 8, 3, 0, 2, "99:00[ENTR][CLEF]7:5:3[ENTR]", "07:05:03", "07:05:03"},
        {"hidden", true, 6, 7, 4, 0, "abc[ENTR]", "abc   ", "######"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string field(c.width, ' ');
        keys(c.keys);
        int got = c.hidden ? getfield_hidden(field.data(), c.width, c.row, c.col, c.edit)
                           : getfield(field.data(), c.width, c.row, c.col, c.edit);
        EXPECT_EQ(got, 13);
        EXPECT_EQ(field, c.value);
        EXPECT_EQ(row_text(c.row, c.col, c.width), c.shown);
    }
}

// Typed characters of a hidden field never show, not even before it is accepted.
TEST_F(FieldEditor, HiddenFieldEchoesHashFromTheFirstKey)
{
    struct Case {
        const char* keys;
        const char* shown;
    } cases[] = {{"a", "#     "}, {"ab c", "## #  "}, {"abc[CLFT][DELC]", "##    "}, {"[INSC]x", "#     "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string field(6, ' ');
        keys(c.keys);
        EXPECT_THROW(getfield_hidden(field.data(), 6, 7, 4, 0), KeysRanOut);
        EXPECT_EQ(row_text(7, 4, 6), c.shown);
        std::string plain(6, ' ');
        keys(c.keys);
        EXPECT_THROW(getfield(plain.data(), 6, 8, 4, 0), KeysRanOut);
        EXPECT_NE(row_text(8, 4, 6), c.shown) << "a plain field shows its text";
    }
}

TEST_F(FieldEditor, AUserEditIsEditedAgainFromTheFirstMismatch)
{
    // A user edit table of one entry and an empty end entry.
    editdef table[] = {{"ABCD", "\"AB\"\"CD\""}, {}};
    useredits = table;
    std::string code = "ABXY";
    // ABXY fails at Enter, and the editor comes back at place 2, the first place that differs from
    // ABCD, so CD overwrites XY.
    keys("[ENTR]CD");
    EXPECT_EQ(getfield(code.data(), 4, 3, 20, 50), 13);
    EXPECT_EQ(code, "ABCD");
}

TEST_F(FieldEditor, BreakEndsTheInput)
{
    brk_set(BrkDisp{BrkDisp::Handler, brk_handler});
    std::string field(6, ' ');
    int depth = brk_depth();
    keys("ab[BRKY]cd");
    bool thrown = false;
    // The break key throws BreakJump from the handler pushed here. The characters before it stay,
    // those after it are never read, and the depth returns to its start.
    brk_push();
    brk_set_handler(brk_handler);
    try {
        getfield(field.data(), 6, 0, 0, 0);
    } catch (const BreakJump&) {
        thrown = true;
    }
    brk_pop_quiet();
    EXPECT_TRUE(thrown) << "the break goes on to the enclosing handler";
    EXPECT_EQ(field, "ab    ");
    EXPECT_EQ(brk_depth(), depth);
}

TEST_F(FieldEditor, TheRemoteIsToldOfTheFieldInOrder)
{
    // A link that goes away makes each call end with K_BRKY. calls lists what RecordingRemote saw,
    // in order.
    struct Case {
        const char* what;
        int (*edit)(char* text);
        std::vector<std::string> calls;
    } cases[] = {
        {"a hidden field is marked in its first layout only",
         [](char* text) { return getfield_hidden(text, 8, 6, 30, 0); },
         {"layout 1 6,30 8x1 len 8 hidden", "enter 6,30 8x1 len 8 flags 0", "layout 2 6,30 8x1 len 8"}},
        {"infld lays the field out around its own entry",
         [](char* text) { return infld(text, 8, 5, 2, 3, 0, nullptr, FLD_LAYOUT, 3); },
         {"layout 1 2,3 5x1 len 8", "enter 2,3 5x1 len 8 flags 1", "layout 2 2,3 5x1 len 8"}},
        {"without a layout only the entry",
         [](char* text) { return infld(text, 8, 8, 2, 3, 0, nullptr, 0, 0); },
         {"enter 2,3 8x1 len 8 flags 0"}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so calls holds only that case's messages.
        RecordingRemote remote;
        std::string field(8, ' ');
        EXPECT_EQ(c.edit(field.data()), K_BRKY) << "the link went away: " << c.what;
        EXPECT_EQ(remote.calls, c.calls) << c.what;
    }
}

// A client on the other end of a socket pair.
class ClientField : public FieldEditor {
protected:
    void SetUp() override
    {
        FieldEditor::SetUp();
        // The peer is made after FieldEditor's setup and destroyed before its teardown.
        link.emplace();
    }
    void TearDown() override
    {
        link.reset();
        FieldEditor::TearDown();
    }
    static std::string message(int type, const std::vector<int>& words, const std::string& records = "", int reclen = 0)
    {
        return LinkPeer::message(type, words, records, reclen);
    }
    void give(const std::string& bytes) { link->give(bytes); }
    std::vector<int> sent_types() { return link->sent_types(); }

    std::optional<LinkPeer> link;
};

TEST_F(ClientField, HiddenFieldComesFromFieldLeave)
{
    // The client answers with a field-leave message carrying key 13 and eight characters of text;
    // the console still shows only #.
    give(message(CM_FIELD_LEAVE, {0, 13, 0, 0, 0, 0, 0, 0, 0}, "secret  ", 8));
    std::string field(8, ' ');
    EXPECT_EQ(getfield_hidden(field.data(), 8, 6, 30, 0), 13);
    EXPECT_EQ(field, "secret  ");
    EXPECT_EQ(row_text(6, 30, 8), "########");
    // Layout, enter, layout: the same order RecordingRemote saw for a hidden field.
    EXPECT_EQ(sent_types(), (std::vector<int>{CM_FIELD_LAYOUT, CM_FIELD_ENTER, CM_FIELD_LAYOUT}));
}

TEST_F(ClientField, BreakKeyWhileWaiting)
{
    // Two ordinary keys and then a break arrive while the editor waits for the field to be left.
    give(message(CM_KEY_INPUT, {2, 0, 'x', 'y'}));
    give(message(CM_KEY_INPUT, {1, 0, K_BRKY}));
    std::string field = "old ";
    EXPECT_EQ(infld(field.data(), 4, 4, 0, 0, 0, nullptr, 0, 0), K_BRKY);
    EXPECT_EQ(field, "old ") << "ordinary keys change nothing";
}

TEST_F(ClientField, StuffedKeysFirstOnTheConsole)
{
    // The client's text and K_SAVE decide the result even though ab is queued on the console, and
    // only an enter message goes out.
    give(message(CM_FIELD_LEAVE, {0, K_SAVE, 0, 0, 0, 0, 0, 0, 0}, "abXY", 4));
    std::string field(4, ' ');
    keys("ab");
    EXPECT_EQ(infld(field.data(), 4, 4, 0, 0, 0, nullptr, 0, 0), K_SAVE);
    EXPECT_EQ(field, "abXY");
    EXPECT_EQ(sent_types(), (std::vector<int>{CM_FIELD_ENTER}));
}

// ---- Fields of no length, caller's records, redraw and the F6 arrow ----

int attr_of(int row, int col) { return scrimage.attrs[row * 80 + col]; }
// A caller's record of the whole text, shown in width cells at (row, col).
fieldrec record(std::string& text, int width, int row, int col, int flags = 0)
{
    // Cursor and scroll start at zero from the value initialisation.
    fieldrec r{};
    r.text = text.data();
    r.length = static_cast<int>(text.size());
    r.width = width;
    r.row = row;
    r.col = col;
    r.flags = flags;
    return r;
}
// The end-of-field glyph that the end marker shows.
const char END_MARK = 16;

// A field of length 0 between guard bytes: no key may write outside it.
TEST_F(FieldEditor, AnEmptyFieldTakesNothing)
{
    // Each key that would type, delete, insert or move is tried on the zero-length field between <
    // and >. All end with 13, and with needenter 0 the input ends without Enter.
    struct Case {
        const char* keys;
        int needenter;
        int insert;
    } cases[] = {
        {"[RTAB]x", 0, 0},           {"[PRTC]x", 0, 0}, {"[DPRT]x", 0, 0},     {"[RTAB]x[ENTR]", 1, 0},
        {"[RTAB][DELC][ENTR]", 0, 0}, {"[RTAB][INSC][ENTR]", 0, 0}, {"[RTAB]x", 0, FLD_INSERT},
        {"[RTAB][BS  ][ENTR]", 1, FLD_INSERT}, {"[RTAB][CLEF][ENTR]", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        display.needenter = c.needenter;
        std::string guard = "<>";
        keys(c.keys);
        // The field starts after < and has length and width 0 on row 3.
        EXPECT_EQ(infld(guard.data() + 1, 0, 0, 3, 0, 0, nullptr, c.insert, 0), 13);
        EXPECT_EQ(guard, "<>") << "written outside the field";
        EXPECT_EQ(fldedit_last().lastcursor, 0);
        drop_keys();
    }
    std::string guard = "<>";
    keys("[RTAB]x");
    EXPECT_EQ(infield(guard.data() + 1, 0, 3, 0, 0, nullptr), 13);
    EXPECT_EQ(guard, "<>") << "through infield";
}

// The caller's record is edited as it stands: its cursor and scroll stay.
TEST_F(FieldEditor, EditrecEditsTheCallersRecord)
{
    static const int exits[] = {K_DUPL, 0};
    // cursor is the record's own. A defkey other than 13 goes through editrec_key, and that key is
    // returned when the cursor leaves either end or the last place is filled; an exit key or Enter
    // returns itself.
    struct Case {
        const char* what;
        int cursor;
        const char* keys;
        int defkey;
        int result;
        const char* after;
    } cases[] = {
        {"typed where its cursor stands", 4, "XY[ENTR]", 13, 13, "abcdXYghij"},
        {"left at the end gives the default key", 9, "[CRGT]", 27, 27, "abcdefghij"},
        {"left at the start gives the default key", 0, "[CLFT]", K_DTAB, K_DTAB, "abcdefghij"},
        {"filled to the end", 8, "yz", 99, 99, "abcdefghyz"},
        {"an exit key of its list", 2, "q[DUPL]", 13, K_DUPL, "abqdefghij"},
        {"Enter is Enter", 2, "[ENTR]", 27, 13, "abcdefghij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string field = "abcdefghij";
        fieldrec r = record(field, 10, 6, 20);
        r.exitkeys = exits;
        r.cursor = c.cursor;
        fldstartpos = 5; // infld's start cursor; a caller's record does not use it
        keys(c.keys);
        int got = -2;
        try {
            // 13 means plain editrec, so both entry points are covered by one table.
            got = c.defkey == 13 ? editrec(&r) : editrec_key(&r, c.defkey);
        } catch (const KeysRanOut&) {
            ADD_FAILURE() << "the keys did not end the input";
        }
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(field, c.after);
        EXPECT_EQ(row_text(6, 20, 10), c.after);
        EXPECT_EQ(fldstartpos, 5) << "left for the next infld";
        EXPECT_EQ(brk_depth(), 0);
        drop_keys();
    }
}

TEST_F(FieldEditor, EditrecKeepsTheScrollOfItsRecord)
{
    std::string field = std::string(30, 'a') + "bcdefghijk";
    fieldrec r = record(field, 20, 2, 0);
    // Cursor 35 in a window scrolled to 20. Z lands at place 35, the cursor ends at 36, and
    // lastscroll keeps 20 while scroll returns to 0.
    r.cursor = 35;
    r.scroll = 20;
    keys("Z[ENTR]");
    EXPECT_EQ(editrec(&r), 13);
    EXPECT_EQ(field.substr(35, 2), "Zh") << "typed at its own cursor";
    EXPECT_EQ(r.lastcursor, 36);
    EXPECT_EQ(r.lastscroll, 20);
    EXPECT_EQ(r.scroll, 0) << "shown from the start after the input";
    EXPECT_EQ(row_text(2, 0, 20), std::string(20, 'a'));
}

// A break during editrec reaches the enclosing handler after its own context is popped.
TEST_F(FieldEditor, BreakInEditrec)
{
    std::string field(6, ' ');
    fieldrec r = record(field, 6, 0, 0);
    keys("ab[BRKY]cd");
    brk_push();
    brk_set_handler(brk_handler);
    bool thrown = false;
    try {
        editrec(&r);
    } catch (const BreakJump&) {
        thrown = true;
    }
    brk_pop_quiet();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(field, "ab    ");
    EXPECT_EQ(brk_depth(), 0);
}

TEST_F(FieldEditor, FldredrawShowsTheWindowAgain)
{
    attrnormal = 0x07;
    attrinverse = 0x70;
    std::string field = std::string(25, 'x') + std::string(7, ' ') + "tail" + std::string(4, ' ');
    // A 40-character record scrolled to 10 in a 20-cell window at column 5, highlighted and
    // marked.
    fieldrec r = record(field, 20, 8, 5, FLD_HILITE | FLD_MARKS);
    r.scroll = 10;
    fldredraw(&r);
    EXPECT_EQ(row_text(8, 5, 20), field.substr(10, 20));
    // tail sits at places 32 to 35, past the window's last place, 29, so > goes in column 5 + 20 =
    // 25.
    EXPECT_EQ(row_text(8, 25, 1), ">") << "text lies right of the window";
    EXPECT_EQ(row_text(8, 0, 5), ".....");
    EXPECT_EQ(row_text(8, 26, 10), std::string(10, '.'));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(attr_of(8, 5 + i), 0x70) << i;
    EXPECT_EQ(attr_of(8, 4), attrnormal);
    EXPECT_EQ(r.startwidth, 20);

    // With tail blanked, nothing lies right of the window, and with flag 0x20 set the end marker
    // replaces >.
    field.replace(32, 4, "    ");
    r.flags = FLD_MARKS | 0x20; // the more-text marker shows
    fldredraw(&r);
    EXPECT_EQ(plane_row(8)[25], END_MARK) << "nothing right of the window: the end marker";
    EXPECT_EQ(row_text(8, 5, 20), field.substr(10, 20));
}

// The echo and the redraws write only the field's own cells: on the last
// rows nothing scrolls, and a window wider than the text reads no more of
// the caller's bytes than the field's length.
TEST_F(FieldEditor, WritesStayOnTheFieldsCells)
{
    struct Put {
        int row, col;
        std::string text;
    };
    // shown lists every cell that may change; every other cell must keep the letter its row was
    // filled with.
    struct Case {
        const char* what;
        const char* keys;
        std::string buffer; // the caller's bytes, sized as given
        void (*run)(char* text);
        std::vector<Put> shown; // every cell that changes
        std::string after;      // the caller's bytes afterwards
    };
    const std::string mark(1, END_MARK);
    // A 20-long field at column 70 fills the last 10 cells of its row and the first 10 of the
    // next, and nothing may scroll. For getfield_edit on five characters in a 12-wide window, the
    // end marker goes at column 10 + 12 = 22.
    const Case cases[] = {
        {"a field on row 23 runs on into row 24", "ABCDEFGHIJKLMNO[ENTR]", std::string(20, ' '),
         [](char* t) { infld(t, 20, 20, 23, 70, 0, nullptr, 0, 0); },
         {{23, 70, "ABCDEFGHIJ"}, {24, 0, "KLMNO     "}},
         "ABCDEFGHIJKLMNO     "},
        {"a field on row 24", "ABCDE[ENTR]", std::string(10, ' '),
         [](char* t) { infld(t, 10, 10, 24, 10, 0, nullptr, 0, 0); },
         {{24, 10, "ABCDE     "}},
         "ABCDE     "},
        {"a field on row 22 runs on into row 23", "ABCDEFGHIJKLMNO[ENTR]", std::string(20, ' '),
         [](char* t) { infld(t, 20, 20, 22, 70, 0, nullptr, 0, 0); },
         {{22, 70, "ABCDEFGHIJ"}, {23, 0, "KLMNO     "}},
         "ABCDEFGHIJKLMNO     "},
        {"a control code after the last column of row 23", "", "",
         [](char*) {
             // Column 80 is past the last column, so the control code appears at row 24, column 0.
             cursor_to(23, 80);
             showchar(3);
         },
         {{24, 0, "\x03"}},
         ""},
        {"a control code on row 24", "", "",
         [](char*) {
             cursor_to(24, 5);
             showchar(4);
         },
         {{24, 5, "\x04"}},
         ""},
        {"a window wider than the text, edited until accepted", "X[ENTR]", "abcde",
         [](char* t) { getfield_edit(t, 5, 5, 10, 12, 0); },
         {{5, 10, "Xbcde"}, {5, 22, mark}},
         "Xbcde"},
        {"the same inside a longer record of the caller", "X[ENTR]", "abcdeZZZZZZZ",
         [](char* t) { getfield_edit(t, 5, 5, 10, 12, 0); },
         {{5, 10, "Xbcde"}, {5, 22, mark}},
         "XbcdeZZZZZZZ"},
        {"a window wider than the text, one input", "[CRGT][CRGT]Y[ENTR]", "abcde",
         [](char* t) { infld(t, 5, 12, 5, 10, 0, nullptr, 0, 0); },
         {{5, 10, "abYde"}},
         "abYde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> want;
        // Row r is filled with the letter a plus r, so a stray write or a scroll shows as a wrong
        // letter.
        for (int r = 0; r < 25; ++r) {
            want.emplace_back(80, static_cast<char>('a' + r));
            showraw(want.back().c_str(), r, 0);
        }
        for (const Put& p : c.shown)
            want[p.row].replace(p.col, p.text.size(), p.text);
        // Exactly the caller's size, so that a read past it is caught.
        std::vector<char> text(c.buffer.begin(), c.buffer.end());
        keys(c.keys);
        c.run(text.data());
        EXPECT_EQ(std::string(text.begin(), text.end()), c.after);
        for (int r = 0; r < 25; ++r)
            EXPECT_EQ(plane_row(r), want[r]) << "row " << r;
        drop_keys();
    }
}

TEST_F(ClientField, TheRedrawAfterFieldLeaveReadsOnlyTheFieldsLength)
{
    give(message(CM_FIELD_LEAVE, {0, 13, 0, 0, 0, 0, 0, 0, 0}, "vwxyz", 5));
    std::string record = "abcdeZZZZZZZ";
    // Length 5 inside a 12-byte record shown 12 wide. The leave message's vwxyz replaces only the
    // first five bytes, and cells from column 15 on keep their dots.
    EXPECT_EQ(infld(record.data(), 5, 12, 5, 10, 0, nullptr, 0, 0), 13);
    EXPECT_EQ(record, "vwxyzZZZZZZZ");
    EXPECT_EQ(row_text(5, 10, 5), "vwxyz");
    EXPECT_EQ(row_text(5, 15, 65), std::string(65, '.')) << "the cells past the length";
}

TEST_F(FieldEditor, TheF6ArrowSetting)
{
    // Only QXSHOWF6ARROW set to on, with both FLD_MARKS and FLD_F6, shows the character '\x12' in
    // column 10. Unset, off, or no FLD_F6 shows END_MARK.
    struct Case {
        const char* setting; // null: unset
        int flags;
        char marker;
    } cases[] = {
        {nullptr, FLD_MARKS | FLD_F6, END_MARK},
        {"on", FLD_MARKS | FLD_F6, '\x12'},
        {"on", FLD_MARKS, END_MARK},
        {"off", FLD_MARKS | FLD_F6, END_MARK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + " flags " + std::to_string(c.flags));
        // Reset for each case so each case reads the setting afresh.
        dialogs_reset_for_test();
        EnvGuard env;
        if (c.setting)
            env.set("QXSHOWF6ARROW", c.setting);
        else
            env.unset("QXSHOWF6ARROW");
        std::string field = "ab        ";
        fieldrec r = record(field, 10, 4, 0, c.flags);
        fldstart(&r);
        EXPECT_EQ(plane_row(4)[10], c.marker);
    }
    dialogs_reset_for_test();
    EnvGuard env;
    env.set("QXSHOWF6ARROW", "on");
    std::string field(10, ' ');
    fieldrec r = record(field, 10, 0, 0, FLD_MARKS | FLD_F6);
    fldstart(&r);
    env.set("QXSHOWF6ARROW", "off");
    // With FLD_MARKSTATE cleared and the setting now off, fldmarks still shows '\x12'.
    r.flags &= ~FLD_MARKSTATE;
    fldmarks(&r);
    EXPECT_EQ(plane_row(0)[10], '\x12') << "read once, at the first marker of an F6 field";
}

} // namespace
