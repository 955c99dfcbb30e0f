/*
 * Saves, frames, shadows and restores rectangles of the screen image, and places texts relative to
 * a frame. A caller takes a block with winsave, draws a frame over it with winframe (and
 * optionally winshadow), writes into the frame with the win* text calls, and ends with winrestore,
 * which puts the saved cells back and frees the block. Runs of cells are first cut by onscreen to
 * the visible part of one row, so nothing reaches the screen off its edges or wraps. winframe and
 * winrestore draw between scrhold and scrrelease inside a break-critical section, and tell the
 * remote dialogs client about the popup when one is present.
 */
#include "dialogs/window.h"

#include "base/brkctx.h"
#include "dialogs/remote.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "terminal/termstate.h"

#include <cstring>
#include <memory>

namespace {

// The part of a run of n cells at (row, col) that lies on the screen: the
// first on-screen cell is skip cells into the run, m cells long. The
// planes would wrap a longer run onto the next row; a window never does.
struct Run {
    // skip counts the cells cut off at the left, m the visible cells that follow them.
    int skip, m;
};

// Example on the 80-column screen: col -3, n 10 gives skip 3 and m 7; col 75, n 10 gives skip 0
// and m 5; a run wholly left or right of the screen gives m <= 0 and false.
bool onscreen(int row, int col, int n, Run& run)
{
    if (row < 0 || row >= SCR_ROWS || n <= 0)
        return false;
    run.skip = col < 0 ? -col : 0;
    int end = col + n > SCR_COLS ? SCR_COLS : col + n;
    run.m = end - (col + run.skip);
    return run.m > 0;
}

// A bordered frame loses one cell on each side, so usable is width - 2 and screen_row/screen_col
// step past the border: frame col 10 with a border puts inner col 0 at screen col 11.
int border(const framerec* f) { return (f->flags & WIN_BORDER) ? 1 : 0; }
int usable(const framerec* f) { return border(f) ? f->width - 2 : f->width; }
int screen_row(const framerec* f, int row) { return f->row + row + border(f); }
int screen_col(const framerec* f, int col) { return f->col + col + border(f); }

// Only the five class values pick a scheme colour; class 0 or any other value keeps the current
// attrnormal.
int class_attr(int flags)
{
    const ColorScheme& s = colorscheme;
    switch (flags & WIN_CLASS) {
    case WIN_POPUP: return s.PopupNormal;
    case WIN_ERROR: return s.ErrorNormal;
    case WIN_HELP: return s.HelpNormal;
    case WIN_MENU: return s.MenuNormal;
    case WIN_DIALOG: return s.DialogNormal;
    }
    return attrnormal;
}

// Writes a markup result of n cells at a screen position, cut at the
// screen's edges.
void put_clipped(const MsgText& msg, int n, int row, int col)
{
    Run run;
    if (!onscreen(row, col, n, run))
        return;
    // Text and attribute pointers both move by skip, so each visible character keeps its own
    // attribute.
    scrputmsg(MsgText{msg.text + run.skip, msg.attrs + run.skip}, run.m, row, col + run.skip);
}

// The same for a raw text.
void put_clipped_raw(const char* text, int n, int row, int col)
{
    Run run;
    if (onscreen(row, col, n, run))
        scrputa(text + run.skip, run.m, row, col + run.skip);
}

// The cursor moves only for an on-screen row; the column is clamped to 0..SCR_COLS, so it may
// stand just past the last column after a text that ends at the edge.
void cursor_after(int row, int col)
{
    if (row < 0 || row >= SCR_ROWS)
        return;
    cursor_to(row, col < 0 ? 0 : col > SCR_COLS ? SCR_COLS : col);
}

int textlen(const char* text) { return static_cast<int>(std::strlen(text)); }

// The visible cells of one frame row: left, n - 2 times mid, right.
void frame_row(const framerec* f, int row, char left, char mid, char right, int attr)
{
    Run run;
    if (!onscreen(row, f->col, f->width, run))
        return;
    char cells[SCR_COLS];
    for (int i = 0; i < run.m; ++i) {
        int k = run.skip + i;
        // k is the cell's index in the whole frame row, so the corner characters land only on the
        // frame's true ends even when its left part is cut.
        cells[i] = k == 0 ? left : k == f->width - 1 ? right : mid;
    }
    int col = f->col + run.skip;
    scrtext(cells, run.m, row, col);
    scrfilla(attr, run.m, row, col);
}

// Blanks a rectangle, clear-to-end-of-line where it reaches the right edge.
void blank_area(int row, int col, int width, int height)
{
    for (int r = row; r < row + height; ++r) {
        Run run;
        if (!onscreen(r, col, width, run))
            continue;
        // Clear-to-end-of-line is used only when the rectangle ends exactly at scrwidth and starts
        // on the screen; otherwise the visible part is overwritten with spaces.
        if (col + width == scrwidth && col >= 0) {
            cursor_to(r, col);
            tfunc(K_CLEL);
        } else {
            char blanks[SCR_COLS];
            std::memset(blanks, ' ', run.m);
            scrputs(blanks, run.m, r, col + run.skip);
        }
    }
}

void copy_rows(scrblock* b, bool save)
{
    for (int i = 0; i < b->height; ++i) {
        Run run;
        int row = b->row + i;
        if (!onscreen(row, b->col, b->width, run))
            continue;
        // Block rows are width cells apart while the screen image uses SCR_COLS, and off adds skip
        // so a cut row keeps its cells in their own columns of the block; cells off the screen
        // stay as resize left them.
        size_t off = static_cast<size_t>(i) * b->width + run.skip;
        int col = b->col + run.skip;
        if (save) {
            std::memcpy(b->chars.data() + off, scrimage.chars + row * SCR_COLS + col, run.m);
            std::memcpy(b->attrs.data() + off, scrimage.attrs + row * SCR_COLS + col, run.m);
        } else {
            scrpush(b->chars.data() + off, b->attrs.data() + off, run.m, row, col);
        }
    }
}

void shadow_band(int row, int col, int width)
{
    Run run;
    // Rows at or past scrrows are skipped too; only attributes change, so the characters under the
    // shadow stay readable.
    if (row >= scrrows || !onscreen(row, col, width, run))
        return;
    scrfilla(display.shadowattr, run.m, row, col + run.skip);
}

} // namespace

