/*
 * Tests the screen writer tfunc and the key table behind it. A character passed to tfunc is
 * written at currow and curcol on the screen image. A key value whose table row is an output
 * action clears, moves the cursor or changes the attribute; input keys and values without a row
 * give -1. Further tests cover cursor_to's folding of positions, cursor_step, the message buffer
 * writer, table lookups by value and name, last-key names and function-key numbers. They also
 * cover the raw writers that send a row's output string or single characters to standard output,
 * which a pipe catches.
 */
#include "support/screen_fixture.h"
#include "support/screen_recorders.h"

#include "base/errstate.h"
#include "terminal/keytab.h"
#include "terminal/scrtext.h"
#include "terminal/testreset.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using Tfunc = ScreenTest;

TEST_F(Tfunc, EightyCharactersThenLineFeed)
{
    // After 80 characters the cursor sits at column 80, one past the last, without wrapping; a
    // line feed from there goes to the next row's start.
    for (int i = 0; i < 80; ++i)
        tfunc('a');
    EXPECT_EQ(currow, 0);
    EXPECT_EQ(curcol, 80);
    EXPECT_EQ(wrapped, 0);
    tfunc(10);
    EXPECT_EQ(currow, 1);
    EXPECT_EQ(curcol, 0);
}

TEST_F(Tfunc, EightyFirstCharacterWrapsAndTheLineFeedAfterItDoesNothing)
{
    // The 81st character wraps to cell 80, column 0 of row 1, and sets wrapped. The line feed that
    // follows is swallowed and only clears wrapped.
    for (int i = 0; i < 81; ++i)
        tfunc(i == 80 ? 'z' : 'a');
    EXPECT_EQ(scrimage.chars[80], 'z');
    EXPECT_EQ(currow, 1);
    EXPECT_EQ(curcol, 1);
    EXPECT_EQ(wrapped, 1);
    tfunc(10);
    EXPECT_EQ(currow, 1);
    EXPECT_EQ(curcol, 1);
    EXPECT_EQ(wrapped, 0);
}

// A character written after the last column goes to column 0 of the next
// row. Only tfunc scrolls: on the bottom row it scrolls first, and nothing
// is drawn on the console's 25th row. The cell writers put the cell where
// the image has it, row 23 running on into the 25th row.
TEST_F(Tfunc, ACharacterAfterTheLastColumnWrapsOntoTheNextRow)
{
    struct Writer {
        const char* name;
        void (*write)();
        char shown; // as the image holds it
        bool scrolls;
    } writers[] = {
        {"tfunc", [] { tfunc('b'); }, 'b', true},
        {"showchar of a control code", [] { showchar(7); }, 7, false},
        {"putcell", [] { putcell('b'); }, 'b', false},
    };
    for (const Writer& w : writers) {
        con::Cell glyph; // the cell as the console showed it on row 6
        // The rows run 5 first, then 23, because the cell the console showed on row 6 becomes the
        // reference for the check on the console's 25th row.
        for (int row : {5, 23}) {
            SCOPED_TRACE(std::string(w.name) + " on row " + std::to_string(row));
            con_clrscr();
            // Row 1 is filled with x and refreshed, so a scroll shows as the x moving up to row 0.
            scrfillc('x', 80, 1, 0);
            scrrefresh();
            cursor_to(row, 79);
            // One character at column 79 leaves the cursor at column 80, from where the next cell
            // must wrap.
            tfunc('a');
            ASSERT_EQ(curcol, 80);
            w.write();
            const bool scrolled = w.scrolls && row == 23;
            const int landed = scrolled ? 23 : row + 1;
            EXPECT_EQ(currow, landed);
            EXPECT_EQ(curcol, 1);
            EXPECT_EQ(plane_row(landed), std::string(1, w.shown) + std::string(79, ' '));
            EXPECT_EQ(plane_row(landed - 1), std::string(79, ' ') + "a");
            EXPECT_EQ(plane_row(0), scrolled ? std::string(80, 'x') : std::string(80, ' '))
                << "the screen scrolled only for tfunc on the bottom row";
            EXPECT_EQ(plane_row(1), scrolled ? std::string(80, ' ') : std::string(80, 'x'));
            if (landed != 24) {
                EXPECT_EQ(plane_row(24), std::string(80, ' ')) << "the 25th row of the image";
            }
            scrrefresh();
            if (landed == 24) {
                EXPECT_EQ(console.cell(24, 0), glyph) << "the console's 25th row shows it as row 6 did";
            } else {
                glyph = console.cell(landed, 0);
                EXPECT_NE(glyph.ch, ' ') << "the console shows the cell";
                EXPECT_EQ(console_row(24), "") << "the console's 25th row";
            }
        }
    }
}

