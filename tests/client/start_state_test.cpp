/*
 * Checks that each listed client module starts in the state its reset function leaves, giving
 * expect_start_is_reset a name, a reset function and a state function for each module.
 */
#include "client/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryClientModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"client_dialog", client_dialog_reset_for_test, client_dialog_state_for_test},
        {"client_link", client_link_reset_for_test, client_link_state_for_test},
        {"client_screen", client_screen_reset_for_test, client_screen_state_for_test},
    });
}

} // namespace
