/*
 * Draws and runs a menu box: the request's items are laid out in one or two columns, drawn in a
 * window that saves the screen under it or not, or sent to a remote client instead, and a key loop
 * moves a highlight bar until a key ends the box. All the box's state lives in the single MenuBox
 * mb, cleared at the start of every menubox call. A choice ends the box either by returning
 * through menuloop or by throwing MenuBoxJump from menutypeahead; a break arrives as BreakJump.
 * menubox catches these and any other exception, and end_box runs on each way out to put back the
 * screen, the attributes and the screen hold.
 */
#include "menu/menubox.h"
#include "menu/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errreport.h"
#include "base/qxprog.h"
#include "base/strutil.h"
#include "platform/signals.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "dialogs/helpview.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "dialogs/msgbox.h"
#include "dialogs/remote.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "terminal/termstate.h"
#include "dialogs/window.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int MAX_COLWIDTH = 32; // two columns of 32 fill the screen's width
// The inner width that still lets both border cells fit on the screen.
constexpr int MAX_INNER = SCR_COLS - 2;
constexpr int FOOTER_ROW = 1;    // counted from the bottom of the box

using HelpHook = int (*)(const char* file, const char* topic);

// One box: its request, help, layout and frame.
struct MenuBox {
    const menudesc* desc;
    const char* helpfile;
    const char* helptopic;
    HelpHook helphook;
    int typeahead = -1; // -1 not yet polled, 0 none, else the key
    // W and H are the frame's inner width and height; firstrow is the inner row of the first item,
    // 3 below a title and its rule, 1 without a title.
    int W, H, firstrow;
    int row, col, height, width; // the rectangle, shadow room included
    scrblock* block;             // the saved screen under the box
    scrblock room;               // the rectangle when nothing is saved
    framerec* frame;             // &window while the box is drawn
    framerec window;
    // The markup prompt shown on the box's last inner row.
    char footer[40];
    int sent; // the menu went to the client
    // Set after X when Enter is still needed: Enter then returns X, and most other keys cancel it.
    int exitpending;
    // Where the cursor stood after the footer was drawn; echo_key writes the answer there.
    int promptrow, promptcol;
    // The last time text the clock drew, so the row is redrawn only when it changes.
    char lasttime[32];
};

// Shared by every function below; a box reads and writes only this one record.
MenuBox mb;

// Space and NUL keys make an entry a plain line; find_key and first_usable need only a usable key,
// while menunext also needs non-empty text.
bool usable(const menuentry& e) { return e.key != ' ' && e.key != '\0'; }
bool has_text(const menuentry& e) { return e.text && e.text[0]; }
bool selectable(const menuentry& e) { return usable(e) && has_text(e); }

bool has_nonblank(const char* text)
{
    for (; text && *text; ++text)
        if (*text != ' ')
            return true;
    return false;
}

// Compares the upcased item key with key, so key must already be upcased; the first match wins.
int find_key(const menuentry* items, int count, int key)
{
    for (int i = 0; i < count; ++i)
        if (upcase(items[i].key) == key && usable(items[i]))
            return i;
    return -1;
}

int first_usable(const menuentry* items, int count)
{
    for (int i = 0; i < count; ++i)
        if (usable(items[i]))
            return i;
    return -1;
}

bool is_extra(int key)
{
    // The extra keys end at the first 0; a null list or no request means no extra keys.
    for (const int* k = mb.desc ? mb.desc->extrakeys : nullptr; k && *k; ++k)
        if (*k == key)
            return true;
    return false;
}

// Unwinds to menubox, which catches the jump and returns its key as the result.
[[noreturn]] void choose(int key) { throw MenuBoxJump{key}; }

bool help_is_path(const char* name)
{
    // A null name, a leading slash or backslash, or a drive letter with colon counts as a path and
    // goes to showhelp; any other name goes to helpbyname.
    return !name || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':');
}

bool help_given() { return mb.helpfile && mb.helpfile[0]; }

