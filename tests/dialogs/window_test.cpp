/*
 * Checks the window layer on the in-memory console. It covers saving a screen rectangle, framing
 * it with or without a border, writing text at frame positions, clearing, shadows, clipping to the
 * 80 by 24 screen and restoring exactly what was saved. The fixture shows the pattern rows and
 * sets box style, shadow attribute and error colour, so each expected row is a pattern row with
 * some cells replaced through with() and run(). The usual order is winsave, winframe, drawing
 * calls, then winrestore, and a null framerec makes winframe allocate one that the caller deletes.
 * The last tests check that a break raised while drawing is held until the drawing ends, and that
 * popups reach a remote only when one is installed.
 */
#include "support/dialog_fixture.h"

#include "terminal/scrtext.h"
#include "dialogs/window.h"
#include "link_peer.h"
#include "support/remote_fake.h"

#include <string>

namespace {

// Screen codes of the box characters in the character plane.
constexpr char H = static_cast<char>(255), V = 10, TL = 7, TR = 9, BL = 1, BR = 3;

class Windows : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        plain_boxes();
        // Shadowed cells get 8, which differs from the 7 of untouched pattern cells, so
        // ShadowBands can tell them apart.
        display.shadowattr = 8;
        colorscheme.ErrorNormal = 0x4F;
        show_pattern(25);
    }
    // The pattern row with cells from col replaced.
    static std::string with(int row, int col, const std::string& cells)
    {
        std::string s = pattern(row);
        return s.replace(col, cells.size(), cells);
    }
    static std::string run(char left, char mid, char right, int width)
    {
        // E.g. run(TL, H, TR, 20) is a 20-cell top border with the corners at both ends.
        return left + std::string(width - 2, mid) + right;
    }
};

TEST_F(Windows, FrameOverSavedRectangleAndRestore)
{
    scrblock* b = winsave(2, 10, 20, 4);
    framerec f;
    ASSERT_EQ(winframe(b, &f, WIN_BORDER | WIN_POPUP), &f);
    EXPECT_EQ(f.row, 2);
    EXPECT_EQ(f.col, 10);
    EXPECT_EQ(f.width, 20);
    EXPECT_EQ(f.height, 4);
    EXPECT_EQ(currow, 3) << "cursor at the frame's first inside cell";
    EXPECT_EQ(curcol, 11);
    // Positions are inside the border: inside row 1 is screen row 2 + 1 + 1 = 4, and column 2 is
    // 10 + 1 + 2 = 13, so after the border and two blanks the text ends with the cursor at 13 + 5
    // = 18.
    winputs(&f, "hello", 1, 2);
    EXPECT_EQ(plane_row(2), with(2, 10, run(TL, H, TR, 20)));
    EXPECT_EQ(plane_row(3), with(3, 10, run(V, ' ', V, 20)));
    EXPECT_EQ(plane_row(4), with(4, 10, V + std::string("  hello") + std::string(11, ' ') + V));
    EXPECT_EQ(plane_row(5), with(5, 10, run(BL, H, BR, 20)));
    EXPECT_EQ(plane_row(6), pattern(6));
    EXPECT_EQ(attr_at(2, 10), 0x1F) << "the border takes the class colour";
    EXPECT_EQ(attr_at(2, 9), 7);
    EXPECT_EQ(curcol, 18) << "cursor after the text";

    scrflush();
    // The console holds the corner as UTF-8, so 10 + 3 takes the ten pattern columns plus the
    // corner's three bytes.
    EXPECT_EQ(console_row(2).substr(0, 10 + 3), pattern(2).substr(0, 10) + "┌");
    winrestore(b);
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(plane_row(r), pattern(r)) << "row " << r;
    EXPECT_EQ(attr_at(3, 15), 7);
}

