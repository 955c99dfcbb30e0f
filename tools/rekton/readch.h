// The byte reader of the chosen convention, with one byte of pushback.
#pragma once
#include <cstdio>

void readch_start(char option);
// The next byte (0-255), or -1 at the end of input.
int readch(FILE* in);
// Gives c back so that the next readch delivers it again.
void unreadch(int c);
