/*
 * Checks that the state each dialog module has at program start equals what its test reset leaves,
 * giving expect_start_is_reset each module's name, reset function and state reader.
 */
#include "dialogs/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryDialogModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"chooser", chooser_reset_for_test, chooser_state_for_test},
        {"errscreen", errscreen_reset_for_test, errscreen_state_for_test},
        {"fldedit", fldedit_reset_for_test, fldedit_state_for_test},
        {"helpview", helpview_reset_for_test, helpview_state_for_test},
        {"keyhelp", keyhelp_reset_for_test, keyhelp_state_for_test},
        {"prompt", prompt_reset_for_test, prompt_state_for_test},
        {"sellist", sellist_reset_for_test, sellist_state_for_test},
    });
}

} // namespace
