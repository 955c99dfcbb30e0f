/*
 * Lays out and draws the popup list of the selection dialog from the shared sel state.
 * helpsel_layout runs first: it sizes the cells, columns, rows and pages, places the window in the
 * list area and puts the cursor on any typed or remembered name. sel_openwin then saves the screen
 * under the window and frames it. sel_pageredraw paints a whole page, highlights the cursor cell
 * and shows or erases the page markers, while sel_cursormove repaints just the two cells that a
 * cursor step changes. sel_closewin puts the saved cells back, and cells are numbered down each
 * column first, then across, page after page.
 */
#include "base/brkctx.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "dialogs/msgbox.h"
#include "terminal/scrimage.h"
#include "dialogs/sellist.h"
#include "dialogs/selstate.h"
#include "terminal/termstate.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int ROW_MAX = 256; // a page row: at most 80 visible columns
// Least window width for the default page markers; a narrower list area gets "<<" and ">>"
// instead.
constexpr int MARKER_WIDTH = 8;

struct Erase {
    char text[32]; // what takes a page marker off the border
};

// Built by sel_openwin with as many border or blank units as the previous-page marker has
// characters.
Erase erase;

struct AttrPair {
    int normal, inverse;
};

// Switches the global attributes to the popup colours and returns the old pair, so each call must
// be matched by a put_back.
AttrPair popup_pair()
{
    AttrPair kept{attrnormal, attrinverse};
    attrnormal = colorscheme.PopupNormal;
    attrinverse = colorscheme.PopupInverse;
    return kept;
}

void put_back(AttrPair kept)
{
    attrnormal = kept.normal;
    attrinverse = kept.inverse;
}

// Widest name after trimming, each measured within the entry width; never less than 1, so a list
// of blank names still gets a cell.
int longest_name()
{
    int w = 1;
    for (int i = 0; i < sel.list->NumNames; ++i)
        w = imax(w, trimlen(sel_entry(i), sel.width));
    return w;
}

// Entry index of a page cell, counted down each column: with 5 rows and 3 columns, page 1, row 2,
// column 1 gives 15 + 5 + 2 = 22.
int cell_index(int r, int c) { return sel.page * sel.rows * sel.cols + c * sel.rows + r; }

// Each cell with its gap takes cellw + ColGap columns, starting from offset + 1 as the rows built
// by draw_rows do.
int cell_col(int c) { return c * (sel.cellw + sel.list->ColGap) + sel.offset + 1; }

// Appends n blanks, never past the row buffer.
void blanks(char* row, int* pos, int n)
{
    for (; n > 0 && *pos < ROW_MAX - 1; --n)
        row[(*pos)++] = ' ';
    row[*pos] = '\0';
}

// Uses the whole list area as the window, and a fixed-size list keeps one column. The markers
// shrink only when more than one page is needed.
void whole_area(bool fixed)
{
    SelList* l = sel.list;
    if (fixed)
        sel.cols = 1;
    sel.win = framerec{l->Row, l->Col, l->Width, l->Height, 0};
    if (sel.cols * sel.rows < l->NumNames && l->Width < MARKER_WIDTH) {
        sel.prevmark = "<<";
        sel.nextmark = ">>";
    }
}

