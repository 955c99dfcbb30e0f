// The product's directory set: PROG, DATA and DIR.
#pragma once
#include <cstddef>

const char* progdir();
const char* datadir();
const char* dirdir();
const char* datadir_dir();
const char* tempdir();
int file_exists(const char* path);
void load_paths();
char* env_dir(char* buf, size_t size, const char* word);
int drive_colon(const char* value, char* buf);

// Tests cannot write "/zrpath": they point the loader at a file of their own.
void qxprog_set_zrpath_for_test(const char* path);
