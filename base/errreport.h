// The error report, its log, the error message file and the date texts.
#pragma once
#include <cstdio>

int qxerror(const char* msg, int allow_cancel);
void showerr(FILE* target, const char* msg);
void errout(FILE* target);
void showerr_syserr(FILE* target, const char* path);
const char* errtext(int num);
void showerr_openfiles(FILE* target);
void showerr_context(FILE* target);
void showerr_detail(FILE* target);
void errlog_open();
void errlog(const char* text);
void errlog_close();
int errmsgtext(FILE* target, int num, int cls);
int PRMESSG(FILE* target, const char* marker, const char* path);
char* msgmarker(char* buf, int num, int cls);
int ismarker(const char* line);
const char* datestr();
const char* timestr();
const char* datetimestr();
int errbox(const char* msg);
// The report in progress is of a system error "too many open files".
bool saved_emfile();
