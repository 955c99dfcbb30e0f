// The line reader of the carriage-control conventions.
#pragma once
#include "rekton/inbuf.h"

void ccline_start(char option, bool ffdrop);
// Fills buf (NUL-terminated, at most size - 1 bytes) with the next line for
// form line index; null when the input has ended and nothing was read.
char* getccline(char* buf, int size, InBuf& in, int index);
// The first vertical-tab stop at or after index, or index when none is left.
int nextvt(int index);
