/*
 * Places markup and raw texts on the screen image, either at a cell or centred or right-aligned on
 * a row, and writes single cells at the cursor. Markup goes through key_msg, or through
 * key_msg_onlybuttons when an attached client has buttons recorded, and then reaches the planes by
 * scrputmsg. Raw bytes go by scrputa, scrtext or scrpush. Clears run key functions through tfunc
 * after cursor_to, so the clears and several writers leave the cursor moved.
 */
#include "terminal/scrtext.h"

#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int len_of(const char* text) { return static_cast<int>(std::strlen(text)); }

// The cell under the cursor as the image addresses it: column 80 of a row is
// column 0 of the next. The cell writers never scroll, and row 24, the
// console's 25th row, is theirs too; after its last column the cursor reaches
// no cell, so nothing is written there.
struct CellPos {
    int row, col;
};
CellPos cursor_cell()
{
    // The cursor at (5, 80) gives cell (6, 0). At (24, 80) the cell stays in column 80, and
    // callers test col against SCR_COLS so that they write nothing there.
    CellPos at{currow, curcol};
    if (at.col >= SCR_COLS && at.row < SCR_ROWS) {
        at.col -= SCR_COLS;
        ++at.row;
    }
    return at;
}

// Places a markup result so that it stays on its row: cells left of column
// 0 or right of endcol are cut off.
void place_on_row(MsgText r, int start, int row, int endcol)
{
    // r is a copy, so moving its pointers leaves the caller's result alone. Example: a 90-cell
    // text centred gives start (80 - 90) / 2 = -5. Text and attrs then advance 5 and n becomes 85,
    // and the clip to endcol 80 leaves 80, so cells 5 to 84 of the text show.
    int n = len_of(r.text);
    if (start < 0) {
        r.text -= start;
        r.attrs -= start;
        n += start;
        start = 0;
    }
    if (start + n > endcol)
        n = endcol - start;
    if (n < 0)
        n = 0;
    scrputmsg(r, n, row, start);
}

bool buttons_pending() { return termclient() && msgbuttons_recorded() > 0; }

} // namespace

void showmsg(const char* text, int row, int col)
{
    MsgText r = key_msg(text);
    scrputmsg(r, len_of(r.text), row, col);
}

void showraw(const char* text, int row, int col) { scrputa(text, len_of(text), row, col); }

void centermsg(const char* text, int row)
{
    clreol(row);
    MsgText r = key_msg(text);
    place_on_row(r, (SCR_COLS - len_of(r.text)) / 2, row, SCR_COLS);
}

void rightmsg(const char* text, int row, int endcol)
{
    MsgText r = key_msg(text);
    place_on_row(r, endcol - len_of(r.text), row, endcol);
    // The text ends just left of endcol, and the cursor is left on endcol. For example, a 10-cell
    // text with endcol 60 fills columns 50 to 59 and leaves the cursor at 60.
    cursor_to(row, endcol);
}

void centerbtn(const char* text, int row)
{
    // Without an attached client holding recorded buttons, this is centermsg. With such buttons,
    // the row is not cleared first.
    if (!buttons_pending()) {
        centermsg(text, row);
        return;
    }
    MsgText r = key_msg_onlybuttons(text);
    place_on_row(r, (SCR_COLS - len_of(r.text)) / 2, row, SCR_COLS);
}

void rightbtn(const char* text, int row, int endcol)
{
    if (!buttons_pending()) {
        rightmsg(text, row, endcol);
        return;
    }
    MsgText r = key_msg_onlybuttons(text);
    place_on_row(r, endcol - len_of(r.text), row, endcol);
    cursor_to(row, endcol);
}

void revmsg(const char* text, int row, int col) { showmsg(("\\r" + std::string(text)).c_str(), row, col); }

void showmsgn(const char* text, int n, int row, int col)
{
    showmsg(std::string(text, strnlen(text, n)).c_str(), row, col);
}

void revmsgn(const char* text, int n, int row, int col)
{
    revmsg(std::string(text, strnlen(text, n)).c_str(), row, col);
}

void showrawn(const char* text, int n, int row, int col) { scrputa(text, n, row, col); }

void hilitrawn(const char* text, int n, int row, int col)
{
    showrawn(text, n, row, col);
    scrfilla(attrinverse, n, row, col);
}

int msglen(const char* text) { return len_of(key_msg(text).text); }

void blankfld(int row, int col, int n)
{
    int r = currow, c = curcol;
    // A field that reaches the last column, such as col 70 with n 10, is cleared with the
    // clear-to-end-of-line key. Any other field is filled with blanks. Either way the cursor is
    // put back where it was.
    if (col + n == SCR_COLS) {
        cursor_to(row, col);
        tfunc(K_CLEL);
    } else {
        scrfill(' ', attrnormal, n, row, col);
    }
    cursor_to(r, c);
}

void restrows(const unsigned char* block, int width, int count, int row, int col)
{
    // block holds count rows of width characters, then count rows of attributes. With width 10 and
    // count 3, the attributes of row 1 start at offset (3 + 1) * 10 = 40.
    for (int i = 0; i < count; ++i)
        scrpush(block + i * width, block + (count + i) * width, width, row + i, col);
}

void topline(const char* text, int n)
{
    tfunc(K_CLSC);
    scrputa(text, n, 0, 0);
}

void clreol(int row)
{
    cursor_to(row, 0);
    tfunc(K_CLEL);
}

void clreos(int row)
{
    cursor_to(row, 0);
    tfunc(K_CLES);
}

void linerow(int row) { scrfill(0, attrnormal, SCR_COLS, row, 0); }

void revoff_flush()
{
    tfunc(K_ROFF);
    std::fflush(stdout);
}

void showchar(int c)
{
    // Code 255 is taken as 0. Codes from 32 up go to tfunc as keys, and lower codes are stored raw
    // at the cursor cell.
    if (c == 255)
        c = 0;
    if (c >= 32) {
        tfunc(c);
        return;
    }
    CellPos at = cursor_cell();
    if (at.col >= SCR_COLS)
        return;
    char b = static_cast<char>(c);
    scrputa(&b, 1, at.row, at.col);
}

void cursor_advance(int row, int col, int n)
{
    col += n;
    while (col >= SCR_COLS) {
        col -= SCR_COLS;
        ++row;
    }
    cursor_to(row, col);
}

void putcell(int c)
{
    CellPos at = cursor_cell();
    if (at.col >= SCR_COLS)
        return;
    char b = static_cast<char>(c);
    scrtext(&b, 1, at.row, at.col);
    // Column 80 is allowed here, because the next call's cursor_cell turns (3, 80) into (4, 0).
    cursor_to(at.row, at.col + 1);
}
