// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void chooser_reset_for_test();
void errscreen_reset_for_test();
void fldedit_reset_for_test();
void helpview_reset_for_test();
void keyhelp_reset_for_test();
void prompt_reset_for_test();
void sellist_reset_for_test();

std::vector<StateBytes> chooser_state_for_test();
std::vector<StateBytes> errscreen_state_for_test();
std::vector<StateBytes> fldedit_state_for_test();
std::vector<StateBytes> helpview_state_for_test();
std::vector<StateBytes> keyhelp_state_for_test();
std::vector<StateBytes> prompt_state_for_test();
std::vector<StateBytes> sellist_state_for_test();