bool help_exists()
{
    if (!help_given())
        return false;
    // For showhelp the name is checked as given; otherwise under progdir's zr/lib, and a path too
    // long for the buffer counts as absent.
    if (mb.helphook == showhelp)
        return file_exists(mb.helpfile);
    char path[4096];
    int n = std::snprintf(path, sizeof path, "%s/zr/lib/%s", progdir(), mb.helpfile);
    return n >= 0 && n < static_cast<int>(sizeof path) && file_exists(path);
}

// Items 0-11 fill the first column and 12-23 the second on the same rows: item 14 with firstrow 3
// sits on inner row 5 at c2. item_width adds 4 for the "K - " before the text.
int item_row(int i) { return mb.firstrow + i % MENU_COLITEMS; }
int item_col(int i, int c1, int c2) { return i < MENU_COLITEMS ? c1 : c2; }
int item_width(int i, int w1, int w2) { return (i < MENU_COLITEMS ? w1 : w2) + 4; }

void show_footer()
{
    // The footer is drawn in border colours, then attrnormal goes back to the menu colour for what
    // follows.
    attrnormal = colorscheme.MenuBorder;
    wincenter(mb.frame, mb.footer, mb.H - FOOTER_ROW);
    attrnormal = colorscheme.MenuNormal;
}

// The answer shown after the prompt, the cursor left on it.
void echo_key(int c)
{
    // Moving back after the echo leaves the cursor on the answer character.
    cursor_to(mb.promptrow, mb.promptcol);
    tfunc(c);
    cursor_to(mb.promptrow, mb.promptcol);
}

void item_help(int key)
{
    if (!help_given() || mb.exitpending)
        return;
    // The topic is the help topic with the item key appended, e.g. topic "MAIN" and key 'A' give
    // "MAINA"; only when that and the plain topic both fail does the error popup show. Nothing
    // happens while an exit is pending.
    std::string topic = mb.helptopic ? mb.helptopic : "";
    topic += static_cast<char>(key);
    if (mb.helphook(mb.helpfile, topic.c_str()) < 0 && mb.helphook(mb.helpfile, mb.helptopic) < 0)
        errpopup("No help available.");
}

// A rule across the box, joined to the frame at both ends.
void draw_rule(int innerrow)
{
    char cells[SCR_COLS];
    // The rule spans W + 2 cells, border columns included, and innerrow counts from the first
    // inner row, so it is written at frame row innerrow + 1.
    int n = mb.W + 2;
    cells[0] = 4;
    std::memset(cells + 1, 0, mb.W);
    cells[n - 1] = 6;
    scrtext(cells, n, mb.frame->row + 1 + innerrow, mb.frame->col);
}

void draw_label(const menuentry& e, int i, int w1, int w2, int c1, int c2)
{
    char label[SCR_COLS + 1];
    // Items without a usable key get four spaces so their text lines up with the "K - " labels.
    if (usable(e))
        std::snprintf(label, sizeof label, "%c - %s", upcase(e.key), e.text);
    else
        std::snprintf(label, sizeof label, "    %s", e.text);
    int col = item_col(i, c1, c2);
    // The label is cut to the item width or to the room before the inner right edge, whichever is
    // less: W 40, col 30 and width 16 leave 10 cells.
    int n = imin(item_width(i, w1, w2), mb.W - col);
    if (n >= 0 && n < static_cast<int>(std::strlen(label)))
        label[n] = '\0';
    winputraw(mb.frame, label, item_row(i), col);
}

struct Columns {
    int w1, w2, c1, c2;
};

