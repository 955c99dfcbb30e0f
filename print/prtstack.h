// The printer stack. No printer is set up yet: nothing is opened, so
// releasing it has nothing to close.
#pragma once
#include <cstdio>

void prtSetup();
void prtPopAll();

// A print job for a hardcopy; none while no printer is set up.
FILE* prtOpen();
void prtClose(FILE* job);
