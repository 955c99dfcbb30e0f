// The open-file table: the path behind every descriptor above 2 that the
// file wrappers opened, through which error reports name the file.
#pragma once

constexpr int FTAB_SIZE = 512;

// A full table is reported (error 13, "File Table Full"); the descriptor
// stays open, unrecorded. Descriptors 0 to 2 are never recorded.
void ftab_add(int fd, const char* path);
void ftab_del(int fd);
// The path behind a plain or virtual handle, or none.
const char* ftab_name(int handle);
// Calls f for each entry with a handle above 0, in table order.
void ftab_each(void (*f)(int handle, const char* path, void* arg), void* arg);
