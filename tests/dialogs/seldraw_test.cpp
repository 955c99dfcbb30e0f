/*
 * Tests how the selection list is laid out and drawn on the 24 by 80 screen image. Three kinds of
 * test are here. Some call helpsel_layout through the fixture's layout() and compare the rows,
 * columns, pages and window that sel holds. Others run the whole list with ShowSel, using the
 * snapshot key callback to copy the screen before each key into the shared vectors shots,
 * cur_items and cell_attrs. Those vectors are cleared in SetUp and are read only after ShowSel
 * returns, so each test sees just its own run.
 */
#include "sel_fixture.h"
#include "dialogs/testreset.h"

namespace {

// The frame rows expected below are built from these bytes: H runs along the top and bottom lines,
// V stands at the sides, and the other four sit in the corners.
constexpr char H = static_cast<char>(255), V = 10, TL = 7, TR = 9, BL = 1, BR = 3;

// stem01, stem02, ...
std::vector<std::string> numbered(int n, const char* stem)
{
    // The number always has at least two digits, so numbered(3, "N") gives N01, N02 and N03, and a
    // hundredth name takes three digits; the buffer of 16 holds the stems used here with room to
    // spare.
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s%02d", stem, i);
        v.push_back(b);
    }
    return v;
}

// One-letter names A, B, C and so on, used where a case asks for entries one character wide.
std::vector<std::string> letters(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::string(1, char('A' + i)));
    return v;
}

// What the key callback found, once per key: the screen rows, the entry
// under the cursor, the attributes of the first two cells of a list at 36.
std::vector<std::vector<std::string>> shots;
std::vector<int> cur_items;
std::vector<std::pair<int, int>> cell_attrs;

// The key is returned unchanged, so the list goes on to act on it after the screen has been
// copied.
int snapshot(SelList* l, int key)
{
    if (key == K_HELP) // the list is not drawn yet
        return key;
    std::vector<std::string> rows;
    for (int r = 0; r < 24; ++r)
        rows.emplace_back(reinterpret_cast<const char*>(scrimage.chars) + r * 80, 80);
    shots.push_back(rows);
    cur_items.push_back(l->CurItem);
    // Index 4 * 80 + 36 = 356 is row 4, column 36; the second value is the same column one row
    // lower.
    cell_attrs.push_back({scrimage.attrs[4 * 80 + 36], scrimage.attrs[5 * 80 + 36]});
    return key;
}

class SelDraw : public SelTest {
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        shots.clear();
        cur_items.clear();
        cell_attrs.clear();
    }
    void TearDown() override
    {
        unsetenv("QXFIXEDLISTSIZE");
        SelTest::TearDown();
    }
    // sel_init must succeed before helpsel_layout can place the window. release() leaves
    // sel.pmtblock null as it hands the block to winrestore, so the next case does not start with
    // a block still held.
    int layout(int start = 0)
    {
        sel.list = &list;
        EXPECT_EQ(sel_init(nullptr, nullptr), 1);
        int ok = helpsel_layout(&start);
        winrestore(sel.pmtblock.release());
        return ok;
    }
    // Runs the list at once and ends it with Esc after the first shot.
    void show_first_page(const char* more = "")
    {
        // MaxSelect 2 makes the closing [SAVE] end the run with nothing chosen, so only the first
        // page's picture is taken unless more keys come first.
        list.ListFirst = 1;
        list.MaxSelect = 2; // Esc ends a multiple choice without choosing
        list.KeyFunc = snapshot;
        // Extra keys go before [SAVE], so each one is followed by a shot and Esc always comes
        // last.
        std::string k = std::string(more) + "[SAVE]";
        keys(k.c_str());
        ShowSel(&list, nullptr, nullptr, nullptr);
    }
};

