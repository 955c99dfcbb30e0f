// The reset of each module, called only by the library reset in testreset.cpp.
#pragma once

void menubox_reset_for_test();
void menucmd_reset_for_test();
void menufile_reset_for_test();
