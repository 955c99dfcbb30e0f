#include "dialogs/testreset.h"
#include "dialogs/modreset.h"

#include "dialogs/chooser.h"
#include "dialogs/errscreen.h"
#include "dialogs/fldedit.h"
#include "dialogs/helpview.h"
#include "dialogs/keyhelp.h"
#include "dialogs/prompt.h"
#include "dialogs/sellist.h"

void dialogs_reset_for_test()
{
    // The help viewer and the chooser before the list module they fill.
    helpview_reset_for_test();
    chooser_reset_for_test();
    sellist_reset_for_test();
    fldedit_reset_for_test();
    prompt_reset_for_test();
    keyhelp_reset_for_test();
    errscreen_reset_for_test();
}
