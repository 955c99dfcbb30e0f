// Date texts in the twelve layouts of the date edits, and day numbers.
#pragma once

#include <cstdint>
#include <ctime>

// Character positions per layout (row = code - 21): century digits, year
// tens and units, month tens and units, day tens and units, two separators;
// -1 where the layout has none.
extern const int16_t datelayout[12][10];

// "/OV" padded with blanks to ten characters.
extern const char* const dateovmark;

int centmark();
int century(int year);
const char* centtext(int year);
int blankov();

int isleap(int year);
int monthdays(int month, int year);
int leapdays(int year1, int year2);
int daysfrom(int y1, int m1, int d1, int y2, int m2, int d2);
// Day number (days from 1 January 1983) of the local date of t.
int todaynum(time_t t);

int dateindex(int code);
int dateparts(const char* text, int code, int* year, int* month, int* day);
int datevalid(const char* text, int code);
int datenum(const char* text, int code);
const char* datetext(int daynum, char* buf, int code);
int datemake(char* buf, int code, int year, int month, int day);
const char* dateconv(const char* src, char* dest, int srccode, int destcode);
int datecmp(const char* a, const char* b, int codea, int codeb);
const char* dateadd(const char* text, int n, int code);
int datediff(const char* a, const char* b, int codea, int codeb);
