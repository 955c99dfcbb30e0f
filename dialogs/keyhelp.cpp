/*
 * Shows a full-screen table of the terminal's key functions, each with its display name and the
 * key text that produces it now. The display name comes from keyfn_setname's override or else the
 * table, and the key text comes from keyfn_keys. keyhelp saves the screen and holds updates, draws
 * the table, waits for Enter and then restores it. A call made while the table shows only undoes
 * its own hold and moves the cursor back. kh holds the showing flag and the overrides.
 */
#include "dialogs/keyhelp.h"
#include "dialogs/modreset.h"

#include "base/brkctx.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "dialogs/window.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The label code's letter is the markup's key-label letter of the same
// function value, so the value alone finds the label.
struct KeyFn {
    char code[3];
    char cap[3];
    const char* display;
    const char* deflt;
    int value;
};

// Row index is the display order: the first LEFT_ROWS rows fill the left column and the rest the
// right. keyfn_keys, keyfn_row and keyfn_setname all address rows by this index.
const KeyFn keyfns[KEYFN_ROWS] = {
    {"LI", "PI", "Print This Table", "ESC ?", K_KEYS},
    {"Lu", "ku", "Cursor Up", "Up Arrow", K_CRUP},
    {"Ld", "kd", "Cursor Down", "Down Arrow", K_CDWN},
    {"Ll", "kl", "Cursor Left", "Left Arrow", K_CLFT},
    {"Lr", "kr", "Cursor Right", "Right Arrow", K_CRGT},
    {"Lh", "kh", "Cursor Home", "Home", K_HOME},
    {"L0", "P0", "Insert a Character", "INSC", K_INSC},
    {"L1", "P1", "Delete a Character", "DELC", K_DELC},
    {"L2", "P2", "Insert a Line", "INSL", K_INSL},
    {"L3", "P3", "Delete a Line", "DELL", K_DELL},
    {"L4", "P4", "Record Information", "SAVE", K_SAVE},
    {"L5", "P5", "Duplicate Information", "DUPL", K_DUPL},
    {"L6", "P6", "Up Tab", "UTAB", K_UTAB},
    {"L7", "P7", "Down Tab", "DTAB", K_DTAB},
    {"L8", "P8", "Left Tab", "LTAB", K_LTAB},
    {"L9", "P9", "Right Tab", "RTAB", K_RTAB},
    {"LA", "PA", "Clear to End of Field", "CLEF", K_CLEF},
    {"LB", "PB", "Display Fields", "DMAP", K_DMAP},
    {"LC", "PC", "Redraw Screen", "DRAW", K_DRAW},
    {"LD", "PD", "Enter Print Code", "PRTC", K_PRTC},
    {"LE", "PE", "Display Print Codes", "DPRT", K_DPRT},
    {"LF", "PF", "Restore Cursor", "CRON", K_CRON},
    {"LG", "PG", "Toggle Inverse", "RVON", K_RVON},
    {"LH", "PH", "Toggle Graphics", "GRAF", K_GRAF},
    {"LJ", "PJ", "Display Help Text", "HELP", K_HELP},
    {"LY", "", "Cancel", "CANCEL", K_BRKY},
    {"LZ", "", "Enter Data", "ENTER", K_ENTR},
};

constexpr int DIVIDER_ROW = 21;
constexpr int FIRST_ROW = 4;
constexpr int RIGHT_COL = 40;
// With 27 rows, (27 + 1) / 2 gives 14 rows on the left (indices 0 to 13) and 13 on the right.
constexpr int LEFT_ROWS = (KEYFN_ROWS + 1) / 2;
constexpr int LINE_MAX = 128;

// Screen codes of the line-drawing table.
constexpr int G_HLINE = 0, G_LEFT_TEE = 4, G_RIGHT_TEE = 6;

struct KeyHelp {
    bool showing;
    // An empty entry shows the table's display text; a set entry holds its own copy of the
    // caller's name.
    std::optional<std::string> override_name[KEYFN_ROWS];
};

KeyHelp kh;

const char* shown_name(int i) { return kh.override_name[i] ? kh.override_name[i]->c_str() : keyfns[i].display; }

