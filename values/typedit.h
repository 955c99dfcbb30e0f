// Edit names and codes, and the check of a field's text against its edit.
#pragma once

// Built-in edit names by code 0 to 49; a row without a name starts with NUL.
extern const char edittab[50][6];

int edittype(const char* name);
const char* editname(int code);
int useredit(const char* name);
// 1 when the field passes (it may have been rewritten into its normal form).
int editcheck(char* field, int width, int code);
int timecheck(char* field, int width, int code);
int datecheck(char* field, int width, int code);
int timelen(int code);
int datelen(int code);
int datesplit(const char* field, int width, int code, int* first, int* second, int* third, char* sep1, char* sep2);
int isspacenul(int c);
int isdigblank(const char* buf, int n);
