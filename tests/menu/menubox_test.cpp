/*
 * Tests the console menu box `menubox` and its measuring helpers against the in-memory screen.
 * Each test builds a `menudesc` from a list of items, queues keys with `keystr_parse` and runs the
 * box. Layouts are checked through a debug hook that calls `snapshot` when a queued [DBUG] key is
 * reached, so `seen` and `seen_attrs` hold the rows and colours of the drawn box as it waits.
 * SetUp saves the display settings, fixes the menu colours, sets breaks to be ignored and turns
 * running out of keys into a `NoMoreKeys` exception. TearDown puts the settings back and clears
 * both hooks.
 */
#include "support/screen_fixture.h"

#include "base/errreport.h"
#include "client/client.h"
#include "client/dialogremote.h"
#include "menu/menubox.h"
#include "platform/cp437.h"
#include "platform/signals.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"
#include "support/remote_fake.h"
#include "support/testutil.h"
#include "menu/testreset.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Thrown by the input-lost handler that SetUp installs. A test whose keys run out then ends with
// this exception instead of waiting for input that never comes.
struct NoMoreKeys {};
void no_more_keys() { throw NoMoreKeys{}; }

// A screen row as the console shows it, trailing blanks dropped.
std::string text_row(int row)
{
    std::string out;
    for (int c = 0; c < 80; ++c) {
        unsigned char ch = scrimage.chars[row * 80 + c];
        // Cells holding 255 are read as code 0, so they go through the `linedraw` mapping below.
        if (ch == 255)
            ch = 0;
        // Control codes are stored as screen codes for line drawing, and `linedraw` maps them to
        // the code page characters that `cp437_to_utf8` knows. This lets rows be compared with
        // strings such as "─".
        if (ch < 32)
            ch = linedraw[ch];
        char utf8[4];
        out.append(utf8, cp437_to_utf8(ch, utf8));
    }
    // On an all-blank row `find_last_not_of` returns npos, and npos + 1 wraps to 0, so the row
    // becomes an empty string.
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

// Each snapshot replaces the last one. SetUp empties it, so a hook that never fires leaves size 0,
// which the size checks catch.
std::vector<std::string> seen;
std::vector<unsigned char> seen_attrs;
void snapshot()
{
    seen.clear();
    for (int r = 0; r < 24; ++r)
        seen.push_back(text_row(r));
    // Only rows 0 to 23 are copied, matching the text rows taken above.
    seen_attrs.assign(scrimage.attrs, scrimage.attrs + 24 * 80);
}

// `std::string(n, c)` repeats one byte only, so multi-byte line characters such as "─" need this
// loop.
std::string rep(const char* s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}
std::string sp(int n) { return std::string(n, ' '); }

// The first key goes to the typed-ahead test at the box's start; the
// snapshot is then taken while the drawn box waits.
constexpr const char* DRAWN = "[HOME][DBUG]";

// Distinct colours are put into the colour scheme in SetUp, so `attr_at` can tell which part of
// the box drew a cell.
constexpr int NORMAL = 0x17, INVERSE = 0x71, BORDER = 0x13, SHADOW = 0x08;

// `make` copies the texts into `texts`, because each `menuentry` keeps only a `c_str` pointer.
struct Item {
    char key;
    std::string text;
};

class MenuBoxTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        menu_reset_for_test();
        // TearDown copies this back, so the changes made below and in tests do not leak into later
        // tests.
        saved = display;
        // No shadow by default keeps the expected layouts exact. The width-32 test sets its own
        // shadow.
        display.shadowcols = display.shadowrows = 0;
        display.shadowattr = SHADOW;
        display.nobox = 0;
        display.needenter = 0;
        colorscheme.MenuNormal = NORMAL;
        colorscheme.MenuInverse = INVERSE;
        colorscheme.MenuBorder = BORDER;
        // Breaks are ignored unless a test installs a handler of its own.
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        set_input_lost_handler(no_more_keys);
        // All 25 rows are blanked, including row 24, which `snapshot` does not read.
        // `screen_blank` and the row checks therefore start from an empty screen.
        for (int r = 0; r < 25; ++r)
            showraw(sp(80).c_str(), r, 0);
        seen.clear();
    }
    void TearDown() override
    {
        display = saved;
        set_input_lost_handler(nullptr);
        set_debug_hook(nullptr);
        menu_reset_for_test();
        ScreenTest::TearDown();
    }

    menudesc make(const std::vector<Item>& items, const char* title = "Main")
    {
        menudesc d{};
        // Clearing `texts` leaves the pointers of any earlier `menudesc` dangling, so each test
        // uses one `make` result at a time.
        texts.clear();
        texts.reserve(items.size());
        for (const Item& i : items)
            texts.push_back(i.text);
        // At most `MENU_ITEMS` entries are stored, but `count` takes the full list size.
        for (size_t i = 0; i < items.size() && i < MENU_ITEMS; ++i)
            d.items[i] = menuentry{static_cast<unsigned char>(items[i].key), texts[i].c_str()};
        d.count = static_cast<int>(items.size());
        d.title = title;
        return d;
    }
    // Items a, b, c ... with texts of the given form.
    menudesc lettered(int n, const std::string& text, const char* title = "Main")
    {
        std::vector<Item> items;
        for (int i = 0; i < n; ++i) {
            char num[12];
            std::snprintf(num, sizeof num, "%02d", i + 1);
            // An empty `text` gives numbered texts. For example, i = 13 gives key 'n' and
            // "Item14".
            items.push_back({static_cast<char>('a' + i), text.empty() ? std::string("Item") + num : text});
        }
        return make(items, title);
    }
    static int run(menudesc& d, const char* keys)
    {
        // The whole string is parsed into the key queue before the box starts. Keys that come
        // first are what the box sees as typed ahead.
        keystr_parse(keys, -1);
        return menubox(&d);
    }
    static bool screen_blank()
    {
        for (int r = 0; r < 24; ++r)
            if (!text_row(r).empty())
                return false;
        return true;
    }
    // Reads the attributes from the last snapshot, not from the live screen.
    static int attr_at(int row, int col) { return seen_attrs[row * 80 + col]; }

    std::vector<std::string> texts;
    DisplaySettings saved{};
};

