// Opening rekton's input, by name or, for "-", by asking for one.
#pragma once
#include <cstdio>

// Null when a named file cannot be opened or the name prompt meets the end of
// its input; the message has gone to standard error.
FILE* open_input(const char* name, bool binary);
