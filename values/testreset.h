// Puts every module of the value edits back to its state at program start,
// so that each test begins from it.
#pragma once

void values_reset_for_test();
