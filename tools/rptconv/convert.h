// Copies report pages without their line prefix, each page padded to its full length.
#pragma once
#include "rptconv/linein.h"

#include <cstdio>

struct ConvertRun {
    LineIn* in;
    FILE* out;
    long first;   // 0-based index of the first page written
    long last;    // index of the last page read, or -1 for no limit
};

// Answers false when a write to the output or a read of the input failed.
bool convert(const ConvertRun& run);
