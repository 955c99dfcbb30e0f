// Puts every module of the terminal core back to its state at program start,
// so that each test begins from it.
#pragma once

void terminal_reset_for_test();
