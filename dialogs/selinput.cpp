/*
 * Runs the interactive selection list and reads its keys. HelpSel lays the list out through
 * prepare, then either hands the whole list to a remote client or opens the console window and
 * loops in run_loop. Each pass clears or keeps the typed text, redraws the page or moves the
 * highlight, reads a key or takes a pending one, lets the list's KeyFunc replace it, and acts on
 * it through act. Cursor keys walk the column-major cells, wrapping across columns and pages;
 * Enter toggles marks or opens the new-name entry, and other characters search by prefix. A break
 * is caught in HelpSel and fed back into the same loop as K_BRKY.
 */
#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/xmem.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "dialogs/remote.h"
#include "dialogs/sellist.h"
#include "dialogs/selstate.h"
#include "terminal/termstate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One run of the interactive list.
struct HelpRun {
    int keep;    // the typed text survives the next pass
    // The cursor changed cell; the next pass repaints the highlight.
    int moved;
    int pending; // acted on next instead of a key read; 0 none
    RemoteDialogs* remote; // the client that takes the list, or null
    // Keys were queued when the run began; the client gets the list only after they are used up.
    int stuffed;
    // Cursor index to start at; helpsel_layout may set it from a found name.
    int start;
    bool ended;
    // Layout or client setup failed; HelpSel then returns -1.
    bool failed;
};

struct Pos {
    int page, row, col;
    bool operator==(const Pos&) const = default;
};

Pos cursor() { return Pos{sel.page, sel.row, sel.col}; }

void set_cursor(Pos p)
{
    sel.page = p.page;
    sel.row = p.row;
    sel.col = p.col;
}

int per_page() { return sel.rows * sel.cols; }

// Same column-major numbering as sel_cursor_index.
bool holds_entry(Pos p) { return p.page * per_page() + p.col * sel.rows + p.row < sel.list->NumNames; }

// Pages wrap around in both directions.
int next_page(int page) { return page + 1 >= sel.pages ? 0 : page + 1; }
int prev_page(int page) { return page == 0 ? sel.pages - 1 : page - 1; }

// Back up the column to the last entry, one row at a time and across columns.
void back_to_entry(Pos& p)
{
    while (!holds_entry(p) && (p.row > 0 || p.col > 0)) {
        if (p.row > 0) {
            --p.row;
        } else {
            p.row = sel.rows - 1;
            --p.col;
        }
    }
}

// From the bottom row the cursor goes to the top of the next column, and from the last column to
// the next page. A cell without an entry sends it to the first cell of page 0: with 7 names in 5
// rows and 2 columns, moving down from index 6 reaches the empty index 7 and wraps to index 0.
void move_down(Pos& p)
{
    if (p.row == sel.rows - 1) {
        p.row = 0;
        if (p.col == sel.cols - 1) {
            p.col = 0;
            p.page = next_page(p.page);
            sel.redraw = 1;
        } else {
            ++p.col;
        }
    } else {
        ++p.row;
    }
    if (!holds_entry(p)) {
        p = Pos{0, 0, 0};
        sel.redraw = 1;
    }
}

// Mirrors move_down, then backs up to the last entry, so moving up from the first cell of a single
// page lands on its last name.
void move_up(Pos& p)
{
    if (p.row == 0) {
        p.row = sel.rows - 1;
        if (p.col == 0) {
            p.col = sel.cols - 1;
            p.page = prev_page(p.page);
            sel.redraw = 1;
        } else {
            --p.col;
        }
    } else {
        --p.row;
    }
    back_to_entry(p);
}

// Wraps from column 0 to the last column of the previous page, which is the same page when there
// is only one. The walk back then steps through columns before rows until it reaches an entry.
void move_left(Pos& p)
{
    if (p.col == 0) {
        p.col = sel.cols - 1;
        if (sel.pages > 1) {
            p.page = prev_page(p.page);
            sel.redraw = 1;
        }
    } else {
        --p.col;
    }
    while (!holds_entry(p) && (p.row > 0 || p.col > 0)) {
        if (p.col > 0)
            --p.col;
        else
            --p.row;
    }
}

// An empty next column counts as the end of the row: the cursor goes to column 0 of the next page
// and climbs until its row holds an entry.
void move_right(Pos& p)
{
    Pos next{p.page, p.row, p.col + 1};
    if (p.col == sel.cols - 1 || !holds_entry(next)) {
        p.col = 0;
        if (sel.pages > 1) {
            p.page = next_page(p.page);
            sel.redraw = 1;
        }
        while (!holds_entry(p) && p.row > 0)
            --p.row;
    } else {
        ++p.col;
    }
}