TEST_F(Tfunc, CursorToFoldsPositions)
{
    // Row -1 becomes 23 and column -1 becomes 79. Row 25 folds to 1 and column 81 to 1, while row
    // 24 and column 80 are kept as given.
    struct Case {
        int row, col, want_row, want_col;
    } cases[] = {
        {-1, 0, 23, 0}, {0, -1, 23, 79}, {25, 0, 1, 0}, {24, 0, 24, 0}, {3, 81, 3, 1}, {5, 80, 5, 80},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cursor_to(c.row, c.col), 0);
        EXPECT_EQ(currow, c.want_row) << c.row << "," << c.col;
        EXPECT_EQ(curcol, c.want_col) << c.row << "," << c.col;
    }
}

TEST_F(Tfunc, FunctionValues)
{
    cursor_to(4, 30);
    // Carriage return has a table row, so it moves to column 0 and returns a non-negative value.
    EXPECT_GE(tfunc(13), 0);
    EXPECT_EQ(currow, 4);
    EXPECT_EQ(curcol, 0);
    EXPECT_EQ(tfunc(9), -1) << "no row has the value 9";
    EXPECT_EQ(tfunc(K_HELP), -1) << "an input key";
    EXPECT_GE(tfunc(K_MCRA), 0);
    // After K_MCRA the next two calls are taken as the row and column to move to. So 5 and 10 move
    // the cursor, and 10 is not treated as a line feed.
    tfunc(5);
    tfunc(10);
    EXPECT_EQ(currow, 5);
    EXPECT_EQ(curcol, 10);
    EXPECT_EQ(plane_row(5), std::string(80, ' ')) << "coordinates write nothing";
    tfunc(K_RVON);
    EXPECT_EQ(attrcur, attrinverse);
    tfunc(K_ROFF);
    EXPECT_EQ(attrcur, attrnormal);
}

TEST_F(Tfunc, FunctionValuesRefusedBeforeInitialisation)
{
    // With termmode at -1, table actions are refused with -1, while characters are still written
    // and returned.
    termmode = -1;
    EXPECT_EQ(tfunc(K_HOME), -1);
    EXPECT_EQ(tfunc('a'), 'a') << "characters are accepted from the start";
}

TEST_F(Tfunc, ClearToEndOfLineAndScreen)
{
    // Rows 2 and 3 are filled. K_CLEL clears row 2 from column 70 to its end, and K_CLES clears
    // row 3 from column 40 onward.
    scrfillc('x', 160, 2, 0);
    cursor_to(2, 70);
    tfunc(K_CLEL);
    EXPECT_EQ(plane_row(2), std::string(70, 'x') + std::string(10, ' '));
    cursor_to(3, 40);
    tfunc(K_CLES);
    EXPECT_EQ(plane_row(3), std::string(40, 'x') + std::string(40, ' '));
}

