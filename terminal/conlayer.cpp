/*
 * Connects the screen layer to a console backend. The writers turn character and attribute planes
 * into cells, map control bytes through linedraw, cut runs into rows of SCR_COLS and hand them to
 * the backend. con_getch turns backend input events into classic getch codes: extended keys come
 * as 0 followed by a pending code, and Alt with keypad digits builds one character. All state
 * lives in cs, and without a backend most calls do nothing; con_open creates a terminal console
 * when no backend was set, then applies the size and modes.
 */
#include "terminal/conlayer.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/settings.h"
#include "platform/signals.h"
#include "platform/term.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "terminal/termhooks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The backends size their grid for the planes.
static_assert(con::grid_cols == SCR_COLS && con::grid_rows == CON_ROWS);

MouseState mousestate = {};
// The console size wanted; con_getsize sets each side from settings, between the plane size and
// MAX_CONSOLE_SIDE.
int concols = SCR_COLS, conrows = CON_ROWS;

// Glyphs indexed by byte value, shown in place of the bytes 0 to 31 by the text writers and the
// fills.
unsigned char linedraw[32] = {
    196, 192, 193, 217, 195, 197, 180, 218, 194, 191, 179, 179, 179, 196, 196, 177,
    17,  24,  25,  27,  26,  30,  31,  17,  16,  17,  177, 177, 177, 177, 177, 177,
};

