// rekton's command line: the option word, the form geometry, the record
// selection and the leading lines to drop.
#pragma once

struct RunSettings {
    char option = 0;         // convention: an upper-case letter, '2', '3', '8', or 0 for none
    bool ffdrop = true;      // a form-feed line that holds nothing else takes no line
    const char* filename = nullptr;
    int lines = 66;          // L, input lines per form
    int top = 0;             // T, lines dropped at the top of each form
    int bottom = 0;          // B, lines at the bottom that do not count
    int reclines = 66;       // K, lines per record
    bool allforms = true;
    long first = 0;          // 0-based indexes of the selected forms
    long last = 0;
    long skip = 0;           // S, input lines dropped before the first form
};

// Fills rs from the arguments. Returns 0, or 255 after the message for a
// wrong command line has gone to standard error.
int parse_cmdline(int argc, char** argv, RunSettings& rs);