// An attached client hears that a wanted cursor went off, and the outputs
// hear which rows the clear actions cleared.
TEST_F(Tfunc, ClientHearsOfTheCursorAndOfClearedRows)
{
    RecordingClient client;
    RecordingOutput out;
    termclient_install(&client);
    scr_add_output(&out);
    // The first K_COFF after K_CRON reports the position 4,7; the second finds the cursor no
    // longer wanted and reports nothing.
    cursor_to(4, 7);
    tfunc(K_CRON);
    tfunc(K_COFF);
    tfunc(K_COFF);
    EXPECT_EQ(client.cursor_offs, (std::vector<std::array<int, 2>>{{4, 7}})) << "only while it was wanted";
    cursor_to(3, 40);
    tfunc(K_CLEL);
    tfunc(K_CLES);
    tfunc(K_CLSC);
    ASSERT_EQ(out.writes.size(), 3u);
    const struct {
        ScrChange::Kind kind;
        // From row 3 column 40 the clear to end of screen covers CON_CELLS - 280 cells, since
        // 3*80+40 = 280 cells lie before it. K_CLSC covers all CON_CELLS from 0,0.
        int n, row, col;
    } want[] = {{ScrChange::FillCells, 40, 3, 40}, {ScrChange::FillCells, CON_CELLS - 280, 3, 40},
                {ScrChange::ClearScreen, CON_CELLS, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const ScrChange& c = out.writes[i];
        EXPECT_EQ(c.kind, want[i].kind) << i;
        EXPECT_EQ(c.n, want[i].n) << i;
        EXPECT_EQ(c.row, want[i].row) << i;
        EXPECT_EQ(c.col, want[i].col) << i;
        EXPECT_TRUE(c.cleared) << i;
    }
    // A plain fill also reaches the outputs, but with cleared false.
    scrfill('x', attrnormal, 5, 1, 0);
    EXPECT_FALSE(out.writes.back().cleared) << "a fill is no clear";
    scr_remove_output(&out);
    termclient_install(nullptr);
}

TEST(KeyTable, Lookups)
{
    terminal_reset_for_test();
    EXPECT_STREQ(keylabel_byvalue(K_DELC), "F2");
    const char enter[] = {16, char(255), char(255), 3, 0};
    EXPECT_STREQ(keylabel_byvalue(13), enter);
    EXPECT_EQ(keylabel_byvalue(290), nullptr);
    EXPECT_EQ(keylabel_byvalue(K_INIT), nullptr) << "an empty label is none";
    EXPECT_EQ(keyidx_byname("delc"), 8);
    // Name lookup takes "delc" but refuses the mixed case "Delc".
    EXPECT_EQ(keyidx_byname("Delc"), -1);
    EXPECT_EQ(keyvalue_byname("help"), K_HELP);
    EXPECT_EQ(keyvalue_byname("nope"), -1);
    EXPECT_EQ(has_tfunc(K_CLSC), 1);
    EXPECT_EQ(has_tfunc(K_HELP), 0);
    EXPECT_EQ(key_same_output("INIT", keyidx_byname("CLSC")), -1);
    EXPECT_EQ(key_same_output("CLEL", keyidx_byname("CLSC")), 0);
    EXPECT_EQ(key_same_output("CLSC", keyidx_byname("HELP")), -1) << "HELP has no output";
    EXPECT_STREQ(termtype(), "IBM-PC");
}

// Standard output on a pipe for one test: what reached it without a flush.
class StdoutPipe {
public:
    // Flushes first so nothing buffered earlier reaches the pipe, then points descriptor 1 at a
    // non-blocking pipe that arrived can empty without waiting.
    StdoutPipe()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe2(fds_, O_NONBLOCK), 0);
        dup2(fds_[1], STDOUT_FILENO);
    }
    // Flushes into the pipe before restoring the saved descriptor, so the test's leftovers never
    // reach the real standard output.
    ~StdoutPipe()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(fds_[0]);
        close(fds_[1]);
    }
    StdoutPipe(const StdoutPipe&) = delete;
    StdoutPipe& operator=(const StdoutPipe&) = delete;
    std::string arrived()
    {
        std::string got;
        char buf[256];
        // Once the non-blocking pipe is empty, read returns -1 and the loop ends.
        for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
        return got;
    }

private:
    int saved_ = -1;
    int fds_[2] = {-1, -1};
};

// The raw writers reach standard output only while output is not held, and
// a newline sends the line at once even though standard output is a pipe.
TEST_F(Tfunc, RowOutputsAndCharacterCallbacksOnStandardOutput)
{
    StdoutPipe out;
    int clel = keyidx_byname("CLEL");
    int help = keyidx_byname("HELP");
    int cron = keyidx_byname("CRON");
    ASSERT_GE(clel, 0);
    // A hold level of 1 holds output: tputrow writes nothing but still returns the index, and
    // putc_stdout returns 0. putc_screen writes regardless.
    scrimage.holdlevel = 1;
    EXPECT_EQ(tputrow(clel), clel) << "held: nothing written, still the index";
    EXPECT_EQ(putc_stdout('h'), 0);
    EXPECT_EQ(putc_screen('\n'), '\n') << "the screen callback ignores the hold";
    EXPECT_EQ(out.arrived(), "\n");
    scrimage.holdlevel = 0;
    EXPECT_EQ(tputrow(clel), clel);
    EXPECT_EQ(tputn(clel, 3), clel);
    EXPECT_EQ(putc_stdout('a'), 'a');
    EXPECT_EQ(out.arrived(), "") << "no newline yet: still buffered";
    EXPECT_EQ(putc_stdout('\n'), '\n');
    // Four copies of CLEL's output arrive, one from tputrow and three from tputn, followed by 'a'
    // and the newline that sent them.
    EXPECT_EQ(out.arrived(), "\x1b[K\x1b[K\x1b[K\x1b[Ka\n");
    EXPECT_EQ(tputrow(help), -1) << "an input key has no output string";
    EXPECT_EQ(tputn(help, 2), -1);
    EXPECT_EQ(tputn(cron, 2), cron) << "an empty output string writes nothing";
    // Indexes outside 0 to keytab.count - 1 are refused with -1.
    EXPECT_EQ(tputrow(-1), -1);
    EXPECT_EQ(tputrow(keytab.count), -1);
    EXPECT_EQ(tputn(keytab.count, 1), -1);
    RecordingClient client;
    termclient_install(&client);
    // With a client installed, putc_screen returns 0 and writes nothing, so only 'd' and the later
    // newline arrive.
    EXPECT_EQ(putc_screen('c'), 0);
    EXPECT_EQ(putc_stdout('d'), 'd') << "only the screen callback gives way to a client";
    termclient_install(nullptr);
    EXPECT_EQ(putc_screen('\n'), '\n');
    EXPECT_EQ(out.arrived(), "d\n");
    // A negative hold level does not hold output either.
    scrimage.holdlevel = -1;
    EXPECT_EQ(putc_stdout('\n'), '\n') << "a hold below 0 writes as well";
    EXPECT_EQ(out.arrived(), "\n");
}

