// The process-wide error state and the shared text buffers.
#pragma once

struct ErrState {
    int errnum;          // 0 none, -1 system error, >0 the system's own error number
    int ctxflag;         // show the processing context
    int lineno;          // line number of the processing text (0: not shown)
    int errsub;          // as a rule the handle of the file concerned
    int function;        // 1..13: which product program runs on the file (error 41)
    int kind;            // 1 Automatic, 2 Input, 3 Output
    int argc;            // command line shown for error 27
    char** argv;
    int noflush;         // neither discard keys nor clear the screen
    int stdout_released; // standard output closed to free a handle
    int printing;        // errout sends stream output to the print job
    const char* extra;   // extra line under the message, or none
    const char* erredit; // edit name for errors 34, 35, 40, or none
    const char* argtext;
    const char* detail;
    const char* hcheading;
    const char* err19;
    char errfile[512];
    const char* linetext;
    int caret;
};

extern ErrState errstate;

// The field names that the rest of the system uses directly.
inline int& errnum = errstate.errnum;
inline int& errsub = errstate.errsub;
inline char (&errfile)[512] = errstate.errfile;
inline const char*& erredit = errstate.erredit;

extern char msgbuf[256];
extern char scratchbuf[260];

// Sets errnum, errsub and errfile (copied, cut to fit) in one step.
void seterr(int num, int sub, const char* file);
// Clears the state as the end of a report does.
void errstate_clear();
// Bounded copy into errfile.
void errfile_set(const char* path);
