// The reset of each module, called only by the library reset in testreset.cpp.
#pragma once

void dates_reset_for_test();
void editpat_reset_for_test();
void indexn_reset_for_test();
void typedit_reset_for_test();
