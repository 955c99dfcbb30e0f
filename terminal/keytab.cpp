/*
 * Holds the key-function table and the terminal write path built on it. keytab starts on a
 * writable copy of the builtin rows; keymap installs loaded rows in front of these. Every lookup
 * scans from the front, so the first match wins. tfunc is the write entry: a value from 32 to 255
 * is drawn into the screen image at the cursor with attrcur, and any other value is looked up as a
 * function row whose handler moves or clears, changes attrcur or shows or hides the cursor.
 * currow, curcol and wrapped track the cursor through tfunc, cursor_to and cursor_step. The MCRA
 * state in ts turns the two values that follow MCRA into a cursor address.
 */
#include "terminal/keytab.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "terminal/colors.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"
#include "terminal/termstate.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int ATTR_AT_START = 7;
}

int currow = 0, curcol = 0;
int scrwidth = SCR_COLS, scrrows = SCR_ROWS;
int attrcur = ATTR_AT_START;
// Set to 1 when a character just started a new row by wrapping. Any handled function, cursor_to or
// the next character clears it.
int wrapped = 0;
const char* lastkeyname = nullptr;

namespace {

int act_clear(int i)
{
    con_clrscr();
    return i;
}
int act_clreos(int i)
{
    con_clreos();
    return i;
}
int act_clreol(int i)
{
    con_clreol();
    return i;
}
int act_move(int i, int row, int col)
{
    cursor_to(row, col);
    return i;
}
int act_home(int i) { return act_move(i, 0, 0); }
int act_up(int i) { return act_move(i, currow - 1, curcol); }
int act_down(int i) { return act_move(i, currow + 1, curcol); }
int act_left(int i) { return act_move(i, currow, curcol - 1); }
int act_right(int i) { return act_move(i, currow, curcol + 1); }
int act_cr(int i) { return act_move(i, currow, 0); }
int act_mcra(int i);
int act_cron(int i);
int act_coff(int i);
int act_rvon(int i);
int act_roff(int i);
int act_none(int i) { return i; }

// The line feed right after an automatic wrap does nothing.
int act_lf(int i)
{
    // After a wrap the cursor is already at column 0 of a fresh row, so a line feed here would
    // skip a row.
    if (wrapped) {
        wrapped = 0;
        return i;
    }
    // On the last row the screen scrolls and the cursor is set one row up, so the move below lands
    // on SCR_LASTROW again.
    if (currow >= SCR_LASTROW) {
        scrscroll();
        currow = SCR_LASTROW - 1;
    }
    return act_move(i, currow + 1, 0);
}

const char CLS[] = "\x1b[2J";

// Each row gives a name, a handler with its output text, the console keycode that getkey matches,
// the function value and a label. Extended keycodes keep the scan code in the high byte. delc and
// insc give second console codes for K_DELC and K_INSC; lookups by value find the uppercase rows
// first. Of the two rows named ENTR, keyidx_byname finds the first.
const keyrow builtin[] = {
    {"INIT", act_clear, CLS, 1, 0, 0, K_INIT, ""},
    {"TERM", act_clear, CLS, 1, 0, 0, K_TERM, ""},
    {"SAVE", nullptr, nullptr, 0, 0, 27, K_SAVE, "ESC"},
    {"CLSC", act_clear, CLS, 1, 1, 0, K_CLSC, ""},
    {"CLES", act_clreos, "spec", 1, 0, 0, K_CLES, ""},
    {"CLEL", act_clreol, "\x1b[K", 1, 1, 0, K_CLEL, ""},
    {"CLEF", nullptr, nullptr, 0, 0, 0x7500, K_CLEF, "Ctrl-End"},
    {"DELC", nullptr, nullptr, 0, 0, 0x5300, K_DELC, "F2"},
    {"delc", nullptr, nullptr, 0, 0, 0x3C00, K_DELC, "Del"},
    {"DELL", nullptr, nullptr, 0, 0, 0x3E00, K_DELL, "F4"},
    {"INSC", nullptr, nullptr, 0, 0, 0x5200, K_INSC, "F1"},
    {"insc", nullptr, nullptr, 0, 0, 0x3B00, K_INSC, "Ins"},
    {"INSL", nullptr, nullptr, 0, 0, 0x3D00, K_INSL, "F3"},
    {"HOME", act_home, "\x1b[H", 1, 0, 0x4700, K_HOME, "Home"},
    {"CRUP", act_up, "\x1b[A", 1, 0, 0x4800, K_CRUP, "Up"},
    {"CDWN", act_down, "\x1b[B", 1, 0, 0x5000, K_CDWN, "Down"},
    {"CLFT", act_left, "\x1b[D", 1, 0, 0x4B00, K_CLFT, "Left"},
    {"CRGT", act_right, "\x1b[C", 1, 0, 0x4D00, K_CRGT, "Right"},
    {"UTAB", nullptr, nullptr, 0, 0, 0x4900, K_UTAB, "PgUp"},
    {"DTAB", nullptr, nullptr, 0, 0, 0x5100, K_DTAB, "PgDn"},
    {"LTAB", nullptr, nullptr, 0, 0, 0x0F00, K_LTAB, "ShiftTab"},
    {"RTAB", nullptr, nullptr, 0, 0, 9, K_RTAB, "Tab"},
    {"DUPL", nullptr, nullptr, 0, 0, 0x3F00, K_DUPL, "F5"},
    {"MCRA", act_mcra, "special", 1, 1, 0, K_MCRA, ""},
    {"CRON", act_cron, "", 1, 0, 0, K_CRON, "N/A"},
    {"COFF", act_coff, "", 1, 0, 0, K_COFF, ""},
    {"RVON", act_rvon, "\x1b[7m", 1, 0, 0x7000, K_RVON, "Alt-F9"},
    {"ROFF", act_roff, "\x1b[0m", 1, 0, 0, K_ROFF, ""},
    {"DMAP", nullptr, nullptr, 0, 0, 0x4000, K_DMAP, "F6"},
    {"DRAW", nullptr, nullptr, 0, 0, 12, K_DRAW, "Ctrl-L"},
    {"PRTC", nullptr, nullptr, 0, 0, 0x4100, K_PRTC, "F7"},
    {"DPRT", nullptr, nullptr, 0, 0, 0x4200, K_DPRT, "F8"},
    {"GRAF", act_none, nullptr, 1, 0, 0x4300, K_GRAF, "F9"},
    {"GOFF", act_none, nullptr, 1, 0, 0, K_GOFF, ""},
    {"HELP", nullptr, nullptr, 0, 0, 0x4400, K_HELP, "F10"},
    {"KEYS", nullptr, nullptr, 0, 0, 0x7100, K_KEYS, "Alt-F10"},
    {"BS", act_left, "\x1b[D", 1, 0, 8, K_BS, "Bksp"},
    {"ENTR", act_cr, "\r", 1, 0, 13, K_ENTR, {16, char(255), char(255), 3, 0}},
    {"ENTR", act_lf, "\n", 1, 0, 10, K_LF, "Enter"},
    {"XKEY", nullptr, nullptr, 0, 0, 24, K_XKEY, "Ctrl-X"},
    {"BRKY", nullptr, nullptr, 0, 0, 0, K_BRKY, "Ctrl-C"},
    {"MOUS", nullptr, nullptr, 0, 0, KEY_MOUSE, K_MOUS, "Mouse"},
    {"DRAG", nullptr, nullptr, 0, 0, KEY_DRAG, K_DRAG, "Drag"},
    {"DBUG", nullptr, nullptr, 0, 0, 0x5D00, K_DBUG, "ShiftF10"},
};
constexpr int BUILTIN_COUNT = sizeof builtin / sizeof builtin[0];
static_assert(BUILTIN_COUNT == 44);

// keytab points here at start, so builtin itself stays as defined for keytab_builtin.
keyrow rows_copy[BUILTIN_COUNT];

// mcra_step is 0 when no address is pending, 1 while waiting for the row and 2 while waiting for
// the column. in_coff keeps act_coff from entering itself again through its own refresh. skhex and
// newsk stay -1 until key_setname reads their setting.
struct TermState {
    int mcra_step;
    int mcra_row;
    bool in_coff;
    int skhex = -1, newsk = -1;
    char hexname[16];
};

TermState ts;

keyrow* rows_init()
{
    std::memcpy(rows_copy, builtin, sizeof builtin);
    return rows_copy;
}

int act_mcra(int i)
{
    int m = keyidx_byname("MCRA");
    // Without an MCRA row that has output, no addressing starts and -1 is returned.
    if (m < 0 || !keytab.rows[m].has_output)
        return -1;
    ts.mcra_step = 1;
    return i;
}

// Cursor addressing: after MCRA, the next two values are the row and the column.
int mcra_coord(int c)
{
    // Example: tfunc(K_MCRA), tfunc(5), tfunc(10) moves the cursor to row 5 column 10. The 5
    // returns 0, and the 10 returns cursor_to's result.
    if (ts.mcra_step == 1) {
        ts.mcra_row = c;
        ts.mcra_step = 2;
        return 0;
    }
    ts.mcra_step = 0;
    return cursor_to(ts.mcra_row, c);
}

int act_cron(int i)
{
    scrcursor(1);
    cursorwanted = 1;
    std::fflush(stdout);
    return i;
}

int act_coff(int i)
{
    if (ts.in_coff)
        return i;
    ts.in_coff = true;
    {
        // The break is held while the cursor goes off. in_coff is cleared before the pop because
        // the pop may deliver a held break.
        BrkCritical section;
        scrcursor(0);
        // The client is told only when the cursor had been wanted on.
        if (TermClient* c = termclient(); c && cursorwanted)
            c->cursor_off(currow, curcol);
        cursorwanted = 0;
        std::fflush(stdout);
        if (scrimage.scrlive)
            scrrefresh();
        ts.in_coff = false;
        section.pop();
    }
    return i;
}

int act_rvon(int i)
{
    attrcur = attrinverse;
    return i;
}

int act_roff(int i)
{
    attrcur = attrnormal;
    return i;
}

// Before tfunc writes a character after the last column: the cursor moves
// to column 0 of the next row, the screen scrolling on the bottom row, so
// that nothing lands below the screen. True when it moved.
bool cursor_fold()
{
    // With 80 columns, curcol 80 on row 3 becomes column 0 of row 4. A row past the bottom scrolls
    // the screen and steps back to the last row.
    bool moved = false;
    while (curcol >= SCR_COLS) {
        curcol -= SCR_COLS;
        ++currow;
        moved = true;
    }
    while (currow >= SCR_ROWS) {
        scrscroll();
        --currow;
    }
    return moved;
}

} // namespace

