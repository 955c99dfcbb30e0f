// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void brk_reset_for_test();
void casetab_reset_for_test();
void errreport_reset_for_test();
// Forgets every entry without closing anything.
void ftab_reset_for_test();
void qxprog_reset_for_test();
void settings_reset_for_test();
// Forgets every slot without closing anything.
void swap_reset_for_test();
// Resets the open-file table, the swapped handles and the mode letter.
void xfile_reset_for_test();

std::vector<StateBytes> brk_state_for_test();
std::vector<StateBytes> casetab_state_for_test();
std::vector<StateBytes> errreport_state_for_test();
std::vector<StateBytes> ftab_state_for_test();
std::vector<StateBytes> qxprog_state_for_test();
std::vector<StateBytes> settings_state_for_test();
std::vector<StateBytes> swap_state_for_test();
std::vector<StateBytes> xfile_state_for_test();