TEST_F(Windows, AllocatedFrameAndUnborderedPositions)
{
    scrblock* b = winsave(5, 5, 10, 3);
    // Without a border the area is blanked, and text at 0, 0 lands on the top-left cell of the
    // rectangle.
    framerec* f = winframe(b, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(plane_row(5), with(5, 5, std::string(10, ' ')));
    // winputraw writes the backslash as it is, where winputs would read markup.
    winputraw(f, "\\raw", 0, 0);
    EXPECT_EQ(plane_row(5), with(5, 5, "\\raw" + std::string(6, ' '))) << "no markup, no border offset";
    winattr(f, 0x70, 3, 2, 1);
    // The expected cells are three in a row from inside row 2, column 1: row 5 + 2 = 7, columns 6
    // to 8, with column 9 untouched.
    EXPECT_EQ(attr_at(7, 6), 0x70);
    EXPECT_EQ(attr_at(7, 8), 0x70);
    EXPECT_EQ(attr_at(7, 9), 7);
    winrestore(b);
    delete f;
    EXPECT_EQ(plane_row(5), pattern(5));
}

TEST_F(Windows, NoboxClearsAndColoursTheWholeArea)
{
    // With nobox set, the border flag draws no box characters: the whole area is blanked and
    // coloured with the error colour set in SetUp.
    display.nobox = 1;
    scrblock* b = winsave(1, 1, 6, 3);
    framerec f;
    winframe(b, &f, WIN_BORDER | WIN_ERROR);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(plane_row(r), with(r, 1, std::string(6, ' ')));
        for (int c = 1; c <= 6; ++c)
            EXPECT_EQ(attr_at(r, c), 0x4F) << r << "," << c;
    }
    winrestore(b);
}

TEST_F(Windows, ClearingStaysInsideTheArea)
{
    struct Case {
        int col, width;
    };
    // The widths end at column 79 or 78 or span the whole row. Each case first repaints the
    // pattern, and only rows 3 and 4 between col and col + width - 1 may be blanked.
    for (Case c : {Case{60, 20}, Case{59, 20}, Case{0, 80}}) {
        for (int r = 0; r < 24; ++r)
            showraw(pattern(r).c_str(), r, 0);
        framerec f{3, c.col, c.width, 2, 0};
        clearwin(&f, 0);
        std::string blanked = with(3, c.col, std::string(c.width, ' '));
        EXPECT_EQ(plane_row(3), blanked) << c.col;
        EXPECT_EQ(plane_row(4), with(4, c.col, std::string(c.width, ' '))) << c.col;
        EXPECT_EQ(plane_row(5), pattern(5));
    }
    framerec inset{10, 10, 6, 4, WIN_BORDER};
    // With a border and 1, only the inside is cleared: row 11, columns 11 to 14, while the border
    // rows 10 and 13 keep the pattern.
    clearwin(&inset, 1);
    EXPECT_EQ(plane_row(10), pattern(10));
    EXPECT_EQ(plane_row(11), with(11, 11, std::string(4, ' ')));
    EXPECT_EQ(plane_row(13), pattern(13));
}

TEST_F(Windows, ShadowBands)
{
    display.shadowcols = 2;
    display.shadowrows = 1;
    scrblock* b = winsave(5, 10, 30, 8);
    framerec f;
    winframe(b, &f, WIN_BORDER | WIN_SHADOW);
    // The shadow's 2 columns and 1 row come off the saved size: 30 by 8 leaves a 28 by 7 frame.
    EXPECT_EQ(f.width, 28);
    EXPECT_EQ(f.height, 7);
    winshadow(b);
    // The frame covers rows 5 to 11 and columns 10 to 37. The right band is one row lower (rows 6
    // to 11, columns 38 and 39), and the bottom band is two columns in (row 12, columns 12 to 39).
    for (int r = 4; r <= 13; ++r)
        for (int c = 8; c <= 41; ++c) {
            bool right = r >= 6 && r <= 11 && c >= 38 && c <= 39;
            bool bottom = r == 12 && c >= 12 && c <= 39;
            if (right || bottom)
                EXPECT_EQ(attr_at(r, c), 8) << r << "," << c;
            else
                EXPECT_NE(attr_at(r, c), 8) << r << "," << c;
        }
    EXPECT_EQ(plane_row(12).substr(12, 28), pattern(12).substr(12, 28)) << "text shows through the shadow";
    winrestore(b);
    EXPECT_EQ(attr_at(12, 20), 7);
}

