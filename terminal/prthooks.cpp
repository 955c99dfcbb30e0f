/*
 * Keeps one static hook table and calls each hook only when installed; without hooks nothing is
 * set up or closed, a job never opens, and a close counts as clean.
 */
#include "terminal/prthooks.h"

PrtHooks& prthooks()
{
    static PrtHooks hooks = {};
    return hooks;
}

void prthook_setup()
{
    if (prthooks().setup)
        prthooks().setup();
}

void prthook_pop_all()
{
    if (prthooks().pop_all)
        prthooks().pop_all();
}

bool prthook_open() { return prthooks().open && prthooks().open(); }

bool prthook_close() { return !prthooks().close || prthooks().close(); }
