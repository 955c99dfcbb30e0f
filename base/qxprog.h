// The product's directory set: PROG, DATA and DIR.
#pragma once
#include <string>

const char* progdir();
const char* datadir();
const char* dirdir();
const char* datadir_dir();
const char* tempdir();
int file_exists(const char* path);
void load_paths();
// QX + word, else ZR + word, from the environment, copied whole into buf;
// none when neither is set.
const char* env_dir(std::string& buf, const char* word);
// The drive form "X:" of a one-letter value, into buf (3 bytes); 0 for any
// other value. Linux has no drives, so the directories do not take it.
int drive_colon(const char* value, char* buf);

// Tests cannot write "/zrpath": they point the loader at a file of their own.
void qxprog_set_zrpath_for_test(const char* path);
