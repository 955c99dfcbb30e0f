/*
 * Edits one text field on the screen, either from console keys or by handing it to a remote
 * client. infld and its wrappers fill the module's single fieldrec, and run_input picks the path:
 * typed-ahead keys or no client go to console_loop, which runs fldstart, then fldkey for each key,
 * then fldend; otherwise client_exchange lets the client edit and redraws the result. fldkey,
 * fldshow and fldcursor keep the text, cursor and scroll of a window that may be narrower than the
 * text. getfield_edit repeats the edit until editcheck accepts the value, and module state carries
 * the insert mode and a one-shot hidden flag between calls.
 */
#include "dialogs/fldedit.h"
#include "dialogs/modreset.h"

#include "base/brkctx.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/syshelp.h"
#include "dialogs/remote.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "terminal/termstate.h"
#include "values/typedit.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// State shared by every field of the module: infld overwrites rec on each call, and fldedit_last
// reads it back afterwards.
struct FldEdit {
    fieldrec rec = {};              // the record of infld
    bool hidden = false;            // one-shot, set by getfield_hidden
    const char* dispchar = nullptr; // "#" while a hidden field is edited
    int insert = 0;                 // the kept insert mode, FLD_INSERT or 0
    int showf6arrow = -1;           // QXSHOWF6ARROW, -1 until read
};

FldEdit st{};

// Screen writes along the field, which may run on over the next rows.
int linear(const fieldrec* r, int offset) { return r->row * SCR_COLS + r->col + offset; }
// A hidden field's typed characters show only as the display character,
// from the first key on, on the console as in what a client is sent.
char shown(char c) { return st.dispchar && c != ' ' ? st.dispchar[0] : c; }

// The cells are found from the linear offset, so a field that runs past the last column goes on at
// column 0 of the next row. When masked, a copy is drawn, so the caller's text is never changed.
void puttext(const fieldrec* r, int offset, const char* text, int n)
{
    int at = linear(r, offset);
    if (!st.dispchar) {
        scrtext(text, n, at / SCR_COLS, at % SCR_COLS);
        return;
    }
    std::string masked(text, static_cast<size_t>(n > 0 ? n : 0));
    for (char& c : masked)
        c = shown(c);
    scrtext(masked.data(), n, at / SCR_COLS, at % SCR_COLS);
}
// The value in its window; a window wider than the text shows no more than
// the text, leaving the cells past it as they are.
void showvalue(const fieldrec* r) { puttext(r, 0, r->text, imin(r->width, r->length)); }
void fillattr(const fieldrec* r, int attr)
{
    int at = linear(r, 0);
    scrfilla(attr, r->width, at / SCR_COLS, at % SCR_COLS);
}
void fillchar(const fieldrec* r, int c)
{
    int at = linear(r, 0);
    scrfillc(c, r->width, at / SCR_COLS, at % SCR_COLS);
}

// For these edit codes fldkey takes only digits and ".-+, "; any other key returns 1 and is not
// typed.
bool isnumberedit(int edit) { return (edit >= 9 && edit <= 18) || (edit >= 33 && edit <= 42); }

// True when reaching either end must not leave the field: needenter is set, or the window is
// narrower than the text and has to scroll.
bool stays(const fieldrec* r) { return needenter || r->width < r->length; }

// Typing, DELC, INSC and CLEF act only here; an empty field has no position.
bool inside(const fieldrec* r) { return r->cursor >= 0 && r->cursor < r->length; }
// The last position the cursor keys move to; 0 for an empty field.
int lastpos(const fieldrec* r) { return imax(r->length - 1, 0); }

// Shifts the rest left by one and blanks the last position; for example "abcde" with cursor 1
// becomes "acde ".
void delchar(fieldrec* r)
{
    if (!inside(r))
        return;
    std::memmove(r->text + r->cursor, r->text + r->cursor + 1, r->length - r->cursor - 1);
    r->text[r->length - 1] = ' ';
    fldshow(r, r->cursor);
    fldcursor(r);
}

