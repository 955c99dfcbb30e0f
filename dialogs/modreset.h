// The reset of each module, called only by the library reset in testreset.cpp.
#pragma once

void chooser_reset_for_test();
void errscreen_reset_for_test();
void fldedit_reset_for_test();
void helpview_reset_for_test();
void keyhelp_reset_for_test();
void prompt_reset_for_test();
void sellist_reset_for_test();
