// Puts every module of the menu runner back to its state at program start,
// so that each test begins from it.
#pragma once

void menu_reset_for_test();
