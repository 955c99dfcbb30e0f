// Word capitalisation of name-like fields, and two small field helpers.
#pragma once

// Capital first letters, the rest lowered, with Roman numerals and name
// particles ("MacKelby") kept.
char* uplowfld(char* field, int width);
// Capital first letters, the rest as typed.
char* lowup(char* field, int width);
char* capwords(char* field, int width, int uplow);
void capword(char* word, int n);
int isroman(const char* word, int n);
int particle(const char* word, int n);

int upcasebuf(char* buf, int n);
// The first occurrence of c among the n characters, or none.
const char* findchar(const char* buf, int n, int c);
// Decimal digits of the value, one more for a minus sign.
int numdigits(int value);
