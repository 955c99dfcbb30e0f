// Spool input: after the first line, only lines marked "206 @" count, and
// each mark carries a spacing code.
#pragma once
#include "rekton/inbuf.h"

void spool_start();
// The next byte, or -1 at the end of input.
int spool_readch(InBuf& in);
