// Small text measures of the form step.
#pragma once

// Length of text without its trailing blanks.
int trimblanks(const char* text);
// Length of text without trailing blanks, control characters and bytes of 0x80 and above.
int trimctl(const char* text);
bool contains(const char* text, const char* part);
