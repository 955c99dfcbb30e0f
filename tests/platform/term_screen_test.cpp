#include "platform/cp437.h"
#include "platform/termscreen.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace con;

const std::string sync_begin = "\033[?2026h", sync_end = "\033[?2026l";
// Origin mode off, the whole screen as scroll region, insert mode off.
const std::string modes_back = "\033[?6l\033[1;25r\033[4l";

std::string frame(const std::string& body) { return sync_begin + body + sync_end; }

// A screen whose first frame has gone out, with the cursor hidden so that
// frames hold only the cells.
class TermScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.set_cursor_info(25, false);
        std::string first;
        screen.render(first);
        ASSERT_FALSE(first.empty());
    }
    std::string render() {
        std::string out;
        screen.render(out);
        return out;
    }
    void put(int row, int col, unsigned char ch, unsigned char attr = 0x07) {
        Cell c{ch, attr};
        screen.grid().write_cells(row, col, &c, 1);
    }
    TermScreen screen{80, 25};
};

// Drops escape sequences and the CR and LF of cursor moves, leaving what
// the terminal prints.
std::string printed(const std::string& out) {
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\033' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E))
                ++i;
        } else if (out[i] != '\r' && out[i] != '\n') {
            text += out[i];
        }
    }
    return text;
}

TEST_F(TermScreenTest, SameFrameAgainWritesNothing) {
    EXPECT_EQ(render(), "");
    put(3, 3, 'a');
    put(3, 3, ' '); // changed and changed back
    EXPECT_EQ(render(), "");
}

TEST_F(TermScreenTest, OneChangedCellIsOneMoveAndOneGlyph) {
    put(5, 10, 'X');
    EXPECT_EQ(render(), frame("\033[6;11HX"));
    EXPECT_EQ(render(), "");
}

TEST_F(TermScreenTest, CheapMoves) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        std::string body;
    } cases[] = {
        {"neighbours", {{5, 10}, {5, 11}}, "\033[6;11HXX"},
        {"forward on the row", {{5, 10}, {5, 20}}, "\033[6;11HX\033[9CX"},
        {"next cell skipped", {{5, 10}, {5, 12}}, "\033[6;11HX\033[CX"},
        {"start of next row", {{5, 10}, {6, 0}}, "\033[6;11HX\r\nX"},
        {"home", {{0, 0}}, "\033[HX"},
        {"column 0", {{7, 0}}, "\033[8;1HX"},
        {"drawn in row order", {{5, 10}, {5, 0}}, "\033[6;1HX\033[9CX"},
    };
    for (const Case& c : cases) {
        TermScreen s(80, 25);
        s.set_cursor_info(25, false);
        std::string first;
        s.render(first);
        s.forget_cursor(); // every case starts from an unknown place
        for (auto [r, col] : c.cells) {
            Cell x{'X', 0x07};
            s.grid().write_cells(r, col, &x, 1);
        }
        std::string out;
        s.render(out);
        EXPECT_EQ(out, frame(c.body)) << c.name;
    }
}

TEST_F(TermScreenTest, AttributesBecomeSgrColours) {
    put(0, 0, 'a', 0x1E); // yellow on blue
    put(0, 1, 'b', 0x14); // red on blue: only the foreground changes
    put(0, 2, 'c', 0xC4); // red on bright red: only the background
    put(0, 3, 'd', 0x70); // black on white
    // The first frame's erase left the cursor at the top left.
    EXPECT_EQ(render(), frame("\033[93;44ma\033[31mb\033[101mc\033[30;47md"));
}

TEST_F(TermScreenTest, GlyphsForLowCodes) {
    put(1, 0, 1);
    put(1, 1, 196);
    put(1, 2, 0);
    put(1, 3, 127);
    EXPECT_EQ(render(), frame("\r\n☺─ ⌂"));
}

