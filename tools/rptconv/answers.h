// rptconv's files and record numbers, from the command line or asked for.
#pragma once
#include <cstdio>

// Opens a named file; for the output (notsame set) refuses the input file
// itself. Null after the message.
FILE* open_named(const char* name, const char* mode, FILE* notsame);
// Asks until a file opens; null when standard input ends.
FILE* ask_file(const char* prompt, const char* mode, FILE* notsame);
// The first record number, 1 or above; -1 when standard input ends.
long ask_first();
// The last record number, 0 for no limit; -1 when standard input ends.
long ask_last(long first);
