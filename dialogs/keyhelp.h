// The key help screen: the terminal's key functions with the keys that
// currently produce them.
#pragma once
#include <cstddef>

constexpr int KEYFN_ROWS = 27;

// Shows the screen until Enter; a call while it shows does nothing.
void keyhelp();

// The key text of help row i: the label of the first key-table row with
// its function value, else its default key text. Null when i is no row.
const char* keyfn_keys(int i);

// Copies row i's key text into text and, when given, its default key text
// into deflt (both cut to their sizes). 0 when i is no row, else 1.
int keyfn_row(char* text, size_t textsize, char* deflt, size_t deflsize, int i);

// Replaces the display name of the first row with the function value; a
// null name clears it. Returns the row's index, or KEYFN_ROWS when none has it.
int keyfn_setname(int value, const char* name);
