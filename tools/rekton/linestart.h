// What each convention makes of the first byte of an input line.
#pragma once
#include "rekton/inbuf.h"

// The line that getccline is building, and what the rule asks of the lines after it.
struct LineWork {
    char* buf;
    int size;
    int len;
    int index;     // form line about to be filled
    int blanks;    // blank lines to deliver after this line
    bool carry;    // a blank opens the next line
    bool rest;     // the next line is the rest of this input line, without a rule
};

enum class Start { goes_on, done, dropped };

void linework_store(LineWork& w, int c);

void linestart_setup(char option);
// Applies the convention's rule to c, the first byte of a line; may read on through readch.
Start linestart(InBuf& in, int c, LineWork& w);
