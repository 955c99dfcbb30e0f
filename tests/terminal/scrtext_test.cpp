// The smaller text writers of the screen image, on the memory console.
#include "support/screen_fixture.h"
#include "support/screen_recorders.h"

#include "terminal/conlayer.h"
#include "terminal/scrtext.h"

#include <string>
#include <vector>

namespace {

class Writers : public ScreenTest {
protected:
    void SetUp() override
    {
        // All 24 rows get '.' with attribute 0x1E, so cells a writer skips differ from blanks and
        // from the normal 0x07 and inverse 0x70 set here. The flush then brings the console level
        // with the planes.
        ScreenTest::SetUp();
        attrnormal = 0x07;
        attrinverse = 0x70;
        for (int r = 0; r < 24; ++r)
            scrfill('.', 0x1E, 80, r, 0);
        scrhold(); // as initialisation leaves it
        scrflush();
    }
    static int attr_at(int row, int col) { return scrimage.attrs[row * 80 + col]; }
    // The attributes of n cells from (row, col), one a byte.
    static std::string attrs(int row, int col, int n)
    {
        return std::string(reinterpret_cast<const char*>(scrimage.attrs) + row * 80 + col, static_cast<size_t>(n));
    }
    // The console shows what the planes hold, characters and attributes.
    bool console_matches(int row) const
    {
        // Code 255 and codes below 32 are compared against linedraw, 255 as entry 0, because the
        // console draws them as line glyphs.
        for (int c = 0; c < 80; ++c) {
            const con::Cell& cell = console.cell(row, c);
            unsigned char ch = scrimage.chars[row * 80 + c];
            if (cell.ch != (ch == 255 ? linedraw[0] : ch < 32 ? linedraw[ch] : ch) || cell.attr != attr_at(row, c))
                return false;
        }
        return true;
    }
};

TEST_F(Writers, ScrattrSetsAttributesOnly)
{
    const unsigned char a[] = {0x12, 0x34, 0x56};
    cursor_to(9, 9);
    // Three bytes go to columns 10-12, while columns 9 and 13 keep 0x1E.
    scrattr(a, 3, 4, 10);
    EXPECT_EQ(plane_row(4), std::string(80, '.')) << "the characters stay";
    EXPECT_EQ(attrs(4, 9, 5), std::string("\x1e\x12\x34\x56\x1e"));
    EXPECT_EQ(console.cell(4, 10).attr, 0x1E) << "held until the flush";
    EXPECT_EQ(currow * 100 + curcol, 909) << "the cursor does not move";
    scrflush();
    EXPECT_TRUE(console_matches(4));

    std::vector<unsigned char> many(40, 0x4F);
    // Row 24, col 70 starts at cell 1990; only 10 of the 40 bytes fit, ending at 1999, the last
    // cell of the 25th row.
    scrattr(many.data(), 40, 24, 70);
    EXPECT_EQ(scrimage.attrs[1999], 0x4F) << "the 25th row is reached";
    // Row -1, col 78 starts two cells before the plane, so the last three bytes land on cells 0-2.
    scrattr(many.data(), 5, -1, 78);
    EXPECT_EQ(attrs(0, 0, 3), std::string("\x4f\x4f\x4f")) << "cells before the plane are cut off";
}

TEST_F(Writers, CountedWriters)
{
    showmsgn("\\Rab\\Rcdef", 7, 2, 5); // the first 7 bytes: reverse ab, reverse off, c
    EXPECT_EQ(plane_row(2).substr(4, 5), ".abc.");
    EXPECT_EQ(attrs(2, 5, 3), std::string("\x70\x70\x07"));
    // Three cells are written from col 5, so the cursor stops at (2, 8).
    EXPECT_EQ(currow * 100 + curcol, 208);
    showmsgn("xy", 10, 3, 0);
    EXPECT_EQ(plane_row(3).substr(0, 3), "xy.") << "a shorter text ends at its end";

    const char raw[] = {'a', static_cast<char>('b' | 0x80), 'c', 'd', 0};
    showrawn(raw, 3, 5, 10);
    EXPECT_EQ(plane_row(5).substr(9, 5), ".abc.");
    EXPECT_EQ(attrs(5, 10, 3), std::string("\x07\x70\x07")) << "bit 7 selects the inverse attribute";
    EXPECT_EQ(currow * 100 + curcol, 513);

    // Four bytes, all inverse, whatever bit 7 says.
    hilitrawn(raw, 4, 6, 0);
    EXPECT_EQ(plane_row(6).substr(0, 5), "abcd.");
    EXPECT_EQ(attrs(6, 0, 5), std::string("\x70\x70\x70\x70\x1e"));
    scrflush();
    for (int r : {2, 3, 5, 6})
        EXPECT_TRUE(console_matches(r)) << r;
}

TEST_F(Writers, RestrowsPutsBackRowsOfABlock)
{
    // Two rows of three cells: the character rows, then the attribute rows.
    const unsigned char block[] = {'a', 'b', 'c', 'd', 'e', 'f', 1, 2, 3, 4, 5, 6};
    restrows(block, 3, 2, 10, 40);
    EXPECT_EQ(plane_row(10).substr(39, 5), ".abc.");
    EXPECT_EQ(plane_row(11).substr(39, 5), ".def.");
    EXPECT_EQ(attrs(10, 40, 3), std::string("\x01\x02\x03"));
    EXPECT_EQ(attrs(11, 40, 3), std::string("\x04\x05\x06"));
    EXPECT_EQ(plane_row(12), std::string(80, '.'));
    // A row count of 0 writes nothing.
    restrows(block, 3, 0, 12, 0);
    EXPECT_EQ(plane_row(12), std::string(80, '.')) << "no rows, nothing written";
    scrflush();
    EXPECT_TRUE(console_matches(10));
    EXPECT_TRUE(console_matches(11));
}

TEST_F(Writers, ToplineClearsTheScreenFirst)
{
    const char text[] = {'H', static_cast<char>('i' | 0x80), '!', 'x'};
    // topline blanks the whole screen, reaching the console even under the hold, and then writes
    // three of the four bytes, bit 7 selecting inverse.
    topline(text, 3);
    EXPECT_EQ(plane_row(0), "Hi!" + std::string(77, ' '));
    EXPECT_EQ(attrs(0, 0, 3), std::string("\x07\x70\x07"));
    for (int r = 1; r < 24; ++r)
        EXPECT_EQ(plane_row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(console_row(5), "") << "the clear reaches the console at once";
    scrflush();
    EXPECT_EQ(console_row(0), "Hi!");
}

TEST_F(Writers, ClreosClearsFromTheRowDown)
{
    cursor_to(3, 30);
    // clreos(20) blanks rows 20-23 with the normal attribute from any cursor row and moves the
    // cursor to (20, 0).
    clreos(20);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(plane_row(r), std::string(80, '.')) << r;
    for (int r = 20; r < 24; ++r) {
        EXPECT_EQ(plane_row(r), std::string(80, ' ')) << r;
        EXPECT_EQ(attrs(r, 0, 80), std::string(80, '\x07')) << r;
    }
    EXPECT_EQ(currow * 100 + curcol, 2000) << "the cursor at the row's start";
    scrflush();
    for (int r : {19, 20, 23})
        EXPECT_TRUE(console_matches(r)) << r;
}

TEST_F(Writers, ShowcharAtTheCursor)
{
    struct Case {
        int c;
        unsigned char plane;
        int attr;
        int col_after;
    } cases[] = {
        {'A', 'A', 0x07, 11},
        {0xE9, 0xE9, 0x07, 11},
        {255, 0, 0x07, 11},  // 255 stands for code 0, the horizontal line
        {4, 4, 0x07, 11},    // a control code shows as its glyph
        {' ', ' ', 0x07, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        // The working attribute is reset each pass, so every case expects the normal 0x07.
        attrcur = attrnormal;
        cursor_to(7, 10);
        showchar(c.c);
        EXPECT_EQ(scrimage.chars[7 * 80 + 10], c.plane);
        EXPECT_EQ(attr_at(7, 10), c.attr);
        EXPECT_EQ(currow, 7);
        EXPECT_EQ(curcol, c.col_after);
        scrflush();
        EXPECT_TRUE(console_matches(7));
    }
    tfunc(K_RVON);
    cursor_to(8, 0);
    showchar('R');
    EXPECT_EQ(attr_at(8, 0), 0x70) << "a character takes the working attribute";
    cursor_to(8, 79);
    // x fills col 79 and y wraps to row 9, col 0.
    showchar('x');
    showchar('y');
    EXPECT_EQ(plane_row(9)[0], 'y') << "the cursor moves on as tfunc moves it";
}

TEST_F(Writers, CenterbtnWithoutButtonsIsCentermsg)
{
    // Without a client, centerbtn acts as centermsg: the row is cleared and three cells are
    // centred at (80 - 3) / 2 = 38.
    centerbtn("\\Rmid\\R", 4);
    EXPECT_EQ(plane_row(4), std::string(38, ' ') + "mid" + std::string(39, ' ')) << "the row is cleared";
    EXPECT_EQ(attrs(4, 38, 3), std::string("\x70\x70\x70"));
}

TEST_F(Writers, CenterbtnWithAClientShowsOnlyTheButtons)
{
    RecordingClient client;
    termclient_install(&client);
    // Buttons pending from a text of the client's: the line shows only
    // its buttons, and the row keeps what lies around them.
    key_msg("\\{a}");
    // Four placeholder cells sit at (80 - 4) / 2 = 38; only the button from this call is defined
    // with the client.
    centerbtn("Press \\{Ok:[ENTR]} now", 4);
    const std::string place(4, '\xfe');
    EXPECT_EQ(plane_row(4), std::string(38, '.') + place + std::string(38, '.'));
    ASSERT_EQ(client.defined.size(), 1u);
    EXPECT_EQ(client.defined[0], " Ok ");

    // With the records consumed, "Press " + four cells + " now" is 14 cells, centred at 33.
    centerbtn("Press \\{Ok:[ENTR]} now", 5);
    EXPECT_EQ(plane_row(5), std::string(33, ' ') + "Press " + place + " now" + std::string(33, ' '))
        << "with no buttons pending it is centermsg again";
    termclient_install(nullptr);
}

} // namespace
