// Swapped (virtual) handles: descriptors that may be closed while the
// process runs out of handles and are reopened on their next use. A
// virtual handle is 0x8000 ORed with its slot's 1-based number; any other
// handle is a plain descriptor and passes through unchanged.
#pragma once

constexpr int SWAP_BIT = 0x8000;

bool swap_is_virtual(int handle);

void swapgrow();
// -1 with errno EMFILE when all 32767 slots that a handle can name are taken.
int swapreg(int fd, const char* path);
// Closes the least recently used open file behind a virtual handle,
// remembering its offset for the reopen; 1 when one was closed.
int swapclose();
int swapdrop(int handle);
const char* swapname(int handle);
// The real descriptor; a swapped-out file is reopened at the offset it had.
// -1 for a virtual handle that names no registered file (errno EBADF).
int swapfd(int handle);
void swapsetro(int handle, int flag);
int swapgetro(int handle);
