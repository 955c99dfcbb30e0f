/*
 * Passes the reset and state hooks of the menubox, menucmd and menufile modules to
 * expect_start_is_reset, whose test name says each module starts as its reset leaves it.
 */
#include "menu/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryMenuModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"menubox", menubox_reset_for_test, menubox_state_for_test},
        {"menucmd", menucmd_reset_for_test, menucmd_state_for_test},
        {"menufile", menufile_reset_for_test, menufile_state_for_test},
    });
}

} // namespace
