// Paths and names of a data file's component files.
#pragma once

char* datafilepath(const char* root, const char* name, const char* comp, const char* qual);
char* filepath(const char* name, const char* comp);
char* filepath_alt(const char* name, const char* comp);
char* comppath(const char* name, const char* comp);
char* fileroot();
const char* compname(int kind, const char* name);
const char* compwild(int kind);
int isdatafile(const char* name);

void set_comppath_alt(int flag);
void set_filepath_qual(const char* qual); // one-shot qualifier

extern const char* const compfiles[10];
