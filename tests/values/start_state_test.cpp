/*
 * Checks that every listed values module starts in the same state its reset function leaves it in,
 * as reported by the module's state function.
 */
#include "values/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryValuesModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"dates", dates_reset_for_test, dates_state_for_test},
        {"editpat", editpat_reset_for_test, editpat_state_for_test},
        {"indexn", indexn_reset_for_test, indexn_state_for_test},
        {"typedit", typedit_reset_for_test, typedit_state_for_test},
    });
}

} // namespace