TEST_F(MenuBoxTest, OneColumnLayout)
{
    menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}, {'c', "Gamma"}});
    set_debug_hook(snapshot);
    // The box returns the chosen key in upper case.
    EXPECT_EQ(run(d, (std::string(DRAWN) + "b").c_str()), 'B');
    // Inner 21 x 11 (the footer sets the width), frame at row 5, column 28.
    const std::string in = sp(28) + "│", out = "│";
    // The 13 expected rows cover screen rows 5 to 17. The prompt still shows A, the first item,
    // because the snapshot is taken before 'b' is read.
    const std::vector<std::string> want = {
        sp(28) + "┌" + rep("─", 21) + "┐",
        in + sp(8) + "Main" + sp(9) + out,
        sp(28) + "├" + rep("─", 21) + "┤",
        in + sp(21) + out,
        in + sp(6) + "A - Alpha" + sp(6) + out,
        in + sp(6) + "B - Beta" + sp(7) + out,
        in + sp(6) + "C - Gamma" + sp(6) + out,
        in + sp(21) + out,
        in + sp(6) + "X - Exit " + sp(6) + out,
        in + sp(21) + out,
        sp(28) + "├" + rep("─", 21) + "┤",
        in + " Enter Selection > A" + sp(1) + out,
        sp(28) + "└" + rep("─", 21) + "┘",
    };
    ASSERT_EQ(seen.size(), 24u);
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(seen[r], r >= 5 && r <= 17 ? want[r - 5] : "") << "row " << r;
    // These cells are read from the live screen after `menubox` returns, so the box stays drawn
    // without `MBOX_SAVE`. The raw codes are checked here because `text_row` converts them.
    EXPECT_EQ(scrimage.chars[7 * 80 + 28], 4) << "the rule's own screen codes";
    EXPECT_EQ(scrimage.chars[7 * 80 + 29], 0);
    EXPECT_EQ(scrimage.chars[7 * 80 + 50], 6);

    // The label "A - Alpha" starts at column 28 + 1 + 6 = 35 and has 9 characters, so the bar
    // covers columns 35 to 43.
    for (int c = 35; c < 44; ++c)
        EXPECT_EQ(attr_at(9, c), INVERSE) << "the bar over the label, column " << c;
    EXPECT_EQ(attr_at(9, 44), NORMAL);
    EXPECT_EQ(attr_at(10, 35), NORMAL);
    EXPECT_EQ(attr_at(5, 28), BORDER);
    EXPECT_EQ(attr_at(6, 29), BORDER) << "the title row";
    EXPECT_EQ(attr_at(8, 29), NORMAL) << "from the row above the items";
    EXPECT_EQ(attr_at(14, 29), NORMAL) << "to the help row";
    EXPECT_EQ(attr_at(15, 29), BORDER) << "the rule";
    EXPECT_EQ(attr_at(16, 30), BORDER | 8) << "the prompt";
    EXPECT_EQ(attr_at(16, 29), BORDER);

    // After the choice the prompt row shows the chosen key B on the live screen.
    EXPECT_EQ(text_row(16), in + " Enter Selection > B" + sp(1) + out) << "the answer after the prompt";
    EXPECT_EQ(d.curkey, 'B');
    // The box changes `attrnormal` while it draws and must set it back to 7 before returning.
    EXPECT_EQ(attrnormal, 7) << "the working pair is put back";
    EXPECT_EQ(scrimage.holdlevel, 0);
}