// Fits the window to the names. When all of them fit on one page, the columns are recounted so
// each fills the usable height h: 7 names with h = 10 give one column, and the rows then drop to
// 7. A window that has pages but is narrower than MARKER_WIDTH either switches to the short
// markers, when the list area itself is narrow, or widens to hold the default ones.
void shrunk_window(int shw, int shh)
{
    SelList* l = sel.list;
    int n = l->NumNames;
    int h = l->Height - (sel.indent + shh);
    if (sel.cols * sel.rows >= n)
        sel.cols = (h - 1 + n) / h;
    sel.rows = imin(sel.rows, (sel.cols - 1 + n) / sel.cols);
    int height = sel.rows + sel.indent;
    int width = (sel.cellw + l->ColGap) * sel.cols + sel.indent - l->ColGap + 4;
    if (sel.cols * sel.rows < n && width < MARKER_WIDTH) {
        if (l->Width < MARKER_WIDTH) {
            sel.prevmark = "<<";
            sel.nextmark = ">>";
        } else {
            width = MARKER_WIDTH + sel.indent + shw;
        }
    }
    // Without SEL_KEEPTOP the window moves down by the unused rows; with it, SEL_VCENTRE splits
    // them evenly. For example, Height 12 with 7 rows moves it 5 rows down. Columns follow the
    // same rule with SEL_KEEPLEFT and SEL_HCENTRE.
    int row = l->Row;
    if (!(l->ListFlags & SEL_KEEPTOP))
        row += l->Height - sel.rows;
    else if (l->ListFlags & SEL_VCENTRE)
        row += (l->Height - sel.rows) / 2;
    int col = l->Col;
    if (!(l->ListFlags & SEL_KEEPLEFT))
        col += l->Width - width;
    else if (l->ListFlags & SEL_HCENTRE)
        col += (l->Width - width) / 2;
    sel.win = framerec{row, col, width, height, 0};
}

// x counts from the current page's first cell. A start above 0 given by the caller is kept;
// otherwise start becomes the absolute index of the found entry.
void place_found(int x, int* start)
{
    if (start && *start <= 0)
        *start = x + sel.cols * sel.page * sel.rows;
    sel.row = x % sel.rows;
    sel.col = x / sel.rows;
}

// Puts the cursor on the first match of text already typed, or else on the name left in resName by
// an earlier run. That name is moved into the typed text, cut to the entry width, and resName is
// emptied before the search. The typed text is cleared afterwards in every case, so the name only
// positions the cursor; typed text with no match is dropped.
void first_cursor(int* start)
{
    SelList* l = sel.list;
    if (sel.typedlen > 0) {
        int x = sel_search(0);
        if (x >= 0)
            place_found(x, start);
        else
            selclrsrch(l, 0);
        return;
    }
    if (l->resName.empty() || !l->resName[0])
        return;
    int n = trimlen(l->resName.data(), static_cast<int>(std::strlen(l->resName.data())));
    if (n > sel.width)
        n = sel.width;
    copyn(l->resName.data(), n, sel.typed);
    sel.typedlen = n;
    l->resName[0] = '\0';
    int x = sel_search(0);
    if (x >= 0)
        place_found(x, start);
    selclrsrch(l, 0);
}

// A bordered window carries the markers on its top and bottom border.
// Without a border the row above the window is not the window's and is not
// saved under it, while its own top row holds cells: the previous-page
// marker goes to the window's last row, which a framed list leaves free
// below the next-page marker's.
void put_marker(const char* text, bool right)
{
    const framerec* f = &sel.listframe;
    if (right)
        winright(f, text, sel.win.height - 2, sel.win.width - 2);
    else
        winputs(f, text, (f->flags & WIN_BORDER) ? -1 : sel.win.height - 1, 1);
}

// Writes a marker only when its state changes, which prevshown and nextshown track. sel_openwin
// clears both, so a fresh window gets its markers on the first redraw.
void update_markers()
{
    bool first = sel.page == 0, last = sel.page >= sel.pages - 1;
    if (sel.prevshown && first) {
        put_marker(erase.text, false);
        sel.prevshown = 0;
    } else if (!sel.prevshown && !first) {
        put_marker(sel.prevmark, false);
        sel.prevshown = 1;
    }
    if (sel.nextshown && last) {
        put_marker(erase.text, true);
        sel.nextshown = 0;
    } else if (!sel.nextshown && !last) {
        put_marker(sel.nextmark, true);
        sel.nextshown = 1;
    }
}