// One step of a cursor key; the continuation key for the skip rule, 0 when
// nothing moved and nothing is to be repeated.
int move_step(int key, Pos& p, int* keep, bool* moved)
{
    switch (key) {
    case ' ':
    case K_CDWN:
        move_down(p);
        break;
    case K_CRUP:
        move_up(p);
        break;
    case K_CLFT:
        move_left(p);
        break;
    case K_CRGT:
        move_right(p);
        break;
    // Home goes to the page's first cell, or to page 0 when it is already there. It continues as a
    // down move, so a skipped first entry is passed.
    case K_HOME:
        if (p.row != 0 || p.col != 0) {
            p.row = p.col = 0;
            *moved = true;
        } else if (p.page > 0) {
            p.page = 0;
            sel.redraw = 1;
        }
        return K_CDWN;
    case K_UTAB:
    case K_DTAB:
        // With one page the tab keys move nothing and keep the typed text.
        if (sel.pages <= 1) {
            *keep = 1;
            return 0;
        }
        p.page = key == K_UTAB ? prev_page(p.page) : next_page(p.page);
        back_to_entry(p);
        sel.redraw = 1;
        *moved = true;
        // A tab continues in its own direction, so skipped entries are passed that way.
        return key == K_UTAB ? K_CRUP : K_CDWN;
    default:
        return 0;
    }
    *moved = true;
    return key;
}

// Only with SEL_SKIPBLANK is an entry whose name begins with a blank stepped over. Getting back to
// the starting cell ends the walk.
bool skipped(Pos p, Pos from)
{
    if (!(sel.list->ListFlags & SEL_SKIPBLANK) || p == from || !holds_entry(p))
        return false;
    return sel_entry(p.page * per_page() + p.col * sel.rows + p.row)[0] == ' ';
}

// The selection emptied from its end, as a break leaves it.
void empty_selection()
{
    std::vector<int>& items = sel.list->SelItems;
    for (int i = sel.count - 1; i >= 0; --i) {
        if (!items.empty())
            items[i] = 0;
        --sel.count;
    }
}

// The break key ends the list with nothing selected and is passed on.
void end_by_break(HelpRun& h)
{
    brk_mark();
    empty_selection();
    h.ended = true;
}

// Stores n at the zero terminator while fewer than MaxSelect numbers are held, then writes a new
// terminator; SelItems needs MaxSelect + 1 slots.
void append_item(int n)
{
    std::vector<int>& items = sel.list->SelItems;
    int i = 0;
    while (items[i] != 0)
        ++i;
    if (i < sel.list->MaxSelect) {
        items[i] = n;
        items[i + 1] = 0;
    }
    ++sel.count;
}

void show_blank_at(int pos)
{
    if (sel_has_prompt())
        sel_putplain(&sel.pmtframe, " ", 1, 0, sel.pmtlen + pos, attrnormal);
}

void drop_last_typed()
{
    if (sel.typedlen <= 0)
        return;
    sel.typed[--sel.typedlen] = '\0';
    show_blank_at(sel.typedlen);
}

void append_typed(int c)
{
    sel.typed[sel.typedlen++] = static_cast<char>(c);
    sel.typed[sel.typedlen] = '\0';
}

// Only printable characters (32 to 254, without 127), and only file-name characters when FileChars
// is set.
bool newname_char(int key)
{
    if (key < 32 || key > 254 || key == 127)
        return false;
    return !sel.list->FileChars || isfilechr(key);
}

// Enter in the new-name entry.
int newname_enter()
{
    // Returns 0 for an empty field, -1 for a refused name, 1 when the name is new and the offered
    // entry's number is stored, and 2 when it matches a listed entry. x counts from the page's
    // first cell, hence the page offset and the 1-based n.
    if (sel.typedlen == 0)
        return 0;
    int x = sel_search(1);
    int result;
    if (x == -1) {
        if (sel_newname_refused())
            return -1;
        append_item(sel.newitem);
        result = 1;
    } else {
        int n = x + per_page() * sel.page + 1;
        // An entry that is already marked is unmarked first, so the toggle that follows leaves it
        // marked, now at the end of the list.
        if (sel_mark(n, 0))
            sel_mark(n, 1);
        sel_mark(n, 1);
        result = 2;
    }
    sel_setresult();
    return result;
}

