/*
 * Exercises MemConsole, an in-memory console of character and attribute cells, through a fixture
 * of 10 columns by 3 rows. The tests write, fill, read and scroll cells, then check the result
 * with dump(), which gives each row as text with trailing blanks dropped, or with cell() for one
 * cell. Other tests cover modes, the cursor, the title stack and bell count, a scripted input
 * queue with idle and control marks, and injected failures that make a chosen kind of call fail
 * once or until cleared. Positions are given row first, then column.
 */
#include "platform/console_mem.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace con;

std::vector<Cell> cells_of(const char* text, unsigned char attr) {
    std::vector<Cell> cells;
    for (const char* p = text; *p; ++p)
        cells.push_back({static_cast<unsigned char>(*p), attr});
    return cells;
}

class MemConsoleTest : public ::testing::Test {
protected:
    // The constructor takes columns then rows, as size() reports after set_size(12, 4), so rows
    // run 0 to 2 and columns 0 to 9.
    MemConsole con{10, 3};
};

TEST_F(MemConsoleTest, DumpShowsRowsAsText) {
    std::vector<Cell> hello = cells_of("hello", 0x1F);
    EXPECT_EQ(con.write_cells(1, 2, hello.data(), 5), 5);
    const unsigned char box[] = {218, 196, 191, 1};
    EXPECT_EQ(con.write_chars(2, 0, box, 4), 4);
    // Row 0 was never written and dumps as "", and row 1 has no padding after "hello", so dump
    // drops trailing blanks.
    EXPECT_EQ(con.dump(), (std::vector<std::string>{"", "  hello", "┌─┐☺"}));
    EXPECT_EQ(con.cell(1, 2), (Cell{'h', 0x1F}));
    EXPECT_EQ(con.cell(2, 0).attr, 0x07); // chars alone keep the attribute
}

TEST_F(MemConsoleTest, RunsWrapAndStopAtTheEnd) {
    std::vector<Cell> run = cells_of("abcdefghijkl", 0x07);
    // From column 6, four cells fill columns 6 to 9 of row 0 and the other eight wrap onto row 1;
    // the return counts all 12.
    EXPECT_EQ(con.write_cells(0, 6, run.data(), 12), 12);
    EXPECT_EQ(con.dump()[0], "      abcd");
    EXPECT_EQ(con.dump()[1], "efghijkl");
    // From row 2, column 7 only three cells remain before the end of the buffer, so the run stops
    // there and returns 3 instead of failing.
    EXPECT_EQ(con.write_cells(2, 7, run.data(), 12), 3);
    EXPECT_EQ(con.dump()[2], "       abc");
    // A start outside the buffer, at row 3, column 10 or row -1, writes nothing and returns -1.
    EXPECT_EQ(con.write_cells(3, 0, run.data(), 1), -1);
    EXPECT_EQ(con.write_cells(0, 10, run.data(), 1), -1);
    EXPECT_EQ(con.write_cells(-1, 0, run.data(), 1), -1);
}

TEST_F(MemConsoleTest, FillsAndReadBack) {
    EXPECT_EQ(con.fill_chars(0, 8, '*', 4), 4);
    // Fills wrap like writes: the chars go to columns 8 and 9 of row 0 and columns 0 and 1 of row
    // 1, and the attribute only reaches (0,9) and (1,0), the middle two of the four.
    EXPECT_EQ(con.fill_attrs(0, 9, 0x4E, 2), 2);
    Cell got[4];
    EXPECT_EQ(con.read_cells(0, 8, got, 4), 4);
    EXPECT_EQ(got[0], (Cell{'*', 0x07}));
    EXPECT_EQ(got[1], (Cell{'*', 0x4E}));
    EXPECT_EQ(got[2], (Cell{'*', 0x4E}));
    EXPECT_EQ(got[3], (Cell{'*', 0x07}));
    EXPECT_EQ(con.read_cells(2, 9, got, 4), 1);
}