TEST_F(Windows, ShadowCutAtTheEdges)
{
    display.shadowcols = 2;
    display.shadowrows = 1;
    // By the band rules of ShadowBands, this right band is rows 4 and 5 at columns 78 and 79. For
    // past it would be columns 80 and 81, and for low the bottom band would fall on row 24.
    scrblock b{3, 70, 10, 4, {}, {}};
    winshadow(&b);
    EXPECT_EQ(attr_at(4, 78), 8);
    EXPECT_EQ(attr_at(5, 0), 7) << "the right band does not wrap";
    scrblock past{3, 72, 10, 4, {}, {}};
    winshadow(&past);
    EXPECT_EQ(attr_at(4, 0), 7);
    EXPECT_EQ(attr_at(5, 0), 7) << "a right band from column 80 on is dropped";
    EXPECT_EQ(attr_at(7, 0), 7) << "the bottom band does not wrap";
    scrblock low{20, 0, 10, 5, {}, {}};
    winshadow(&low);
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(attr_at(24, c), 7) << "nothing below row 23";
}

// The rectangle reaches past the screen: only cells on the 80 x 24 screen
// are drawn, and the restore puts back exactly what was saved.
TEST_F(Windows, ClippedToTheScreen)
{
    struct Case {
        int row, col, width, height;
    };
    // The cases run off the bottom right, start above and left of the screen, and reach far beyond
    // it in both directions.
    for (Case c : {Case{20, 70, 20, 8}, Case{-2, -5, 20, 6}, Case{22, 75, 300, 300}}) {
        scrblock* b = winsave(c.row, c.col, c.width, c.height);
        framerec f;
        winframe(b, &f, WIN_BORDER);
        winputs(&f, "a long line of text that runs far past the right edge of the screen", 0, 0);
        wincenter(&f, "centre", 1);
        winright(&f, "right", 2, 10);
        for (int r = 0; r < 24; ++r) {
            std::string got = plane_row(r);
            for (int col = 0; col < 80; ++col) {
                bool inside = r >= c.row && r < c.row + c.height && col >= c.col && col < c.col + c.width;
                if (!inside) {
                    EXPECT_EQ(got[col], pattern(r)[col]) << c.row << "," << c.col << ": " << r << "," << col;
                    EXPECT_EQ(attr_at(r, col), 7);
                }
            }
        }
        EXPECT_EQ(plane_row(24), pattern(24)) << "the console's last row is not the screen's";
        winrestore(b);
        for (int r = 0; r < 25; ++r)
            EXPECT_EQ(plane_row(r), pattern(r)) << c.row << "," << c.col << ": " << r;
    }
}

TEST_F(Windows, TextPositions)
{
    // drawframe draws straight onto the screen with nothing saved; the inside is columns 11 to 28
    // and rows 5 to 7, with the bottom border on row 8.
    framerec f{4, 10, 20, 5, WIN_BORDER};
    drawframe(&f, 0);
    wincenter(&f, "abcd", 0);
    // 18 inside columns less 4 characters leaves 7 blanks on each side; for "abc", 15 splits into
    // 7 and 8.
    EXPECT_EQ(plane_row(5).substr(11, 18), std::string(7, ' ') + "abcd" + std::string(7, ' '));
    wincenter(&f, "abc", 1);
    EXPECT_EQ(plane_row(6).substr(11, 18), std::string(7, ' ') + "abc" + std::string(8, ' ')) << "rounds down";
    winright(&f, "xyz", 3, 18);
    EXPECT_EQ(plane_row(8).substr(25, 5), std::string("xyz") + H + BR)
        << "last character two columns left of inside column 18";
    // \R turns inverse on and off around the text, so "rev" takes attrinverse and the markup takes
    // no cells.
    winputs(&f, "\\Rrev\\R", 2, 0);
    EXPECT_EQ(plane_row(7).substr(11, 3), "rev");
    EXPECT_EQ(attr_at(7, 11), attrinverse);
    winclrline(&f, 2);
    EXPECT_EQ(plane_row(7).substr(10, 20), run(V, ' ', V, 20));
    // winclrline leaves the cursor on the cleared line's first inside cell.
    EXPECT_EQ(currow, 7);
    EXPECT_EQ(curcol, 11);
    wingoto(&f, 1, 3);
    // wingoto counts inside the border: row 4 + 1 + 1 = 6, column 10 + 1 + 3 = 14, where winputc
    // then writes.
    EXPECT_EQ(currow, 6);
    EXPECT_EQ(curcol, 14);
    winputc(&f, 'Q');
    EXPECT_EQ(plane_row(6)[14], 'Q');
}

