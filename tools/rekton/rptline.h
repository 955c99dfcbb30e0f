// The report layout (option 8): an 8-character prefix whose 4th character
// marks a page's last line, "TL" lines kept on line 33, "Y" rows from line 35
// padded to two lines.
#pragma once
#include "rekton/inbuf.h"

void rptline_start();
// Puts the next line for form line index into buf (512 bytes); 0 at the end of input.
int getrptline(InBuf& in, char* buf, int index);