// One key of the new-name entry; -1 while the entry goes on.
int newname_key(int key)
{
    // A break here empties the selection and ends the entry with 0. A field filled to inwidth ends
    // it without Enter unless needenter is set; the name is then taken as typed and counted, with
    // no entry number stored.
    switch (key) {
    case K_BS:
    case K_CLFT:
        drop_last_typed();
        return -1;
    case K_ENTR:
        return newname_enter();
    case K_BRKY:
        brk_mark();
        empty_selection();
        return 0;
    }
    if (!newname_char(key) || sel.typedlen >= sel.inwidth)
        return -1;
    append_typed(key);
    sel_showtyped(0);
    if (sel.typedlen == sel.inwidth && !needenter) {
        if (sel_newname_refused())
            return -1;
        sel_setresult();
        ++sel.count;
        return 2;
    }
    return -1;
}

// The client's answer becomes the selection. Choosing the offered
// " [NONE]" selects nothing, as on the console.
void take_answer(const remoteselection& answer)
{
    SelList* l = sel.list;
    std::vector<int> items = answer.items;
    if (l->NewOption == 2 && items.size() == 1 && items[0] == sel.newitem)
        items.clear();
    // Room for every answered number and for MaxSelect, plus the zero terminator.
    l->SelItems.assign(std::max(items.size(), static_cast<size_t>(std::max(l->MaxSelect, 0))) + 1, 0);
    std::copy(items.begin(), items.end(), l->SelItems.begin());
    sel.count = static_cast<int>(items.size());
    // resName grows to hold an entry and its terminator; the name is copied, cut to fit, only when
    // something was selected.
    size_t room = static_cast<size_t>(sel.width) + 1;
    if (l->resName.size() < room)
        l->resName.resize(room, '\0');
    if (sel.count > 0) {
        size_t n = std::min(answer.name.size(), l->resName.size() - 1);
        std::copy_n(answer.name.begin(), n, l->resName.begin());
        l->resName[n] = '\0';
    }
}

// The list goes to the client, which answers it or sends the break key.
bool client_handoff(HelpRun& h)
{
    // ended is set first, so the loop stops whatever the client does. Returns false only when the
    // client could not take the list; a break answer acts like the break key, and a lost client
    // leaves nothing selected.
    scrflush();
    h.ended = true;
    if (!h.remote->select_init(sel.list, h.start)) {
        h.failed = true;
        return false;
    }
    remoteselection answer;
    switch (h.remote->select_wait(sel.list, sel.width, answer)) {
    case RemoteEnd::left:
        take_answer(answer);
        break;
    case RemoteEnd::brk:
        end_by_break(h);
        break;
    case RemoteEnd::gone:
        empty_selection();
        break;
    }
    return true;
}

void enter_key(HelpRun& h, int key)
{
    SelList* l = sel.list;
    // The 1-based number of the entry under the cursor.
    int n = sel_cursor_index() + 1;
    if (n == sel.newitem) {
        // The screen under the list comes back; a second Enter here (after
        // " [NONE]") must not blank it.
        sel_closewin();
        int r = key;
        // For the " [NEW]" entry a name is read in the prompt field, and 0 (input lost) brings the
        // list back. With " [NONE]" the key itself stands as the result.
        if (l->NewOption != 2) {
            r = sel_newname();
            if (r == 0) {
                sel_reopenwin();
                return;
            }
        }
        h.moved = 0;
        sel.redraw = 0;
        h.keep = 1;
        // The run ends now when the result is K_SAVE; otherwise K_SAVE is queued for the next
        // pass, which neither clears the text nor redraws.
        if (r == K_SAVE)
            h.ended = true;
        else
            h.pending = K_SAVE;
        return;
    }
    // Enter toggles the entry's mark and repaints it highlighted; reaching MaxSelect ends the run
    // in the same way.
    sel_mark(n, 1);
    sel_drawcell(sel.row, sel.col, 1);
    if (sel.count == l->MaxSelect) {
        h.keep = 1;
        if (key == K_SAVE)
            h.ended = true;
        else
            h.pending = K_SAVE;
    }
}