namespace {

constexpr int MAX_CONSOLE_SIDE = 256; // a larger setting is taken as this
// Marks no pending extended key, and is what con_extkey answers for a scan code missing from
// extkeys; it differs from 0, which rows use for a modifier without a code.
constexpr int NO_EXT = 0xFFFF;

struct ConState {
    con::Backend* backend = nullptr;
    std::unique_ptr<con::TermConsole> term; // the backend unless a test set one
    bool opened = false;
    bool modesknown = false;
    bool mouseinput = false;
    int cursorsize = -1; // settled on first use; 0: the console's own
    // A code handed out by the next con_getch after this one returned 0 for an extended key.
    int pendingext = NO_EXT;
    // Alt with keypad entry: altnum while Alt is held with no other key, altdigits once a digit
    // came, altvalue the decimal number so far.
    bool altnum = false, altdigits = false;
    int altvalue = 0;
    std::vector<con::Cell> cells;
    // Scratch buffers reused by the writers; they only grow.
    std::vector<unsigned char> glyphs;
    // Set once input failed; con_input_alive reports it.
    bool lost = false;
    char syserrtext[256];
    int titles = 0; // titles kept aside and not yet put back
    bool stdhandles = false; // the terminal backend took the standard handles
};

ConState cs;

// The extended-key table: scan code, then the codes for plain, Shift, Ctrl, Alt.
struct ExtRow {
    int scan, plain, shift, ctrl, alt;
};

const ExtRow extkeys[] = {
    {0x3B, 0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x44, 0x5D, 0x67, 0x71},
    // F11 and F12 arrive with their real scan codes 0x57 and 0x58.
    {0x57, 0x85, 0x87, 0x89, 0x8B}, {0x58, 0x86, 0x88, 0x8A, 0x8C},
    {0x48, 0x48, 0x48, 0x8D, 0}, {0x50, 0x50, 0x50, 0x91, 0}, {0x4B, 0x4B, 0x4B, 0x73, 0},
    {0x4D, 0x4D, 0x4D, 0x74, 0}, {0x47, 0x47, 0x47, 0x77, 0}, {0x4F, 0x4F, 0x4F, 0x75, 0},
    {0x49, 0x49, 0x49, 0x84, 0}, {0x51, 0x51, 0x51, 0x76, 0}, {0x52, 0x52, 0x52, 0x92, 0},
    {0x53, 0x53, 0x53, 0x93, 0},
};

unsigned char text_glyph(unsigned char c)
{
    // 255 shows as the glyph of byte 0, mapped through linedraw[0] like a control byte.
    if (c == 255)
        c = 0;
    return c < 32 ? linedraw[c] : c;
}

unsigned char fill_glyph(int c)
{
    // Unlike text_glyph, a fill keeps 255 and maps only 0 to 31; any other value is cut to its low
    // byte.
    return c >= 0 && c < 32 ? linedraw[c] : static_cast<unsigned char>(c);
}

// The planes keep their stride whatever the console width: a run is cut
// into rows of at most SCR_COLS cells before it reaches the console.
template <typename F> void by_rows(int n, int row, int col, F f)
{
    // With col = SCR_COLS - 10 and n = SCR_COLS + 20, f gets 10 cells at (row, col), SCR_COLS
    // cells at (row+1, 0) and 10 at (row+2, 0); off is the index into the caller's buffer.
    int done = 0;
    while (done < n) {
        int len = SCR_COLS - col;
        if (len > n - done)
            len = n - done;
        f(row, col, done, len);
        done += len;
        ++row;
        col = 0;
    }
}

void put_cells(int n, int row, int col)
{
    by_rows(n, row, col, [](int r, int c, int off, int len) {
        cs.backend->write_cells(r, c, cs.cells.data() + off, len);
    });
}

// The writers that bypass the image reach the console only while the
// screen is live and not held; else their cells wait as dirty for the
// refresh. A client always gets them through the dirty range.
bool direct(int n, int row, int col)
{
    bool now = cs.backend && scrimage.scrlive && scrimage.holdlevel <= 0;
    if (!now || termclient())
        scrdirty(row, col, n);
    return now;
}

con::Cell* cellbuf(int n)
{
    // The buffer only grows, so the pointer holds until a larger request.
    if (static_cast<int>(cs.cells.size()) < n)
        cs.cells.resize(n);
    return cs.cells.data();
}

void settle_cursor_size()
{
    if (cs.cursorsize >= 0)
        return;
    const char* v = getsetting("CURSOR");
    if (!v)
        v = getsetting("QXCURSOR");
    // No setting gives 99, LINE gives 10 and a number is taken as it is; 0, anything above 100 and
    // any text atoi reads as 0 all end as 0.
    int size = 99;
    if (v)
        size = ustreq(v, "LINE") ? 10 : std::atoi(v);
    // The console keeps the size it has: a terminal's shape is its user's
    // and has no size to read back.
    if (size < 1 || size > 100)
        size = 0;
    cs.cursorsize = size;
}

int mouse_event(const con::MouseEvent& m)
{
    // No flags gives kind 1, a double click kind 2 and a move with a button held kind 3; the row
    // and column are stored counting from 1, and the event goes out as code 32.
    int kind;
    if (m.flags == 0)
        kind = 1;
    else if (m.flags & con::mouse::double_click)
        kind = 2;
    else if ((m.flags & con::mouse::moved) && m.buttons)
        kind = 3;
    else
        return -2; // plain moves and the wheel are ignored
    mousestate.col = m.col + 1;
    mousestate.row = m.row + 1;
    mousestate.word4 = 0;
    // The state before this event is kept beside the new one, so both are available together.
    mousestate.prevbuttons = mousestate.buttons;
    mousestate.buttons = static_cast<int>(m.buttons);
    mousestate.kind = kind;
    return 32;
}

int keypad_digit(const con::KeyEvent& k)
{
    using namespace con::vk;
    // Keypad digits come either as numpad keys or as the navigation keys that sit at the same
    // keypad places; -1 for any other key.
    if (k.vk >= numpad0 && k.vk <= numpad0 + 9)
        return k.vk - numpad0;
    switch (k.vk) {
    case ins: return 0;
    case end: return 1;
    case down: return 2;
    case pgdn: return 3;
    case left: return 4;
    case clear: return 5;
    case right: return 6;
    case home: return 7;
    case up: return 8;
    case pgup: return 9;
    }
    return -1;
}

// A key-down event as the classic getch sees it; -2 when it gives no key.
int key_down(const con::KeyEvent& k)
{
    using namespace con;
    // A modifier or lock key alone gives no key; pressing Alt starts a fresh Alt number.
    switch (k.vk) {
    case vk::shift: case vk::control: case vk::pause: case vk::capslock:
        return -2;
    case vk::alt:
        cs.altnum = true;
        cs.altdigits = false;
        cs.altvalue = 0;
        return -2;
    }
    int digit = keypad_digit(k);
    // A keypad digit with Alt held adds to the number: Alt, 6, 5 gives altvalue 65, which key_up
    // delivers when Alt is released. A digit without Alt ends the entry, and any other key also
    // drops the digits collected.
    if (digit >= 0) {
        if (!(k.ctrl & ks::alt))
            cs.altnum = false;
        if (cs.altnum) {
            cs.altdigits = true;
            cs.altvalue = cs.altvalue * 10 + digit;
            return -2;
        }
    } else {
        cs.altnum = false;
        cs.altdigits = false;
    }
    // With Num Lock on the keypad types its characters, though its scan
    // codes are those of the cursor keys and Del.
    if (k.ch != 0 && k.vk >= vk::numpad0 && k.vk <= vk::divide)
        return k.ch;
    // An extended key returns 0 now and its code on the next con_getch.
    int code = con_extkey(k);
    if (code != 0 && code != NO_EXT) {
        cs.pendingext = code;
        return 0;
    }
    // Shift+Tab also goes out as 0, followed by the pending code 15.
    if (k.vk == vk::tab && (k.ctrl & ks::shift)) {
        cs.pendingext = 15;
        return 0;
    }
    // Escape with Caps Lock and no other modifier gives 27 even when the event carries no
    // character.
    if (k.vk == vk::escape && (k.ctrl & ks::capslock) && !(k.ctrl & (ks::alt | ks::ctrl | ks::shift)))
        return 27;
    if (k.ch != 0)
        return k.ch;
    return -2;
}

int key_up(const con::KeyEvent& k)
{
    // Only the release of Alt counts: it ends the entry and, if digits came, delivers the number
    // modulo 256, so Alt, 3, 0, 0 gives 300 % 256 = 44; a result of 0 gives no key.
    if (k.vk != con::vk::alt)
        return -2;
    cs.altnum = false;
    if (!cs.altdigits)
        return -2;
    cs.altdigits = false;
    int v = cs.altvalue % 256;
    return v ? v : -2;
}

int input_gone()
{
    // Marks the input as lost for con_input_alive; con_getch passes the -1 on to its caller.
    cs.lost = true;
    return -1;
}

} // namespace

