/*
 * Tests the screen image, which has four parts: character and attribute planes of 80-cell rows, a
 * dirty range of cell indexes (row * 80 + col, empty when first exceeds last), a hold level that
 * defers console updates, and the outputs that scrflush feeds. Writes land in the planes at once
 * and widen the dirty range. scrflush hands that range to each registered output and empties it,
 * while an unheld write can reach the console straight away. The Image fixture starts held, so
 * console_row shows only what a flush or an unheld write delivered.
 */
#include "support/screen_fixture.h"
#include "support/screen_recorders.h"

#include "terminal/conout.h"

#include "terminal/scrtext.h"

namespace {

class Image : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        scrhold(); // as initialisation leaves it
    }
};

TEST_F(Image, HeldWritesReachTheConsoleAtTheNextFlush)
{
    showmsg("hello", 2, 3);
    EXPECT_EQ(plane_row(2).substr(3, 5), "hello");
    EXPECT_EQ(console_row(2), "") << "held: the console is untouched";
    // Cell 2*80+3 holds 'h' and 2*80+7 holds 'o'; the range may be wider but must cover both.
    EXPECT_LE(scrimage.dirtyfirst, 2 * 80 + 3);
    EXPECT_GE(scrimage.dirtylast, 2 * 80 + 7);
    scrflush();
    EXPECT_EQ(console_row(2), "   hello");
    EXPECT_GT(scrimage.dirtyfirst, scrimage.dirtylast) << "the range is empty after a refresh";
}

TEST_F(Image, DirtyRangeAndHoldFloor)
{
    scrflush();
    // For row 2, col 10 and n 5, the range runs from 170 to 175, the last being first plus n.
    scrdirty(2, 10, 5);
    EXPECT_EQ(scrimage.dirtyfirst, 170);
    EXPECT_EQ(scrimage.dirtylast, 175);
    scrimage.holdlevel = 0;
    // Releasing below zero stops at -15, however often it is repeated.
    for (int i = 0; i < 20; ++i)
        scrrelease();
    EXPECT_EQ(scrimage.holdlevel, -15);
}

TEST_F(Image, ScrollMovesTheDirtyRange)
{
    struct Case {
        int first, last, want_first, want_last;
    } cases[] = {{100, 300, 20, 220}, {5, 60, SCR_CELLS, 0}, {40, 120, 0, 40}};
    for (const Case& c : cases) {
        scrimage.dirtyfirst = c.first;
        scrimage.dirtylast = c.last;
        scrscroll();
        EXPECT_EQ(scrimage.dirtyfirst, c.want_first) << c.first;
        EXPECT_EQ(scrimage.dirtylast, c.want_last) << c.first;
    }
}

TEST_F(Image, ScrollKeepsPlaneAndConsoleInStep)
{
    showraw("row one", 1, 0);
    showraw("last row", 23, 0);
    scrflush();
    scrscroll();
    scrflush();
    EXPECT_EQ(plane_row(0).substr(0, 7), "row one");
    EXPECT_EQ(console_row(0), "row one");
    EXPECT_EQ(console_row(22), "last row");
    EXPECT_EQ(console_row(23), "") << "the freed row is blank on the console as in the plane";
}

TEST_F(Image, WritesAreClippedToThePlanes)
{
    std::string long_text(600, 'q');
    scrputs(long_text.c_str(), 600, 23, 0); // runs into the 25th row and stops at the planes' end
    EXPECT_EQ(plane_row(23), std::string(80, 'q'));
    scrfill('x', 10, 5, 24, 78);
    showmsg("abc", 24, 80);
    cursor_to(24, 80);
    tfunc('a');
    SUCCEED() << "nothing was written past the planes (ASan checks)";
    centermsg(std::string(100, 'c').c_str(), 4);
    EXPECT_EQ(plane_row(4), std::string(80, 'c'));
    EXPECT_EQ(plane_row(5), std::string(80, ' ')) << "a centred text longer than the row stays on it";
    // The row keeps 30 of the text's cells in columns 0-29, and the rest of it is blank.
    rightmsg(std::string(50, 'r').c_str(), 6, 30);
    EXPECT_EQ(plane_row(6), std::string(30, 'r') + std::string(50, ' '));
}

TEST_F(Image, ClearScreenReachesTheConsoleAtOnceEvenWhenHeld)
{
    // The write is made unheld so the console has it; back under the hold, K_CLSC still blanks the
    // console row at once.
    scrimage.holdlevel = 0;
    showraw("text", 0, 0);
    scrimage.holdlevel = 1;
    EXPECT_EQ(console_row(0), "text");
    tfunc(K_CLSC);
    EXPECT_EQ(console_row(0), "");
    showraw("more", 1, 0);
    clreol(1);
    EXPECT_EQ(plane_row(1), std::string(80, ' '));
}

TEST_F(Image, SaveAndRestore)
{
    showraw("keep me", 3, 2);
    // Two bytes a cell: ten cells from (3, 2) need 20. The restore puts back columns 2-11, "keep
    // me" and three blanks, over "overwritten", leaving its "ov".
    unsigned char saved[20];
    scrsave(saved, 10, 3, 2);
    showraw("overwritten", 3, 0);
    scrrestore(saved, 10, 3, 2);
    scrflush();
    EXPECT_EQ(plane_row(3).substr(0, 12), "ovkeep me   ");
}