// Adds the key to the typed text and moves the cursor to the first name with that prefix. When
// nothing matches, the character is taken back and keep stays unset, so the next pass clears the
// typed text. A match that fills the field while needenter is off is marked at once, and reaching
// MaxSelect queues K_SAVE.
void type_ahead(HelpRun& h, int key)
{
    SelList* l = sel.list;
    // Function keys are not text.
    if (key < 0 || key >= 256 || (l->FileChars && !isfilechr(key)) || sel.typedlen >= sel.inwidth) {
        h.keep = 1;
        return;
    }
    h.moved = 1;
    append_typed(key);
    int x = sel_search(0);
    if (x == -1) {
        sel.typed[--sel.typedlen] = '\0';
    } else {
        sel.row = x % sel.rows;
        sel.col = x / sel.rows;
        if (sel.typedlen == sel.inwidth && !needenter) {
            sel_mark(sel_cursor_index() + 1, 1);
            sel_drawcell(sel.row, sel.col, 1);
            if (sel.count == l->MaxSelect)
                h.pending = K_SAVE;
        } else {
            h.keep = 1;
        }
    }
    // One blank more takes a dropped character off the field.
    sel_showtyped(sel.typedlen < sel.inwidth ? sel.typedlen + 1 : sel.typedlen);
}

// Key -2 moves the cursor to the KeyFunc's CurItem, reduced to a cell of the current page. A
// negative or empty cell leaves the cursor where it is.
void callback_move(HelpRun& h)
{
    if (per_page() < 1)
        return;
    int p = sel.list->CurItem % per_page();
    Pos to{sel.page, p % sel.rows, p / sel.rows};
    if (p < 0 || !holds_entry(to))
        return;
    h.moved = 1;
    set_cursor(to);
}

void act(HelpRun& h, int key)
{
    SelList* l = sel.list;
    switch (key) {
    case -2:
        callback_move(h);
        break;
    case 0:
        break;
    case K_BS:
        drop_last_typed();
        h.keep = 1;
        break;
    case K_ENTR:
        enter_key(h, key);
        break;
    case ' ':
    case K_HOME:
    case K_CRUP:
    case K_CDWN:
    case K_CLFT:
    case K_CRGT:
    case K_UTAB:
    case K_DTAB:
        h.moved = sel_move(key, &h.keep);
        break;
    // With a single choice and nothing chosen yet, the save key takes the cursor entry as Enter
    // would.
    case K_SAVE:
        if (l->MaxSelect == 1 && sel.count == 0)
            enter_key(h, key);
        else
            h.ended = true;
        break;
    case K_DRAW:
        sel.redraw = 1;
        break;
    case K_PRTC:
        // Inverting is offered only when every name may be selected; if the result selects them
        // all, the run ends.
        if (l->MaxSelect == l->NumNames) {
            sel_invert();
            sel.redraw = 1;
            if (sel.count == l->MaxSelect) {
                h.pending = K_SAVE;
                h.keep = 1;
            }
        }
        break;
    case K_BRKY:
        end_by_break(h);
        break;
    default:
        type_ahead(h, key);
    }
}

void open_console_list()
{
    sel_openwin();
    sel_showtyped(sel.inwidth);
    // The highlight record starts on the cursor cell, so sel_cursormove always has an old cell to
    // restore.
    sel.hirow = sel.row;
    sel.hicol = sel.col;
}

// Layout, start position and the choice between console and client;
// false when the list cannot run.
bool prepare(HelpRun& h)
{
    if (!helpsel_layout(&h.start)) {
        std::snprintf(scratchbuf, sizeof scratchbuf, "HelpSel(): initialization error");
        h.failed = true;
        return false;
    }
    // A start of 0, or one beyond the names, keeps the cursor that the layout chose.
    if (h.start > 0 && h.start < sel.list->NumNames) {
        sel.page = h.start / per_page();
        int p = h.start % per_page();
        sel.row = p % sel.rows;
        sel.col = p / sel.rows;
    }
    h.remote = remote_dialogs();
    // Keys already stuffed are read on the console first; only when they run out does next_key
    // hand the list to the client.
    h.stuffed = keystr_count() > 0;
    if (h.remote && !h.stuffed)
        return client_handoff(h);
    open_console_list();
    return true;
}

// The key of steps that read one: a pending key first.
int next_key(HelpRun& h)
{
    if (h.pending) {
        int k = h.pending;
        h.pending = 0;
        return k;
    }
    if (h.remote && h.stuffed && keystr_count() == 0) {
        client_handoff(h);
        return 0;
    }
    sel_place_cursor();
    bool lost = false;
    int key = sel_readkey(&lost);
    // Input that is gone for good ends the run with nothing selected.
    if (lost) {
        empty_selection();
        h.ended = true;
        return 0;
    }
    return key;
}