// 3 keeps the key itself as the field's result; 2 makes console_loop return the default key
// instead.
int leave(const fieldrec* r, int key)
{
    return r->exitkeys && inlist(r->exitkeys, key) ? 3 : 2;
}

// Returns 2 when the last position has been typed and the field does not stay, so the input ends
// by itself. In insert mode a refused fldopen drops the key. putcell writes at the cursor that
// fldcursor placed, which is why the cursor is always moved after each change.
int typechar(fieldrec* r, int c)
{
    int result = 0;
    if (inside(r)) {
        if (r->flags & FLD_INSERT) {
            if (!fldopen(r))
                return 0;
            fldshow(r, r->cursor);
            fldcursor(r);
        }
        r->text[r->cursor++] = static_cast<char>(c);
        putcell(shown(static_cast<char>(c)));
        if (r->cursor >= r->length && !stays(r))
            result = 2;
    } else if (!stays(r)) {
        result = 2;
    } else {
        ringbell();
    }
    fldcursor(r);
    return result;
}

// While a hidden field is edited, its text shows as "#".
class HiddenShow {
public:
    // The destructor clears the display character even when nothing was hidden, so no mask
    // outlives one edit.
    explicit HiddenShow(bool hidden)
    {
        if (hidden)
            st.dispchar = "#";
    }
    ~HiddenShow() { st.dispchar = nullptr; }
    HiddenShow(const HiddenShow&) = delete;
    HiddenShow& operator=(const HiddenShow&) = delete;
};

remotefield remote_of(const fieldrec* r)
{
    return remotefield{r->text, r->length, r->width, r->row, r->col, r->edit, r->cursor, r->exitkeys};
}

// The client edits the field; the console image is brought up to date first.
int client_exchange(RemoteDialogs& remote, fieldrec* r, int clientflags, bool layout)
{
    scrflush();
    remotefield f = remote_of(r);
    RemoteLayout announced(layout ? &remote : nullptr, f, false);
    // A client that refuses the field gives -1 with nothing redrawn. Any end other than brk or
    // left keeps K_BRKY as the result.
    if (!remote.field_enter(f, clientflags & 1))
        return -1;
    BrkContext ctx;
    int result = K_BRKY;
    RemoteEnd end = remote.field_wait();
    if (end == RemoteEnd::brk)
        brk_mark();
    if (end == RemoteEnd::left) {
        result = remote.field_answer(f);
        key_setname(result);
        if (result == K_BRKY)
            brk_mark();
    }
    // The console copy is redrawn from the returned text, masked with '#' for a hidden field.
    if (st.dispchar)
        fillchar(r, st.dispchar[0]);
    else
        showvalue(r);
    ctx.pop();
    return result;
}

// Key results: 2 and 3 end the loop, and so does key 13 whatever fldkey returned; a result of 1
// drops the key and reads the next one.
int console_loop(fieldrec* r, int defkey, int clientflags, bool layout)
{
    fldstart(r);
    tfunc(K_CRON);
    int k;
    for (;;) {
        RemoteDialogs* remote = remote_dialogs();
        if (remote && keystr_count() == 0) {
            // The client takes the field as the typed-ahead keys left it:
            // the input ends only after the exchange.
            tfunc(K_COFF);
            int key = client_exchange(*remote, r, clientflags, layout);
            fldend(r);
            return key;
        }
        k = getkey();
        int res = fldkey(r, k);
        if (res == 2 || res == 3 || k == 13) {
            if (res == 2)
                k = defkey;
            break;
        }
    }
    tfunc(K_COFF);
    fldend(r);
    return k;
}

// Typed-ahead keys are always used up on the console first; only without them does the client get
// the field from the start.
int run_input(fieldrec* r, int defkey, int clientflags, bool layout)
{
    RemoteDialogs* remote = remote_dialogs();
    if (keystr_count() > 0 || !remote)
        return console_loop(r, defkey, clientflags, layout);
    return client_exchange(*remote, r, clientflags, layout);
}