TEST_F(Image, BlankFieldAndLineRow)
{
    scrfillc('x', 80, 5, 0);
    // blankfld(5, 70, 10) blanks the last ten cells of row 5.
    blankfld(5, 70, 10);
    EXPECT_EQ(plane_row(5), std::string(70, 'x') + std::string(10, ' '));
    blankfld(5, 0, 5);
    EXPECT_EQ(plane_row(5).substr(0, 6), "     x");
    linerow(1);
    scrflush();
    EXPECT_EQ(plane_row(1), std::string(80, '\0'));
    std::string line;
    for (int i = 0; i < 80; ++i)
        line += "\u2500";
    EXPECT_EQ(console_row(1), line) << "screen code 0 shows the horizontal line";
}

TEST_F(Image, MsglenMeasuresWithoutDrawing)
{
    // msglen counts cells with escapes excluded and leaves the planes alone; the raw write after
    // it checks that measuring left no markup attribute in effect.
    EXPECT_EQ(msglen("\\Rabc\\R"), 3);
    EXPECT_EQ(plane_row(0), std::string(80, ' '));
    scrputa("abc", 3, 0, 0);
    EXPECT_EQ(scrimage.attrs[0], attrnormal) << "a raw write after it takes no markup attributes";
}

TEST_F(Image, RawTextUsesBit7ForInverse)
{
    const char text[] = {'a', char('b' | 0x80), 0};
    showraw(text, 0, 0);
    EXPECT_EQ(scrimage.attrs[0], attrnormal);
    EXPECT_EQ(scrimage.attrs[1], attrinverse);
    EXPECT_EQ(scrimage.chars[1], 'b');
}

TEST_F(Image, RedrawMarksEverythingDirty)
{
    // A registered output lets the test count repaint requests; the range covers all of CON_CELLS.
    RecordingOutput client;
    scr_add_output(&client);
    scrflush();
    scrredraw();
    EXPECT_EQ(scrimage.dirtyfirst, 0);
    EXPECT_GE(scrimage.dirtylast, CON_CELLS - 1);
    EXPECT_EQ(client.repaints, 1) << "the outputs are asked for a full repaint";
    scr_remove_output(&client);
}

TEST_F(Image, RefreshReconcilesTheCursor)
{
    scrimage.holdlevel = 0;
    tfunc(K_COFF);
    EXPECT_EQ(cursorshown, 0);
    scrimage.holdlevel = 1;
    // cursorwanted records the request, and cursorshown follows only when the refresh runs.
    tfunc(K_CRON); // cannot show the cursor under the hold
    EXPECT_EQ(cursorshown, 0);
    EXPECT_EQ(cursorwanted, 1);
    scrflush();
    EXPECT_EQ(cursorshown, 1);
}

// Outputs that are registered get every refresh; one taken away gets none.
TEST_F(Image, RegisteredOutputsGetTheRefresh)
{
    RecordingOutput first, second, removed;
    scr_add_output(&first);
    scr_add_output(&second);
    scr_add_output(&removed);
    scr_add_output(&first); // registering twice changes nothing
    scr_remove_output(&removed);
    scrflush();
    showraw("both", 4, 2);
    cursor_to(7, 9);
    scrflush();
    for (RecordingOutput* out : {&first, &second}) {
        ASSERT_EQ(out->frames.size(), 2u);
        // frames[0] is the first flush, with nothing dirty. The second carries the five dirty
        // cells from (4, 2) and the cursor set by cursor_to.
        const ScrFrame& f = out->frames[1];
        EXPECT_EQ(f.first, 4 * 80 + 2);
        EXPECT_EQ(f.count, 5) << "the dirty range reaches the cell after the text";
        EXPECT_EQ(f.row, 7);
        EXPECT_EQ(f.col, 9);
        EXPECT_EQ(out->flushes, 2);
        ASSERT_EQ(out->writes.size(), 1u);
        EXPECT_EQ(out->writes[0].kind, ScrChange::Cells);
        EXPECT_EQ(out->writes[0].holdlevel, 1);
    }
    EXPECT_TRUE(removed.frames.empty());
    EXPECT_TRUE(removed.writes.empty());
    EXPECT_EQ(console_row(4), "  both") << "the console is still an output";
    scr_remove_output(&first);
    scr_remove_output(&second);
}

// Unheld, the console shows a write at once; an output that waits for the
// refresh keeps the cells dirty.
TEST_F(Image, CellsStayDirtyWhileAnOutputWaits)
{
    scrflush();
    scrimage.holdlevel = 0;
    showraw("now", 1, 0);
    EXPECT_EQ(console_row(1), "now");
    EXPECT_GT(scrimage.dirtyfirst, scrimage.dirtylast) << "the console alone took it";
    RecordingOutput waits;
    scr_add_output(&waits);
    showraw("later", 2, 0);
    EXPECT_EQ(console_row(2), "later");
    // Cells 160-165 are row 2 from col 0 through the cell after "later".
    EXPECT_EQ(scrimage.dirtyfirst, 160);
    EXPECT_EQ(scrimage.dirtylast, 165);
    scr_remove_output(&waits);
    scr_remove_output(&console_output());
    scrflush();
    showraw("none", 3, 0);
    // Cell 240 is row 3, col 0.
    EXPECT_EQ(scrimage.dirtyfirst, 240) << "without outputs the cells wait for one";
}

} // namespace
