/*
 * Sets the start-up values: termmode is -1 until initialisation, and the display defaults are
 * filled in.
 */
#include "terminal/termstate.h"

int termmode = -1;
int eofcode = 16;
DisplaySettings display = {0, 1, 0, 8, 2, 1, 0, 0, 0, 1, "PRINTER", 0, 127, 0, {}, 1};
