// The reset of each module, called only by the library reset in testreset.cpp.
#pragma once

void prtcodes_reset_for_test();
void prtjob_reset_for_test();
void prtstack_reset_for_test();
