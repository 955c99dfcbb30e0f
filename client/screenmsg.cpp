/*
 * Sends the screen image and related events to the attached client. ClientOutput, registered as a
 * screen output by client_screen_attach, records cleared ranges as pending row clears. At each
 * refresh it sends the dirty range as a SCREEN_UPDATE, compressed against copies of the cells last
 * sent; ROW_CLEAR messages go out first and blank those copies. ClientPort routes the terminal
 * core's key, feature, button, cursor and bell requests to the client functions here. The single
 * ScreenMsg object sm holds the pending clears, the sent copies and the repaint flags.
 */
#include "client/screenmsg.h"
#include "client/modreset.h"

#include "base/settings.h"
#include "base/xfile.h"
#include "client/client.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/scrout.h"
#include "terminal/termhooks.h"
#include "terminal/termstate.h"
#include "dialogs/window.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// mark_clear keeps the lowest column per row, so any real column replaces this value, and
// client_send_clears skips rows still holding it.
constexpr int UNTOUCHED = SCR_COLS; // a row's clear starts past its end

struct ScreenMsg {
    // The first update has no earlier copy to compare against, so it sends every cell.
    int firstupdate = 1;
    // clears starts all zero, which would read as every row cleared from column 0; it is filled
    // with UNTOUCHED on the first mark, and only then is it used.
    int clearsready = 0;
    int clears[SCR_ROWS] = {};
    int clearattrs[SCR_ROWS] = {}; // the attribute a row was cleared to
    int clearflags = 0;
    // The time() second of the last key request sent to the client; a non-blocking getkey within
    // the same second returns 0 without asking again.
    long lastwait = 0;
    int fullrepaint = 0; // the next update sends every cell
    // The planes as last sent; blank until an update sends them.
    std::vector<unsigned char> sentchars, sentattrs;
};

ScreenMsg sm;

void sent_cover_planes()
{
    // The copies grow to the plane size, new cells blank with the normal attribute, and never
    // shrink.
    size_t n = static_cast<size_t>(scrimage.planecells);
    if (sm.sentchars.size() < n) {
        sm.sentchars.resize(n, ' ');
        sm.sentattrs.resize(n, static_cast<unsigned char>(attrnormal));
    }
}

// The client blanks what a ROW_CLEAR names: the copies of those cells are
// blank too, so the next update sends what was drawn over them since.
void blank_sent(int first, int count, int attr)
{
    sent_cover_planes();
    std::memset(sm.sentchars.data() + first, ' ', static_cast<size_t>(count));
    std::memset(sm.sentattrs.data() + first, attr, static_cast<size_t>(count));
}

void reset_clears()
{
    std::fill(sm.clears, sm.clears + SCR_ROWS, UNTOUCHED);
    sm.clearflags = 0;
}

void mark_clear(int row, int col, int count, int flags, int attr)
{
    if (!sm.clearsready) {
        sm.clearsready = 1;
        reset_clears();
    }
    // The first row is cleared from col and each following row from column 0; rows above 0 are
    // skipped but still counted, and rows past the screen end the loop. Example: row 3, col 10,
    // count 2 marks row 3 from 10 and row 4 from 0.
    for (int i = 0; i < count && row < SCR_ROWS; ++i, ++row) {
        if (row >= 0 && col < sm.clears[row]) {
            sm.clears[row] = col;
            sm.clearattrs[row] = attr;
        }
        col = 0;
    }
    // Flags accumulate over all marks until the next send and go with every ROW_CLEAR.
    sm.clearflags |= flags;
}

void copy_sent(int first, int count)
{
    sent_cover_planes();
    std::memcpy(sm.sentchars.data() + first, scrimage.chars + first, count);
    std::memcpy(sm.sentattrs.data() + first, scrimage.attrs + first, count);
}

// The client as an output of the screen image: every change waits for the
// next refresh, which sends the dirty range against the sent copies.
class ClientOutput : public ScreenOutput {
public:
    bool write(const ScrChange& c) override
    {
        if (c.cleared && client_feature(1)) {
            // The number of rows that the cleared cells touch; example with 80 columns: row 2, col
            // 70, n 20 gives (160+70+19)/80 − 2 + 1 = 2 rows.
            int rows = (c.row * SCR_COLS + c.col + c.n - 1) / SCR_COLS - c.row + 1;
            mark_clear(c.row, c.col, rows, 0, c.attr);
        }
        return false;
    }

