// Fixed-size EBCDIC records read as ASCII lines: each record, translated, then a line feed.
#pragma once
#include <cstddef>
#include <cstdio>

void records_start(size_t recsize);
// The next byte, or -1 at the end of input.
int record_readch(FILE* in);
