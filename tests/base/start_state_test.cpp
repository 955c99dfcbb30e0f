/*
 * Hands expect_start_is_reset a table of base modules, each given as a name with its reset and
 * state functions. A module that is left out of this table is not checked.
 */
#include "base/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryBaseModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"brkctx", brk_reset_for_test, brk_state_for_test},
        {"casetab", casetab_reset_for_test, casetab_state_for_test},
        {"errreport", errreport_reset_for_test, errreport_state_for_test},
        {"filetab", ftab_reset_for_test, ftab_state_for_test},
        {"qxprog", qxprog_reset_for_test, qxprog_state_for_test},
        {"settings", settings_reset_for_test, settings_state_for_test},
        {"swap", swap_reset_for_test, swap_state_for_test},
        {"xfile", xfile_reset_for_test, xfile_state_for_test},
    });
}

} // namespace