TEST_F(TermScreenTest, EveryCodeShowsItsGlyphAndNoControlByte) {
    TermScreen s(80, 25);
    for (int c = 0; c < 256; ++c) {
        // Not the colours of the blank screen, so that every cell is written.
        Cell cell{static_cast<unsigned char>(c), 0x17};
        s.grid().write_cells(c / 80, c % 80, &cell, 1);
    }
    std::string out;
    s.render(out);
    std::string want;
    for (int c = 0; c < 256; ++c) {
        char utf8[4];
        want.append(utf8, static_cast<size_t>(cp437_to_utf8(static_cast<unsigned char>(c), utf8)));
    }
    EXPECT_EQ(printed(out), want);
    for (char b : printed(out))
        EXPECT_GE(static_cast<unsigned char>(b), 0x20);
}

TEST_F(TermScreenTest, BlankTailIsErased) {
    for (int c = 0; c < 80; ++c)
        put(2, c, 'z');
    render();
    screen.grid().fill_chars(2, 40, ' ', 40);
    EXPECT_EQ(render(), frame("\033[3;41H\033[K"));
    screen.grid().fill_attrs(2, 0, 0x17, 80);
    screen.grid().fill_chars(2, 0, ' ', 80);
    EXPECT_EQ(render(), frame("\r\033[44m\033[K"));
}

TEST_F(TermScreenTest, CursorFollowsWhenShown) {
    screen.set_cursor_info(25, true);
    screen.set_cursor(3, 4);
    EXPECT_EQ(render(), frame("\033[4;5H\033[?25h"));
    screen.set_cursor(3, 6);
    EXPECT_EQ(render(), frame("\033[2C"));
    screen.set_cursor_info(99, false);
    EXPECT_EQ(render(), frame("\033[2 q\033[?25l"));
}

TEST_F(TermScreenTest, InvalidateRepaintsEverything) {
    put(10, 10, 'Q');
    render();
    screen.invalidate();
    std::string out = render();
    // One erase of the display in the blank cells' colours, then the rest.
    EXPECT_EQ(out.rfind(sync_begin + modes_back + "\033[0;37;40m\033[H\033[2J", 0), 0u) << out;
    EXPECT_EQ(printed(out), "Q");
}

// Once something else wrote on the terminal, each cell drawn goes out even
// where it equals what the terminal was believed to show; the others are
// left as they are, the blank tail of a row included.
TEST_F(TermScreenTest, OverwrittenSendsEveryDrawnCellAndKeepsTheRest) {
    const std::string text = "abcdef";
    for (size_t i = 0; i < text.size(); ++i)
        put(5, static_cast<int>(i), static_cast<unsigned char>(text[i]));
    put(10, 10, 'Q');
    render();
    screen.overwritten();
    auto draw = [this](int row, int col, unsigned char ch) {
        put(row, col, ch);
        screen.drawn(row, col, 1);
    };
    draw(10, 10, 'Q');
    draw(10, 12, ' ');
    for (int c = 0; c < static_cast<int>(text.size()); ++c)
        draw(5, c, ' ');
    // An absolute first move, the colours and the cursor set anew; the
    // blanks of row 5 are written, not erased to the end of the row.
    EXPECT_EQ(render(), frame(modes_back + "\033[6;1H\033[0;37;40m      \033[11;11HQ\033[C \033[4 q\033[?25l"));
    EXPECT_EQ(render(), "") << "drawn once, the cells are known again";
    put(10, 20, 'Q'); // changed without a note: the belief holds for it
    EXPECT_EQ(render(), frame("\033[7CQ"));
}

TEST_F(TermScreenTest, OverwrittenCellsThatAScrollMovesGoOut) {
    put(4, 5, 'k');
    put(4, 6, 'k');
    render();
    screen.overwritten();
    ASSERT_TRUE(screen.scroll({4, 5, 4, 9}, 4, 6, Cell{'.', 0x07}));
    // Every cell the move covers, the blanks it moved too.
    EXPECT_EQ(printed(render()), ".kk   ");
}