TEST_F(Windows, RestoringNothingDoesNothing)
{
    winrestore(nullptr);
    EXPECT_EQ(plane_row(0), pattern(0));
}

// A backend that raises a break at its next write.
class BreakingConsole : public con::MemConsole {
public:
    // Every write path first checks the one-shot trigger, so whichever write comes first after
    // arming raises the break.
    int write_cells(int row, int col, const con::Cell* cells, int n) override
    {
        maybe_break();
        return MemConsole::write_cells(row, col, cells, n);
    }
    int write_chars(int row, int col, const unsigned char* chars, int n) override
    {
        maybe_break();
        return MemConsole::write_chars(row, col, chars, n);
    }
    int write_attrs(int row, int col, const unsigned char* attrs, int n) override
    {
        maybe_break();
        return MemConsole::write_attrs(row, col, attrs, n);
    }
    int fill_attrs(int row, int col, unsigned char attr, int n) override
    {
        maybe_break();
        return MemConsole::fill_attrs(row, col, attr, n);
    }
    bool armed = false;

private:
    void maybe_break()
    {
        if (armed) {
            // Disarming before the raise lets writes made while the break is handled go through
            // normally, so the break is raised only once.
            armed = false;
            brk_raise();
        }
    }
};

bool delivered = false;
std::string bottom_when_delivered;
void note_break()
{
    delivered = true;
    // scrimage holds 80 characters per row, so offset 9 * 80 + 10 is row 9, column 10. That is the
    // bottom row of the window saved at 6, 10 with height 4, taken at the moment of delivery.
    bottom_when_delivered = std::string(reinterpret_cast<const char*>(scrimage.chars) + 9 * 80 + 10, 10);
}

TEST_F(Windows, BreakWhileDrawingIsHeldUntilTheFrameStands)
{
    BreakingConsole breaking;
    con_set_backend(&breaking);
    ASSERT_EQ(con_open(), 1);
    // A level of its own for note_break, popped at the end before the normal console backend is
    // put back.
    brk_push();
    brk_set_handler(note_break);
    delivered = false;
    scrblock* b = winsave(6, 10, 10, 4);
    framerec f;
    // The first write inside winframe raises the break; the handler must run only after the bottom
    // border is on screen.
    breaking.armed = true;
    winframe(b, &f, WIN_BORDER);
    EXPECT_TRUE(delivered) << "delivered at the end";
    EXPECT_EQ(bottom_when_delivered, run(BL, H, BR, 10)) << "after the last row was drawn";
    breaking.armed = true;
    brk_set_handler(note_break);
    delivered = false;
    winrestore(b);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(bottom_when_delivered, pattern(9).substr(10, 10)) << "after the restore was complete";
    brk_pop();
    con_set_backend(&console);
}

TEST_F(Windows, TheRemoteHearsOfBorderedWindowsAndEveryRestore)
{
    RecordingRemote remote;
    framerec f;
    scrblock* bordered = winsave(2, 10, 20, 4);
    // Only the bordered window gives a "popup open", while both restores give a "popup close".
    winframe(bordered, &f, WIN_BORDER | WIN_POPUP);
    winrestore(bordered);
    scrblock* plain = winsave(5, 5, 10, 3);
    winframe(plain, &f, WIN_POPUP);
    winrestore(plain);
    EXPECT_EQ(remote.calls, (std::vector<std::string>{"popup open 2,10 20x4 flags 4097", "popup close 2,10 20x4 flags 0",
                                                      "popup close 5,5 10x3 flags 0"}));
}

TEST_F(Windows, WithoutARemoteNoPopupReachesTheLink)
{
    struct Case {
        const char* what;
        bool remote;
        std::vector<int> sent;
    } cases[] = {
        {"the client's side installed with the link", true, {CM_POPUP_INIT, CM_POPUP_END}},
        {"no remote", false, {}},
    };
    // The screen's cells still go out: they belong to the terminal layer.
    for (const Case& c : cases) {
        LinkPeer link;
        if (!c.remote)
            remote_dialogs_set(nullptr);
        scrblock* b = winsave(2, 10, 20, 4);
        framerec f;
        winframe(b, &f, WIN_BORDER | WIN_POPUP);
        winrestore(b);
        EXPECT_EQ(link.sent_types(), c.sent) << c.what;
    }
}

} // namespace