TEST_F(MenuBoxTest, WithoutTitleAndWithTag)
{
    menudesc d = make({{'a', "Alpha"}}, nullptr);
    d.tag = "TAG";
    set_debug_hook(snapshot);
    // With no title the frame moves down to row 7, and the tag is right-aligned on row 0: 77
    // blanks plus "TAG" fill all 80 columns.
    EXPECT_EQ(run(d, (std::string(DRAWN) + "a").c_str()), 'A');
    // Inner 21 x 7 at row 7: the items start on the second inner row.
    EXPECT_EQ(seen[0], sp(77) + "TAG");
    EXPECT_EQ(seen[7], sp(28) + "┌" + rep("─", 21) + "┐");
    EXPECT_EQ(seen[8], sp(28) + "│" + sp(21) + "│");
    EXPECT_EQ(seen[9], sp(28) + "│" + sp(6) + "A - Alpha" + sp(6) + "│");
    EXPECT_EQ(seen[11], sp(28) + "│" + sp(6) + "X - Exit " + sp(6) + "│");
    EXPECT_EQ(seen[13], sp(28) + "├" + rep("─", 21) + "┤");
    EXPECT_EQ(seen[14], sp(28) + "│ Enter Selection > A │");
    EXPECT_EQ(seen[15], sp(28) + "└" + rep("─", 21) + "┘");
}

TEST_F(MenuBoxTest, TwoColumnLayout)
{
    // Fourteen items make two columns. The left column holds A to L and the right column holds M
    // and N.
    menudesc d = lettered(14, "", "Two");
    set_debug_hook(snapshot);
    EXPECT_EQ(run(d, (std::string(DRAWN) + "n").c_str()), 'N');
    // Inner 26 x 20 at row 1, column 26; columns at inner 2 and 14.
    const std::string in = sp(26) + "│";
    EXPECT_EQ(seen[1], sp(26) + "┌" + rep("─", 26) + "┐");
    EXPECT_EQ(seen[2], in + sp(11) + "Two" + sp(12) + "│");
    // Each label is 10 characters wide, and the right column starts 12 columns after the left one.
    EXPECT_EQ(seen[5], in + "  A - Item01  M - Item13  │");
    EXPECT_EQ(seen[6], in + "  B - Item02  N - Item14  │");
    EXPECT_EQ(seen[7], in + "  C - Item03" + sp(14) + "│");
    EXPECT_EQ(seen[16], in + "  L - Item12" + sp(14) + "│");
    EXPECT_EQ(seen[18], in + sp(8) + "X - Exit " + sp(9) + "│") << "centred with two columns";
    EXPECT_EQ(seen[20], sp(26) + "├" + rep("─", 26) + "┤");
    EXPECT_EQ(seen[21], in + sp(4) + "Enter Selection > A" + sp(3) + "│");
    EXPECT_EQ(seen[22], sp(26) + "└" + rep("─", 26) + "┘");
}

