// Key map files: rows loaded in front of the key-function table, so that
// they win every lookup.
#pragma once

// Loads PROG/zr/lib/NAME.key (errfile names the path). 0, or -1 with
// errnum set: -1 when the file cannot be opened or its header read, 71
// when the header is wrong, entries are missing or an entry's function
// value has no row. On failure the table is unchanged.
int loadkeys(const char* name);
