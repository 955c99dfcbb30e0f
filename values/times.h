// Time texts (TIME, HMS, HM) and their conversions to and from seconds.
#pragma once

// Splits "[-]H[:M[:S]]" (':' or '.' between the parts); the number of parts
// read, or 0 when no hours could be read. A negative time negates all three.
int timeparts(const char* text, long* hours, long* minutes, long* seconds);
// The text's seconds, kept within the int range; 0 when nothing was read.
int timesecs(const char* text);
// Copies n characters with 0x01 read as ':' and terminates dest (n + 1 bytes).
void colonize(const char* src, int n, char* dest);
// The seconds of a time field, or of a number field of hours.
int fieldsecs(const char* field, int width, int code);
// Writes the seconds into a blank-padded field in the code's form; "/OV" at
// the left end when they do not fit.
char* secsfield(int seconds, char* field, int width, int code);
// Blanks the trailing decimal zeros (and a bare point) of a number text.
void trimzeros(char* text);
