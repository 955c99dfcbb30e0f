// File wrappers. Every file they open is close-on-exec, so that none leaks
// into a child program. Binary and text mode are the same on Linux; the
// mode letter is kept because callers ask for one or the other.
#pragma once
#include "base/filetab.h"
#include "base/swapfile.h"

#include <cstdio>
#include <sys/types.h>

// Opens that fail for lack of descriptors (EMFILE) are tried once more,
// after the least recently used swappable file (three for xfopen) was closed.
int xopen(const char* path, int flags, int mode = 0666);
int xcreat(const char* path, int mode);
int xclose(int handle);
FILE* xfopen(const char* path, const char* mode);
FILE* xfopen_text(const char* path, const char* mode);
int xfclose(FILE* stream);
ssize_t xread(int handle, void* buf, size_t count);
ssize_t xwrite(int handle, const void* buf, size_t count);
off_t xlseek(int handle, off_t offset, int origin);
long filelen(int handle);

// The mode of the last stream open with its mode letter, e.g. "rb" or "rt".
const char* xfopen_last_mode();
