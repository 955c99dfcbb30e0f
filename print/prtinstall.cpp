/*
 * Fills the terminal layer's print hooks with this stack's setup and pop, and with job open and
 * close reported as success flags.
 */
#include "print/prtinstall.h"

#include "print/prtjob.h"
#include "print/prtstack.h"
#include "terminal/prthooks.h"

namespace {

bool open_job() { return prtOpen() != nullptr; }
bool close_job() { return prtClose() == 0; }

} // namespace

void print_install()
{
    PrtHooks& h = prthooks();
    h.setup = prtSetup;
    h.pop_all = prtPopAll;
    h.open = open_job;
    h.close = close_job;
}