Columns layout(const menudesc* d, int n)
{
    const menuentry* items = d->items;
    Columns c{};
    // Worked example, one column of 5 items with the widest text 20 and a title: W = 28, H = 5 + 8
    // = 13, row = (24 - 13) / 2 - 1 = 4, col = (80 - 28) / 2 - 1 = 25, c1 = max(2, (28 - 24) / 2)
    // = 2.
    c.w1 = menuwidth(items, imin(n, MENU_COLITEMS));
    c.w2 = n > MENU_COLITEMS ? menuwidth(items + MENU_COLITEMS, n - MENU_COLITEMS) : 0;
    if (n > MENU_COLITEMS) {
        // With two columns each is capped at 32 cells, so W = 2w + 14 stays within the screen.
        c.w1 = imin(c.w1, MAX_COLWIDTH);
        c.w2 = imin(c.w2, MAX_COLWIDTH);
    }
    int w = imax(c.w1, c.w2);
    int W = n <= MENU_COLITEMS ? w + 8 : 2 * w + 14;
    int H = menurows(items, n) + 8;
    mb.firstrow = 3;
    if (!d->title) {
        mb.firstrow = 1;
        // Without a title, the title row and its rule go, so the box is two rows shorter.
        H -= 2;
    } else {
        int tag = d->tag && d->tag[0] ? static_cast<int>(std::strlen(d->tag)) + 3 : 0;
        W = imax(W, msglen(d->title) + tag);
    }
    // The box is also widened to hold the title plus tag and the footer prompt, then capped at
    // MAX_INNER.
    W = imax(W, msglen(mb.footer) + 3);
    // The frame stays on the screen; only the shadow may be cut at its edge.
    mb.W = imin(W, MAX_INNER);
    mb.H = H;
    mb.row = (SCR_ROWS - H) / 2 - 1;
    mb.col = (SCR_COLS - mb.W) / 2 - 1;
    // The saved rectangle adds both border cells and the shadow room to the inner size.
    mb.height = H + 2 + display.shadowrows;
    mb.width = mb.W + 2 + display.shadowcols;
    if (n <= MENU_COLITEMS) {
        c.c1 = imax(2, (mb.W - (c.w1 + 4)) / 2);
    } else {
        c.c1 = imax(2, (mb.W / 2 - (c.w1 + 4)) / 2);
        c.c2 = mb.W / 2 + (mb.W / 2 - (c.w2 + 4)) / 2;
    }
    return c;
}

[[noreturn]] void client_box(RemoteDialogs& remote, const menudesc* d, int n)
{
    const menuentry* items = d->items;
    // Keys already typed are fed in first; any that chooses ends the box by a throw before the
    // menu is sent.
    while (keystr_count() > 0)
        menutypeahead(items, n, getkeynw(), d->curkey);
    scrflush();
    const remotemenu menu{items, d->descs, n, d->title, d->tag, d->curkey};
    // Client bits exactly 8 send the menu without a position; other values send the box's
    // rectangle too.
    if ((d->flags & MBOX_CLIENT) == 8)
        remote.menu_init(menu);
    else
        remote.menu_init(menu, mb.row, mb.col, mb.height, mb.width, 2);
    mb.sent = 1;
    // Never returns: help keys show help here, and every other key goes through menutypeahead,
    // which throws when X, Enter or an item key chooses; keys that choose nothing are ignored.
    for (;;) {
        int key = getkey();
        if (key == K_HELP) {
            if (help_given())
                mb.helphook(mb.helpfile, mb.helptopic);
        } else {
            menutypeahead(items, n, key, d->curkey);
        }
    }
}

