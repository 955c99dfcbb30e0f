/*
 * getkey takes its key from the first source that has one: a pending break, pendingkey, the
 * stuffed-key queue, a terminal client, then the console. Keys from pendingkey and the queue are
 * function values and are looked up by value in keytab. Console keys are raw codes and are looked
 * up by keycode. act_on_row acts on a found row and sets lastkeyname, unless keepkeyname asked
 * this call to leave it. An unknown key keeps its code or becomes an extended key number. The
 * other readers wrap getkey for the cursor, for polling and for waiting on chosen keys.
 */
#include "terminal/keyinput.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "base/settings.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int NO_PENDING_KEY = -1;
}

int pendingkey = NO_PENDING_KEY;
int keepkeyname = 0;

namespace {

// skhex and newsk stay -1 until setting_once reads their setting. hexname holds the text that
// lastkeyname points at for an unknown key, so it lives past the call.
struct KeyInput {
    DebugHook debug = nullptr;
    int skhex = -1, newsk = -1;
    char hexname[16];
    void (*input_lost)() = nullptr;
};

KeyInput ki;

// Reads the setting on the first call only; later calls reuse the cached 0 or 1.
bool setting_once(int& cache, const char* name)
{
    if (cache < 0)
        cache = getyesno(name, 0);
    return cache != 0;
}

void hex_name(int k)
{
    // Only with QXSKHEX set; for example, key 0x1234 gets the name "1234".
    if (setting_once(ki.skhex, "QXSKHEX")) {
        std::snprintf(ki.hexname, sizeof ki.hexname, "%04x", static_cast<unsigned>(k));
        lastkeyname = ki.hexname;
    }
}

// The pending flag is cleared before the raise, so the next getkey does not take the same break
// again.
void break_path(bool keep)
{
    brkpending = 0;
    if (!keep)
        lastkeyname = "BRKY";
    brk_raise();
}

int row_by_code(int k)
{
    for (int i = 0; i < keytab.count; ++i)
        if (keytab.rows[i].keycode == k)
            return i;
    return -1;
}

// The screen is marked live and refreshed before blocking, so changes refused while it was not
// live are on the console when the operator looks.
int read_console()
{
    scrimage.scrlive = 1;
    scrrefresh();
    int k = con_getch();
    // A 0 introduces an extended key: the next code goes to the high byte, so 0 followed by 0x3B
    // gives 0x3B00.
    if (k == 0)
        k = con_getch() * 256;
    // A negative code means the input is gone. The handler runs if one is set; if it returns, the
    // negative code goes to the caller.
    if (k < 0 && ki.input_lost)
        ki.input_lost();
    return k;
}

// Runs work with the cursor hidden and its position saved, then restores the position. result is
// returned unchanged, so the caller sees a fixed key such as K_AFTERHELP.
int with_cursor_pushed(int result, void (*work)())
{
    CursorPushed cursor;
    tfunc(K_COFF);
    std::fflush(stdout);
    work();
    cursor.pop();
    std::fflush(stdout);
    return result;
}

// What a found row does; the break comes back as the break key.
int act_on_row(int i, bool keep)
{
    int v = keytab.rows[i].value;
    if (!keep) {
        // Without QXNEWSK, a mouse row takes the name of the row whose value is 13, or its own
        // name when no such row exists.
        if (v == K_MOUS && !setting_once(ki.newsk, "QXNEWSK")) {
            int enter = keyidx_byvalue(13);
            lastkeyname = keytab.rows[enter >= 0 ? enter : i].name;
        } else {
            lastkeyname = keytab.rows[i].name;
        }
    }
    switch (v) {
    case K_BRKY:
        break_path(keep);
        return K_BRKY;
    case K_DRAW:
        // The redraw key makes the next flush send every cell and rewrites the whole image.
        scrrepaint();
        scrrewrite(SCR_CELLS);
        return K_DRAW;
    case K_KEYS:
        return termhooks().keyhelp ? with_cursor_pushed(K_AFTERHELP, termhooks().keyhelp) : K_KEYS;
    case K_DBUG:
        return ki.debug ? with_cursor_pushed(K_AFTERHELP, ki.debug) : K_DBUG;
    }
    return v;
}

int no_row(int k)
{
    hex_name(k);
    // Codes outside 0 to 255 become extended key numbers: 0x3C00 gives 1002, while a code with a
    // nonzero low byte, a negative one included, gives -1.
    return (k > 255 || k < 0) ? extkey_number(k) : k;
}

} // namespace

