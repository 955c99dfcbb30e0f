// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void dates_reset_for_test();
void editpat_reset_for_test();
void indexn_reset_for_test();
void typedit_reset_for_test();

std::vector<StateBytes> dates_state_for_test();
std::vector<StateBytes> editpat_state_for_test();
std::vector<StateBytes> indexn_state_for_test();
std::vector<StateBytes> typedit_state_for_test();