// Builds each screen row as one string and writes it in the popup colour. Past the last entry the
// rest of the row is blanked, which also clears cells left by a fuller page drawn before. A cell
// with no room left in the buffer ends the row.
void draw_rows()
{
    SelList* l = sel.list;
    for (int r = 0; r < sel.rows; ++r) {
        char row[ROW_MAX];
        int pos = 0;
        row[0] = '\0';
        for (int c = 0; c < sel.cols; ++c) {
            if (cell_index(r, c) >= l->NumNames) {
                blanks(row, &pos, sel.win.width - sel.indent - (sel.offset + 1) - c * (sel.cellw + l->ColGap));
                break;
            }
            int before = pos;
            sel_fmtcell(r, c, row, &pos, 0);
            if (pos == before)
                break;
            // A cell leaves pos just past its terminator; stepping back lets the next text
            // overwrite it.
            --pos; // over the cell's terminator
            // A cell spans cellw + 2 columns (its mark, name and trailing blank), so ColGap - 2
            // more blanks bring the next cell to the spacing that cell_col uses.
            if (c < sel.cols - 1)
                blanks(row, &pos, l->ColGap - 2);
        }
        sel_putplain(&sel.listframe, row, pos, r, sel.offset + 1, colorscheme.PopupNormal);
    }
}

} // namespace

// Returns 0 after an error popup when the area cannot hold one cell or the centring goes out of
// range, else 1 with sel.redraw set. Shadows count only for a framed list, whose indent is above
// 0. With QXFIXEDLISTSIZE set, every cell takes the full entry width in a single column.
int helpsel_layout(int* start)
{
    SelList* l = sel.list;
    int shw = sel.indent > 0 ? display.shadowcols : 0;
    int shh = sel.indent > 0 ? display.shadowrows : 0;
    bool fixed = getyesno("QXFIXEDLISTSIZE", 0) != 0;
    sel.cellw = fixed ? sel.width : longest_name();
    sel.page = sel.pages = sel.row = sel.col = 0;
    sel.winopen = 0;
    sel.shown = 1;
    sel.prevmark = "<<More";
    sel.nextmark = "More>>";
    // inner is the width left for cells inside frame and shadow: Width 40, indent 2 and 2 shadow
    // columns give 34, and cells of 10 with a gap of 2 then give 34 / 12 = 2 columns.
    int inner = l->Width - (sel.indent + shw) - 2;
    // A gap that leaves no room for one character is no gap either.
    if (l->ColGap < 2 || l->ColGap >= l->Width - sel.cellw || l->ColGap > inner - 1)
        l->ColGap = 2;
    sel.cellw = imin(sel.cellw, inner - l->ColGap);
    sel.cols = inner / (sel.cellw + l->ColGap);
    sel.rows = l->Height - (sel.indent + shh);
    if (sel.cellw < 1 || sel.cols < 1 || sel.rows < 1) {
        std::snprintf(scratchbuf, sizeof scratchbuf, "HelpSel(): the list area is too small");
        errpopup(scratchbuf);
        return 0;
    }
    if (!(l->ListFlags & SEL_SHRINK) || fixed)
        whole_area(fixed);
    else
        shrunk_window(shw, shh);
    int per = sel.rows * sel.cols;
    sel.pages = (l->NumNames + per - 1) / per;
    sel.offset = 0;
    // Columns are centred only in a window as wide as the screen; offset is half the width that
    // the cells and inner gaps leave spare.
    if (sel.win.width + sel.indent == SCR_COLS)
        sel.offset = ((sel.win.width - sel.indent) - sel.cols * (sel.cellw + l->ColGap) + l->ColGap) / 2;
    if (sel.offset < 0 || sel.offset > SCR_COLS - (sel.cellw + l->ColGap)) {
        std::snprintf(scratchbuf, sizeof scratchbuf, "HelpSel(): indent is out of bounds at %d", sel.offset);
        errpopup(scratchbuf);
        return 0;
    }
    first_cursor(start);
    sel.redraw = 1;
    return 1;
}

// Names are plain text: the highlight is the attribute that sel_drawcell sets.
void sel_fmtcell(int r, int c, char* buffer, int* pos, int)
{
    int index = cell_index(r, c);
    int p = *pos;
    // There must be room for the mark, the name, a blank and the terminator. Otherwise nothing is
    // written and pos stays, which draw_rows takes as the end of the row.
    if (p + sel.cellw + 3 > ROW_MAX)
        return;
    // Mark numbers count from 1, hence index + 1; a star shows an entry already selected.
    buffer[p++] = sel_mark(index + 1, 0) ? '*' : ' ';
    // cellw never exceeds the entry width, so the copy stays inside the entry.
    std::memcpy(buffer + p, sel_entry(index), sel.cellw);
    p += sel.cellw;
    buffer[p++] = ' ';
    buffer[p++] = '\0';
    *pos = p;
}

