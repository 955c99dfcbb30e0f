// The operator's side of the error report: the cleared screen, the bell,
// the report text, the answer prompt and the hardcopy.
#pragma once

// Makes the report use the screen (called by initialisation).
void errscreen_install();
int errreport_screen(const char* msg, int allow_cancel);

void errkey_init();
const char* errkey_prompt(int allow_cancel);
int errkey_map(int key);
void flushin();
void errhardcopy(const char* msg);
void stdout_release();
void stdout_reopen();