// fldstartpos is taken once and reset to 0. A negative value puts the cursor after the trimmed
// text: length 10 and "abc" give 3. Other values are clamped to 0..length-1, and length 0 gives 0.
// It reads st.rec.text, so infld must set the text first.
int start_cursor(int length)
{
    int pos = fldstartpos;
    fldstartpos = 0;
    return pos < 0 ? imin(trimlen(st.rec.text, length), imax(length - 1, 0)) : imax(0, imin(pos, length - 1));
}

} // namespace

// The list ends at its first 0 entry, so 0 can never be found.
int inlist(const int* list, int value)
{
    for (; *list; ++list)
        if (*list == value)
            return 1;
    return 0;
}

int isexitkey(const int* list, int key)
{
    return list && (key == K_DUPL || key == K_UTAB || key == K_DTAB) && inlist(list, key);
}

// On a scrolling field a non-blank last character refuses the opening with a bell. On a full-width
// field the last character is pushed out and lost.
int fldopen(fieldrec* r)
{
    if (!inside(r))
        return 0;
    if (r->width != r->length && r->text[r->length - 1] != ' ') {
        ringbell();
        return 0;
    }
    std::memmove(r->text + r->cursor + 1, r->text + r->cursor, r->length - r->cursor - 1);
    r->text[r->cursor] = ' ';
    return 1;
}

// The mark goes in the cell just past the window, and its state is kept in the FLD_MARKSTATE bits,
// so it is only redrawn when it changes. 0x20 means non-blank text lies past the window, 0x30
// means a scrolled window that reaches the end, and 0x10 covers every other case. The setting is
// read once and cached in showf6arrow.
void fldmarks(fieldrec* r)
{
    if (remote_dialogs())
        return;
    int e = r->scroll + r->width;
    int state;
    const char* text;
    if (e < r->length && trimlen(r->text + e, r->length - e) > 0) {
        state = 0x20;
        text = "\\R>";
    } else if (r->scroll > 0 && e >= r->length) {
        state = 0x30;
        text = "\\R ";
    } else {
        state = 0x10;
        text = "\\GZ";
        if (r->flags & FLD_F6) {
            if (st.showf6arrow < 0)
                st.showf6arrow = getyesno("QXSHOWF6ARROW", 0);
            if (st.showf6arrow)
                text = "\x12";
        }
    }
    if ((r->flags & FLD_MARKSTATE) == state)
        return;
    r->flags = (r->flags & ~FLD_MARKSTATE) | state;
    int at = linear(r, r->width);
    showmsg(text, at / SCR_COLS, at % SCR_COLS);
}

// Draws from pos to the end of the window or of the text, whichever is first. With width 10,
// scroll 5, length 30 and pos 8, seven characters go at window offset 3.
void fldshow(fieldrec* r, int pos)
{
    int n = imin(r->width + r->scroll - pos, r->length - pos);
    if (n > 0)
        puttext(r, pos - r->scroll, r->text + pos, n);
    if (r->flags & FLD_MARKS)
        fldmarks(r);
}

// Moving right past the window scrolls so that a quarter of the width is left: width 8, cursor 10,
// scroll 0 gives scroll 4 and cursor offset 6. The scroll is kept so the window never passes the
// text's end. A changed scroll redraws the whole window.
void fldcursor(fieldrec* r)
{
    int old = r->scroll;
    int w = r->width;
    if (r->cursor - r->scroll >= w) {
        // At least one cell to the right, else a window under 4 cells
        // would leave the cursor just past its edge.
        r->scroll = r->cursor - (w - imax(w / 4, 1));
        if (r->scroll + w > r->length)
            r->scroll = r->length - w;
    } else if (r->cursor < r->scroll) {
        // Never less than the cursor, so that it is always inside the window.
        r->scroll = imin(r->scroll - w / 4, r->cursor);
    }
    r->scroll = imax(r->scroll, 0);
    if (r->scroll != old)
        fldshow(r, r->scroll);
    int row = r->row;
    int col = r->col + r->cursor - r->scroll;
    while (col >= SCR_COLS) {
        col -= SCR_COLS;
        ++row;
    }
    cursor_to(row, col);
}

