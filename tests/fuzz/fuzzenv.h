// What the fuzz targets of the runtime share: a private product tree that
// PROG, DATA and DIR point at, files written into it, every module fresh and
// the screen on a memory console.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An input that waited for a key when none was left.
struct FuzzNoMoreKeys {};

// The tree's directory; made at the first call, removed at exit.
const std::string& fuzz_tree();
// Writes the bytes to a file under the tree (its folders made) and returns its path.
std::string fuzz_write(const std::string& rel, const uint8_t* data, size_t size);
// Every module back to its start, errors reported to nobody, the console a
// fresh memory console in program mode.
void fuzz_screen();
// Enter for every message box that comes: more keys stuffed while few are left.
void fuzz_answer_boxes();
// A print job into a file of the tree, with the dictionary named and every
// message box on the way answered; false when it did not open.
bool fuzz_print_open(const char* dict);
// The bytes up to the first NUL, as a text.
std::string fuzz_text(const uint8_t* data, size_t size);