void con_set_backend(con::Backend* backend)
{
    cs.backend = backend;
}

con::Backend* con_backend() { return cs.backend; }

void con_getsize()
{
    // Each side is clamped to at least the plane size and at most MAX_CONSOLE_SIDE: a width
    // setting of 1000 becomes 256, and one below SCR_COLS becomes SCR_COLS.
    conrows = getnumber("QXCONSOLEHEIGHT", CON_ROWS);
    concols = getnumber("QXCONSOLEWIDTH", SCR_COLS);
    if (conrows < CON_ROWS)
        conrows = CON_ROWS;
    if (concols < SCR_COLS)
        concols = SCR_COLS;
    if (conrows > MAX_CONSOLE_SIDE)
        conrows = MAX_CONSOLE_SIDE;
    if (concols > MAX_CONSOLE_SIDE)
        concols = MAX_CONSOLE_SIDE;
}

int con_open()
{
    // A second call does nothing and succeeds.
    if (cs.opened)
        return 1;
    if (!cs.backend) {
        con::TermConfig cfg;
        // The standard handles are used with a client, or when QXNEWNTCONSOLE is set to no;
        // con_device reads the choice later.
        cfg.std_handles = termclient() != nullptr || !getyesno("QXNEWNTCONSOLE", 1);
        cs.stdhandles = cfg.std_handles;
        cs.term = std::make_unique<con::TermConsole>(cfg);
        cs.backend = cs.term.get();
    }
    // con_getch returns 3 while brkpending is set; the backend is handed its address.
    cs.backend->set_ctrl_flag(&brkpending);
    if (!cs.backend->open())
        return -1;
    int cols, rows;
    cs.backend->size(cols, rows);
    // The console only grows: each side becomes the larger of its current size and the size
    // wanted.
    if (cols < concols || rows < conrows)
        cs.backend->set_size(cols > concols ? cols : concols, rows > conrows ? rows : conrows);
    // Whether the starting modes could be read decides whether con_restoremodes puts them back.
    cs.modesknown = cs.backend->start_modes_known();
    cs.mouseinput = getyesno("QXMOUSEINPUT", 0);
    con_setmodes();
    // opened is set only after every step succeeded, so a call after a failed open tries again.
    cs.opened = true;
    return 1;
}

const char* con_error_text() { return cs.backend ? cs.backend->error_text() : ""; }