TEST(KeyTable, FunctionKeyNumbers)
{
    struct Case {
        int code, want;
    } cases[] = {{0x3B00, 1001}, {0x4400, 1010}, {0x5D00, 1110}, {0x5E00, 1301},
                 {0x7100, 1210}, {0x8500, -1},   {0x3B01, -1},   {0x4800, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(extkey_number(c.code), c.want) << std::hex << c.code;
}

TEST(KeyTable, LastKeyName)
{
    terminal_reset_for_test();
    // With QXSKHEX set, a value without a table row is named in four lower-case hex digits.
    setenv("QXSKHEX", "on", 1);
    key_setname(0x1F00);
    unsetenv("QXSKHEX");
    ASSERT_NE(lastkeyname, nullptr);
    EXPECT_STREQ(lastkeyname, "1f00");
    key_setname(K_HELP);
    EXPECT_STREQ(lastkeyname, "HELP");
    key_setname(K_MOUS);
    EXPECT_STREQ(lastkeyname, "ENTR") << "without QXNEWSK a click counts as Enter";
}

// ---- The cursor step and the message buffer through tfunc ----

TEST_F(Tfunc, CursorStepMovesAsAWrittenCharacterWould)
{
    // cursor_step moves as a written character would but writes nothing. From column 80 it wraps
    // to column 1 of the next row and sets wrapped. On row 23 it scrolls instead: row 1's x moves
    // up to row 0 and row 23's dots move to row 22.
    struct Case {
        int row, col;
        int want_row, want_col, want_wrapped;
    } cases[] = {
        {5, 10, 5, 11, 0},
        {5, 79, 5, 80, 0}, // one past the last column, on the same row
        {5, 80, 6, 1, 1},  // past it: on to the next row
        {23, 80, 23, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        scrfillc('x', 80, 1, 0);
        scrfillc('.', 80, 23, 0);
        cursor_to(c.row, c.col);
        // Taken before the step, so the landing row can be shown unwritten afterwards.
        const std::string before = plane_row(c.want_row);
        cursor_step();
        EXPECT_EQ(currow, c.want_row);
        EXPECT_EQ(curcol, c.want_col);
        EXPECT_EQ(wrapped, c.want_wrapped);
        if (c.row == 23) {
            EXPECT_EQ(plane_row(0), std::string(80, 'x')) << "the screen scrolled one row";
            EXPECT_EQ(plane_row(22), std::string(80, '.'));
            EXPECT_EQ(plane_row(23), std::string(80, ' '));
        } else {
            EXPECT_EQ(plane_row(c.want_row), before) << "nothing is written";
        }
    }
    // The wrap made by cursor_step sets wrapped too, so the line feed after it is swallowed and
    // the cursor stays at 3,1.
    cursor_to(2, 80);
    cursor_step();
    tfunc(10);
    EXPECT_EQ(currow * 100 + curcol, 301) << "a line feed right after the wrap does nothing";
}

TEST_F(Tfunc, TputmsgWritesTheMessageBuffer)
{
    cursor_to(4, 0);
    // After the carriage return, 'X' overwrites 'a'. The line feed moves to row 5, where 0xE9 is
    // written, leaving the cursor at 5,1.
    std::snprintf(msgbuf, sizeof msgbuf, "%s", "abc\rX\n\xe9");
    tputmsg();
    EXPECT_EQ(plane_row(4).substr(0, 3), "Xbc") << "CR goes back to the row's start";
    EXPECT_EQ(static_cast<unsigned char>(plane_row(5)[0]), 0xE9) << "bytes above 127 are characters";
    EXPECT_EQ(currow * 100 + curcol, 501);
    // An empty buffer leaves the cursor where it was.
    msgbuf[0] = '\0';
    tputmsg();
    EXPECT_EQ(currow * 100 + curcol, 501) << "an empty buffer writes nothing";
}

} // namespace
