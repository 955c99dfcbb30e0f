// Settings from the environment and the configuration file; the process environment.
#pragma once
#include <cstdio>

// getsetting takes no fallback; the three getters below take def as a second argument.
const char* getsetting(const char* name);
int getyesno(const char* name, int def);
const char* getsetting_def(const char* name, const char* def);
int getnumber(const char* name, int def);

int cfg_open(int update);
int cfg_set(const char* name, const char* value);
int cfg_write();
int cfg_close();
int cfg_find(const char* name);
// Reads from a stdio stream given by the caller; append is passed as an int flag.
int cfg_readlines(int append, FILE* stream);
int cfg_read_default();
void cfg_free();

char** env_find(const char* name);
int env_count();
const char* env_set(const char* name, const char* value);
void env_unset(const char* name);
const char* skip_blanks(const char* text);