const char* con_device()
{
    // /dev/tty only for a terminal console created here without the standard handles; else the
    // terminal name of standard output.
    if (cs.term && cs.backend == cs.term.get() && !cs.stdhandles)
        return "/dev/tty";
    const char* name = ttyname(STDOUT_FILENO);
    return name ? name : "standard output";
}

int con_open_errnum()
{
    // Only a terminal console created here reports open failures: the two kinds map to 10 and 11,
    // all else to -1.
    if (!cs.term || cs.backend != cs.term.get())
        return -1;
    switch (cs.term->open_failure()) {
    case con::TermConsole::OpenFailure::type: return 10;
    case con::TermConsole::OpenFailure::size: return 11;
    default: return -1;
    }
}

void con_setmodes()
{
    if (cs.backend)
        cs.backend->program_mode(cs.mouseinput);
}

void con_restoremodes()
{
    if (cs.backend && cs.modesknown) {
        cs.backend->flush();
        cs.backend->start_modes();
    }
}

void flush_out()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

void console_prog()
{
    flush_out();
    con_setmodes();
    // A child program may have drawn anything: repaint all of it.
    con_repaint();
}

void con_repaint()
{
    if (cs.backend)
        cs.backend->repaint();
}

void con_overwritten()
{
    if (cs.backend)
        cs.backend->overwritten();
}

int con_text_width()
{
    // The terminal's own column count for a console created here; SCR_COLS for a backend that was
    // set.
    return cs.term && cs.backend == cs.term.get() ? cs.term->terminal_cols() : SCR_COLS;
}

// A title kept aside for a child that dalvo's end interrupted comes back
// before the terminal is the shell's again.
void console_reset()
{
    // Each title kept by a successful con_savetitle is popped before the modes are restored.
    tfunc(K_CRON);
    while (cs.titles > 0)
        con_restoretitle();
    con_restoremodes();
}

void con_flush()
{
    if (cs.backend)
        cs.backend->flush();
}

void con_writechars(const unsigned char* text, int n, int row, int col)
{
    // Unlike the hi writers and con_putsat, this and the other plain writers and fills go straight
    // to the backend whenever one is set and mark nothing dirty.
    if (!cs.backend)
        return;
    if (static_cast<int>(cs.glyphs.size()) < n)
        cs.glyphs.resize(n);
    for (int i = 0; i < n; ++i)
        cs.glyphs[i] = text_glyph(text[i]);
    by_rows(n, row, col, [&](int r, int c, int off, int len) {
        cs.backend->write_chars(r, c, cs.glyphs.data() + off, len);
    });
}

void con_writeattrs(const unsigned char* attrs, int n, int row, int col)
{
    if (!cs.backend)
        return;
    by_rows(n, row, col, [&](int r, int c, int off, int len) { cs.backend->write_attrs(r, c, attrs + off, len); });
}

void con_writecells(const unsigned char* pairs, int n, int row, int col)
{
    if (!cs.backend)
        return;
    con::Cell* c = cellbuf(n);
    // pairs holds the character, then the attribute, of each cell.
    for (int i = 0; i < n; ++i)
        c[i] = con::Cell{text_glyph(pairs[2 * i]), pairs[2 * i + 1]};
    put_cells(n, row, col);
}

void con_writehi(const unsigned char* text, int n, int row, int col)
{
    // Bit 7 of each byte selects attrinverse over attrnormal and is stripped from the glyph: 0xC1
    // shows glyph 0x41 in inverse.
    if (!direct(n, row, col))
        return;
    con::Cell* c = cellbuf(n);
    for (int i = 0; i < n; ++i)
        c[i] = con::Cell{text_glyph(text[i] & 0x7F),
                         static_cast<unsigned char>((text[i] & 0x80) ? attrinverse : attrnormal)};
    put_cells(n, row, col);
}

void con_writehi_mark(const unsigned char* text, int n, int row, int col)
{
    con_writehi(text, n, row, col);
    cursor_advance(row, col, n);
}

void con_putsat(const char* text, int row, int col)
{
    int n = static_cast<int>(std::strlen(text));
    if (!direct(n, row, col))
        return;
    // The text goes out as it is, without the linedraw mapping.
    by_rows(n, row, col, [&](int r, int c, int off, int len) {
        cs.backend->write_chars(r, c, reinterpret_cast<const unsigned char*>(text) + off, len);
    });
}