    void refresh(const ScrFrame& f) override
    {
        if (f.count > 0) {
            // The update compares against the copies before copy_sent overwrites them with the
            // cells now drawn.
            client_screen_update(f.first / SCR_COLS, f.first % SCR_COLS, f.count);
            client_send_queued_button_op();
            copy_sent(f.first, f.count);
        } else {
            client_send_queued_button_op();
        }
        if (f.cursorwanted)
            client_cursor(f.row, f.col, f.cursorwanted);
    }

    void repaint() override { sm.fullrepaint = 1; }
};

// What the terminal core asks of the attached client.
class ClientPort : public TermClient {
public:
    int getkey(int block) override { return client_getkey(block); }
    bool feature(int mask) override { return client_feature(mask) != 0; }
    void button_define(const msgbtn* button) override { client_button_define(button); }
    void queue_button_op(int id, int op, int row, int col) override { client_queue_button_op(id, op, row, col); }
    void cursor_off(int row, int col) override { client_cursor(row, col, 0); }
    void bell() override { client_misc_cmd(2, 0, 0, 0, 0, 0); }
};

ClientOutput output;
ClientPort port;

void trace_update(int row, int col, int n, int flags)
{
    FILE* f = scraper_log();
    if (!f)
        return;
    std::fprintf(f, "SCREEN_UPDATE: (%d,%d)-%-4d  %04x\n", row, col, n, flags);
    int first = row * SCR_COLS + col;
    for (int i = 0; i < n; ++i) {
        int cell = first + i;
        int c = scrimage.chars[cell];
        // The last column of each row is written as a line break, so the trace shows the screen's
        // shape.
        if (cell % SCR_COLS == SCR_LASTCOL)
            c = '\n';
        else if (c < 32 || c == 127 || c == 255)
            c = '.';
        std::fputc(c, f);
    }
    std::fputc('\n', f);
    xfclose(f);
}

} // namespace

int client_init()
{
    if (!client_active())
        return 0;
    eofcode = 32;
    const ColorScheme& s = colorscheme;
    // The INIT payload: 1, the screen size, the fourteen colour-scheme attributes, the QXCMARK
    // setting cut to one word, and a zero.
    const int words[18] = {1, scrrows, scrwidth, s.attrnormal, s.attrinverse, s.PopupNormal, s.PopupInverse,
                           s.DialogNormal, s.DialogInverse, s.HelpNormal, s.HelpInverse, s.ErrorNormal,
                           s.ErrorInverse, s.MenuNormal, s.MenuInverse, s.MenuBorder,
                           getnumber("QXCMARK", 0) & 0xFFFF, 0};
    client_trace("INIT\n");
    int result = client_send_words(CM_INIT, words, 18);
    scrhold();
    return result;
}

int client_shutdown(int code)
{
    if (!client_active())
        return 0;
    client_trace("SHUTDOWN: %d\n", code);
    const int words[1] = {code & 0xFFFF};
    return client_send_words(CM_SHUTDOWN, words, 1);
}

int cells_unchanged(const unsigned char* chars, const unsigned char* attrs, const unsigned char* sentchars,
                    const unsigned char* sentattrs, int count)
{
    int i = 0;
    // Length of the leading stretch equal to the sent copies, from 0 to count.
    while (i < count && chars[i] == sentchars[i] && attrs[i] == sentattrs[i])
        ++i;
    return i;
}

int cells_run(const unsigned char* chars, const unsigned char* attrs, int count)
{
    // Length of the leading run of the first cell's character and attribute; at least 1, so count
    // must be positive.
    int i = 1;
    while (i < count && chars[i] == chars[0] && attrs[i] == attrs[0])
        ++i;
    return i;
}