void fldstart(fieldrec* r)
{
    if (r->width == 0)
        r->width = r->length;
    // The cursor must be inside the window before fldcursor works out the scroll from it.
    if (r->scroll > r->cursor)
        r->scroll = r->cursor;
    if (r->flags & FLD_HILITE)
        fillattr(r, attrinverse);
    // startwidth lets fldend tell whether the window was widened during the edit.
    r->startwidth = r->width;
    fldshow(r, r->scroll);
    fldcursor(r);
    tfunc(K_CRON);
}

void fldredraw(fieldrec* r)
{
    if (r->flags & FLD_HILITE)
        fillattr(r, attrinverse);
    r->startwidth = r->width;
    fldshow(r, r->scroll);
}

void fldend(fieldrec* r)
{
    // Cells uncovered by a widened window are restored from saved, which is then freed, and a
    // cursor past the restored width goes back to 0.
    if (r->width != r->startwidth) {
        if (r->saved && r->width > r->startwidth) {
            int at = linear(r, r->startwidth);
            scrrestore(r->saved, r->width - r->startwidth, at / SCR_COLS, at % SCR_COLS);
        }
        std::free(r->saved);
        r->saved = nullptr;
        r->width = r->startwidth;
        if (r->cursor > r->width)
            r->cursor = 0;
    }
    // The final cursor and scroll are kept before a scrolled field is shown again from its start.
    r->lastcursor = r->cursor;
    r->lastscroll = r->scroll;
    if (r->scroll > 0) {
        r->scroll = r->cursor = 0;
        fldshow(r, 0);
    }
    if (r->flags & FLD_HILITE)
        fillattr(r, attrnormal);
}

int fldkey(fieldrec* r, int key)
{
    // K_CLFT and K_CRGT are exit keys only at the field's edges, through leave. Any other exit
    // key, or K_DMAP on an FLD_F6 field, returns 3 at once.
    bool exit = (r->exitkeys && inlist(r->exitkeys, key)) || ((r->flags & FLD_F6) && key == K_DMAP);
    if (exit && key != K_CLFT && key != K_CRGT)
        return 3;
    bool stay = stays(r);
    // Lines up scroll and screen cursor with the record before the key moves them.
    fldcursor(r);
    int last = lastpos(r);
    switch (key) {
    case K_BS:
        if (r->cursor > 0) {
            --r->cursor;
            fldcursor(r);
            if (r->flags & FLD_INSERT)
                delchar(r);
        }
        return 0;
    case K_DELC:
        delchar(r);
        return 0;
    case K_CLEF:
        if (inside(r))
            std::memset(r->text + r->cursor, ' ', r->length - r->cursor);
        fldshow(r, r->cursor);
        // Clearing from a position past the first leaves the field; clearing from position 0
        // stays.
        if (r->cursor > 0)
            return 2;
        fldcursor(r);
        return 0;
    case K_INSC:
        if (fldopen(r)) {
            fldshow(r, r->cursor);
            fldcursor(r);
        }
        return 0;
    case K_CLFT:
        if (r->cursor == 0)
            return stay ? 0 : leave(r, key);
        --r->cursor;
        fldcursor(r);
        return 0;
    case K_CRGT:
        if (r->cursor >= last) {
            if (!stay)
                return leave(r, key);
            ringbell();
            return 0;
        }
        ++r->cursor;
        fldcursor(r);
        return 0;
    case K_RTAB:
    case K_DPRT:
        r->cursor = imin(r->cursor + 8, last);
        fldcursor(r);
        return 0;
    case K_LTAB:
        r->cursor = imax(r->cursor - 8, 0);
        fldcursor(r);
        return 0;
    case K_PRTC:
        r->cursor = imin(trimlen(r->text, r->length), last);
        fldcursor(r);
        return 0;
    case K_RVON:
    case K_ENTR:
        return 1;
    }
    if (isnumberedit(r->edit) && (key < 32 || key > 255 || !std::strchr("1234567890.-+, ", key)))
        return 1;
    if (key < 32 || key > 255)
        return 1;
    return typechar(r, key);
}

