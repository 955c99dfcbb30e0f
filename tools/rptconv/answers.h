// rptconv's files and record numbers, from the command line or asked for.
#pragma once
#include "rptconv/linein.h"

#include <cstdio>
#include <string>

// Opens the named input; false after the system's text for the name.
bool open_input(const char* name, LineIn& in);
// Asks until an input opens; false when standard input ends.
bool ask_input(LineIn& in);
// Opens the named output, refusing the input file itself. Null after the message.
FILE* open_output(const char* name, const LineIn& in);
// Asks until an output opens and keeps its name; null when standard input ends.
FILE* ask_output(const LineIn& in, std::string& name);
// The first record number, 1 or above; -1 when standard input ends.
long ask_first();
// The last record number, 0 for no limit; -1 when standard input ends.
long ask_last(long first);