TEST_F(MenuBoxTest, ColumnChoice)
{
    struct Case {
        const char* what;
        std::vector<Item> items;
        bool twocol;
        int rows;
    };
    // `blank13` adds a 13th item with a blank key, which does not count toward two columns.
    // `usable13` adds a 13th item that does count. `gap` ends its 12 items with a NUL key and
    // blank text, which drops the last row.
    std::vector<Item> twelve, blank13, usable13, spaced;
    for (int i = 0; i < 12; ++i)
        twelve.push_back({static_cast<char>('a' + i), "T"});
    blank13 = usable13 = twelve;
    blank13.push_back({' ', "Hidden"});
    usable13.push_back({'m', "Shown"});
    spaced = {{'a', "A"}, {'b', ""}, {'\0', ""}};
    std::vector<Item> gap = twelve;
    gap[11] = {'\0', "   "};
    const Case cases[] = {
        {"12 items", twelve, false, 12},
        {"a 13th with a blank key", blank13, false, 12},
        {"13 usable items", usable13, true, 12},
        {"fewer than 12 count all", spaced, false, 3},
        {"a last row of blanks and no key", gap, false, 11},
    };
    for (const Case& c : cases) {
        menudesc d = make(c.items);
        // Per the cases, two columns come only with more than 12 usable items, and a list of 12 or
        // fewer counts every row.
        EXPECT_EQ(menutwocol(d.items, d.count), c.twocol ? 1 : 0) << c.what;
        EXPECT_EQ(menurows(d.items, d.count), c.rows) << c.what;
    }
    menudesc d = make(blank13);
    set_debug_hook(snapshot);
    // Only the layout is checked here, so the returned key is ignored.
    run(d, (std::string(DRAWN) + "x").c_str());
    ASSERT_EQ(seen.size(), 24u);
    for (const std::string& row : seen)
        EXPECT_EQ(row.find("Hidden"), std::string::npos) << "the 13th item is not shown";
}

TEST_F(MenuBoxTest, TwoColumnsOfWidth32FitTheScreen)
{
    // A 2-column, 1-row shadow on a frame 80 columns wide must not wrap round to the left edge.
    display.shadowcols = 2;
    display.shadowrows = 1;
    menudesc d = lettered(14, std::string(32, 'k') + "CUT!");
    set_debug_hook(snapshot);
    EXPECT_EQ(run(d, (std::string(DRAWN) + "x").c_str()), 'X');
    const std::string label = std::string(32, 'k');
    EXPECT_EQ(seen[1], "┌" + rep("─", 78) + "┐") << "the frame takes the whole width";
    // Each 36-character text is cut to 32, which makes the frame 78 wide inside.
    EXPECT_EQ(seen[5], "│  A - " + label + "  M - " + label + "  │") << "texts cut to 32";
    EXPECT_EQ(seen[22], "└" + rep("─", 78) + "┘");
    for (int r = 2; r <= 23; ++r) {
        EXPECT_NE(attr_at(r, 0), SHADOW) << "no shadow wrapped onto row " << r;
        EXPECT_NE(attr_at(r, 1), SHADOW) << "no shadow wrapped onto row " << r;
    }
    // The bottom shadow sits on row 23 and starts 2 columns to the right of the frame, at column
    // 2.
    EXPECT_EQ(attr_at(23, 2), SHADOW) << "the bottom shadow where it fits";
    EXPECT_EQ(attr_at(23, 79), SHADOW);
}

// Keys typed at a menu whose current key is curkey, and the key it returns.
struct KeyCase {
    const char* keys;
    int curkey;
    int want;
};

