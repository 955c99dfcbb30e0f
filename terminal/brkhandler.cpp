/*
 * Handles a break during dialogs. brk_handler either unwinds at once by throwing BreakJump or,
 * with the prompt on, saves the screen cells under the prompt, shows it and waits for a key with
 * brk_handler2 installed, so that a second break restores those cells and throws. Both handlers
 * share the saved cells in ps. The two helpers draw the prompt at the right edge and clear it.
 */
#include "terminal/brkhandler.h"

#include "base/brkctx.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "terminal/termhooks.h"

#include <cstdio>

namespace {

const char PROMPT[] = " \\KY\\r? \\r ";
constexpr int SAVE_CELLS = 16;

struct PromptSave {
    unsigned char cells[2 * SAVE_CELLS];
    int n, row, col;
};

PromptSave ps;

[[noreturn]] void unwind()
{
    // brk_handler is put back before throwing, so the next break finds it whichever handler was in
    // force.
    brk_set_handler(brk_handler);
    throw BreakJump{1};
}

void restore_prompt_cells() { scrrestore(ps.cells, ps.n, ps.row, ps.col); }

} // namespace

void brk_handler()
{
    brk_ignore();
    lastkeyname = "BRKY";
    tfunc(K_ROFF);
    std::fflush(stdout);
    BrkPrompt& p = brk_prompt();
    int len = msglen(PROMPT);
    // Clamps the prompt column so the whole prompt fits before the last screen column.
    if (p.col > SCR_LASTCOL - len)
        p.col = SCR_LASTCOL - len;
    int row = currow, col = curcol;
    ps.n = len < SAVE_CELLS ? len : SAVE_CELLS;
    ps.row = p.row;
    ps.col = p.col;
    scrsave(ps.cells, ps.n, ps.row, ps.col);
    if (!p.on || (termclient() && keystr_first() != K_BRKY))
        unwind();
    showmsg(PROMPT, p.row, p.col);
    scrflush();
    brk_set_handler(brk_handler2);
    getkey_cursor();
    brk_set_handler(brk_handler);
    restore_prompt_cells();
    cursor_to(row, col);
    scrflush();
    tfunc(K_CRON);
}

void brk_handler2()
{
    brk_ignore();
    restore_prompt_cells();
    tfunc(K_ROFF);
    scrflush();
    throw BreakJump{1};
}

void brk_prompt_clear(int n)
{
    cursor_to(brk_prompt().row, SCR_LASTCOL - n);
    tfunc(K_CLEL);
}

void brk_prompt_wait()
{
    int row = brk_prompt().row;
    int len = msglen(PROMPT);
    rightmsg(PROMPT, row, SCR_LASTCOL);
    getkey_cursor();
    cursor_to(row, SCR_LASTCOL - len);
    tfunc(K_CLEL);
    scrflush();
}
