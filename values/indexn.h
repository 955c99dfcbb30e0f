// Exact decimal numbers of 16 integer digits and 8 decimals, one digit a byte.
#pragma once

// Byte 0 is the sign digit (0 or 9, negatives in ten's complement over all
// 25 digits) or an error status; bytes 1 to 16 the integer digits, 17 to 24
// the decimals.
struct decnum {
    unsigned char d[25];
};

enum : unsigned char {
    NUM_DIVZERO = 254, // "/D0"
    NUM_OVERFLOW = 255 // "/OV"
};

struct NumState {
    int numerror;  // the last parse met a malformed text
    int numcommas; // the parse also checks the width that commas would take
};

extern NumState numstate;

inline int& numerror = numstate.numerror;
inline int& numcommas = numstate.numcommas;

// Parses a counted field of width characters; 0 when the record is left in
// an error state. A null text is zero.
int numparse(const char* text, int width, decnum* out);
// Writes the number right-justified into a blank-padded field under a number
// edit code; 0 when an error marker was written instead.
int numfmt(const decnum* rec, char* field, int width, int code);
// numfmt with the code d + 10: d from -1 (floating) to 8.
int numformat(const decnum* rec, char* field, int width, int d);

void numneg(decnum* rec);
// Rounds half up at the digit p: the carry runs through at most n digits in
// front of it.
void numround(unsigned char* p, int n);
int numadd(decnum* a, const decnum* b);
int numsub(decnum* a, const decnum* b);
int nummul(decnum* a, const decnum* b);
int numdiv(decnum* a, const decnum* b);
int numsign(const decnum* rec);
int numerrs(decnum* a, const decnum* b);
int numtoint(const decnum* rec);
void inttonum(int value, decnum* out);

// Add (subtract) the n digits ending at b to (from) the n digits ending at
// a; the result is the carry (borrow) out of the first of them.
int digadd(unsigned char* a, const unsigned char* b, int n);
int digsub(unsigned char* a, const unsigned char* b, int n);