// Each case runs twice: once with its keys typed ahead, and once after [DBUG], when the box is
// already drawn. Both must give the same key.
TEST_F(MenuBoxTest, KeysChooseTypedAheadOrInTheBox)
{
    // Items a, b, a blank-key note and d.
    const KeyCase cases[] = {
        {"b", 0, 'B'},
        {"B", 0, 'B'},
        {"x", 0, 'X'},
        {"[ENTR]", 0, 'A'},
        {"[ENTR]", 'd', 'D'},
        {"[ENTR]", 'X', 'A'},
        {"[ENTR]", 'q', 'A'},
        {"[CDWN][ENTR]", 0, 'B'},
        {"[CDWN][CDWN][ENTR]", 0, 'D'},
        {" [ENTR]", 0, 'B'},
        {"[CRUP][ENTR]", 0, 'D'},
        {"\b\b[ENTR]", 'd', 'A'},
        {"[CDWN][CDWN][CDWN][ENTR]", 0, 'A'},
        {"q[CRGT][ENTR]", 0, 'A'},
    };
    for (bool ahead : {true, false}) {
        for (const KeyCase& c : cases) {
            // The blank-key note is skipped by cursor movement. For example, [CDWN] twice from A
            // goes to B and then D, and a third press wraps round to A.
            menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}, {' ', "Note"}, {'d', "Delta"}});
            d.curkey = c.curkey;
            std::string keys = std::string(ahead ? "" : "[DBUG]") + c.keys;
            try {
                EXPECT_EQ(run(d, keys.c_str()), c.want) << keys << " curkey " << c.curkey;
            } catch (const NoMoreKeys&) {
                ADD_FAILURE() << "keys ran out: " << keys << " curkey " << c.curkey;
            }
            // Every queued key must be consumed, so stray keys cannot reach the next case.
            EXPECT_EQ(keystr_count(), 0) << keys;
        }
    }
}

TEST_F(MenuBoxTest, TypedAheadChoiceDrawsNothing)
{
    const char* keys[] = {"c", "C", "[ENTR]", "x"};
    for (const char* k : keys) {
        // A NUL key comes first: a typed-ahead Enter still picks an item that can be chosen.
        menudesc d = make({{'\0', "Nul"}, {' ', "Blank"}, {'c', "Cee"}});
        // A typed-ahead Enter picks C, the first item that can be chosen.
        int want = k[0] == 'x' ? 'X' : 'C';
        EXPECT_EQ(run(d, k), want) << k;
        EXPECT_TRUE(screen_blank()) << k;
    }
    menudesc d = make({{'a', "Alpha"}});
    // A cursor key typed ahead makes the box draw itself and keep reading.
    EXPECT_EQ(run(d, "[CDWN]a"), 'A');
    EXPECT_FALSE(screen_blank()) << "a cursor key is kept for the box";
}

TEST_F(MenuBoxTest, CursorKeysBetweenColumns)
{
    struct Case {
        const char* keys;
        int want;
    };
    // Fourteen items in two columns. Right from A reaches M. Right from C stays on C because the
    // right column has no third row. Up from A wraps to N. Down from N wraps to A.
    const Case cases[] = {
        {"[CRGT][ENTR]", 'M'},
        {"[CRGT][CLFT][ENTR]", 'A'},
        {"[CDWN][CDWN][CRGT][ENTR]", 'C'},
        {"[CLFT][ENTR]", 'A'},
        {"[CRUP][ENTR]", 'N'},
        {"[CDWN][CRGT][CDWN][ENTR]", 'A'},
    };
    for (const Case& c : cases) {
        menudesc d = lettered(14, "");
        EXPECT_EQ(run(d, c.keys), c.want) << c.keys;
    }
}

TEST_F(MenuBoxTest, EnterConfirmsWithQxme)
{
    // With `needenter` set, a key typed in the drawn box only marks a choice, and Enter confirms
    // it. A key typed ahead, as in the last case, returns at once.
    display.needenter = 1;
    struct Case {
        const char* keys;
        int want;
    };
    // After x, a later letter or cursor key replaces the pending exit, and an unknown key leaves
    // the barred item A. [HELP] keeps X because there is no help file.
    const Case cases[] = {
        {"[DBUG]b[ENTR]", 'B'},
        {"[DBUG]x[ENTR]", 'X'},
        {"[DBUG]xa[ENTR]", 'A'},
        {"[DBUG]x[CDWN][ENTR]", 'B'},
        {"[DBUG]xq[ENTR]", 'A'},
        {"[DBUG]x[HELP][ENTR]", 'X'},
        {"b", 'B'},
    };
    for (const Case& c : cases) {
        menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}});
        EXPECT_EQ(run(d, c.keys), c.want) << c.keys;
        EXPECT_EQ(keystr_count(), 0) << c.keys;
    }
    menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}});
    set_debug_hook(snapshot);
    // The snapshot is taken between x and Enter, so it shows the pending exit with the bar turned
    // off.
    run(d, (std::string(DRAWN) + "x[DBUG][ENTR]").c_str());
    EXPECT_EQ(seen[16].substr(28), "│ Enter Selection > X │") << "the pending exit is shown";
    EXPECT_EQ(attr_at(10, 35), NORMAL) << "and the bar is off";
}

