// Record and file locks: no-ops on this platform, they always succeed.
#pragma once

// Lock modes, in the order of the C runtime's locking calls.
enum LockMode { LK_UNLCK, LK_LOCK, LK_NBLCK, LK_RLCK, LK_NBRLCK };

int lockrgn(int fd, int mode, long length);
// Tries a 1-byte lock far beyond any data; leaves the position at 0.
int trylockfile(int fd);
void unlockall();