void put_line(const framerec* f, const char* name, const char* keys, int row, int col)
{
    char line[LINE_MAX];
    // The name is padded or cut to 22 characters, so every key text starts at the same place on
    // the line.
    std::snprintf(line, sizeof line, "%-22.22s %-s", name, keys);
    winputs(f, line, row, col);
}

void draw(const framerec* f)
{
    // Runs a divider across row 21 and joins it to both sides of the border with tee pieces.
    scrfillc(G_LEFT_TEE, 1, DIVIDER_ROW, 0);
    scrfillc(G_HLINE, SCR_COLS - 2, DIVIDER_ROW, 1);
    scrfillc(G_RIGHT_TEE, 1, DIVIDER_ROW, SCR_LASTCOL);

    char title[LINE_MAX];
    std::snprintf(title, sizeof title, "\\r Zarnel key functions for %s \\r", "MS-DOS");
    wincenter(f, title, 0);

    put_line(f, "Function", "Keystroke(s)", 2, 1);
    put_line(f, "Function", "Keystroke(s)", 2, RIGHT_COL);
    // For example, i = 14 goes to row FIRST_ROW + 0 = 4 in the column starting at RIGHT_COL.
    for (int i = 0; i < KEYFN_ROWS; ++i) {
        bool left = i < LEFT_ROWS;
        int row = FIRST_ROW + (left ? i : i - LEFT_ROWS);
        put_line(f, shown_name(i), keyfn_keys(i), row, left ? 1 : RIGHT_COL);
    }
    wincenter(f, "\\{}Press \\{\\KZ:[ENTR]:Continue} To Continue", f->height - 3);
}

} // namespace

void keyhelp()
{
    // The cursor is read before anything can move it, so both ways out put it back at the same
    // place.
    int row = currow, col = curcol;
    BrkContext ctx; // breaks are ignored while the screen shows
    scrhold();
    // Nested call: this undoes the scrhold just taken and leaves the outer call's screen alone.
    if (kh.showing) {
        scrrelease();
        cursor_to(row, col);
        ctx.pop();
        return;
    }
    kh.showing = true;
    // Saves the whole screen; the frame and table are drawn over this block and winrestore puts it
    // back.
    scrblock* saved = winsave(0, 0, SCR_COLS, SCR_ROWS);
    framerec frame{};
    winframe(saved, &frame, WIN_BORDER);
    draw(&frame);
    tfunc(K_CRON);
    wait_for_keys({K_ENTR}, getkey);
    winrestore(saved);
    // Cleared before the break check and release, so a later call draws the screen again.
    kh.showing = false;
    // brk_catch is reached only after the screen is back and the flag is cleared.
    if (ctx.pushed())
        brk_catch();
    scrrelease();
    cursor_to(row, col);
    ctx.pop();
}

const char* keyfn_keys(int i)
{
    if (i < 0 || i >= KEYFN_ROWS)
        return nullptr;
    // Falls back to the default key text when no key-table row has this function value.
    const char* label = keylabel_byvalue(keyfns[i].value);
    return label ? label : keyfns[i].deflt;
}

int keyfn_row(char* text, size_t textsize, char* deflt, size_t deflsize, int i)
{
    if (i < 0 || i >= KEYFN_ROWS)
        return 0;
    // i is checked above, so keyfn_keys returns a row's text here and never null.
    std::snprintf(text, textsize, "%s", keyfn_keys(i));
    if (deflt)
        std::snprintf(deflt, deflsize, "%s", keyfns[i].deflt);
    return 1;
}

int keyfn_setname(int value, const char* name)
{
    // Linear search; when two rows share a value, the first one wins.
    int i = 0;
    while (i < KEYFN_ROWS && keyfns[i].value != value)
        ++i;
    if (i == KEYFN_ROWS)
        return KEYFN_ROWS;
    // The override is changed inside a BrkCritical scope, which is popped right after the change.
    BrkCritical held;
    if (name)
        kh.override_name[i] = name;
    else
        kh.override_name[i].reset();
    held.pop();
    return i;
}

void keyhelp_reset_for_test()
{
    // Clears the showing flag and every override name.
    kh = KeyHelp{};
}

std::vector<StateBytes> keyhelp_state_for_test() { return {state_bytes("kh", kh)}; }
