// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void menubox_reset_for_test();
void menucmd_reset_for_test();
void menufile_reset_for_test();

std::vector<StateBytes> menubox_state_for_test();
std::vector<StateBytes> menucmd_state_for_test();
std::vector<StateBytes> menufile_state_for_test();
