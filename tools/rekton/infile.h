// Opening rekton's input, by name or, for "-", by asking for one.
#pragma once
#include "rekton/inbuf.h"

// False when a named file cannot be opened or read, or when the name prompt
// meets the end of its input; the message has gone to standard error.
bool open_input(const char* name, InBuf& in);
