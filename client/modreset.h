// The reset of each module, called only by the library reset in testreset.cpp.
#pragma once

void client_dialog_reset_for_test();
void client_link_reset_for_test();
void client_screen_reset_for_test();