TEST_F(MenuBoxTest, ExtraKeysEndTheBox)
{
    // The extra keys form a zero-terminated list. A key in the list ends the box, and `curkey`
    // stores it.
    const int keys[] = {K_LTAB, 0};
    menudesc d = make({{'a', "Alpha"}});
    d.extrakeys = keys;
    EXPECT_EQ(run(d, "[LTAB]"), K_LTAB);
    EXPECT_EQ(d.curkey, K_LTAB);
    // With the list gone, [LTAB] is passed over and the following 'a' picks Alpha.
    d.extrakeys = nullptr;
    EXPECT_EQ(run(d, "[LTAB]a"), 'A') << "not an extra key now";
}

TEST_F(MenuBoxTest, NoUsableItemWaitsForX)
{
    menudesc d = make({{' ', "Note"}, {'\0', "Nothing"}});
    set_debug_hook(snapshot);
    // No item can be chosen, so Enter, letters and cursor keys do nothing until x ends the box.
    EXPECT_EQ(run(d, (std::string(DRAWN) + "[ENTR]n[CDWN]x").c_str()), 'X');
    EXPECT_EQ(seen[10].substr(28), "│" + sp(6) + "    Note" + sp(7) + "│");
    EXPECT_EQ(seen[11].substr(28), "│" + sp(6) + "    Noth" + sp(7) + "│") << "cut to the width of usable texts";
    EXPECT_EQ(seen[16].substr(28), "│ Enter Selection > " + sp(2) + "│") << "no answer shown";
    EXPECT_EQ(keystr_count(), 0);
}

TEST_F(MenuBoxTest, CountAbove24IsClamped)
{
    std::vector<Item> items;
    const char* keys = "0123456789ABCDEFGHIJKLMN";
    for (int i = 0; i < 24; ++i)
        items.push_back({keys[i], "I"});
    menudesc d = make(items);
    // A count beyond the stored items is clamped. Up from the first item wraps to the 24th item,
    // 'N'.
    d.count = 200;
    EXPECT_EQ(run(d, "[CRUP][ENTR]"), 'N') << "the 24th item is the last";
}

TEST_F(MenuBoxTest, DescriptionsFollowTheBar)
{
    const char* descs[] = {"About alpha", "About beta"};
    menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}});
    d.descs = descs;
    set_debug_hook(snapshot);
    run(d, (std::string(DRAWN) + "x").c_str());
    // The description is centred on row 23: (80 - 11) / 2 = 34 for "About alpha" and (80 - 10) / 2
    // = 35 for "About beta".
    EXPECT_EQ(seen[23], sp(34) + "About alpha");
    run(d, "[HOME][CDWN][DBUG]x");
    // [CDWN] moves the bar to Beta before the snapshot, and the description follows the bar.
    EXPECT_EQ(seen[23], sp(35) + "About beta");
}

TEST_F(MenuBoxTest, SavedScreenComesBack)
{
    showraw("under the box", 10, 30);
    menudesc d = make({{'a', "Alpha"}});
    // `MBOX_SAVE` restores what was under the box when it closes, so row 10 comes back and the box
    // rows are blank again.
    d.flags = MBOX_SAVE;
    EXPECT_EQ(run(d, "[DBUG]a"), 'A');
    EXPECT_EQ(text_row(10), sp(30) + "under the box");
    EXPECT_EQ(text_row(7), "");
    d.flags = 0;
    EXPECT_EQ(run(d, "[DBUG]a"), 'A');
    EXPECT_NE(text_row(7), "") << "without the flag the box stays";
}

