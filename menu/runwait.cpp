#include "menu/runwait.h"

#include "base/brkctx.h"
#include "base/errreport.h"
#include "terminal/brkhandler.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"

ProgramModeWait::ProgramModeWait()
{
    flush_out();
    con_setmodes();
}

ProgramModeWait::~ProgramModeWait() { con_restoremodes(); }

void run_wait_enter()
{
    ProgramModeWait mode;
    // The level's disposition (default while an item runs) must not see
    // this break: it only ends the wait.
    BrkContext ctx;
    brk_set_handler(brk_handler);
    try {
        wait_for_keys({13, 10, 'x'}, getkey_cursor);
    } catch (const BreakJump&) {
    }
    ctx.pop();
}

int run_report(const char* msg)
{
    ProgramModeWait mode;
    return qxerror(msg, 0);
}
