// Puts every module of the base layer back to its state at program start,
// so that each test begins from it.
#pragma once

void base_reset_for_test();
