// The reset of each module, called only by the library reset in testreset.cpp.
#pragma once

void colors_reset_for_test();
void conlayer_reset_for_test();
void keyinput_reset_for_test();
// Frees loaded rows and puts the built-in table back.
void keymap_reset_for_test();
void keystr_reset_for_test();
void keytab_reset_for_test();
void markup_reset_for_test();
void scrimage_reset_for_test();
// Back to the console alone.
void scrout_reset_for_test();
