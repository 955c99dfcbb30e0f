/*
 * Runs the menu program. Start-up sets break handling, the batch-file cleanup hook, the working
 * directory and the first menu name. Each level is then loaded, shown and dispatched in a loop.
 * Leaving a level is a thrown MenuLeave: X, a level's break handler or a break inside the menu box
 * raises it, and dalvo_main catches it and pops the stack through leave_level, which ends the
 * program at depth 0. All of this shares the MenuState in menus: the name stack, the depth, the
 * last key of each level, and the password and auto-key flags.
 */
#include "menu/menuloop.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "menu/menubox.h"
#include "menu/menucmd.h"
#include "menu/menufile.h"
#include "menu/menustate.h"
#include "menu/runcmd.h"
#include "print/prtjob.h"
#include "terminal/brkhandler.h"
#include "terminal/conlayer.h"
#include "terminal/initprog.h"
#include "terminal/keytab.h"
#include "dialogs/prompt.h"
#include "terminal/scrtext.h"
#include "terminal/termhooks.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Depth 0 with askpw set; menuname is only a placeholder until arm_top_level points it at
// menustack[0].
MenuState menus = {{}, 0, "From_Menu", {}, 1, 0, 0, 0, 0};

namespace {

// The one extra key the menu box accepts, zero-terminated; menu_dispatch turns it into the
// information screen.
const int LTAB_ONLY[] = {K_LTAB, 0};
// 33 characters plus the terminator fill one MENU_NAMESIZE slot of 34 bytes.
constexpr int MENU_NAME_ARG = 33;

BrkDisp topsigint;

void level_handler() { menu_sigint(SIGINT); }

BrkDisp level_disposition()
{
    // Below the top a break leaves the level; at the top the disposition chosen at start-up
    // applies.
    return menus.menudepth > 0 ? BrkDisp{BrkDisp::Handler, level_handler} : topsigint;
}

void leave_level()
{
    // Going from depth 2 to 1 makes menustack[1] current again, and a menu returned to is not
    // asked for its password again.
    if (menus.menudepth > 0) {
        --menus.menudepth;
        menus.menuname = menus.menustack[menus.menudepth];
        menus.askpw = 0;
        brk_set(level_disposition());
        return;
    }
    revoff_flush();
    tfunc(K_CLSC);
    // A first menu that could not be read, or whose password was refused,
    // is a failed start: a caller must not take it for a normal end.
    endprog(menus.shown ? 0 : 1);
}

// Ends a field of n characters after its last character that is neither a blank nor NUL.
void cut_text(char* field, int n) { field[padlen(field, n)] = '\0'; }

int item_count()
{
    // The header's first byte is the item count.
    int n = static_cast<unsigned char>(menu_row(0)[0]);
    return n > MENU_ITEMS ? MENU_ITEMS : n;
}

void prepare_rows()
{
    for (int i = 0; i < MENU_ROWS; ++i) {
        char* row = menu_row(i);
        // MENU_CMD + MENU_CMDLEN is 111, the last byte, so a full command field still ends here.
        row[MENU_ROWLEN - 1] = '\0';
        cut_text(row + MENU_TEXT, MENU_TEXTLEN);
    }
}

void start_up(int argc, char** argv)
{
    if (version_option(argc, argv, MENU_VERSION))
        std::exit(0);
    // Breaks stay ignored until brk_enable at the end of start-up.
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    termhooks().leftovers = menu_delbatch;
    initprog();
    prt_set_runsys(runsys);
    if (const char* dir = std::getenv("STARTDIR")) {
        if (chdir(dir) != 0) {
            // a directory that cannot be entered is ignored
        }
        unsetenv("STARTDIR");
    }
    // argv[1] names the first menu and is cut to 33 characters; argv[2]'s first character picks an
    // item once.
    std::snprintf(menus.menustack[0], MENU_NAME_ARG + 1, "%s", argc > 1 ? argv[1] : "dzrmenu");
    if (argc > 2)
        menus.autokey = static_cast<unsigned char>(argv[2][0]);
    // The buffer is static because stdout keeps using it after this function returns.
    static char outbuf[4096];
    std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    brk_enable();
}

// The runner's own break level, under every context of the run.
void arm_top_level()
{
    // With From_Menu set, Ctrl-C at the top leaves this menu instead of being ignored.
    menus.frommenu = env_find("From_Menu") != nullptr;
    topsigint = menus.frommenu ? BrkDisp{BrkDisp::Handler, level_handler} : BrkDisp{BrkDisp::Ignore, nullptr};
    brk_set(topsigint);
    menus.menuname = menus.menustack[0];
    menus.askpw = 1;
}

// Loads and cycles the current level until it is left.
void run_level()
{
    for (;;) {
        // A menu that cannot be read or is refused ends the level as X would.
        if (!menuload(menus.menuname, menus.askpw))
            return;
        menus.shown = 1;
        menus.askpw = 1;
        char* header = menu_row(0);
        cut_text(header + MENU_TEXT, MENU_TEXTLEN);
        // The tag ends after its 8 bytes, at offset 44.
        header[MENU_TAG + MENU_TAGLEN] = '\0';
        if (menus.menudepth > 0)
            brk_set(level_disposition());
        menus.entered = 0;
        menu_cycle();
        // When no menu was entered, the same menu is reloaded without asking for its password.
        if (!menus.entered)
            menus.askpw = 0;
    }
}

} // namespace

