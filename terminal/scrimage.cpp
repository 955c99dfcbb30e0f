#include "terminal/scrimage.h"

#include "base/brkctx.h"
#include "client/client.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"

#include <cstdlib>
#include <cstring>

ScrImage scrimage = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, SCR_CELLS, 0, 0, 1, 1, -1};

namespace {

constexpr int EMPTY_FIRST = SCR_CELLS, EMPTY_LAST = 0;
constexpr int HOLD_FLOOR = -15;

// Clips a run of n cells at (row, col) to the planes. False when nothing is left.
bool clip(int& row, int& col, int& n, int* skipped = nullptr)
{
    int start = row * 80 + col;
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
    if (n <= 0 || !scrimage.chars)
        return false;
    row = start / 80;
    col = start % 80;
    return true;
}

unsigned char* at(unsigned char* plane, int row, int col) { return plane + row * 80 + col; }

void write_raw(const char* text, int n, int row, int col, bool mark)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    const unsigned char* src = reinterpret_cast<const unsigned char*>(text) + skip;
    unsigned char* c = at(scrimage.chars, row, col);
    unsigned char* a = at(scrimage.attrs, row, col);
    for (int i = 0; i < n; ++i) {
        c[i] = src[i] & 0x7F;
        a[i] = static_cast<unsigned char>((src[i] & 0x80) ? attrinverse : attrnormal);
    }
    if (mark)
        con_writehi_mark(src, n, row, col);
    else
        con_writehi(src, n, row, col);
}

void put_text(const char* text, int n, int row, int col, bool mark)
{
    if (msgpending) {
        scrpush(reinterpret_cast<const unsigned char*>(text), msgattrs, n, row, col);
        msgpending = 0;
    } else {
        write_raw(text, n, row, col, mark);
    }
    cursor_to(row, col + n);
}

} // namespace

// Allocated without the failing memory wrappers: initialisation reports a
// missing plane itself.
int scr_alloc(int cells)
{
    if (cells < CON_CELLS)
        cells = CON_CELLS;
    size_t n = static_cast<size_t>(cells);
    unsigned char* planes[5] = {
        static_cast<unsigned char*>(std::malloc(n)), static_cast<unsigned char*>(std::malloc(n)),
        static_cast<unsigned char*>(std::malloc(n)), static_cast<unsigned char*>(std::malloc(n)),
        static_cast<unsigned char*>(std::calloc(2, n)),
    };
    for (unsigned char* p : planes)
        if (!p) {
            for (unsigned char* q : planes)
                std::free(q);
            return -1;
        }
    scrimage.planecells = cells;
    scrimage.chars = planes[0];
    scrimage.attrs = planes[1];
    scrimage.sentchars = planes[2];
    scrimage.sentattrs = planes[3];
    scrimage.cellbuf = planes[4];
    std::memset(scrimage.chars, ' ', n);
    std::memset(scrimage.attrs, attrnormal, n);
    std::memset(scrimage.sentchars, ' ', n);
    std::memset(scrimage.sentattrs, attrnormal, n);
    return 0;
}

bool scr_ready() { return scrimage.chars != nullptr; }

void scrdirty(int row, int col, int n)
{
    int first = row * 80 + col;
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
    BrkCritical section;
    int hold = scrimage.holdlevel, live = scrimage.scrlive;
    scrimage.holdlevel = 0;
    scrimage.scrlive = 1;
    int row = currow, col = curcol;
    ScrImage& s = scrimage;
    if (s.dirtyfirst < 0)
        s.dirtyfirst = 0;
    if (s.dirtylast > s.planecells - 1)
        s.dirtylast = s.planecells - 1;
    int first = s.dirtyfirst, count = s.dirtylast - s.dirtyfirst + 1;
    if (client_active()) {
        if (count > 0) {
            client_screen_update(first / 80, first % 80, count);
            client_send_button_ops();
            std::memcpy(s.sentchars + first, s.chars + first, count);
            std::memcpy(s.sentattrs + first, s.attrs + first, count);
        } else {
            client_send_button_ops();
        }
        if (s.cursorwanted)
            client_cursor_state(row, col, s.cursorwanted);
    }
    if (count > 0) {
        con_writechars(s.chars + first, count, first / 80, first % 80);
        con_writeattrs(s.attrs + first, count, first / 80, first % 80);
    }
    s.dirtyfirst = EMPTY_FIRST;
    s.dirtylast = EMPTY_LAST;
    cursor_to(row, col);
    if (s.cursorwanted && s.cursorshown == 0) {
        s.cursorwanted = 0;
        tfunc(K_CRON);
    } else if (!s.cursorwanted && s.cursorshown == 1) {
        s.cursorwanted = 1;
        tfunc(K_COFF);
    }
    con_flush();
    s.scrlive = live;
    s.holdlevel = hold;
    section.pop();
}