int infld(char* text, int length, int width, int row, int col, int edit, const int* exitkeys, int flags,
          int clientflags)
{
    st.rec = fieldrec{};
    fieldrec& r = st.rec;
    r.text = text;
    r.length = length;
    r.width = width;
    r.row = row;
    r.col = col;
    // Only the low byte of the edit code is kept.
    r.edit = static_cast<unsigned short>(edit & 0xFF);
    r.exitkeys = exitkeys;
    r.flags = flags;
    r.cursor = start_cursor(length);
    if (r.width == 0)
        r.width = length;
    return run_input(&r, 13, clientflags, (flags & FLD_LAYOUT) != 0);
}

int infield_f(char* text, int length, int width, int row, int col, int edit, const int* exitkeys, int flags)
{
    return infld(text, length, width, row, col, edit, exitkeys, flags, 0);
}

int infield(char* text, int length, int row, int col, int edit, const int* exitkeys)
{
    // The FLD_INSERT bit the record ends with becomes the insert mode of the next call.
    int key = infld(text, length, length, row, col, edit, exitkeys, st.insert, 0);
    st.insert = st.rec.flags & FLD_INSERT;
    return key;
}

namespace {

// The inputs of getfield_edit until the value passes; a break ends them.
int edit_until_valid(const fieldrec& at, bool hidden)
{
    // The layout and the mask stay in place across every retry, and are withdrawn only after the
    // final redraw.
    RemoteLayout announced(remote_dialogs(), remote_of(&at), hidden);
    HiddenShow masked(hidden);
    int key = 0;
    try {
        for (;;) {
            // A full-width field uses the kept insert mode. A narrower one scrolls, so it shows
            // marks and runs without insert.
            if (at.width == at.length) {
                key = infield_f(at.text, at.length, at.width, at.row, at.col, at.edit, nullptr, st.insert);
                st.insert = st.rec.flags & FLD_INSERT;
            } else {
                key = infld(at.text, at.length, at.width, at.row, at.col, at.edit, nullptr, FLD_MARKS, 0);
            }
            if (at.edit == 0 || editcheck(at.text, at.length, at.edit))
                break;
        }
        if (hidden)
            fillchar(&at, '#');
        else
            showvalue(&at);
    } catch (const BreakJump&) {
        // A break ends the retries. The key stays at the last one read, or 0 when no input
        // finished.
        brk_mark();
    }
    return key;
}

} // namespace

int getfield_edit(char* text, int length, int row, int col, int width, int edit)
{
    BrkContext ctx;
    brk_set_handler(brk_handler);
    // The hidden flag is cleared before editing, so it applies only to this one call.
    bool hidden = st.hidden;
    st.hidden = false;
    if (width == 0)
        width = length;
    fieldrec at{};
    at.text = text;
    at.length = length;
    at.row = row;
    at.col = col;
    at.width = width;
    at.edit = static_cast<unsigned short>(edit);
    // The layout is withdrawn before the break context is popped.
    int key = edit_until_valid(at, hidden);
    ctx.pop();
    return key;
}

int getfield(char* text, int length, int row, int col, int edit)
{
    return getfield_edit(text, length, row, col, length, edit);
}

int getfield_hidden(char* text, int length, int row, int col, int editcode)
{
    st.hidden = true;
    return getfield_edit(text, length, row, col, length, editcode);
}

int editrec_key(fieldrec* rec, int defkey)
{
    BrkContext ctx;
    brk_set_handler(brk_handler);
    int key = K_BRKY;
    try {
        if (keystr_count() > 0 || !remote_dialogs())
            tfunc(K_CRON);
        key = run_input(rec, defkey, 0, false);
    } catch (const BreakJump&) {
        brk_mark();
    }
    ctx.pop();
    return key;
}

int editrec(fieldrec* rec) { return editrec_key(rec, 13); }

const fieldrec& fldedit_last() { return st.rec; }

void fldedit_reset_for_test()
{
    st = FldEdit{};
}

std::vector<StateBytes> fldedit_state_for_test() { return {state_bytes("st", st)}; }
