// User edits: the edits files, the user edit table and the pattern matcher
// that checks and rewrites a field against a user edit's pattern.
#pragma once

struct editdef {
    char name[8];        // NUL-terminated, at most 7 characters
    const char* pattern; // NUL-terminated
};

// The user edit table, ended by an all-zero row; none before the first load.
extern editdef* useredits;

// The cursor at which the next field input starts; a failed pattern check
// leaves the first position that did not match.
extern int fldstartpos;

// Builds the table from the data file's edits file and the global one;
// the size of the pattern block, or 0 when neither file opened.
int loadedits(const char* dataname);
// The operator message of a user edit's pattern, or none.
const char* editmsg(int code);
// 1 when the field matches (and is rewritten), else 0; sets fldstartpos.
int patcheck(char* field, int width, const char* pattern);

// The matcher's pieces, on the state of the check that runs.
int patmatch(char*& in, int& rem, const char* ps, const char* pe);
void patcopy(char*& in, int& rem);
const char* patfind(const char* start, const char* end, char c);
const char* patclose(const char* open, const char* end, char kind);
int patcmp(const char* in, int rem, const char* lit, int len, int nocase);
const char* skippast(const char* text, char c);
