// Code page 437 and Unicode. Codes 1 to 31 stand for the glyphs that a PC
// screen shows for them (smileys, suits, arrows), 127 for the house; code
// 0 is the blank cell.
#pragma once
#include <cstddef>

// The character shown for a code.
char32_t cp437_to_unicode(unsigned char c);
// The code that shows u, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t u);
// Writes the UTF-8 form of the character shown for c (1 to 3 bytes, never
// a control byte; code 0 gives a blank) and returns its length.
int cp437_to_utf8(unsigned char c, char out[4]);
// Encodes a code point as UTF-8 (1 to 4 bytes); 0 for one out of range.
int utf8_encode(char32_t u, char out[4]);