TEST_F(MenuBoxTest, BreakEndsTheBoxUnderAHandler)
{
    // A static variable, because a lambda without captures is needed where a plain function is
    // expected.
    static int outer;
    outer = 0;
    brk_set_handler([] { ++outer; });
    int depth = brk_depth();
    menudesc d = make({{'a', "Alpha"}});
    d.curkey = 'a';
    // A break returns -1 and clears `curkey`. The break then reaches the handler that was in force
    // before the box, and the break stack goes back to its depth.
    EXPECT_EQ(run(d, "[DBUG][BRKY]"), -1);
    EXPECT_EQ(d.curkey, 0);
    EXPECT_EQ(outer, 1) << "the break goes on to the handler in force";
    EXPECT_EQ(brk_depth(), depth);
    EXPECT_EQ(attrnormal, 7);
    EXPECT_EQ(scrimage.holdlevel, 0);

    // With breaks ignored, [BRKY] is passed over and 'a' still chooses.
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    EXPECT_EQ(run(d, "[DBUG][BRKY]a"), 'A') << "ignored";
    EXPECT_EQ(brk_depth(), depth);
}

TEST_F(MenuBoxTest, KeysRunningOutLeaveTheBreakStackAsItWas)
{
    static int outer;
    outer = 0;
    brk_set_handler([] { ++outer; });
    int depth = brk_depth();
    menudesc d = make({{'a', "Alpha"}});
    d.flags = MBOX_SAVE;
    // The exception passes through `menubox`, and the checks below show that the box undid its
    // changes on the way out.
    EXPECT_THROW(run(d, "[DBUG]"), NoMoreKeys);
    EXPECT_EQ(brk_depth(), depth);
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Handler) << "the disposition in force before the box";
    EXPECT_EQ(outer, 0);
    EXPECT_EQ(attrnormal, 7);
    EXPECT_EQ(scrimage.holdlevel, 0);
    EXPECT_TRUE(screen_blank()) << "the box took itself down";
}

TEST_F(MenuBoxTest, HelpLine)
{
    TempDir dir;
    // The file holds only an "other" section, so the topic "zz" and the box's own fallback find
    // nothing.
    std::string help = dir.write("menu.hlp", "##other\nText\n");
    menudesc d = make({{'a', "Alpha"}});
    d.helpfile = help.c_str();
    d.helptopic = "zz";
    set_debug_hook(snapshot);
    // No section for either topic: both calls show nothing, so the box says so.
    run(d, "[HOME][HELP][DBUG][ENTR]x");
    EXPECT_EQ(d.helpfile, help.c_str()) << "the box only reads the request";
    EXPECT_STREQ(d.helptopic, "zz");
    bool told = false;
    for (const std::string& row : seen)
        told = told || row.find("No help available.") != std::string::npos;
    EXPECT_TRUE(told);

    // With no topic, a help line appears on row 13, and Exit moves up to row 12.
    d.helptopic = nullptr;
    run(d, (std::string(DRAWN) + "x").c_str());
    EXPECT_EQ(seen[12].substr(28), "│" + sp(6) + "X - Exit " + sp(6) + "│");
    EXPECT_NE(seen[13].find(" - Help"), std::string::npos);

    // A help file that does not exist gives no help line.
    std::string missing = dir.file("missing.hlp");
    d.helpfile = missing.c_str();
    run(d, (std::string(DRAWN) + "x").c_str());
    EXPECT_EQ(seen[12].substr(28), "│" + sp(6) + "X - Exit " + sp(6) + "│");
    EXPECT_EQ(seen[13].substr(28), "│" + sp(21) + "│") << "no help line";

    // With no help file, [HELP] is consumed and ignored, and 'a' ends the box.
    d.helpfile = nullptr;
    run(d, (std::string(DRAWN) + "[HELP]a").c_str());
    EXPECT_EQ(keystr_count(), 0) << "HELP without a help file does nothing";
}

TEST_F(MenuBoxTest, ClientGetsTheMenu)
{
    // With a client active and the client dialogs installed, the menu is handed over and nothing
    // is drawn on the console.
    client_set_active_for_test(1);
    client_dialogs_install(true);
    const KeyCase cases[] = {
        {"b", 0, 'B'},
        {"q[LTAB][CDWN]B", 0, 'B'},
        {"[ENTR]", 0, 'A'},
        {"[ENTR]", 'b', 'B'},
        {"x", 'b', 'X'},
    };
    for (const KeyCase& c : cases) {
        menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}});
        d.curkey = c.curkey;
        d.flags = 8;
        EXPECT_EQ(run(d, c.keys), c.want) << c.keys;
        EXPECT_TRUE(screen_blank()) << "nothing drawn for a client: " << c.keys;
    }
    client_dialogs_install(false);
}

