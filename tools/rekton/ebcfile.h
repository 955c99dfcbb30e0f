// The binary EBCDIC print file (option E): a header, then records of page
// number, line number and text.
#pragma once
#include "rekton/inbuf.h"

// Reads the header; answers the page length, which becomes the lines per form.
int readhdr(InBuf& in);
// Reads one record into its line of the form (lines of 150 bytes) and sets
// index: to lines when a new page begins (the record waits for the next form),
// else to 1. Answers 1, 0 at the end of input, -1 on a read error.
int getrec(InBuf& in, char* form, int lines, int& index);
