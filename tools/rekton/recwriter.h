// The record writer. Each build of rekton links one of its two forms:
// recfixed.cpp (fixed 150-byte lines) or reclines.cpp (trimmed lines ended by LF).
#pragma once

const int formwidth = 150;

// Writes count form lines of formwidth bytes as one record; false when a write falls short.
bool writerecord(int fd, const char* lines, int count);