void con_fillchar(int ch, int n, int row, int col)
{
    if (!cs.backend)
        return;
    unsigned char g = fill_glyph(ch);
    by_rows(n, row, col, [&](int r, int c, int, int len) { cs.backend->fill_chars(r, c, g, len); });
}

void con_fillattr(int attr, int n, int row, int col)
{
    if (!cs.backend)
        return;
    by_rows(n, row, col, [&](int r, int c, int, int len) {
        cs.backend->fill_attrs(r, c, static_cast<unsigned char>(attr), len);
    });
}

void con_fillcell(int ch, int attr, int n, int row, int col)
{
    if (!cs.backend)
        return;
    con::Cell* c = cellbuf(n);
    for (int i = 0; i < n; ++i)
        c[i] = con::Cell{fill_glyph(ch), static_cast<unsigned char>(attr)};
    put_cells(n, row, col);
}

// Interleaves chars and attrs as character, attribute pairs, the layout con_writecells reads.
void con_pairbuf(unsigned char* dest, const unsigned char* chars, const unsigned char* attrs, int n)
{
    for (int i = 0; i < n; ++i) {
        dest[2 * i] = chars[i];
        dest[2 * i + 1] = attrs[i];
    }
}

void con_strip7(const unsigned char* src, unsigned char* dest, int n)
{
    for (int i = 0; i < n; ++i)
        dest[i] = src[i] & 0x7F;
}

// Bytes below 128 map to a and the rest to b, the same bit-7 rule con_writehi applies.
void con_attrmap(const unsigned char* src, unsigned char* dest, int n, int a, int b)
{
    for (int i = 0; i < n; ++i)
        dest[i] = static_cast<unsigned char>(src[i] < 128 ? a : b);
}

// Rows 1 to 23 move up, as the planes do, so plane and console stay in step.
void con_scrollup()
{
    if (!cs.backend)
        return;
    cs.backend->scroll(con::Rect{1, 0, SCR_LASTROW, SCR_LASTCOL}, 0, 0, con::Cell{' ', static_cast<unsigned char>(attrnormal)});
}

void con_cursor(int visible)
{
    // The cursor size is settled from settings on the first call only.
    settle_cursor_size();
    if (cs.backend)
        cs.backend->set_cursor_info(cs.cursorsize, visible != 0);
}

void con_gotoxy(int row, int col)
{
    if (!cs.backend)
        return;
    // A column past the plane width wraps onto following rows: column SCR_COLS + 5 on row 2 lands
    // on row 3, column 5.
    if (col >= SCR_COLS) {
        row += col / SCR_COLS;
        col %= SCR_COLS;
    }
    cs.backend->set_cursor(row, col);
}

int con_getxy()
{
    int row = 0, col = 0;
    if (cs.backend)
        cs.backend->cursor(row, col);
    // Packs the row above the column: row 3, column 10 gives 3 * 256 + 10 = 778.
    return row * 256 + col;
}

int con_getch()
{
    if (!cs.backend)
        return -1;
    for (;;) {
        // The mouse kind is cleared on each pass, so only a call that returns 32 leaves one set.
        mousestate.kind = 0;
        // A pending extended code comes before a break and before any new input.
        if (cs.pendingext != NO_EXT) {
            int code = cs.pendingext;
            cs.pendingext = NO_EXT;
            return code;
        }
        // A break shows up as code 3 before any waiting input.
        if (brkpending)
            return 3;
        sig_end_check();
        // The end asks the operator nothing: a key wait there finds no key.
        if (sig_end_running())
            return -1;
        // No timer: a signal that sets a flag wakes the wait.
        int w = cs.backend->wait_input(-1);
        if (w < 0)
            return input_gone();
        // The wait ended without input, as when a signal wakes it; the loop checks the flags
        // again.
        if (w == 0)
            continue;
        con::InputEvent ev;
        int r = cs.backend->read_input(ev);
        if (r < 0)
            return input_gone();
        if (r == 0)
            continue;
        int code = -2;
        if (ev.kind == con::InputEvent::mouse) {
            if (cs.mouseinput)
                code = mouse_event(ev.mouse_event);
        } else if (ev.key_event.down) {
            code = key_down(ev.key_event);
        } else {
            code = key_up(ev.key_event);
        }
        // Events that give no key (-2) are dropped and the loop waits again.
        if (code != -2)
            return code;
    }
}