int console_box(const menudesc* d, int n, const Columns& c)
{
    const menuentry* items = d->items;
    const ColorScheme& s = colorscheme;
    if (d->tag && d->tag[0])
        rightmsg(d->tag, 0, SCR_COLS);
    attrnormal = s.MenuBorder;
    attrinverse = s.MenuInverse;
    // Without MBOX_SAVE, room only describes the rectangle and holds no cells, so end_box has
    // nothing to put back.
    scrblock* b = &mb.room;
    if (d->flags & MBOX_SAVE)
        b = mb.block = winsave(mb.row, mb.col, mb.width, mb.height);
    else
        mb.room = scrblock{mb.row, mb.col, mb.width, mb.height, {}, {}};
    mb.frame = winframe(b, &mb.window, WIN_SHADOW | (display.nobox ? 0 : WIN_BORDER));
    winshadow(b);
    if (d->title)
        wincenter(mb.frame, d->title, 0);
    // The rules under the title and above the footer are drawn only with box glyphs.
    if (!display.nobox) {
        if (d->title)
            draw_rule(1);
        draw_rule(mb.H - 2);
    }
    attrnormal = s.MenuNormal;
    // Inner rows firstrow - 1 to H - 3 are repainted in the menu colour when it differs from the
    // border colour.
    if (s.MenuBorder != s.MenuNormal)
        for (int r = mb.firstrow - 1; r <= mb.H - 3; ++r)
            winattr(mb.frame, s.MenuNormal, mb.W, r, 0);
    for (int i = 0; i < n; ++i) {
        if (has_text(items[i]))
            draw_label(items[i], i, c.w1, c.w2, c.c1, c.c2);
        // Once mb.typeahead holds a polled value of 0 or more, these calls test that same key
        // again instead of reading a new one; a choosing key throws before the loop starts.
        menutypeahead(items, n, -1, d->curkey);
    }
    menutypeahead(items, n, -1, d->curkey);
    // With help, both lines are centred; without it a one-column box puts Exit under the items at
    // c1.
    if (help_exists()) {
        wincenter(mb.frame, "\\KJ - Help", mb.H - 3);
        wincenter(mb.frame, "X - Exit ", mb.H - 4);
    } else if (n <= MENU_COLITEMS) {
        winputs(mb.frame, "X - Exit ", mb.H - 4, c.c1);
    } else {
        wincenter(mb.frame, "X - Exit ", mb.H - 4);
    }
    return menuloop(items, n, d->curkey, c.w1, c.w2, c.c1, c.c2);
}

int run_box(const menudesc* d)
{
    const menuentry* items = d->items;
    // count is clamped to 0..24, and the second column is kept only when some item from 12 on is
    // selectable.
    int count = imax(0, imin(d->count, MENU_ITEMS));
    int n = menutwocol(items, count) ? count : imin(count, MENU_COLITEMS);
    menutypeahead(items, n, -1, d->curkey);
    Columns c = layout(d, n);
    // client_box never returns, so a remote client means the console box is not drawn.
    if (RemoteDialogs* remote = remote_dialogs())
        client_box(*remote, d, n);
    return console_box(d, n, c);
}

void end_box(int normal, int inverse)
{
    // The screen is put back only when it was saved; otherwise a remote client is told the menu
    // ends, but only if it was sent one.
    if ((mb.desc->flags & MBOX_SAVE) && mb.block) {
        winrestore(mb.block);
        mb.block = nullptr;
    } else if (RemoteDialogs* remote = remote_dialogs(); remote && mb.sent) {
        remote->menu_end();
    }
    mb.frame = nullptr;
    attrnormal = normal;
    attrinverse = inverse;
    tfunc(K_ROFF);
    // Pairs with the scrhold in menubox.
    scrrelease();
}

