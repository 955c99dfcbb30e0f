// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void prtcodes_reset_for_test();
void prtjob_reset_for_test();
void prtstack_reset_for_test();

std::vector<StateBytes> prtcodes_state_for_test();
std::vector<StateBytes> prtjob_state_for_test();
std::vector<StateBytes> prtstack_state_for_test();