TEST_F(MemConsoleTest, ScrollMovesAndFills) {
    for (int r = 0; r < 3; ++r) {
        std::string row(10, static_cast<char>('a' + r));
        con.write_chars(r, 0, reinterpret_cast<const unsigned char*>(row.data()), 10);
    }
    // Rows 1 and 2 up by one, as the screen scroll does.
    EXPECT_TRUE(con.scroll({1, 0, 2, 9}, 0, 0, Cell{' ', 0x17}));
    // Rows 1 to 2, columns 0 to 9, move to (0,0); row 2 is left uncovered and takes the fill cell,
    // which dumps as "" because only its attribute differs from a blank.
    EXPECT_EQ(con.dump(), (std::vector<std::string>{"bbbbbbbbbb", "cccccccccc", ""}));
    EXPECT_EQ(con.cell(2, 0).attr, 0x17);
    // A rectangle moved right: the cells it leaves are filled.
    EXPECT_TRUE(con.scroll({0, 0, 0, 3}, 0, 2, Cell{'.', 0x07}));
    // Columns 0 to 3 of row 0 land at columns 2 to 5; columns 0 and 1, left by the move and not
    // overwritten, take the fill.
    EXPECT_EQ(con.dump()[0], "..bbbbbbbb");
    // Clipped at the edge of the buffer.
    EXPECT_TRUE(con.scroll({1, 0, 1, 9}, 1, 7, Cell{'-', 0x07}));
    // Moved to column 7, only three of row 1's ten cells fit, so "ccc" lands in columns 7 to 9 and
    // the seven uncovered cells take '-'.
    EXPECT_EQ(con.dump()[1], "-------ccc");
    EXPECT_FALSE(con.scroll({5, 0, 6, 9}, 0, 0, Cell{}));
}

TEST_F(MemConsoleTest, ResizeKeepsSharedCells) {
    con.fill_chars(0, 0, 'x', 30);
    EXPECT_TRUE(con.set_size(12, 4));
    int cols = 0, rows = 0;
    con.size(cols, rows);
    EXPECT_EQ(cols, 12);
    EXPECT_EQ(rows, 4);
    // Old cells keep their row and column; the two new columns and the new row start blank, so the
    // rows still dump ten x's each.
    EXPECT_EQ(con.dump(), (std::vector<std::string>{"xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx", ""}));
    EXPECT_FALSE(con.set_size(0, 4));
}

TEST_F(MemConsoleTest, ModesAndCursor) {
    EXPECT_TRUE(con.open());
    EXPECT_TRUE(con.program_mode(true));
    EXPECT_TRUE(con.in_program_mode());
    EXPECT_TRUE(con.mouse_on());
    // start_modes puts back the modes found at start, which turns both program mode and the mouse
    // off again.
    EXPECT_TRUE(con.start_modes());
    EXPECT_FALSE(con.in_program_mode());
    EXPECT_FALSE(con.mouse_on());
    con.set_start_modes_known(false);
    // With false the call still leaves the console in program mode, as the check after the failed
    // start_modes shows.
    con.program_mode(false);
    EXPECT_FALSE(con.start_modes()); // nothing known to go back to
    EXPECT_TRUE(con.in_program_mode());

    EXPECT_TRUE(con.set_cursor(2, 9));
    EXPECT_FALSE(con.set_cursor(3, 0));
    int row = 0, col = 0;
    con.cursor(row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 9);
    EXPECT_TRUE(con.set_cursor_info(10, false));
    EXPECT_FALSE(con.set_cursor_info(150, true));
    int size = 0;
    bool visible = true;
    con.cursor_info(size, visible);
    EXPECT_EQ(size, 10);
    EXPECT_FALSE(visible);
}

TEST_F(MemConsoleTest, TitleStackAndBell) {
    con.set_title("menu");
    EXPECT_TRUE(con.push_title());
    con.set_title("child");
    EXPECT_TRUE(con.push_title());
    con.set_title("grandchild");
    EXPECT_EQ(con.titles_kept(), 2u);
    con.pop_title();
    EXPECT_EQ(con.title(), "child");
    con.pop_title();
    EXPECT_EQ(con.title(), "menu");
    con.pop_title();
    EXPECT_EQ(con.title(), "menu") << "an empty stack changes nothing";
    EXPECT_EQ(con.titles_kept(), 0u);
    con.bell();
    con.bell();
    EXPECT_EQ(con.bells(), 2);
}

