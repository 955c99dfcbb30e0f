/*
 * Holds the single process-wide error state and the two shared text buffers. seterr fills the
 * number, handle and file in one call, and errstate_clear empties the report fields and errno at
 * once.
 */
#include "base/errstate.h"

#include <cerrno>
#include <cstdio>

ErrState errstate = {};
char msgbuf[256];
char scratchbuf[260];

void errfile_set(const char* path)
{
    std::snprintf(errstate.errfile, sizeof errstate.errfile, "%s", path ? path : "");
}

void seterr(int num, int sub, const char* file)
{
    errstate.errnum = num;
    errstate.errsub = sub;
    if (file)
        errfile_set(file);
}

void errstate_clear()
{
    errno = 0;
    errstate.errnum = 0;
    errstate.errsub = 0;
    errstate.errfile[0] = '\0';
    errstate.erredit = "";
    errstate.argtext = "";
    errstate.detail = "";
    errstate.kind = 0;
    errstate.lineno = 0;
    errstate.function = 0;
    errstate.extra = nullptr;
}