void menu_sigint(int) { throw MenuLeave{}; }

int dalvo_main(int argc, char** argv)
{
    start_up(argc, argv);
    BrkContext top; // the run ends through endprog, never by leaving this frame
    arm_top_level();
    for (;;) {
        try {
            run_level();
        } catch (const MenuLeave&) {
            console_prog();
        }
        leave_level();
    }
}

void menu_cycle()
{
    prepare_rows();
    const char* qxname = std::getenv("QXNAME");
    menu_descr_strings(menu_row(0) + MENU_TAG, menu_row(0) + MENU_TEXT);
    if (qxname && *qxname) {
        std::snprintf(msgbuf, sizeof msgbuf, "%s: %s", "Current file name", qxname);
        showmsg(msgbuf, 0, 0);
    }
    menu_dispatch(menu_choose());
}

int menu_choose()
{
    // Cleared so that a reload does not pick the item again; "b" selects the item keyed B without
    // showing the box.
    int ak = upcase(menus.autokey);
    menus.autokey = 0;
    int count = item_count();
    for (int i = 0; i < count; ++i) {
        char* row = menu_row(i + 1);
        menureq.items[i] = menuentry{static_cast<unsigned char>(row[0]), row + MENU_TEXT};
        if (ak && upcase(static_cast<unsigned char>(row[0])) == ak)
            return ak;
    }
    menureq.count = count;
    // The cursor starts on the key last chosen at this depth.
    menureq.curkey = menus.lastkeys[menus.menudepth];
    menureq.flags = 8;
    menureq.extrakeys = LTAB_ONLY;
    menureq.helpfile = menuhelp;
    BrkDisp level = brk_disposition();
    BrkContext ctx;
    // Under a handler level, a break inside the box comes back as BreakJump and is turned into
    // MenuLeave.
    if (level.kind == BrkDisp::Handler)
        brk_set_handler(brk_handler);
    int result;
    try {
        result = menubox(&menureq);
    } catch (const BreakJump&) {
        menu_sigint(SIGINT);
    }
    ctx.pop();
    // Only plain keys below 256 are remembered.
    if (result < 256)
        menus.lastkeys[menus.menudepth] = static_cast<unsigned char>(result);
    return result;
}

int menu_dispatch(int key)
{
    if (key == K_LTAB) {
        menu_info();
        return 0;
    }
    if (key < 33 || key > 255)
        return 0;
    if (key == 'X' || key == 'x')
        throw MenuLeave{};
    char* row = nullptr;
    for (int i = 1; i <= MENU_ITEMS && !row; ++i)
        if (upcase(static_cast<unsigned char>(menu_row(i)[0])) == upcase(key))
            row = menu_row(i);
    if (!row)
        return 0;
    tfunc(K_CLSC);
    std::fflush(stdout);
    const char* cmd = row + MENU_CMD;
    while (*cmd == ' ')
        ++cmd;
    // A lone '#' after blanks, as in "  #  ", opens the set-file-name dialog.
    if (cmd[0] == '#' && cmd[1 + std::strspn(cmd + 1, " ")] == '\0') {
        menu_setfile();
        tfunc(K_INIT);
        return 0;
    }
    int c = static_cast<unsigned char>(cmd[0]);
    // c keeps the '@', so menu_run still sees it after the skip.
    if (c == '@')
        ++cmd;
    // '!' names a submenu; a successful push returns 1.
    if (cmd[0] == '!') {
        if (menu_push(cmd + 1))
            return 1;
        tfunc(K_INIT);
        return 0;
    }
    console_reset();
    int result = menu_run(cmd, row + MENU_TEXT, c);
    console_prog();
    tfunc(K_INIT);
    return result;
}

// dalvo edits no field itself: a client's field comes back unchanged, with SAVE.
int edit_stub(char*, int, int, int, int, const int*) { return K_SAVE; }

int menu_stub0() { return 1; }
void menu_stub1() {}
void menu_stub2() {}
