// Copies report pages without their line prefix, each page padded to its full length.
#pragma once
#include <cstdio>

struct ConvertRun {
    FILE* in;
    FILE* out;
    long first;   // 0-based index of the first page written
    long last;    // index of the last page read, or -1 for no limit
};

// Answers false when a write to the output failed.
bool convert(const ConvertRun& run);