// Shows the date and time on row 0 until a key comes. Polling is this
// key wait's way of waiting: it notices SIGTERM and SIGHUP itself.
int poll_with_clock()
{
    for (;;) {
        // Each round checks for an ending signal before polling, so the wait ends on SIGTERM or
        // SIGHUP too.
        sig_end_check();
        int key = pollkey();
        if (key != 0)
            return key;
        const char* now = timestr();
        if (std::strcmp(now, mb.lasttime) != 0) {
            std::snprintf(mb.lasttime, sizeof mb.lasttime, "%s", now);
            char line[SCR_COLS + 1];
            int n = std::snprintf(line, sizeof line, "%s  %s", datestr(), now);
            // The date and time line is cut to the screen width.
            scrtext(line, imin(n, SCR_COLS), 0, 0);
            scrflush();
        }
        // A short pause keeps the wait from taking a whole processor.
        const timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// The cursor is shown for the length of the clock wait.
int clock_key() { return with_cursor_on(poll_with_clock); }

} // namespace

int menubox(menudesc* desc)
{
    int normal = attrnormal, inverse = attrinverse;
    mb = MenuBox{};
    mb.desc = desc;
    mb.helpfile = desc->helpfile;
    mb.helptopic = desc->helptopic;
    // The hook is chosen once here; help_exists and item_help depend on which one was chosen.
    mb.helphook = help_is_path(mb.helpfile) ? showhelp : helpbyname;
    bool handler = brk_disposition().kind == BrkDisp::Handler;
    BrkContext ctx;
    // The footer begins with a markup attribute code built from the border colour with bit 8 set.
    std::snprintf(mb.footer, sizeof mb.footer, "\\A%02x%s", colorscheme.MenuBorder | 8, "Enter Selection > ");
    scrhold();
    // brk_handler is installed only when the break disposition is already a handler.
    if (handler)
        brk_set_handler(brk_handler);
    int result;
    try {
        result = run_box(desc);
    } catch (const MenuBoxJump& jump) {
        result = jump.key;
    } catch (const BreakJump&) {
        // A break is marked and ends the box with -1, which stores curkey 0.
        brk_mark();
        result = -1;
    } catch (...) {
        end_box(normal, inverse);
        throw;
    }
    end_box(normal, inverse);
    // The choice is stored back so the next call on the same request starts on it.
    desc->curkey = result < 0 ? 0 : result;
    ctx.pop();
    return result;
}

int menuloop(const menuentry* items, int count, int curkey, int w1, int w2, int c1, int c2)
{
    for (;;) {
        int key = menuselect(items, count, curkey, w1, w2, c1, c2);
        // menuselect is called again for any key that matches none of these.
        if (key == 'X' || is_extra(key) || (key < 256 && find_key(items, count, key) >= 0))
            return key;
    }
}

int menuselect(const menuentry* items, int count, int curkey, int w1, int w2, int c1, int c2)
{
    int ck = upcase(curkey);
    // The bar starts on curkey's item unless that is X or matches nothing, else on the first
    // usable item; with none at all the box only waits for X.
    int cur = ck && ck != 'X' ? find_key(items, count, ck) : -1;
    if (cur < 0)
        cur = first_usable(items, count);
    if (cur < 0) {
        show_footer();
        return waitexit();
    }
    int prev = -1;
    for (;;) {
        if (cur != prev) {
            menubar(items, prev, cur, w1, w2, c1, c2);
            show_footer();
            mb.promptrow = currow;
            mb.promptcol = curcol;
            echo_key(upcase(items[cur].key));
            prev = cur;
        }
        int key = upcase(menugetkey());
        // After X, any key but Enter or Help clears the pending exit and, with prev -1, brings
        // back the bar and the echoed answer.
        if (key != 13 && key != K_HELP && mb.exitpending) {
            // The bar and the answer come back.
            mb.exitpending = 0;
            prev = -1;
        }
        int to;
        if (key == 8 || key == K_CRUP) {
            cur = menunext(items, cur, count, -1);
        } else if (key == ' ' || key == K_CDWN) {
            cur = menunext(items, cur, count, 1);
        } else if (key == K_CLFT || key == K_CRGT) {
            // Left and right jump 12 items to the same row of the other column, and only onto a
            // usable item.
            to = cur + (key == K_CLFT ? -MENU_COLITEMS : MENU_COLITEMS);
            if (to >= 0 && to < count && usable(items[to]))
                cur = to;
        } else if (key == 13) {
            return mb.exitpending ? 'X' : upcase(items[cur].key);
        } else if (key == K_HELP) {
            item_help(items[cur].key);
        } else if (key <= 32) {
            continue;
        } else if (key == 'X') {
            // Without needenter, X ends at once; with it, the bar is removed, X echoed, and Enter
            // then returns X.
            if (!needenter)
                return 'X';
            menuitem(items, cur, w1, w2, c1, c2, 0);
            echo_key('X');
            mb.exitpending = 1;
        } else if (key < 256 && (to = find_key(items, count, key)) >= 0) {
            menubar(items, cur, to, w1, w2, c1, c2);
            // An item key moves the bar; without needenter it also ends the box, with it Enter is
            // needed.
            if (!needenter) {
                echo_key(key);
                return key;
            }
            cur = to;
        } else if (is_extra(key)) {
            return key;
        }
    }
}

void menubar(const menuentry* items, int from, int to, int w1, int w2, int c1, int c2)
{
    if (from >= 0)
        menuitem(items, from, w1, w2, c1, c2, 0);
    menuitem(items, to, w1, w2, c1, c2, 1);
}

void menuitem(const menuentry*, int i, int w1, int w2, int c1, int c2, int highlight)
{
    // Nothing is drawn when there is no frame, as with a remote client or after end_box.
    if (!mb.frame)
        return;
    winattr(mb.frame, highlight ? attrinverse : attrnormal, item_width(i, w1, w2), item_row(i), item_col(i, c1, c2));
    // The highlighted item's description is centred on the screen's last row; a null description
    // blanks that row.
    if (highlight && mb.desc->descs)
        centermsg(mb.desc->descs[i] ? mb.desc->descs[i] : "", SCR_LASTROW);
}

int menunext(const menuentry* items, int cur, int count, int step)
{
    for (int k = 1; k < count; ++k) {
        // Steps wrap round in both directions: count 10, cur 0, step -1 gives ((-1 % 10) + 10) %
        // 10 = 9. Only selectable items are landed on, and cur comes back when no other is.
        int i = ((cur + step * k) % count + count) % count;
        if (selectable(items[i]))
            return i;
    }
    return cur;
}

void menutypeahead(const menuentry* items, int count, int key, int curkey)
{
    // -1 means the typed-ahead key: it is polled only while mb.typeahead is below 0.
    if (key == -1) {
        if (mb.typeahead < 0)
            mb.typeahead = getkeynw();
        key = mb.typeahead;
    }
    key = upcase(key);
    int ck = upcase(curkey);
    if (ck == 'X')
        ck = 0;
    // X ends the box whatever the items are.
    if (key == 'X')
        choose('X');
    if (key <= 0 || key == ' ' || key >= 256)
        return;
    // Enter chooses curkey's item, tried by calling again with that key, or the first usable item
    // when there is no curkey; if curkey matches no item, Enter chooses nothing.
    if (key == 13) {
        if (ck) {
            menutypeahead(items, count, ck, 0);
        } else {
            // Only an item that can be chosen: a NUL key is no choice.
            int first = first_usable(items, count);
            if (first >= 0)
                choose(upcase(items[first].key));
        }
    }
    if (find_key(items, count, key) >= 0)
        choose(key);
}

int menuwidth(const menuentry* items, int n)
{
    // The widest text among items whose key is not NUL, at least 1; space-key items count here
    // though they are not usable.
    int w = 1;
    for (int i = 0; i < n; ++i)
        if (items[i].text && items[i].key != '\0')
            w = imax(w, static_cast<int>(std::strlen(items[i].text)));
    return w;
}

int menutwocol(const menuentry* items, int count)
{
    for (int i = MENU_COLITEMS; i < imin(count, MENU_ITEMS); ++i)
        if (selectable(items[i]))
            return 1;
    return 0;
}

int menurows(const menuentry* items, int count)
{
    // Below 12 items the count is the row count; otherwise it is the last used row of the longer
    // column: last used items 8 and 15 give max(9, 4) = 9. An item counts when it has nonblank
    // text or a usable key.
    if (count < MENU_COLITEMS)
        return count;
    int left = 0, right = 0;
    for (int i = 0; i < imin(count, MENU_ITEMS); ++i) {
        if (!has_nonblank(items[i].text) && !usable(items[i]))
            continue;
        if (i < MENU_COLITEMS)
            left = i + 1;
        else
            right = i + 1 - MENU_COLITEMS;
    }
    return imax(left, right);
}

int menugetkey()
{
    // A positive typed-ahead key is handed out once, and resetting to -1 lets the next
    // menutypeahead(-1) poll again.
    if (mb.typeahead > 0) {
        int key = mb.typeahead;
        mb.typeahead = -1;
        return key;
    }
    if (mb.desc && (mb.desc->flags & MBOX_CLOCK))
        return clock_key();
    return getkey_cursor();
}

int waitexit()
{
    while (upcase(menugetkey()) != 'X') {
    }
    return 'X';
}

// Clears the box state so each test starts from a fresh box.
void menubox_reset_for_test()
{
    mb = MenuBox{};
}

std::vector<StateBytes> menubox_state_for_test() { return {state_bytes("mb", mb)}; }
