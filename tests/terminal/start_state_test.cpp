/*
 * Checks that each listed terminal module starts in exactly the state its reset leaves, by passing
 * expect_start_is_reset one name, reset function and state function per module.
 */
#include "terminal/modreset.h"
#include "support/start_state.h"

namespace {

TEST(StartState, EveryTerminalModuleStartsAsItsResetLeavesIt)
{
    expect_start_is_reset({
        {"colors", colors_reset_for_test, colors_state_for_test},
        {"conlayer", conlayer_reset_for_test, conlayer_state_for_test},
        {"initprog", initprog_reset_for_test, initprog_state_for_test},
        {"keyinput", keyinput_reset_for_test, keyinput_state_for_test},
        {"keymap", keymap_reset_for_test, keymap_state_for_test},
        {"keystr", keystr_reset_for_test, keystr_state_for_test},
        {"keytab", keytab_reset_for_test, keytab_state_for_test},
        {"markup", markup_reset_for_test, markup_state_for_test},
        {"scrimage", scrimage_reset_for_test, scrimage_state_for_test},
        {"scrout", scrout_reset_for_test, scrout_state_for_test},
    });
}

} // namespace
