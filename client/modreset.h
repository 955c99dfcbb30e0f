// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void client_dialog_reset_for_test();
void client_link_reset_for_test();
void client_screen_reset_for_test();

std::vector<StateBytes> client_dialog_state_for_test();
std::vector<StateBytes> client_link_state_for_test();
std::vector<StateBytes> client_screen_state_for_test();