namespace {
KeyTab keytab_at_start() { return KeyTab{rows_init(), 0, BUILTIN_COUNT}; }
}

KeyTab keytab = keytab_at_start();

int tfunc(int c)
{
    if (ts.mcra_step != 0)
        return mcra_coord(c);
    if (c >= 32 && c <= 255) {
        // A character after the last column wraps before it is written, so
        // that on the bottom row it lands on the new row after the scroll,
        // never below the screen.
        bool moved = cursor_fold();
        scrfill(c, attrcur, 1, currow, curcol);
        ++curcol;
        // Records whether this character began a new row, for act_lf.
        wrapped = moved ? 1 : 0;
        return c;
    }
    // A negative termmode disables function rows; characters still draw.
    if (termmode < 0)
        return -1;
    int i = keyidx_byvalue(c);
    if (i < 0)
        return -1;
    const keyrow& r = keytab.rows[i];
    // A row without output or handler only flushes standard output and returns -1.
    if (!r.has_output || !r.handler) {
        std::fflush(stdout);
        return -1;
    }
    int result = r.handler(i);
    // A handled function ends the wrap state, so a later line feed acts again.
    wrapped = 0;
    return result;
}

int has_tfunc(int value)
{
    int i = keyidx_byvalue(value);
    return i >= 0 && keytab.rows[i].has_output;
}

