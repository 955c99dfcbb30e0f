/*
 * Keeps the screen image as a character plane and an attribute plane of SCR_COLS-wide rows, plus a
 * cell buffer, and mirrors changes to every registered screen output. Most writes clip their run
 * against the planes by linear cell index, update the planes and publish a ScrChange; cells some
 * output could not show at once widen a dirty range. scrrefresh hands that range to each output as
 * one frame, empties it, settles the cursor and flushes. scrhold and scrrelease nest, and a
 * release that leaves the level at zero or below refreshes a live screen. Writes of markup results
 * go on to send the recorded buttons, while other pushes drop them.
 */
#include "terminal/scrimage.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "terminal/scrout.h"
#include "terminal/scrtext.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr ScrImage SCR_START = {nullptr, nullptr, nullptr, 0, SCR_CELLS, 0, 0, 1, 1, -1};
}

ScrImage scrimage = SCR_START;

namespace {

// An empty dirty range has first above last, so the next scrdirty sets both ends, and scrrefresh
// computes a count of 0 or less for it.
constexpr int EMPTY_FIRST = SCR_CELLS, EMPTY_LAST = 0;
// Unmatched releases stop lowering the hold level here.
constexpr int HOLD_FLOOR = -15;

// Clips a run of n cells at (row, col) to the planes. False when nothing is left.
bool clip(int& row, int& col, int& n, int* skipped = nullptr)
{
    // Works on the linear cell index, so a column past the row end continues on the next row; row
    // 0, col -3, n 10 skips 3 and keeps 7 cells at (0, 0).
    int start = row * SCR_COLS + col;
    int skip = 0;
    if (start < 0) {
        skip = -start;
        start = 0;
    }
    n -= skip;
    if (n > scrimage.planecells - start)
        n = scrimage.planecells - start;
    if (skipped)
        *skipped = skip;
    // Fails also before the planes exist; skipped is set even then.
    if (n <= 0 || !scrimage.chars)
        return false;
    row = start / SCR_COLS;
    col = start % SCR_COLS;
    return true;
}

unsigned char* at(unsigned char* plane, int row, int col) { return plane + row * SCR_COLS + col; }

ScrChange change(ScrChange::Kind kind, int n, int row, int col, int c = 0, int attr = 0, bool cleared = false)
{
    // Each change carries the hold level and whether the screen is live, so outputs can see both.
    return ScrChange{kind, n, row, col, c, attr, cleared, scrimage.holdlevel, scrimage.scrlive != 0};
}

// Hands a change to every output; its cells stay dirty unless each of them
// showed it now.
void publish(const ScrChange& c)
{
    bool shown = false, deferred = false;
    for (ScreenOutput* out : scr_outputs()) {
        if (out->write(c))
            shown = true;
        else
            deferred = true;
    }
    // With no outputs at all nothing showed the change, so its cells are marked dirty too.
    if (deferred || !shown)
        scrdirty(c.row, c.col, c.n);
}

void push_cells(const unsigned char* text, const unsigned char* attrs, int n, int row, int col)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    // Text and attributes skip the same number of leading cells.
    std::memmove(at(scrimage.chars, row, col), text + skip, n);
    std::memmove(at(scrimage.attrs, row, col), attrs + skip, n);
    publish(change(ScrChange::Cells, n, row, col));
}

void write_raw(const char* text, int n, int row, int col, bool mark)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    const unsigned char* src = reinterpret_cast<const unsigned char*>(text) + skip;
    unsigned char* c = at(scrimage.chars, row, col);
    unsigned char* a = at(scrimage.attrs, row, col);
    for (int i = 0; i < n; ++i) {
        // The high bit picks the inverse attribute and is cleared from the stored character: 0xC1
        // becomes 'A' in attrinverse.
        c[i] = src[i] & 0x7F;
        a[i] = static_cast<unsigned char>((src[i] & 0x80) ? attrinverse : attrnormal);
    }
    publish(change(ScrChange::Cells, n, row, col));
    if (mark)
        cursor_advance(row, col, n);
}

void put_raw(const char* text, int n, int row, int col, bool mark)
{
    write_raw(text, n, row, col, mark);
    // The cursor goes after the run as the caller gave it, unclipped, since write_raw clipped its
    // own copies.
    cursor_to(row, col + n);
}

template <typename F> void each_output(F f)
{
    for (ScreenOutput* out : scr_outputs())
        f(*out);
}

} // namespace

// Allocated without the failing memory wrappers: initialisation reports a
// missing plane itself.
int scr_alloc(int cells)
{
    // Never smaller than the console area.
    if (cells < CON_CELLS)
        cells = CON_CELLS;
    size_t n = static_cast<size_t>(cells);
    // chars and attrs take n bytes each; the cell buffer is zeroed and takes 2n.
    unsigned char* planes[3] = {
        static_cast<unsigned char*>(std::malloc(n)),
        static_cast<unsigned char*>(std::malloc(n)),
        static_cast<unsigned char*>(std::calloc(2, n)),
    };
    // On any failure all three are freed (free of null does nothing) and scrimage is left
    // unchanged.
    for (unsigned char* p : planes)
        if (!p) {
            for (unsigned char* q : planes)
                std::free(q);
            return -1;
        }
    scrimage.planecells = cells;
    scrimage.chars = planes[0];
    scrimage.attrs = planes[1];
    scrimage.cellbuf = planes[2];
    std::memset(scrimage.chars, ' ', n);
    std::memset(scrimage.attrs, attrnormal, n);
    return 0;
}