void scrredraw()
{
    client_fullrepaint = 1;
    scrrewrite(scrimage.planecells);
}

void scrrewrite(int cells)
{
    if (!scr_ready())
        return;
    if (cells > scrimage.planecells)
        cells = scrimage.planecells;
    // Cells and attributes go out as pairs, never as a plane copied onto itself.
    con_pairbuf(scrimage.cellbuf, scrimage.chars, scrimage.attrs, cells);
    con_writecells(scrimage.cellbuf, cells, 0, 0);
}

void scrputa(const char* text, int n, int row, int col) { put_text(text, n, row, col, true); }
void scrputs(const char* text, int n, int row, int col) { put_text(text, n, row, col, false); }

void scrpush(const unsigned char* text, const unsigned char* attrs, int n, int row, int col)
{
    int r = row, c = col, skip;
    if (clip(r, c, n, &skip)) {
        std::memmove(at(scrimage.chars, r, c), text + skip, n);
        std::memmove(at(scrimage.attrs, r, c), attrs + skip, n);
        con_pairbuf(scrimage.cellbuf, text + skip, attrs + skip, n);
        con_writecells(scrimage.cellbuf, n, r, c);
    }
    if (client_active() && msgbuttons_recorded() > 0) {
        if (msgpending)
            sendbuttons(row, col);
        else
            msgbutton();
    }
}

void scrtext(const char* text, int n, int row, int col)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    std::memcpy(at(scrimage.chars, row, col), text + skip, n);
    con_writechars(at(scrimage.chars, row, col), n, row, col);
}

void scrattr(const unsigned char* attrs, int n, int row, int col)
{
    int skip;
    if (!clip(row, col, n, &skip))
        return;
    std::memcpy(at(scrimage.attrs, row, col), attrs + skip, n);
    con_writeattrs(at(scrimage.attrs, row, col), n, row, col);
}

void scrfilla(int attr, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.attrs, row, col), attr, n);
    con_fillattr(attr, n, row, col);
}

void scrfillc(int c, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.chars, row, col), c, n);
    con_fillchar(c, n, row, col);
}

void scrfill(int c, int attr, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.chars, row, col), c, n);
    std::memset(at(scrimage.attrs, row, col), attr, n);
    con_fillcell(c, attr, n, row, col);
}

void scrsetfill(int c, int attr, int n, int row, int col)
{
    if (!clip(row, col, n))
        return;
    std::memset(at(scrimage.chars, row, col), c, n);
    std::memset(at(scrimage.attrs, row, col), attr, n);
}

void scrscroll()
{
    if (!scr_ready())
        return;
    std::memmove(scrimage.chars, scrimage.chars + 80, 23 * 80);
    std::memmove(scrimage.attrs, scrimage.attrs + 80, 23 * 80);
    std::memset(scrimage.chars + 23 * 80, ' ', 80);
    std::memset(scrimage.attrs + 23 * 80, attrnormal, 80);
    con_scrollup();
    ScrImage& s = scrimage;
    if (s.dirtylast < s.dirtyfirst)
        return;
    if (s.dirtylast < 80) {
        s.dirtyfirst = EMPTY_FIRST;
        s.dirtylast = EMPTY_LAST;
        return;
    }
    s.dirtyfirst = s.dirtyfirst >= 80 ? s.dirtyfirst - 80 : 0;
    s.dirtylast -= 80;
}

void scrsave(unsigned char* buffer, int n, int row, int col)
{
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
    scrhold();
    scrpush(buffer, buffer + n, n, row, col);
    scrrelease();
    section.pop();
}

void scrimage_reset_for_test()
{
    std::free(scrimage.chars);
    std::free(scrimage.attrs);
    std::free(scrimage.sentchars);
    std::free(scrimage.sentattrs);
    std::free(scrimage.cellbuf);
    scrimage = ScrImage{nullptr, nullptr, nullptr, nullptr, nullptr, 0, SCR_CELLS, 0, 0, 1, 1, -1};
}
