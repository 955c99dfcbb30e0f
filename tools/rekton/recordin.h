// Fixed-size EBCDIC records read as ASCII lines: each record, translated, then a line feed.
#pragma once
#include "rekton/inbuf.h"

#include <cstddef>
#include <span>

void records_start(size_t recsize);
// The next byte, or -1 at the end of input.
int record_readch(InBuf& in);
// The rest of the record being delivered, its line feed last.
std::span<const unsigned char> record_run();
void record_skip(size_t n);
