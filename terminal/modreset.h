// The reset of each module, called only by the library reset in testreset.cpp,
// and the objects that hold its state, for the start check.
#pragma once
#include "base/startstate.h"

void colors_reset_for_test();
void conlayer_reset_for_test();
// Forgets an end that began.
void initprog_reset_for_test();
void keyinput_reset_for_test();
// Frees loaded rows and puts the built-in table back.
void keymap_reset_for_test();
void keystr_reset_for_test();
void keytab_reset_for_test();
void markup_reset_for_test();
void scrimage_reset_for_test();
// Back to the console alone.
void scrout_reset_for_test();

std::vector<StateBytes> colors_state_for_test();
std::vector<StateBytes> conlayer_state_for_test();
std::vector<StateBytes> initprog_state_for_test();
std::vector<StateBytes> keyinput_state_for_test();
std::vector<StateBytes> keymap_state_for_test();
std::vector<StateBytes> keystr_state_for_test();
std::vector<StateBytes> keytab_state_for_test();
std::vector<StateBytes> markup_state_for_test();
std::vector<StateBytes> scrimage_state_for_test();
std::vector<StateBytes> scrout_state_for_test();
