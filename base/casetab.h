// Character tables (code page 437 by default) and the comparisons built on them.
#pragma once

// Loads a character-set file: a path when the name holds a slash or a
// backslash, else PROG/zr/lib/NAME.col. 0 on success, -1 on failure
// (error 72 when the file is too short).
int load_colfile(const char* name);

// Bytes are passed as 0-255 (unsigned char); any other value, a key code,
// comes back unchanged.
int upcase(int c);
int locase(int c);

// These look at the low byte of their argument only.
int isupcase(int c);
int islocase(int c);
int isalnumc(int c);
int isnamechr(int c);
int iswildchr(int c);

int isfilechr(int c); // 0 for 256 and above; a negative value counts as its low byte
int isdigitc(int c);
int alwaystrue(int c);

int ustreq(const char* a, const char* b);
int ustrcmp(const char* a, const char* b);
int ustrncmp(const char* a, const char* b, int n);
int ucmp(const char* a, const char* b);
int uncmp(const char* a, const char* b, int n);
int prefix_eqi(const char* text, const char* prefix);
int word_eqi(const char* text, const char* word);
char* upcase_n(char* buf, int n);

// The collation weight of a character (set by a character-set file).
int collate(int c);