// One layout case: the fields up to namelen are the inputs, and the fields from rows on are what
// layout must produce.
struct Geometry {
    const char* what;
    unsigned short flags;
    int framed, width, colgap;
    int nnames, namelen;
    int rows, cols, pages, wrow, wcol, wwidth, wheight, offset, gap;
};

TEST_F(SelDraw, LayoutTable)
{
    // In the first case, 30 names fill 15 rows of 2 columns on one page, and the 24-wide window is
    // centred at (80 - 24) / 2 = 28. In the last case, 100 names in 15 rows of 3 columns give 45
    // names a page, so 3 pages.
    const Geometry cases[] = {
        {"shrunk, centred", 0x0D, 1, 80, 0, 30, 8, 15, 2, 1, 3, 28, 24, 17, 0, 2},
        {"whole area", 0x00, 1, 80, 0, 30, 8, 15, 7, 1, 3, 0, 80, 17, 0, 2},
        {"unframed full width is centred", 0x40, 0, 80, 3, 10, 4, 17, 13, 1, 3, 0, 80, 17, 2, 3},
        {"shrunk, low, right", 0x02, 1, 60, 2, 10, 5, 10, 1, 1, 10, 51, 9, 12, 0, 2},
        {"width 78 framed is centred", 0x00, 1, 78, 2, 30, 8, 15, 7, 1, 3, 0, 78, 17, 4, 2},
        {"a gap too wide falls back", 0x0D, 1, 80, 75, 30, 8, 15, 2, 1, 3, 28, 24, 17, 0, 2},
        {"a gap that leaves no room falls back", 0x0D, 1, 80, 77, 10, 1, 10, 1, 1, 3, 36, 7, 12, 0, 2},
        {"more pages than one", 0x0D, 1, 40, 2, 100, 8, 15, 3, 3, 3, 3, 34, 17, 0, 2},
    };
    for (const Geometry& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from fresh dialog state and an empty SelList, so nothing from the case
        // before carries over.
        dialogs_reset_for_test();
        list = SelList{};
        framed_area(c.flags);
        list.Framed = static_cast<unsigned char>(c.framed);
        list.Width = c.width;
        list.ColGap = c.colgap;
        // namelen 1 takes letters; otherwise the stem NAMEXY gives names of at least 8 characters,
        // and N gives short ones.
        names(c.namelen == 1 ? letters(c.nnames) : numbered(c.nnames, c.namelen >= 8 ? "NAMEXY" : "N"), c.namelen);
        ASSERT_EQ(layout(), 1);
        EXPECT_EQ(sel.rows, c.rows);
        EXPECT_EQ(sel.cols, c.cols);
        EXPECT_EQ(sel.pages, c.pages);
        EXPECT_EQ(sel.win.row, c.wrow);
        EXPECT_EQ(sel.win.col, c.wcol);
        EXPECT_EQ(sel.win.width, c.wwidth);
        EXPECT_EQ(sel.win.height, c.wheight);
        EXPECT_EQ(sel.offset, c.offset);
        // ColGap is checked after layout because layout may change it: the gaps of 75 and 77 come
        // back as 2.
        EXPECT_EQ(list.ColGap, c.gap);
    }
}