bool scr_ready() { return scrimage.chars != nullptr; }

void scrdirty(int row, int col, int n)
{
    int first = row * SCR_COLS + col;
    // last is one past the run.
    int last = first + n;
    if (first < scrimage.dirtyfirst)
        scrimage.dirtyfirst = first;
    if (last > scrimage.dirtylast)
        scrimage.dirtylast = last;
}

int scrhold() { return ++scrimage.holdlevel; }

int scrrelease()
{
    if (scrimage.holdlevel > HOLD_FLOOR)
        --scrimage.holdlevel;
    // Hold, hold, release leaves 1 and does nothing; the next release reaches 0 and refreshes.
    if (scrimage.holdlevel <= 0 && scrimage.scrlive)
        scrrefresh();
    return scrimage.holdlevel;
}

void scrflush()
{
    if (scrimage.scrlive)
        scrrefresh();
}

void scrrefresh()
{
    if (!scr_ready())
        return;
    // The whole refresh runs inside a BrkCritical section, popped before returning.
    BrkCritical section;
    int hold = scrimage.holdlevel, live = scrimage.scrlive;
    // Hold 0 lets scrgotoxy and scrcursor act during the refresh; both saved values come back at
    // the end.
    scrimage.holdlevel = 0;
    scrimage.scrlive = 1;
    // The cursor position is read before the outputs run and set back after them.
    int row = currow, col = curcol;
    ScrImage& s = scrimage;
    // Clamping keeps the frame within the planes; an empty range gives count 0.
    if (s.dirtyfirst < 0)
        s.dirtyfirst = 0;
    if (s.dirtylast > s.planecells - 1)
        s.dirtylast = s.planecells - 1;
    int first = s.dirtyfirst, count = s.dirtylast - s.dirtyfirst + 1;
    const ScrFrame frame = {first, count > 0 ? count : 0, row, col, s.cursorwanted};
    each_output([&](ScreenOutput& out) { out.refresh(frame); });
    s.dirtyfirst = EMPTY_FIRST;
    s.dirtylast = EMPTY_LAST;
    cursor_to(row, col);
    // When wanted and shown differ, the wanted flag is flipped and K_CRON or K_COFF is run; a
    // shown value other than 0 or 1 runs neither.
    if (s.cursorwanted && s.cursorshown == 0) {
        s.cursorwanted = 0;
        tfunc(K_CRON);
    } else if (!s.cursorwanted && s.cursorshown == 1) {
        s.cursorwanted = 1;
        tfunc(K_COFF);
    }
    each_output([](ScreenOutput& out) { out.flush(); });
    s.scrlive = live;
    s.holdlevel = hold;
    section.pop();
}

void scrredraw()
{
    scrrepaint();
    // Repaints every output, then republishes every plane cell as one change.
    scrrewrite(scrimage.planecells);
}

void scrrepaint()
{
    each_output([](ScreenOutput& out) { out.repaint(); });
}

void scrrewrite(int cells)
{
    if (!scr_ready())
        return;
    // Published from the origin without touching the planes; counts beyond the plane are cut.
    if (cells > scrimage.planecells)
        cells = scrimage.planecells;
    publish(change(ScrChange::Cells, cells, 0, 0));
}

// scrputa also advances the cursor through cursor_advance; both end with the cursor after the run.
void scrputa(const char* text, int n, int row, int col) { put_raw(text, n, row, col, true); }
void scrputs(const char* text, int n, int row, int col) { put_raw(text, n, row, col, false); }

void scrputmsg(const MsgText& msg, int n, int row, int col)
{
    // Pushed as a markup result, so recorded buttons go to the client placed at (row, col).
    scrpushmsg(reinterpret_cast<const unsigned char*>(msg.text), msg.attrs, n, row, col);
    cursor_to(row, col + n);
}

void scrpush(const unsigned char* text, const unsigned char* attrs, int n, int row, int col)
{
    push_cells(text, attrs, n, row, col);
    // A plain push drops any recorded buttons when a client is attached.
    msgbuttons_written(false, row, col);
}

void scrpushmsg(const unsigned char* text, const unsigned char* attrs, int n, int row, int col)
{
    push_cells(text, attrs, n, row, col);
    msgbuttons_written(true, row, col);
}

void scrtext(const char* text, int n, int row, int col)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    // Characters only; the attribute plane is untouched.
    std::memcpy(at(scrimage.chars, row, col), text + skip, n);
    publish(change(ScrChange::Chars, n, row, col));
}

void scrattr(const unsigned char* attrs, int n, int row, int col)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    std::memcpy(at(scrimage.attrs, row, col), attrs + skip, n);
    publish(change(ScrChange::Attrs, n, row, col));
}

