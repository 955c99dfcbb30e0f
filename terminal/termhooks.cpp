/*
 * Keeps one zero-initialised hook table and the attached client, which is null until installed.
 */
#include "terminal/termhooks.h"

namespace {

TermClient* attached = nullptr;

} // namespace

TermHooks& termhooks()
{
    static TermHooks hooks = {};
    return hooks;
}

void termclient_install(TermClient* client) { attached = client; }
TermClient* termclient() { return attached; }
