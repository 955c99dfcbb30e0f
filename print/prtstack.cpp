#include "print/prtstack.h"

void prtSetup() {}
void prtPopAll() {}
FILE* prtOpen() { return nullptr; }
void prtClose(FILE*) {}