TEST_F(SelDraw, NarrowWindowsAndMarkers)
{
    struct Case {
        const char* what;
        int width, framed, wwidth;
        const char* prev;
    } cases[] = {
        // cell 3 + gap 2 + 2 is below the marker width of 8
        {"area of 8: widened", 8, 0, 8, "<<More"},
        {"area of 7: narrow markers", 7, 0, 7, "<<"},
        {"framed area of 10: wide enough", 10, 1, 9, "<<More"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_reset_for_test();
        list = SelList{};
        list.Row = 3, list.Height = 5, list.Col = 0, list.Width = c.width;
        list.Framed = static_cast<unsigned char>(c.framed);
        // The area is 5 rows at column 0, so 20 three-character names cannot fit on one page and
        // the page markers must be drawn.
        list.ListFlags = 0x05;
        names(numbered(20, "A"), 3);
        ASSERT_EQ(layout(), 1);
        EXPECT_GT(sel.pages, 1);
        EXPECT_EQ(sel.win.width, c.wwidth);
        // In the two cases with enough room, the marker is the long "<<More"; in the area of 7 it
        // is cut to "<<".
        EXPECT_STREQ(sel.prevmark, c.prev);
    }
}

TEST_F(SelDraw, FixedListSizeIsOneColumnOfTheEntryWidth)
{
    // TearDown unsets this variable, so it affects only this test.
    setenv("QXFIXEDLISTSIZE", "YES", 1);
    framed_area(0x0D);
    names(numbered(20, "N"), 12);
    ASSERT_EQ(layout(), 1);
    EXPECT_EQ(sel.cols, 1);
    EXPECT_EQ(sel.cellw, 12);
    EXPECT_EQ(sel.rows, 15);
    // 20 names in one column of 15 rows need 2 pages.
    EXPECT_EQ(sel.pages, 2);
    EXPECT_EQ(sel.win.width, 80) << "no shrinking";
}

TEST_F(SelDraw, OnePageFramedList)
{
    framed_area(0x0D);
    names({"ALPHA", "BETA", "GAMMA"}, 8);
    show_first_page();
    ASSERT_EQ(shots.size(), 1u);
    const std::vector<std::string>& s = shots[0];
    // One column of cells 5 wide: window width 5 + 2 + 2 - 2 + 4 = 11 at (80 - 11) / 2.
    int c0 = 34;
    EXPECT_EQ(s[3].substr(c0, 11), TL + std::string(9, H) + TR);
    EXPECT_EQ(s[4].substr(c0, 11), V + std::string("  ALPHA  ") + V);
    EXPECT_EQ(s[5].substr(c0, 11), V + std::string("  BETA   ") + V);
    EXPECT_EQ(s[6].substr(c0, 11), V + std::string("  GAMMA  ") + V);
    EXPECT_EQ(s[7].substr(c0, 11), BL + std::string(9, H) + BR);
    // Row 8 is the row just below the bottom frame line, and it still shows the background
    // pattern.
    EXPECT_EQ(s[8], pattern(8)) << "placed at the area's top row";
    EXPECT_TRUE(screen_untouched()) << "the list took down what it drew";
}

TEST_F(SelDraw, HighlightFollowsTheCursor)
{
    framed_area(0x0D);
    names({"ALPHA", "BETA"}, 8);
    show_first_page("[CDWN]");
    ASSERT_EQ(cell_attrs.size(), 2u);
    // The cells begin one column inside the border, with their marks.
    EXPECT_EQ(cell_attrs[0], std::make_pair(0x71, 0x1F));
    // After [CDWN], the two attributes have swapped places, so the highlight moved from ALPHA to
    // BETA.
    EXPECT_EQ(cell_attrs[1], std::make_pair(0x1F, 0x71));
}

TEST_F(SelDraw, NamesAreDrawnAsPlainText)
{
    framed_area(0x0D);
    names({"A\\B", "C\\a1fD"}, 8);
    show_first_page();
    ASSERT_EQ(shots.size(), 1u);
    // Column 37 is the frame at 34, plus one border column, plus the two blanks that come before
    // each name.
    EXPECT_EQ(shots[0][4].substr(37, 3), "A\\B");
    EXPECT_EQ(shots[0][5].substr(37, 6), "C\\a1fD");
}

TEST_F(SelDraw, PageMarkers)
{
    // 30 names in 10 rows of one column: three pages.
    list.Row = 3, list.Col = 0, list.Width = 80, list.Height = 12;
    list.Framed = 1;
    list.ListFlags = 0x0D;
    list.ColGap = 75; // one column only: a gap this wide is refused
    names(numbered(30, "NAMEXY"), 8);
    setenv("QXFIXEDLISTSIZE", "YES", 1);
    // Two page-downs give three shots, one for each page.
    show_first_page("[DTAB][DTAB]");
    ASSERT_EQ(shots.size(), 3u);
    const std::string top1 = shots[0][3], bottom1 = shots[0][14];
    const std::string top2 = shots[1][3], bottom2 = shots[1][14];
    const std::string top3 = shots[2][3], bottom3 = shots[2][14];
    EXPECT_EQ(top1.substr(0, 8), TL + std::string(7, H)) << "no previous marker on page 1";
    // Column 72 is 80 - 8: the last 8 columns of the bottom line hold the marker, one frame byte
    // and the corner.
    EXPECT_EQ(bottom1.substr(72, 8), "More>>" + std::string(1, H) + BR);
    EXPECT_EQ(top2.substr(0, 8), TL + std::string(1, H) + "<<More");
    EXPECT_EQ(bottom2.substr(72, 8), "More>>" + std::string(1, H) + BR);
    EXPECT_EQ(top3.substr(0, 8), TL + std::string(1, H) + "<<More");
    EXPECT_EQ(bottom3.substr(72, 8), std::string(7, H) + BR) << "the frame line comes back";
    // With 10 rows a page, page 2 begins with the eleventh name.
    EXPECT_EQ(shots[1][4].substr(2, 9), " NAMEXY11");
}

// Where a text stands in rows [top, top + n) of a shot, cut to columns
// [left, left + width): {row, column}, or {-1, -1}.
std::pair<int, int> find_in(const std::vector<std::string>& shot, const std::string& text, int top, int n, int left,
                            int width)
{
    // Only columns [left, left + width) of each row are searched, so text drawn outside the
    // rectangle is never found.
    for (int r = top; r < top + n; ++r) {
        size_t at = shot[r].substr(left, width).find(text);
        if (at != std::string::npos)
            return {r, left + static_cast<int>(at)};
    }
    return {-1, -1};
}

// Whatever the list draws while it pages, markers included, lies inside the
// rectangle that it saved, hides no cell, and is gone when the list ends.
TEST_F(SelDraw, PageMarkersStayInsideTheWindowItSaved)
{
    struct Case {
        const char* what;
        int nobox, shadows;
    } cases[] = {{"bordered", 0, 0}, {"no border", 1, 0}, {"no border, shadows", 1, 1}, {"bordered, shadows", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_reset_for_test();
        shots.clear();
        // The background is drawn and flushed first, so the terminal dump taken in the next lines
        // can be compared with the one taken after the list ends.
        show_pattern(24);
        scrflush();
        const std::vector<std::string> before = console.dump();
        ASSERT_EQ(before.at(1), pattern(1)) << "the terminal shows the background";
        list = SelList{};
        display.nobox = c.nobox;
        display.shadowcols = c.shadows ? 2 : 0;
        display.shadowrows = c.shadows ? 1 : 0;
        list.Row = 2, list.Col = 20, list.Width = 14, list.Height = 6;
        list.Framed = 1;
        list.ListFlags = 0x05;
        names(numbered(12, "NA"), 4);
        // Pages 1, 2, 3 and back to 2, where the list ends with both markers up.
        show_first_page("[DTAB][DTAB][UTAB]");
        // The page each shot shows: one shot before each of the three page keys, and one before
        // the closing [SAVE].
        const int pages[] = {0, 1, 2, 1};
        ASSERT_EQ(shots.size(), 4u);
        ASSERT_GE(sel.pages, 3);
        const int top = sel.win.row, left = sel.win.col;
        // When shadows are on, the saved rectangle is 2 columns wider and 1 row taller than the
        // window.
        const int height = sel.win.height + display.shadowrows, width = sel.win.width + display.shadowcols;
        std::pair<int, int> shown_next{-1, -1};
        for (int k = 0; k < 4; ++k) {
            const int p = pages[k];
            SCOPED_TRACE(k);
            const std::vector<std::string>& s = shots[k];
            std::string changed; // cells outside the saved rectangle that differ
            for (int r = 0; r < 24; ++r) {
                for (int col = 0; col < 80; ++col) {
                    // Any cell outside the rectangle must still hold the background pattern in
                    // every shot.
                    bool outside = r < top || r >= top + height || col < left || col >= left + width;
                    if (outside && s[r][col] != pattern(r)[col])
                        changed += " " + std::to_string(r) + "," + std::to_string(col) + "=" + s[r][col];
                }
            }
            EXPECT_EQ(changed, "");
            auto prev = find_in(s, "<<More", top, height, left, width);
            auto next = find_in(s, "More>>", top, height, left, width);
            EXPECT_EQ(prev.first >= 0, p > 0) << "the previous-page marker";
            EXPECT_EQ(next.first >= 0, p < sel.pages - 1) << "the next-page marker";
            // When a next-page marker that was drawn earlier is gone, its 6 cells must hold the
            // frame line, or blanks when there is no box.
            if (next.first < 0 && shown_next.first >= 0) {
                EXPECT_EQ(s[shown_next.first].substr(shown_next.second, 6), std::string(6, c.nobox ? ' ' : H))
                    << "the erase text";
            }
            if (next.first >= 0)
                shown_next = next;
            for (int i = 0; i < sel.rows; ++i) {
                // Entries run down one page after another; for example, with 4 rows, page 1 must
                // show NA05 to NA08.
                std::string name = numbered(12, "NA")[p * sel.rows + i];
                EXPECT_GE(find_in(s, name, top, height, left, width).first, 0) << name << " is hidden";
            }
        }
        EXPECT_TRUE(screen_untouched()) << "the list left something behind";
        scrflush();
        // The terminal must match the dump from before the run, not just the screen image.
        EXPECT_EQ(console.dump(), before);
    }
}

TEST_F(SelDraw, RowsEndingEarlyBlankTheRestOfTheWindow)
{
    struct Case {
        int gap, area, wcol, wwidth;
    } cases[] = {{2, 16, 1, 14}, {4, 20, 2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        dialogs_reset_for_test();
        shots.clear();
        list = SelList{};
        list.Row = 3, list.Col = 0, list.Width = c.area, list.Height = 4;
        list.Framed = 1;
        list.ListFlags = 0x0D;
        list.ColGap = c.gap;
        // Pages of 2 x 2: the second page's last cell holds no entry.
        names(numbered(7, "N"), 3);
        show_first_page("[DTAB]");
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_EQ(sel.win.col, c.wcol);
        EXPECT_EQ(sel.win.width, c.wwidth);
        // Row 5 is the second row of cells; the substring skips the two border columns.
        std::string first = shots[0][5].substr(c.wcol + 1, c.wwidth - 2);
        std::string second = shots[1][5].substr(c.wcol + 1, c.wwidth - 2);
        EXPECT_EQ(first.substr(1, 5), " N02 ");
        // The second cell begins 6 + gap - 2 columns in: 6 with gap 2, 8 with gap 4.
        EXPECT_EQ(first.substr(6 + c.gap - 2, 5), " N04 ");
        EXPECT_EQ(second.substr(1, 5), " N06 ");
        EXPECT_EQ(second.substr(6), std::string(c.wwidth - 2 - 6, ' ')) << "N04 is gone";
    }
}

TEST_F(SelDraw, PresetResultPlacesTheCursorOnly)
{
    framed_area(0x0D);
    names(numbered(8, "NAME"), 8);
    preset_result("NAME05", 9);
    show_first_page();
    ASSERT_EQ(cur_items.size(), 1u);
    EXPECT_EQ(cur_items[0], 5);
    // show_first_page ends with an Esc that chooses nothing, so the preset name only set where the
    // cursor started.
    EXPECT_EQ(result(), "");
    EXPECT_EQ(sel.typedlen, 0);
}

} // namespace