TEST_F(MemConsoleTest, InputScript) {
    volatile std::sig_atomic_t brk = 0;
    con.set_ctrl_flag(&brk);
    con.push_key(vk::f1, sc::f1, 0);
    con.push_idle();
    con.push_ctrl();
    con.push_mouse(4, 2, mouse::left, 0);
    InputEvent ev;
    // wait_input gives 1 when an event is ready and peek_input leaves it queued, so read_input
    // still gets the F1 key.
    EXPECT_EQ(con.wait_input(500), 1);
    EXPECT_EQ(con.peek_input(ev), 1);
    EXPECT_EQ(con.read_input(ev), 1);
    EXPECT_EQ(ev.key_event.vk, vk::f1);
    EXPECT_EQ(con.wait_input(500), 0); // the idle mark
    EXPECT_EQ(brk, 0);
    // read_input gives 0 for the control mark and only then sets the flag, which was still 0 after
    // the idle mark.
    EXPECT_EQ(con.read_input(ev), 0); // the control mark
    EXPECT_EQ(brk, 1);
    EXPECT_EQ(con.peek_input(ev), 1);
    EXPECT_EQ(ev.kind, InputEvent::mouse);
    EXPECT_EQ(con.read_input(ev), 1);
    EXPECT_EQ(ev.mouse_event.col, 4);
    EXPECT_EQ(con.peek_input(ev), 0);
    EXPECT_EQ(con.wait_input(500), -1); // end of input
    EXPECT_EQ(con.read_input(ev), -1);
    EXPECT_GE(con.flushes(), 1); // waiting flushes
}

TEST_F(MemConsoleTest, FailureInjection) {
    // Pairs a kind of call with a probe that makes it and returns true when it failed, so one loop
    // covers each kind of injected failure.
    struct Probe {
        MemCall call;
        bool (*fails)(MemConsole&);
    };
    const Probe probes[] = {
        {MemCall::open,
         [](MemConsole& c) {
             // Closing first means open always starts from a closed console, since the probe runs
             // six times on the same one.
             c.close();
             return !c.open();
         }},
        {MemCall::program_mode, [](MemConsole& c) { return !c.program_mode(false); }},
        {MemCall::start_modes, [](MemConsole& c) { return !c.start_modes(); }},
        {MemCall::processed_output, [](MemConsole& c) { return !c.processed_output(false); }},
        {MemCall::set_size, [](MemConsole& c) { return !c.set_size(10, 3); }},
        {MemCall::write,
         [](MemConsole& c) {
             Cell x{'x', 7};
             return c.write_cells(0, 0, &x, 1) < 0;
         }},
        {MemCall::write, [](MemConsole& c) { return c.fill_attrs(0, 0, 7, 1) < 0; }},
        {MemCall::read,
         [](MemConsole& c) {
             Cell got;
             return c.read_cells(0, 0, &got, 1) < 0;
         }},
        {MemCall::scroll, [](MemConsole& c) { return !c.scroll({1, 0, 2, 9}, 0, 0, Cell{}); }},
        {MemCall::cursor, [](MemConsole& c) { return !c.set_cursor(0, 0); }},
        {MemCall::wait_input, [](MemConsole& c) { return c.wait_input(0) < 0; }},
        {MemCall::peek_input,
         [](MemConsole& c) {
             InputEvent ev;
             return c.peek_input(ev) < 0;
         }},
        {MemCall::read_input,
         [](MemConsole& c) {
             InputEvent ev;
             return c.read_input(ev) < 0;
         }},
        {MemCall::push_title,
         [](MemConsole& c) {
             bool kept = c.push_title();
             c.pop_title();
             return !kept;
         }},
    };
    for (const Probe& p : probes) {
        int call = static_cast<int>(p.call);
        MemConsole c(10, 3);
        // read_input succeeds three times among the six probe calls; the queued keys keep the
        // input probes from reaching end of input, which also gives -1 and would read as a
        // failure.
        for (int i = 0; i < 3; ++i)
            c.push_key('A', 0x1E, 'a');
        EXPECT_FALSE(p.fails(c)) << call;
        c.fail(p.call);
        EXPECT_TRUE(p.fails(c)) << call;
        EXPECT_FALSE(p.fails(c)) << "one failure only, call " << call;
        // A count of -1 keeps the call failing on repeated calls until clear_failures.
        c.fail(p.call, -1);
        EXPECT_TRUE(p.fails(c)) << call;
        EXPECT_TRUE(p.fails(c)) << call;
        c.clear_failures();
        EXPECT_FALSE(p.fails(c)) << call;
    }
}

TEST_F(MemConsoleTest, FailedWriteChangesNothing) {
    std::vector<Cell> x = cells_of("xyz", 0x07);
    con.fail(MemCall::write);
    // The injected failure returns -1 before any cell changes, so row 0 still dumps empty.
    EXPECT_EQ(con.write_cells(0, 0, x.data(), 3), -1);
    EXPECT_EQ(con.dump()[0], "");
}

TEST_F(MemConsoleTest, CloseGoesBackToStartModes) {
    con.open();
    con.program_mode(true);
    con.close();
    EXPECT_FALSE(con.is_open());
    EXPECT_FALSE(con.in_program_mode());
}

} // namespace