// Whenever someone else may have had the terminal, the next frame first
// puts back the modes that moves and cell writes depend on, once; on a
// smaller terminal the region is its rows. A scroll drawn then sets its
// region only after origin mode is off.
TEST_F(TermScreenTest, ModesComeBackFirstAfterOthersHadTheTerminal) {
    put(10, 10, 'Q');
    render();
    struct Case {
        const char* what;
        void (*had)(TermScreen&);
        std::string begins;
    } cases[] = {
        {"repaint", [](TermScreen& s) { s.invalidate(); }, modes_back + "\033[0;37;40m\033[H\033[2J"},
        {"smaller terminal", [](TermScreen& s) { s.resize(80, 25, 80, 24); },
         "\033[?6l\033[1;24r\033[4l\033[0;37;40m\033[H\033[2J"},
        {"written over", [](TermScreen& s) { s.overwritten(); }, modes_back + "\033[4 q"},
        {"written over, then a scroll",
         [](TermScreen& s) {
             s.overwritten();
             s.scroll({1, 0, 24, 79}, 0, 0, Cell{' ', 0x07});
         },
         modes_back + "\033[1;25r\033[25;1H\n\033[1;25r"},
    };
    for (const Case& c : cases) {
        c.had(screen);
        std::string out = render();
        EXPECT_EQ(out.rfind(sync_begin + c.begins, 0), 0u) << c.what << ": " << testing::PrintToString(out);
        EXPECT_EQ(out.find("\033[?6l", 1), out.rfind("\033[?6l")) << c.what << ": once";
        EXPECT_EQ(render().find("\033[?6l"), std::string::npos) << c.what << ": and not again";
        screen.resize(80, 25, 80, 25);
        render();
    }
    std::string notice;
    screen.render_notice(notice, "Too small.");
    EXPECT_EQ(notice.rfind(modes_back + "\033[m\033[H\033[2J", 0), 0u) << testing::PrintToString(notice);
}

// The entry names the scroll region and insert mode; origin mode, which no
// capability names, goes to terminals whose entry sets DEC private modes,
// and so does insert mode where the entry has no rmir.
TEST(TermScreenModes, ByTheEntry) {
    const std::pair<const char*, std::string> cases[] = {
        {"xterm", modes_back}, {"vt100", modes_back}, {"screen", modes_back},
        {"linux", modes_back}, {"ansi", ""},
    };
    for (const auto& [term, want] : cases) {
        TermCaps caps;
        std::string error;
        ASSERT_TRUE(load_terminfo(term, -1, caps, error)) << error;
        TermScreen s(80, 25);
        s.set_caps(caps);
        std::string out;
        s.render(out);
        EXPECT_EQ(out.rfind(sync_begin + want, 0), 0u) << term << ": " << testing::PrintToString(out);
        if (want.empty()) {
            EXPECT_EQ(out.find("\033[?6l"), std::string::npos) << term;
            EXPECT_EQ(out.find("\033[4l"), std::string::npos) << term;
        }
    }
}

TEST_F(TermScreenTest, ScrollUpUsesTheTerminal) {
    const std::string text = "moving line";
    for (size_t i = 0; i < text.size(); ++i)
        put(2, static_cast<int>(i), static_cast<unsigned char>(text[i]));
    render();
    ASSERT_TRUE(screen.scroll({1, 0, 24, 79}, 0, 0, Cell{' ', 0x07}));
    std::string out = render();
    EXPECT_EQ(out.rfind(sync_begin + "\033[1;25r\033[25;1H\n\033[1;25r", 0), 0u) << out;
    EXPECT_EQ(out.find("moving"), std::string::npos); // the terminal moved it
    EXPECT_EQ(screen.grid().at(1, 0).ch, 'm');
    EXPECT_EQ(render(), "");
}

TEST_F(TermScreenTest, ScrollOfPartRowsRedraws) {
    put(4, 5, 'k');
    render();
    ASSERT_TRUE(screen.scroll({4, 5, 4, 9}, 4, 6, Cell{'.', 0x07}));
    EXPECT_EQ(render(), frame("\033[D.k"));
}

TEST_F(TermScreenTest, ReleaseHandsBackColoursAndCursor) {
    std::string out;
    screen.release(out);
    EXPECT_EQ(out, "\033[m\033[0 q\033[?25h");
    // Handed back, nothing is sent unless a cell changes, and then neither
    // the cursor's shape nor its visibility.
    EXPECT_EQ(render(), "");
    put(3, 3, 'r');
    EXPECT_EQ(render(), frame("\033[4;4H\033[0;37;40mr\033[H"));
}

} // namespace