TEST_F(MenuBoxTest, TheMenuIsAnnouncedThroughTheRemote)
{
    struct Case {
        int flags, curkey;
        const char* announced;
    };
    // The long form places the menu where the console box would stand.
    const Case cases[] = {
        {8, 0, "menu Main [ab] cur 0"},
        {8, 'b', "menu Main [ab] cur 98"},
        {0, 0, "menu Main [ab] cur 0 at 6,28 23x12 flags 2"},
        {MBOX_SAVE, 0, "menu Main [ab] cur 0 at 6,28 23x12 flags 2"},
    };
    for (const Case& c : cases) {
        // The remote records each call as a string. The case with `MBOX_SAVE` and the case with
        // flags 0 give the same long announcement, placed where a two-item box would stand.
        RecordingRemote remote;
        menudesc d = make({{'a', "Alpha"}, {'b', "Beta"}});
        d.curkey = c.curkey;
        d.flags = c.flags;
        // Keys come from the memory console here rather than from the key queue.
        console.push_idle(); // the typed-ahead poll
        console.push_key(0, 0, 'b');
        EXPECT_EQ(menubox(&d), 'B') << c.flags;
        EXPECT_TRUE(screen_blank()) << c.flags;
        EXPECT_EQ(remote.calls, (std::vector<std::string>{c.announced, "menu end"})) << c.flags;
    }
}

TEST_F(MenuBoxTest, ClockOnRowZero)
{
    menudesc d = make({{'a', "Alpha"}});
    d.flags = MBOX_CLOCK;
    console.push_idle(); // the typed-ahead poll
    console.push_idle(); // the clock's first poll
    console.push_key(0, 0, 'a');
    std::string date = datestr();
    EXPECT_EQ(run(d, ""), 'A');
    std::string row = text_row(0);
    EXPECT_EQ(row.substr(0, date.size() + 2), date + "  ");
    // The time may change during the run, so only its length is checked.
    EXPECT_EQ(row.size(), date.size() + 2 + std::string(timestr()).size());
}

TEST_F(MenuBoxTest, TheClockNoticesATerminationSignal)
{
    menudesc d = make({{'a', "Alpha"}});
    d.flags = MBOX_CLOCK;
    for (int i = 0; i < 4; ++i)
        console.push_idle();
    console.push_key(0, 0, 'a');
    // In a process of its own: the signal state stays away from the test runner.
    static con::MemConsole* keys;
    keys = &console;
    pid_t pid = fork();
    if (pid == 0) {
        // The end must come at the clock's first poll, not at the key's read
        // once the idle polls are spent.
        sig_startup([](int sig) { _exit(keys->queued() > 1 ? 100 + sig : 1); });
        // The signal is raised before the box starts. Exit code 2 means the box ran to 'A' without
        // the handler ending it, and 3 means the box returned something else.
        raise(SIGTERM);
        _exit(run(d, "") == 'A' ? 2 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // At the clock's first poll, the typed-ahead poll and that poll have used 2 of the 5 queued
    // events, so more than one remains and the child exits with 100 + SIGTERM.
    EXPECT_EQ(WEXITSTATUS(status), 100 + SIGTERM) << "the clock's polls are a key wait too";
}

TEST_F(MenuBoxTest, Measures)
{
    menudesc d = make({{'a', "Alpha"}, {'\0', "A much longer text"}, {' ', "Blank key"}, {'d', ""}});
    // The width counts "Alpha" (5) and "Blank key" (9), leaves out the NUL-key text, and is never
    // below 1, even with 0 items.
    EXPECT_EQ(menuwidth(d.items, 4), 9) << "a NUL key does not count, a blank key does";
    EXPECT_EQ(menuwidth(d.items, 0), 1);
    // The 'd' item has an empty text and, per these checks, cannot be reached from either side, so
    // `menunext` returns the starting item or item 0.
    EXPECT_EQ(menunext(d.items, 0, 4, 1), 0) << "none other can be reached";
    EXPECT_EQ(menunext(d.items, 3, 4, -1), 0);
}

} // namespace
