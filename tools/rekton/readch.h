// The byte reader of the chosen convention, with one byte of pushback.
#pragma once
#include "rekton/inbuf.h"

#include <span>

void readch_start(char option);
// The next byte (0-255), or -1 at the end of input.
int readch(InBuf& in);
// Gives c back so that the next readch delivers it again.
void unreadch(int c);
// The bytes that readch would deliver next, as far as they can be had at
// once; empty when the next byte must come through readch.
std::span<const unsigned char> readch_run(InBuf& in);
// Takes n bytes of the run as delivered.
void readch_skip(InBuf& in, size_t n);