int cursor_to(int row, int col)
{
    int m = keyidx_byname("MCRA");
    // Like act_mcra, this needs MCRA output; without it the cursor stays where it is and -1 is
    // returned.
    if (m < 0 || !keytab.rows[m].output)
        return -1;
    wrapped = 0;
    // Negative columns borrow whole rows: column -1 on row 2 becomes row 1 column scrwidth-1.
    // Negative rows wrap up from the bottom by scrrows.
    while (col < 0) {
        --row;
        col += scrwidth;
    }
    while (row < 0)
        row += scrrows;
    // Values above the screen size are reduced modulo it; with 25 rows, row 30 becomes 5.
    if (row > SCR_ROWS)
        row %= SCR_ROWS;
    if (col > SCR_COLS)
        col %= SCR_COLS;
    scrgotoxy(row, col);
    currow = row;
    curcol = col;
    return 0;
}

void cursor_step()
{
    // Advances the cursor as tfunc does for a character, without drawing one.
    bool moved = cursor_fold();
    ++curcol;
    wrapped = moved ? 1 : 0;
}

int keyidx_byname(const char* name)
{
    for (int i = 0; i < keytab.count; ++i)
        if (std::strcmp(keytab.rows[i].name, name) == 0)
            return i;
    return -1;
}

int keyidx_byvalue(int value)
{
    for (int i = 0; i < keytab.count; ++i)
        if (keytab.rows[i].value == value)
            return i;
    return -1;
}

int keyvalue_byname(const char* name)
{
    for (int i = 0; i < keytab.count; ++i)
        if (ustreq(keytab.rows[i].name, name))
            return keytab.rows[i].value;
    return -1;
}