// The break is recorded rather than passed on, and the attribute pair and reverse video are reset
// either way before the screen is released.
void sel_drawpage()
{
    BrkContext ctx;
    scrhold();
    AttrPair kept{attrnormal, attrinverse};
    brk_set_handler(brk_handler);
    try {
        draw_rows();
    } catch (const BreakJump&) {
        brk_mark(); // the rows left are not drawn
    }
    put_back(kept);
    tfunc(K_ROFF);
    scrrelease();
    ctx.pop();
}

// Repaints one cell in inverse or normal colour. Nothing is drawn while the cursor or the cell
// lies past the last entry, and pos - 1 leaves out the terminator.
void sel_drawcell(int r, int c, int highlight)
{
    int n = sel.list->NumNames;
    if (sel_cursor_index() >= n || cell_index(r, c) >= n)
        return;
    char text[ROW_MAX];
    int pos = 0;
    sel_fmtcell(r, c, text, &pos, highlight);
    int attr = highlight ? colorscheme.PopupInverse : colorscheme.PopupNormal;
    sel_putplain(&sel.listframe, text, pos - 1, r, cell_col(c), attr);
}

// Needs sel.win from helpsel_layout. The erase string repeats one border unit, or a blank when
// boxes are off, once for each character of the previous-page marker, bounded by its buffer. The
// saved block covers the shadow too, so sel_closewin can put all of it back.
void sel_openwin()
{
    const char* unit = display.nobox ? " " : "\\G0";
    int n = static_cast<int>(std::strlen(sel.prevmark));
    erase.text[0] = '\0';
    for (int i = 0; i < n; ++i)
        std::strncat(erase.text, unit, sizeof erase.text - std::strlen(erase.text) - 1);
    sel.winblock.reset(winsave(sel.win.row, sel.win.col, sel.win.width + display.shadowcols,
                               sel.win.height + display.shadowrows));
    int flags = (display.nobox ? 0 : WIN_BORDER) | WIN_SHADOW | WIN_POPUP;
    winframe(sel.winblock.get(), &sel.listframe, flags);
    winshadow(sel.winblock.get());
    sel.winopen = 1;
    sel.prevshown = sel.nextshown = 0;
}

// Saves the screen again after it was given back, as enter_key does around the new-name entry, and
// keeps the existing listframe. The frame is redrawn only when boxes are on, and the page is
// redrawn on the next pass.
void sel_reopenwin()
{
    sel.winblock.reset(winsave(sel.win.row, sel.win.col, sel.win.width + display.shadowcols,
                               sel.win.height + display.shadowrows));
    if (!display.nobox) {
        drawframe(&sel.listframe, colorscheme.PopupNormal);
        winshadow(sel.winblock.get());
    }
    sel.winopen = 1;
    sel.prevshown = sel.nextshown = 0;
    sel.redraw = 1;
}

void sel_closewin()
{
    // Closing an already closed window has no effect.
    if (!sel.winopen)
        return;
    // release hands the saved block over to winrestore.
    winrestore(sel.winblock.release());
    sel.winopen = 0;
}

// Full repaint in popup colours: the whole page, then the cursor cell highlighted and recorded as
// the highlight, then the page markers. The redraw request is cleared first.
void sel_pageredraw()
{
    sel.redraw = 0;
    BrkCritical section; // a break waits until the page is drawn
    AttrPair kept = popup_pair();
    sel_drawpage();
    sel.hirow = sel.row;
    sel.hicol = sel.col;
    sel_drawcell(sel.row, sel.col, 1);
    update_markers();
    put_back(kept);
    tfunc(K_ROFF);
    section.pop();
}

// Repaints only when the cursor has left the highlighted cell: the old cell goes back to normal
// and the new one is inverted.
void sel_cursormove()
{
    if (sel.row == sel.hirow && sel.col == sel.hicol)
        return;
    sel_drawcell(sel.hirow, sel.hicol, 0);
    sel.hirow = sel.row;
    sel.hicol = sel.col;
    sel_drawcell(sel.row, sel.col, 1);
}