int client_screen_update(int row, int col, int n)
{
    // Pending clears go out first, so the client blanks rows before drawing, and the blanked
    // copies make the redrawn cells count as changed.
    client_send_clears();
    bool full = sm.fullrepaint != 0;
    sm.fullrepaint = 0;
    // A negative column wraps onto the rows above: col −5 becomes SCR_COLS − 5 on the previous
    // row.
    while (col < 0) {
        col += SCR_COLS;
        --row;
    }
    if (row < 0) {
        // Cells before the screen start are dropped from n.
        n -= -(row * SCR_COLS + col);
        row = 0;
        col = 0;
    }
    n = std::min(n, SCR_CELLS - (row * SCR_COLS + col));
    if (n <= 0 || !scr_ready())
        return 0;
    // The worst case is 8 bytes of row, column, entry count and flags, plus one two-word entry per
    // cell.
    unsigned char* buf = client_msgbuf(CLIENT_HDR + 8 + 4 * n);
    const ScrImage& s = scrimage;
    sent_cover_planes();
    const unsigned char* sentchars = sm.sentchars.data();
    const unsigned char* sentattrs = sm.sentattrs.data();
    bool skips = !sm.firstupdate && !full;
    int m = 0, flags = 0;
    for (int cell = row * SCR_COLS + col, left = n; left > 0;) {
        // Each entry is two words. A stretch of 2 or more unchanged cells becomes 0xFFFD and its
        // length with no cell data. Otherwise a run of 3 or more equal cells becomes 0xFFFE and
        // its length followed by one char/attr pair, and anything else is a single pair. Example:
        // 5 unchanged cells, 4 'A' and then 'B' give (FFFD,5) (FFFE,4) (A,attr) (B,attr), so m = 4
        // with a payload of 24 bytes.
        int u = skips ? cells_unchanged(s.chars + cell, s.attrs + cell, sentchars + cell, sentattrs + cell, left) : 0;
        if (u >= 2) {
            client_msgword(buf, 4 + 2 * m, 0xFFFD);
            client_msgword(buf, 5 + 2 * m++, u);
            flags = 1;
        } else {
            u = cells_run(s.chars + cell, s.attrs + cell, left);
            if (u >= 3) {
                client_msgword(buf, 4 + 2 * m, 0xFFFE);
                client_msgword(buf, 5 + 2 * m++, u);
                flags = 1;
            } else {
                u = 1;
            }
            client_msgword(buf, 4 + 2 * m, s.chars[cell]);
            client_msgword(buf, 5 + 2 * m++, s.attrs[cell]);
        }
        cell += u;
        left -= u;
    }
    // The header comes after the loop because the payload length depends on the entry count m.
    client_msghead(buf, CM_SCREEN_UPDATE, 8 + 4 * m, 0, 0);
    client_msgword(buf, 0, row);
    client_msgword(buf, 1, col);
    client_msgword(buf, 2, m);
    client_msgword(buf, 3, flags);
    trace_update(row, col, n, flags);
    int result = SendClientMessage(buf);
    sm.firstupdate = 0;
    // The client may have missed any of these cells: the next update skips none.
    if (result < 0)
        sm.fullrepaint = 1;
    return result;
}

int client_cursor(int row, int col, int visible)
{
    // CURSOR_STATE words: visible flag, a zero word, row, col.
    const int words[4] = {visible ? 1 : 0, 0, row, col};
    return client_send_words(CM_CURSOR_STATE, words, 4);
}

int client_keys(int count, const int* keys)
{
    // The count is framed from; below 0 it would frame less than the
    // payload's own count word, or a length that runs off the buffer.
    if (count < 0 || !keys)
        count = 0;
    unsigned char* buf = client_msgbuf(CLIENT_HDR + 4 + 2 * count);
    client_msghead(buf, CM_KEY_INPUT, 4 + 2 * count, 0, 0);
    // The count word, then a zero word 1 left by client_msgbuf, then the keys from word 2: the
    // layout that counted_words reads.
    client_msgword(buf, 0, count);
    for (int i = 0; i < count; ++i)
        client_msgword(buf, 2 + i, keys[i]);
    return SendClientMessage(buf);
}