void set_debug_hook(DebugHook hook) { ki.debug = hook; }
void set_input_lost_handler(void (*handler)()) { ki.input_lost = handler; }

int getkey()
{
    // The keep flag is read and cleared first, so it covers this call only.
    bool keep = keepkeyname != 0;
    keepkeyname = 0;
    std::fflush(stdout);
    cursor_to(currow, curcol);
    if (!keep)
        lastkeyname = nullptr;

    int k;
    bool by_value = false;
    if (brkpending) {
        break_path(keep);
        // A pending break is reported as code 3, the code a console Ctrl-C gives below.
        k = 3;
    } else if (pendingkey != NO_PENDING_KEY) {
        k = pendingkey;
        pendingkey = NO_PENDING_KEY;
        by_value = true;
    } else if (keystr_count() > 0) {
        k = keystr_take();
        by_value = true;
    } else if (TermClient* client = termclient()) {
        scrimage.scrlive = 1;
        scrrefresh();
        // The client reader hands its key back through pendingkey and a second getkey.
        return client->getkey(1);
    } else {
        k = read_console();
        // A 3 or a break flagged during the wait takes the break path. A space while
        // mousestate.kind is set is a mouse event: kind 3 becomes KEY_DRAG, and any other kind
        // becomes KEY_MOUSE.
        if (k == 3 || brkpending)
            break_path(keep);
        else if (k == 32 && mousestate.kind != 0)
            k = mousestate.kind == 3 ? KEY_DRAG : KEY_MOUSE;
    }

    if (by_value) {
        int i = keyidx_byvalue(k);
        // K_BRKY given as a value takes the break path directly instead of going through
        // act_on_row.
        if (k == K_BRKY) {
            break_path(keep);
            return K_BRKY;
        }
        return i >= 0 ? act_on_row(i, keep) : no_row(k);
    }
    int i = row_by_code(k);
    return i >= 0 ? act_on_row(i, keep) : no_row(k);
}

void wait_for_keys(std::initializer_list<int> keys, int (*read)())
{
    for (;;) {
        int k = read();
        if (std::find(keys.begin(), keys.end(), k) != keys.end())
            return;
        // A negative key ends the wait only once con_input_alive reports the input gone; otherwise
        // reading goes on.
        if (k < 0 && !con_input_alive())
            return;
    }
}

int with_cursor_on(int (*wait)())
{
    tfunc(K_CRON);
    int key;
    try {
        key = wait();
    } catch (...) {
        // Not a destructor: turning the cursor off may deliver a held break.
        tfunc(K_COFF);
        throw;
    }
    tfunc(K_COFF);
    return key;
}

int getkey_cursor() { return with_cursor_on(getkey); }

int getkey_keepname()
{
    keepkeyname = 1;
    return getkey();
}

int pollkey()
{
    // The client reader is called with 0, so it does not wait. On the console, getkey runs only
    // when a key press waits, so pollkey returns 0 instead of blocking.
    if (TermClient* client = termclient())
        return client->getkey(0);
    return con_kbhit() ? getkey() : 0;
}

int getkeynw()
{
    // Queued keys come back even when no key press waits.
    if (keystr_count() > 0)
        return getkey();
    return pollkey();
}

// The down arrow counts as Enter.
int isenterkey(int key) { return key == 13 || key == K_CDWN; }

void keyinput_reset_for_test()
{
    ki = KeyInput{};
    pendingkey = NO_PENDING_KEY;
    keepkeyname = 0;
}

std::vector<StateBytes> keyinput_state_for_test()
{
    return {state_bytes("ki", ki), state_bytes("pendingkey", pendingkey), state_bytes("keepkeyname", keepkeyname)};
}
