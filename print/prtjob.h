// Print jobs: opening, writing, paging and closing the current job, to the
// screen, standard output, a file or device, or the print spooler.
#pragma once
#include "base/abortpt.h" // a failed write throws AbortJump where an abort point is armed
#include "print/prtstack.h"

extern int prtCancel;

prtRec* prtOpen();
// 0, or -1 with the error state set when the last output or the close failed.
int prtClose();
void prtChar(unsigned char c);
void prtNewLine();
void prtString(const char* text);
void prtBytes(const char* bytes, int n);
void prtMsgBuf();
void prtRawChar(unsigned char c);
// A failed flush is a failed write: the fatal path.
void prtFlush();
// Forgets the record's job without closing it: a record below that shares
// the job keeps it.
void prtForgetJob(prtRec* rec);
void prtNewPage();
int prtHeader(const char* title);
int prtEnd();
void prtInit();
void prtReset();
void prtUncancel();
void prtCopy(prtRec* rec);
void prtPageCopy(const prtRec* rec);
void prtSave();
prtRec* prtSetCode(int command, const char* text);
void prtPrinting(int row);
void prtPause(int final);
int prtNotReady();
void prtPostPrint(const char* path);
int prtIsDevice(const char* name);
int prtIsRemote(int handle);
void prtLocal(int on);
int prt_error_ok();

// The exit mark: screen pauses do not wait while the program ends.
void prt_set_exiting(int on);
// The command runner for the post-print command; the menu layer installs
// its own. Without one the command runs through the platform layer.
using PrtRunHook = long (*)(const char* command);
void prt_set_runsys(PrtRunHook hook);