int con_kbhit()
{
    if (!cs.backend)
        return 0;
    con::InputEvent ev;
    // Peeks without consuming: events that cannot give a key, such as key releases, mouse events
    // and modifiers alone, are read and dropped so a later con_getch does not meet them; a pending
    // extended code counts as a key.
    while (cs.pendingext == NO_EXT && cs.backend->wait_input(0) > 0 && cs.backend->peek_input(ev) > 0) {
        if (ev.kind == con::InputEvent::key && ev.key_event.down && (ev.key_event.ch || con_extkey(ev.key_event) != NO_EXT))
            return 1;
        cs.backend->read_input(ev);
    }
    return cs.pendingext != NO_EXT;
}

int con_extkey(const con::KeyEvent& ev)
{
    // The first row with the event's scan code decides; Alt outranks Ctrl, which outranks Shift. A
    // 0 in the chosen column makes key_down treat the key as an ordinary one.
    for (const ExtRow& r : extkeys) {
        if (r.scan != ev.scan)
            continue;
        if (ev.ctrl & con::ks::alt)
            return r.alt;
        if (ev.ctrl & con::ks::ctrl)
            return r.ctrl;
        if (ev.ctrl & con::ks::shift)
            return r.shift;
        return r.plain;
    }
    return NO_EXT;
}

void con_detach()
{
    // Only an opened backend is closed; it stays set, so con_open can open it again.
    if (cs.backend && cs.opened)
        cs.backend->close();
    cs.opened = false;
}

const char* con_syserrtext(int code)
{
    // strerror_r of glibc may answer with a text of its own instead of filling the buffer.
    const char* text = strerror_r(code, cs.syserrtext, sizeof cs.syserrtext);
    if (text != cs.syserrtext)
        std::snprintf(cs.syserrtext, sizeof cs.syserrtext, "%s", text);
    return cs.syserrtext;
}

int con_procoutput(int on)
{
    return cs.backend && cs.backend->processed_output(on != 0) ? 1 : 0;
}

int con_swapstd(int out, int err, int* oldout, int* olderr)
{
    flush_out();
    // Copies of the current stdout and stderr, at descriptor 3 or above and closed on exec, go
    // back through oldout and olderr for con_restorestd.
    int o = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int e = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (o < 0 || e < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
        // On any failure both standard handles are put back from the copies, the copies are closed
        // and the failing call's errno is kept.
        int saved = errno;
        if (o >= 0)
            dup2(o, STDOUT_FILENO);
        if (e >= 0)
            dup2(e, STDERR_FILENO);
        con_close(o);
        con_close(e);
        errno = saved;
        return -1;
    }
    *oldout = o;
    *olderr = e;
    return 0;
}

int con_restorestd(int out, int err)
{
    flush_out();
    // Both copies are closed whatever dup2 returned; the result is -1 if either dup2 failed.
    int r = dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ? -1 : 0;
    con_close(out);
    con_close(err);
    return r;
}

int con_opennul() { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }

// A negative handle is left alone and gives -1.
int con_close(int handle) { return handle >= 0 && ::close(handle) == 0 ? 0 : -1; }

bool con_backend_open() { return cs.opened; }
bool con_input_alive() { return !cs.lost; }

void con_bell()
{
    if (cs.backend)
        cs.backend->bell();
}

void con_puttext(const char* text)
{
    flush_out();
    if (cs.backend)
        cs.backend->write_text(text, static_cast<int>(std::strlen(text)));
}

int con_savetitle()
{
    // titles counts only successful pushes, so con_restoretitle never pops more than were pushed.
    if (!cs.backend || !cs.backend->push_title())
        return 0;
    ++cs.titles;
    return 1;
}

void con_restoretitle()
{
    if (cs.titles <= 0)
        return;
    --cs.titles;
    cs.backend->pop_title();
}

void conlayer_reset_for_test()
{
    // Drops any backend, created here or set, along with the mouse and size state.
    cs.term.reset();
    cs = ConState{};
    mousestate = MouseState{};
    concols = SCR_COLS;
    conrows = CON_ROWS;
}

std::vector<StateBytes> conlayer_state_for_test()
{
    return {state_bytes("cs", cs), state_bytes("mousestate", mousestate), state_bytes("concols", concols),
            state_bytes("conrows", conrows)};
}