// Negative sizes become 0, giving an empty block. The unique_ptr frees the block if a resize
// throws, and the cells are copied only when scr_ready; otherwise they stay zero.
scrblock* winsave(int row, int col, int width, int height)
{
    auto b = std::make_unique<scrblock>();
    b->row = row;
    b->col = col;
    b->width = width > 0 ? width : 0;
    b->height = height > 0 ? height : 0;
    size_t cells = static_cast<size_t>(b->width) * b->height;
    b->chars.resize(cells);
    b->attrs.resize(cells);
    if (scr_ready())
        copy_rows(b.get(), true);
    return b.release();
}

framerec* winframe(scrblock* block, framerec* frame, int flags)
{
    if (!frame)
        frame = new framerec{};
    int roomw = (flags & WIN_SHADOW) ? display.shadowcols : 0;
    int roomh = (flags & WIN_SHADOW) ? display.shadowrows : 0;
    int attr = class_attr(flags);
    *frame = framerec{block->row, block->col, block->width - roomw, block->height - roomh, flags};
    RemoteDialogs* remote = remote_dialogs();
    // The remote client is told of the popup only for a bordered frame.
    if ((flags & WIN_BORDER) && remote)
        remote->popup(block, flags, true);
    BrkCritical section;
    scrhold();
    if (flags & WIN_BORDER)
        drawframe(frame, attr);
    else
        clearwin(frame, 0);
    // The cursor ends on the first cell inside the border.
    wingoto(frame, 0, 0);
    scrrelease();
    section.pop();
    return frame;
}

void winshadow(const scrblock* block)
{
    // The right band covers block rows sh to height - sh - 1 in the last sw columns; the bottom
    // band covers the last sh rows from column sw to the right end. Example sw 2, sh 1, 40 x 12:
    // rows 1..10 at columns 38..39, then row 11 at columns 2..39.
    int sw = display.shadowcols, sh = display.shadowrows;
    if (sw <= 0 || sh <= 0 || block->width < sw || block->height < sh)
        return;
    for (int i = 0; i < block->height - 2 * sh; ++i)
        shadow_band(block->row + sh + i, block->col + block->width - sw, sw);
    for (int i = block->height - sh; i < block->height; ++i)
        shadow_band(block->row + i, block->col + sw, block->width - sw);
}