// resume skips the top of the first pass after a break, so the queued K_BRKY is acted on without
// clearing or redrawing.
void run_loop(HelpRun& h, bool resume)
{
    SelList* l = sel.list;
    while (!h.ended) {
        if (!resume) {
            if (!h.keep)
                sel_clearinput();
            else
                h.keep = 0;
            if (h.moved || sel.redraw) {
                h.moved = 0;
                if (sel.redraw)
                    sel_pageredraw();
                else
                    sel_cursormove();
            }
        }
        resume = false;
        int key = next_key(h);
        if (h.ended)
            return;
        // CurItem is set before KeyFunc runs, so it sees the entry under the cursor.
        sel_setcuritem();
        if (l->KeyFunc)
            key = l->KeyFunc(l, key);
        act(h, key);
    }
}

// An exception other than a break leaves the list with its window open;
// the cells saved under it go then without being put back.
struct ListWindowGuard {
    ~ListWindowGuard()
    {
        sel.winblock.reset();
        sel.winopen = 0;
    }
};

} // namespace

// Returns the number of selected entries, or -1 with errnum -1 when the list could not run.
int HelpSel(int start)
{
    ListWindowGuard window;
    BrkContext ctx;
    scrhold();
    // keep starts at 1, so text typed before the list survives the first pass.
    HelpRun h{1, 0, 0, nullptr, 0, start, false, false};
    sel.prevshown = sel.nextshown = 0;
    brk_set_handler(brk_handler);
    bool resume = false;
    for (;;) {
        try {
            if (!resume && !prepare(h))
                break;
            run_loop(h, resume);
            break;
        } catch (const BreakJump&) {
            // The handler is set again after each break, and the run resumes with the break key
            // pending instead of being prepared again.
            brk_set_handler(brk_handler);
            h.pending = K_BRKY;
            h.ended = false;
            resume = true;
        }
    }
    if (h.failed) {
        errnum = -1;
        sel.count = -1;
    }
    sel_closewin();
    scrrelease();
    if (!sel_has_prompt())
        tfunc(K_CRON);
    ctx.pop();
    return sel.count;
}

// Applies one cursor key, then repeats its continuation while the cell is skipped under
// SEL_SKIPBLANK, and returns 1 when the cursor changed. The position is written back once, at the
// end.
int sel_move(int key, int* keep)
{
    Pos from = cursor();
    Pos p = from;
    bool moved = false;
    // Every entry beginning with a blank still ends the walk after a round.
    int guard = sel.list->NumNames + 1;
    int k = move_step(key, p, keep, &moved);
    while (k != 0 && skipped(p, from) && guard-- > 0)
        k = move_step(k, p, keep, &moved);
    set_cursor(p);
    return moved ? 1 : 0;
}

// Replaces the selection with its complement over 1..NumNames, in ascending order. The current
// numbers are first insertion-sorted into kept, then each number not found there is written out:
// with 5 names and 4, 2 selected, SelItems becomes 1, 3, 5 and the count goes from 2 to 3. act
// calls it only when MaxSelect equals NumNames, so the NumNames + 1 slots it uses are there.
void sel_invert()
{
    SelList* l = sel.list;
    int n = l->NumNames;
    std::vector<int> kept(static_cast<size_t>(n) + 1);
    int m = 0;
    for (; m < n && l->SelItems[m] != 0; ++m) {
        int v = l->SelItems[m];
        int i = m;
        for (; i > 0 && kept[i - 1] > v; --i)
            kept[i] = kept[i - 1];
        kept[i] = v;
    }
    int out = 0, j = 0;
    for (int v = 1; v <= n; ++v) {
        while (j < m && kept[j] < v)
            ++j;
        if (j < m && kept[j] == v)
            continue;
        l->SelItems[out++] = v;
    }
    for (int i = out; i < n; ++i)
        l->SelItems[i] = 0;
    sel.count = n - sel.count;
}

// Reads a new name in the prompt field until newname_key settles: 0 when input is lost or a break
// comes, 1 for a new name, 2 for a listed one. A break during the read becomes K_BRKY and still
// passes through KeyFunc.
int sel_newname()
{
    SelList* l = sel.list;
    BrkContext ctx;
    brk_set_handler(brk_handler);
    sel.typedlen = 0;
    std::memset(sel.typed, 0, sizeof sel.typed);
    sel_showtyped(sel.inwidth);
    int result = -1;
    while (result < 0) {
        int key;
        try {
            sel_place_cursor();
            bool lost = false;
            key = sel_readkey(&lost);
            if (lost) {
                result = 0;
                break;
            }
        } catch (const BreakJump&) {
            brk_set_handler(brk_handler);
            key = K_BRKY;
        }
        if (l->KeyFunc)
            key = l->KeyFunc(l, key);
        result = newname_key(key);
    }
    ctx.pop();
    return result;
}
