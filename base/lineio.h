// Line reader and writer for every text file of the system.
#pragma once
#include <cstdio>
#include <string>

// Reads the next line, without its line end (LF, CR or CR LF), into buf:
// at most n-1 characters, the rest of a longer line coming as the next line.
// Ctrl-Z ends the file; a last line without a line end is returned. None,
// with errnum -1, when the file ends before anything is read; n < 2 reads
// nothing and gives none.
char* readln(char* buf, int n, FILE* stream);

// The same, also telling whether a line end came with the line (not when
// the file ended it or a long line was cut), and leaving errnum alone: for
// readers to whom the end of the file is no error. A long line cut right
// before its line end gives an empty line with ended set next.
char* readln(char* buf, int n, FILE* stream, bool& ended);

// The same for a whole line of any length, which a caller must not split
// into two lines; false at the end of the file.
bool readline(FILE* stream, std::string& line);

// Writes the text and CR LF; none, with errnum -1, when a write fails.
const char* writeln(const char* text, FILE* stream);
