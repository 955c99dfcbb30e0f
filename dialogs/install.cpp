/*
 * Points the terminal hooks at the key help screen and error screen installer.
 */
#include "dialogs/install.h"

#include "dialogs/errscreen.h"
#include "dialogs/keyhelp.h"
#include "terminal/termhooks.h"

void dialogs_install()
{
    TermHooks& h = termhooks();
    h.keyhelp = keyhelp;
    h.report_install = errscreen_install;
}
