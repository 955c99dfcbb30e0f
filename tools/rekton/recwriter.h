// The record writer. Each build of rekton links one of its two forms:
// recfixed.cpp (fixed 150-byte lines) or reclines.cpp (trimmed lines ended by LF).
#pragma once
#include "rekton/outbuf.h"

const int formwidth = 150;

// Puts count form lines of formwidth bytes as one record into the output block.
void writerecord(OutBuf& out, const char* lines, int count);