namespace {

// The bytes of a first frame on an 80 x 24 terminal whose last row holds
// "...YZ", for a terminal described by caps.
std::string last_row_frame(const TermCaps& caps) {
    TermScreen s(80, 25);
    s.set_caps(caps);
    s.resize(80, 25, 80, 24);
    s.set_cursor_info(0, false);
    Cell y{'Y', 0x07}, z{'Z', 0x1E};
    s.grid().write_cells(23, 78, &y, 1);
    s.grid().write_cells(23, 79, &z, 1);
    std::string out;
    s.render(out);
    return out;
}

} // namespace

// The bottom-right cell is drawn wherever writing it cannot scroll the
// screen: autowrap off, or a terminal that keeps the cursor on the last
// column (xenl). Else the entry's insert-character method puts it there,
// and only a terminal without one loses it.
TEST(TermScreenLastCell, DrawnByWhatTheEntryOffers) {
    TermCaps wraps = TermCaps::ansi();
    wraps.xenl = false;
    wraps.rmam.clear();
    wraps.ich.clear();
    struct Case {
        const char* what;
        TermCaps caps;
        std::string tail; // how the frame ends, up to the cursor's hiding
    } cases[] = {
        {"xenl without rmam", [] { TermCaps c = TermCaps::ansi(); c.rmam.clear(); return c; }(),
         "\033[24;79HY\033[93;44mZ"},
        {"rmam without xenl", [] { TermCaps c = TermCaps::ansi(); c.xenl = false; return c; }(),
         "\033[24;79HY\033[93;44mZ"},
        {"ich1", [&] { TermCaps c = wraps; c.ich1 = "\033[@"; return c; }(),
         "\033[24;79HY\033[D\033[93;44mZ\033[D\033[@\033[37;40mY"},
        {"ich", [&] { TermCaps c = wraps; c.ich = "\033[%p1%d@"; return c; }(),
         "\033[24;79HY\033[D\033[93;44mZ\033[D\033[1@\033[37;40mY"},
        {"insert mode", [&] { TermCaps c = wraps; c.smir = "\033[4h"; c.rmir = "\033[4l"; return c; }(),
         "\033[24;79HY\033[D\033[93;44mZ\033[D\033[4h\033[37;40mY\033[4l"},
        {"no way", wraps, "\033[24;79HY"},
    };
    for (const Case& c : cases) {
        std::string out = last_row_frame(c.caps);
        std::string want = c.tail + "\033[?25l" + sync_end;
        ASSERT_GE(out.size(), want.size()) << c.what;
        EXPECT_EQ(out.substr(out.size() - want.size()), want) << c.what << ": " << testing::PrintToString(out);
    }
}

// Delay marks of any form leave the strings; a "$<" that is no mark stays.
TEST(TermInfoPadding, MarksAreDropped) {
    const std::pair<std::string, std::string> cases[] = {
        {"\033[H\033[J$<50>", "\033[H\033[J"},
        {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},
        {"\033[?5h$<100/>\033[?5l", "\033[?5h\033[?5l"},
        {"a$<2*>b$<1.5*/>c", "abc"},
        {"$<>x$<5", "$<>x$<5"},
        {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(strip_padding(in), want) << in;
}

// Entries full of delays (vt100, vt220) give a first frame without one.
TEST(TermInfoPadding, NoneReachesTheTerminal) {
    for (const char* term : {"vt100", "vt220", "xterm", "linux"}) {
        TermCaps caps;
        std::string error;
        ASSERT_TRUE(load_terminfo(term, -1, caps, error)) << error;
        TermScreen s(80, 25);
        s.set_caps(caps);
        for (int i = 0; i < 2000; ++i) {
            Cell c{static_cast<unsigned char>(i % 256), static_cast<unsigned char>(i % 128)};
            s.grid().write_cells(i / 80, i % 80, &c, 1);
        }
        s.set_cursor_info(10, true);
        std::string out;
        s.render(out);
        s.release(out);
        for (const std::string* cap : {&caps.cup, &caps.clear, &caps.el, &caps.sgr0, &caps.bold,
                                       &caps.rev, &caps.smacs, &caps.rmacs})
            EXPECT_EQ(cap->find("$<"), std::string::npos) << term;
        EXPECT_EQ(out.find("$<"), std::string::npos) << term;
    }
}