const char* keylabel_byvalue(int value)
{
    int i = keyidx_byvalue(value);
    if (i < 0 || !keytab.rows[i].label[0])
        return nullptr;
    return keytab.rows[i].label;
}

// Returns -1 when row index has no output, or when the row named name has identical output text.
// Returns 0 otherwise, including when no row has that name.
int key_same_output(const char* name, int index)
{
    const char* out = keytab.rows[index].output;
    if (!out)
        return -1;
    int j = keyidx_byname(name);
    const char* other = j >= 0 ? keytab.rows[j].output : nullptr;
    return other && std::strcmp(other, out) == 0 ? -1 : 0;
}

// Names a value the way getkey does, but with its own setting cache in ts. An unknown value gets a
// hex name only with QXSKHEX, and null otherwise. A mouse value without QXNEWSK takes the name of
// the row whose value is 13.
void key_setname(int value)
{
    int i = keyidx_byvalue(value);
    if (i < 0) {
        if (ts.skhex < 0)
            ts.skhex = getyesno("QXSKHEX", 0);
        if (ts.skhex) {
            std::snprintf(ts.hexname, sizeof ts.hexname, "%04x", static_cast<unsigned>(value));
            lastkeyname = ts.hexname;
        } else {
            lastkeyname = nullptr;
        }
        return;
    }
    if (value == K_MOUS) {
        if (ts.newsk < 0)
            ts.newsk = getyesno("QXNEWSK", 0);
        int enter = keyidx_byvalue(13);
        lastkeyname = ts.newsk || enter < 0 ? keytab.rows[i].name : keytab.rows[enter].name;
        return;
    }
    lastkeyname = keytab.rows[i].name;
}

int extkey_number(int code)
{
    // Only codes with an empty low byte qualify. Each scan range maps to a block of ten numbers:
    // 0x3B to 0x44 gives 1001 to 1010, so 0x4400 gives 1010.
    if (code & 0xFF)
        return -1;
    int scan = code >> 8;
    if (scan >= 0x3B && scan <= 0x44)
        return 1001 + scan - 0x3B;
    if (scan >= 0x54 && scan <= 0x5D)
        return 1101 + scan - 0x54;
    if (scan >= 0x68 && scan <= 0x71)
        return 1201 + scan - 0x68;
    if (scan >= 0x5E && scan <= 0x67)
        return 1301 + scan - 0x5E;
    return -1;
}

void tputstr(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        tfunc(*p);
}

void tputmsg() { tputstr(msgbuf); }

const char* termtype() { return "IBM-PC"; }

namespace {

bool row_exists(int index) { return index >= 0 && index < keytab.count; }

// A newline goes out at once, as on a line-buffered terminal, also when
// standard output is a file or a pipe.
int put_stdout(int c)
{
    int r = std::putchar(c);
    if (c == '\n')
        std::fflush(stdout);
    return r;
}

} // namespace

int tputrow(int index)
{
    // The text goes out through putc_stdout, so it is dropped while output is held.
    const char* out = row_exists(index) ? keytab.rows[index].output : nullptr;
    if (!out)
        return -1;
    for (const char* p = out; *p; ++p)
        putc_stdout(static_cast<unsigned char>(*p));
    return index;
}

int tputn(int index, int n)
{
    if (!row_exists(index) || !keytab.rows[index].has_output)
        return -1;
    // An n of 1 or less writes once; a larger n repeats the single write and returns the last
    // result.
    if (n <= 1)
        return tputrow(index);
    int r = -1;
    for (int k = 0; k < n; ++k)
        r = tputn(index, 1);
    return r;
}

int putc_screen(int c)
{
    // While a client is attached, screen characters are not written to standard output, and 0 is
    // returned.
    if (termclient())
        return 0;
    return put_stdout(c);
}

int putc_stdout(int c)
{
    // Held output drops the character and returns 0 instead of the putchar result.
    if (scrimage.holdlevel > 0)
        return 0;
    return put_stdout(c);
}

const keyrow* keytab_builtin(int* count)
{
    *count = BUILTIN_COUNT;
    return builtin;
}

void keytab_reset_for_test()
{
    keytab = keytab_at_start();
    ts = TermState{};
    currow = curcol = wrapped = 0;
    attrcur = ATTR_AT_START;
    lastkeyname = nullptr;
}

std::vector<StateBytes> keytab_state_for_test()
{
    return {state_bytes("keytab", keytab), state_bytes("ts", ts), state_bytes("currow", currow),
            state_bytes("curcol", curcol), state_bytes("wrapped", wrapped), state_bytes("attrcur", attrcur),
            state_bytes("lastkeyname", lastkeyname)};
}
