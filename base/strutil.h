// String and blank-padded field helpers.
#pragma once
#include <cstddef>
#include <cstdint>

const char* strfind(const char* needle, const char* text);
int wordlen(const char* text);
int cmdwordlen(const char* text);
// Copies the texts (ended by nullptr) one after the other into dest of
// size bytes, cut to fit; returns the address of the terminator.
char* strcat_list(char* dest, size_t size, ...);
void padcopy(const char* src, char* dest, int n);
char* copyn(const char* src, int n, char* dest);
int imin(int a, int b);
int imax(int a, int b);
void setlastch(char* text, int c);
int trimlen(const char* field, int n);
void rjust(char* field, int n);
void ljust(char* field, int n);
void copy4(uint32_t value, void* dest);
uint32_t load4(const void* src);
void setmem(void* addr, int n, int byte);
uint32_t rotl(uint32_t value, int n); // n taken modulo 32
int atoin(const char* text, int n);
// Leading white space, an optional sign, then decimal digits up to the first
// other character, in 32-bit arithmetic; no digits give 0.
int decimal_value(const char* text); // saturates at the int range
// Right-justifies the value in an n-character field of blanks. A positive
// value too wide for the field keeps its last n digits; a negative one fills
// the field with "*" rather than lose its sign. Returns the first character
// written.
char* itoan(long value, char* field, int n);
int splitfields(char* text, int sep, char** fields, int max);
