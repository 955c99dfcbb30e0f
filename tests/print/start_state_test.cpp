/*
 * Checks, in a fresh copy of the test program, that each listed print module starts in the state
 * its test reset leaves.
 */
#include "print/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryPrintModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"prtcodes", prtcodes_reset_for_test, prtcodes_state_for_test},
        {"prtjob", prtjob_reset_for_test, prtjob_state_for_test},
        {"prtstack", prtstack_reset_for_test, prtstack_state_for_test},
    });
}

} // namespace
