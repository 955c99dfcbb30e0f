// Puts every printing module back to its state at program start,
// so that each test begins from it.
#pragma once

void print_reset_for_test();