int client_popup(const scrblock* block, int flags, int open)
{
    // With no block every word is 0xFFFF, the form traced as clear all or null.
    int r = 0xFFFF, c = 0xFFFF, h = 0xFFFF, w = 0xFFFF;
    if (block) {
        r = block->row;
        c = block->col;
        h = block->height;
        w = block->width;
    }
    if (open) {
        if (block)
            client_trace("POPUP_INIT: r=%02d  c=%02d  h=%02d  w=%02d  f=0x%04x\n", r, c, h, w, flags);
        else
            client_trace("POPUP_INIT: clear all\n");
        const int words[5] = {r, c, h, w, flags};
        return client_send_words(CM_POPUP_INIT, words, 5);
    }
    if (block)
        client_trace("POPUP_END:   r=%02d  c=%02d  h=%02d  w=%02d\n", r, c, h, w);
    else
        client_trace("POPUP_END: null\n");
    const int words[4] = {r, c, h, w};
    return client_send_words(CM_POPUP_END, words, 4);
}

int client_misc_cmd(int cmd, int a, int b, int c, int d, int e)
{
    client_trace("MISC_CMD: %4d %04x %04x %04x %04x %04x\n", cmd, a, b, c, d, e);
    const int words[6] = {cmd, a, b, c, d, e};
    return client_send_words(CM_MISC_CMD, words, 6);
}

int client_mark_clear(int row, int col, int count, int flags)
{
    // Clears marked from outside use the normal attribute; the result is always 1.
    mark_clear(row, col, count, flags, attrnormal);
    return 1;
}

int client_send_clears()
{
    if (!sm.clearsready)
        return 1;
    int result = 1;
    bool failed = false;
    for (int i = 0; i < SCR_ROWS;) {
        if (sm.clears[i] >= UNTOUCHED) {
            ++i;
            continue;
        }
        int run = 1;
        // Rows right after a marked row that are cleared from column 0 join its message. Example:
        // clears of 40, 0, 0 and then UNTOUCHED send one ROW_CLEAR of (i, 40, 3, flags).
        while (i + run < SCR_ROWS && sm.clears[i + run] == 0)
            ++run;
        if (!failed) {
            const int words[4] = {i, sm.clears[i], run, sm.clearflags};
            result = client_send_words(CM_ROW_CLEAR, words, 4);
            failed = result < 0;
        }
        // A failed send counts as sent, as for an update.
        for (int r = i; r < i + run; ++r)
            blank_sent(r * SCR_COLS + sm.clears[r], SCR_COLS - sm.clears[r], sm.clearattrs[r]);
        i += run;
    }
    // clearsready stays set, so the next mark does not reset again.
    reset_clears();
    return result;
}

int client_getkey(int block)
{
    // Keys already queued by an earlier receive are taken first without asking the client.
    int key = client_popkey();
    if (!key) {
        long now = static_cast<long>(std::time(nullptr));
        if (!block && now == sm.lastwait)
            return 0;
        if (block)
            screen_live();
        sm.lastwait = now;
        client_misc_cmd(1, block, 0, 0, 0, 0);
        // A blocking wait receives until a key arrives; a non-blocking one receives once.
        do {
            if (ReceiveMessages(block) < 0)
                return 0; // the link is dead: no key will come
            key = client_popkey();
        } while (block && !key);
    }
    if (!key)
        return 0;
    if (key == K_MOUS) {
        // A mouse key carries the last mouse event received into mousestate.
        mousestate.kind = client_mouse.kind;
        mousestate.col = client_mouse.col;
        mousestate.row = client_mouse.row;
        mousestate.word4 = client_mouse.buttons;
    }
    // Clearing lastwait lets the next non-blocking request go out at once; the key is placed in
    // pendingkey and the result of getkey() is returned.
    sm.lastwait = 0;
    pendingkey = key;
    return getkey();
}

void client_screen_attach()
{
    scr_add_output(&output);
    termclient_install(&port);
}

void client_screen_detach()
{
    scr_remove_output(&output);
    // The port is removed only if it is still the installed client, so a client installed since
    // then is left in place.
    if (termclient() == &port)
        termclient_install(nullptr);
}

bool client_screen_attached() { return termclient() == &port; }

ClientSent client_sent_for_test()
{
    // The copies are grown first, so the pointers cover the whole plane.
    sent_cover_planes();
    return ClientSent{sm.sentchars.data(), sm.sentattrs.data()};
}

void client_screen_reset_for_test() { sm = ScreenMsg{}; }

std::vector<StateBytes> client_screen_state_for_test() { return {state_bytes("sm", sm)}; }