void winrestore(scrblock* block)
{
    if (!block)
        return;
    BrkCritical section;
    scrhold();
    // The remote client is told the popup is gone before the cells are put back; after this call
    // the block pointer is freed and must not be used.
    if (RemoteDialogs* remote = remote_dialogs())
        remote->popup(block, 0, false);
    copy_rows(block, false);
    windrop(block);
    scrrelease();
    section.pop();
}

void windrop(scrblock* block) { delete block; }

void drawframe(const framerec* f, int attr)
{
    if (attr == 0)
        attr = attrnormal;
    char g[11];
    if (display.nobox) {
        std::memset(g, ' ', sizeof g);
    } else {
        // The eleven glyph cells are taken from the key_msg result as they stand, or are all
        // blanks when nobox is set.
        std::memcpy(g, key_msg("\\G0\\G1\\G2\\G3\\G4\\G5\\G6\\G7\\G8\\G9\\G.").text, sizeof g);
    }
    frame_row(f, f->row, g[7], g[0], g[9], attr);
    for (int r = 1; r < f->height - 1; ++r)
        frame_row(f, f->row + r, g[10], ' ', g[10], attr);
    // A frame one row high gets only its top row; a two-row frame gets top and bottom with no
    // sides.
    if (f->height > 1)
        frame_row(f, f->row + f->height - 1, g[1], g[0], g[3], attr);
    revoff_flush();
}

void clearwin(const framerec* f, int inset)
{
    int in = inset ? 1 : 0;
    // A nonzero inset keeps the border ring and blanks only the (width - 2) x (height - 2) inside.
    blank_area(f->row + in, f->col + in, f->width - 2 * in, f->height - 2 * in);
}

void wingoto(const framerec* f, int row, int col) { cursor_to(screen_row(f, row), screen_col(f, col)); }

// Clears the usable width of one frame row to spaces in attrnormal and leaves the cursor at that
// row's first inner cell.
void winclrline(const framerec* f, int row)
{
    int r = screen_row(f, row), c = screen_col(f, 0);
    cursor_after(r, c);
    Run run;
    if (!onscreen(r, c, usable(f), run))
        return;
    scrfillc(' ', run.m, r, c + run.skip);
    scrfilla(attrnormal, run.m, r, c + run.skip);
}

void wincenter(const framerec* f, const char* text, int row)
{
    MsgText r = key_msg(text);
    // n counts the characters of the markup result, not of the source text with its codes; usable
    // 38 and n 10 start the text at inner col 14.
    int n = textlen(r.text);
    winclrline(f, row);
    put_clipped(r, n, screen_row(f, row), screen_col(f, (usable(f) - n) / 2));
}

void winputs(const framerec* f, const char* text, int row, int col)
{
    MsgText r = key_msg(text);
    int n = textlen(r.text);
    int sr = screen_row(f, row), sc = screen_col(f, col);
    put_clipped(r, n, sr, sc);
    cursor_after(sr, sc + n);
}

void winright(const framerec* f, const char* text, int row, int col)
{
    MsgText r = key_msg(text);
    int n = textlen(r.text);
    // Example: col 20 and a 5-character text start at inner col 14 and end at 18.
    int sr = screen_row(f, row), sc = screen_col(f, col - n - 1);
    put_clipped(r, n, sr, sc);
    cursor_after(sr, sc + n);
}

void winputraw(const framerec* f, const char* text, int row, int col)
{
    // The text goes out without key_msg, so markup codes in it appear as plain characters.
    int n = textlen(text);
    int sr = screen_row(f, row), sc = screen_col(f, col);
    put_clipped_raw(text, n, sr, sc);
    cursor_after(sr, sc + n);
}

void winattr(const framerec* f, int attr, int count, int row, int col)
{
    Run run;
    int r = screen_row(f, row), c = screen_col(f, col);
    if (onscreen(r, c, count, run))
        scrfilla(attr, run.m, r, c + run.skip);
}

// The frame is unused; the character goes to tfunc at wherever the cursor stands.
void winputc(const framerec*, int c) { tfunc(c); }
