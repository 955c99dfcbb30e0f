#include "terminal/scrtext.h"

#include "client/client.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int len_of(const char* text) { return static_cast<int>(std::strlen(text)); }

// Places a markup result so that it stays on its row: cells left of column
// 0 or right of endcol are cut off.
void place_on_row(char* result, int start, int row, int endcol)
{
    int n = len_of(result);
    if (start < 0) {
        std::memmove(result, result - start, n + start + 1);
        std::memmove(msgattrs, msgattrs - start, n + start);
        n += start;
        start = 0;
    }
    if (start + n > endcol)
        n = endcol - start;
    if (n < 0)
        n = 0;
    scrputa(result, n, row, start);
}

void raw(const char* text, int n, int row, int col)
{
    msgpending = 0;
    scrputa(text, n, row, col);
}

bool buttons_pending() { return client_active() && msgbuttons_recorded() > 0; }

} // namespace

void showmsg(const char* text, int row, int col)
{
    char* r = key_msg(text);
    scrputa(r, len_of(r), row, col);
}

void showraw(const char* text, int row, int col) { raw(text, len_of(text), row, col); }

void centermsg(const char* text, int row)
{
    clreol(row);
    char* r = key_msg(text);
    place_on_row(r, (80 - len_of(r)) / 2, row, 80);
}

void rightmsg(const char* text, int row, int endcol)
{
    char* r = key_msg(text);
    place_on_row(r, endcol - len_of(r), row, endcol);
    cursor_to(row, endcol);
}

void centerbtn(const char* text, int row)
{
    if (!buttons_pending()) {
        centermsg(text, row);
        return;
    }
    char* r = key_msg_onlybuttons(text);
    place_on_row(r, (80 - len_of(r)) / 2, row, 80);
}

void rightbtn(const char* text, int row, int endcol)
{
    if (!buttons_pending()) {
        rightmsg(text, row, endcol);
        return;
    }
    char* r = key_msg_onlybuttons(text);
    place_on_row(r, endcol - len_of(r), row, endcol);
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

void showrawn(const char* text, int n, int row, int col) { raw(text, n, row, col); }

void hilitrawn(const char* text, int n, int row, int col)
{
    showrawn(text, n, row, col);
    scrfilla(attrinverse, n, row, col);
}

int msglen(const char* text)
{
    int n = len_of(key_msg(text));
    msgpending = 0;
    return n;
}

void blankfld(int row, int col, int n)
{
    int r = currow, c = curcol;
    if (col + n == 80) {
        cursor_to(row, col);
        tfunc(K_CLEL);
    } else {
        scrfill(' ', attrnormal, n, row, col);
    }
    cursor_to(r, c);
}

void restrows(const unsigned char* block, int width, int count, int row, int col)
{
    for (int i = 0; i < count; ++i)
        scrpush(block + i * width, block + (count + i) * width, width, row + i, col);
}

void topline(const char* text, int n)
{
    tfunc(K_CLSC);
    raw(text, n, 0, 0);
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

void linerow(int row) { scrfill(0, attrnormal, 80, row, 0); }

void revoff_flush()
{
    tfunc(K_ROFF);
    std::fflush(stdout);
}

void showchar(int c)
{
    if (c == 255)
        c = 0;
    if (c >= 32) {
        tfunc(c);
        return;
    }
    char b = static_cast<char>(c);
    raw(&b, 1, currow, curcol);
}

void cursor_advance(int row, int col, int n)
{
    col += n;
    while (col >= 80) {
        col -= 80;
        ++row;
    }
    cursor_to(row, col);
}

void putcell(int c)
{
    char b = static_cast<char>(c);
    scrtext(&b, 1, currow, curcol);
    cursor_to(currow, curcol + 1);
}