void scrfilla(int attr, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.attrs, row, col), attr, n);
    publish(change(ScrChange::FillAttrs, n, row, col, 0, attr));
}

void scrfillc(int c, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.chars, row, col), c, n);
    publish(change(ScrChange::FillChars, n, row, col, c));
}

void scrfill(int c, int attr, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.chars, row, col), c, n);
    std::memset(at(scrimage.attrs, row, col), attr, n);
    publish(change(ScrChange::FillCells, n, row, col, c, attr));
}

void scrsetfill(int c, int attr, int n, int row, int col)
{
    // Changes the planes only: nothing is published or marked dirty, so callers publish their own
    // change, as the clears do with the cleared flag.
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.chars, row, col), c, n);
    std::memset(at(scrimage.attrs, row, col), attr, n);
}

void scrscroll()
{
    if (!scr_ready())
        return;
    // Rows move up one; the last row becomes blanks in attrnormal.
    std::memmove(scrimage.chars, scrimage.chars + SCR_COLS, SCR_LASTROW * SCR_COLS);
    std::memmove(scrimage.attrs, scrimage.attrs + SCR_COLS, SCR_LASTROW * SCR_COLS);
    std::memset(scrimage.chars + SCR_LASTROW * SCR_COLS, ' ', SCR_COLS);
    std::memset(scrimage.attrs + SCR_LASTROW * SCR_COLS, attrnormal, SCR_COLS);
    // The outputs scroll at once: the dirty range moves with the text.
    each_output([](ScreenOutput& out) { out.scrolled(); });
    ScrImage& s = scrimage;
    if (s.dirtylast < s.dirtyfirst)
        return;
    // A dirty range wholly in the first row scrolled off and becomes empty; otherwise both ends
    // move up a row, the start no lower than 0, so first SCR_COLS+5 becomes 5.
    if (s.dirtylast < SCR_COLS) {
        s.dirtyfirst = EMPTY_FIRST;
        s.dirtylast = EMPTY_LAST;
        return;
    }
    s.dirtyfirst = s.dirtyfirst >= SCR_COLS ? s.dirtyfirst - SCR_COLS : 0;
    s.dirtylast -= SCR_COLS;
}

void scrsave(unsigned char* buffer, int n, int row, int col)
{
    // buffer holds n characters then n attributes, 2n bytes in all; cells outside the planes read
    // as blanks in attrnormal.
    std::memset(buffer, ' ', n);
    std::memset(buffer + n, attrnormal, n);
    int r = row, c = col, m = n, skip;
    if (!clip(r, c, m, &skip))
        return;
    std::memcpy(buffer + skip, at(scrimage.chars, r, c), m);
    std::memcpy(buffer + n + skip, at(scrimage.attrs, r, c), m);
}

void scrrestore(const unsigned char* buffer, int n, int row, int col)
{
    BrkCritical section;
    // Held so the push refreshes at most once, on the release.
    scrhold();
    scrpush(buffer, buffer + n, n, row, col);
    scrrelease();
    section.pop();
}

void con_clrscr()
{
    scrsetfill(' ', attrnormal, CON_CELLS, 0, 0);
    // Published as a clear with the cleared flag, for the fill scrsetfill left unpublished.
    publish(change(ScrChange::ClearScreen, CON_CELLS, 0, 0, ' ', attrnormal, true));
    cursor_to(0, 0);
}

void con_clreos()
{
    int row = currow, col = curcol;
    // Counts from the cursor to the end of the console area; nothing when the cursor is at or past
    // it.
    int n = CON_CELLS - row * SCR_COLS - col;
    if (n <= 0)
        return;
    scrsetfill(' ', attrnormal, n, row, col);
    publish(change(ScrChange::FillCells, n, row, col, ' ', attrnormal, true));
}

void con_clreol()
{
    int row = currow, col = curcol;
    int n = SCR_COLS - col;
    if (n <= 0)
        return;
    scrsetfill(' ', attrnormal, n, row, col);
    publish(change(ScrChange::FillCells, n, row, col, ' ', attrnormal, true));
}

void scrcursor(int visible)
{
    // Showing the cursor is refused while held; hiding always goes through and is recorded.
    if (visible && scrimage.holdlevel > 0)
        return;
    each_output([&](ScreenOutput& out) { out.cursor(visible); });
    scrimage.cursorshown = visible ? 1 : 0;
}

void scrgotoxy(int row, int col)
{
    // Cursor moves are dropped while the screen is held.
    if (scrimage.holdlevel > 0)
        return;
    each_output([&](ScreenOutput& out) { out.move_cursor(row, col); });
}

void scrimage_reset_for_test()
{
    // Frees the planes, restores the start state and resets the outputs to the console alone.
    std::free(scrimage.chars);
    std::free(scrimage.attrs);
    std::free(scrimage.cellbuf);
    scrimage = SCR_START;
    scrout_reset_for_test();
}

std::vector<StateBytes> scrimage_state_for_test() { return {state_bytes("scrimage", scrimage)}; }
