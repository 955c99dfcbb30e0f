// Running an external command as a child program and waiting for it, with
// the console title kept, the client told, an optional pause after the run
// and a report on the screen when the run fails.
#pragma once

// The child's exit code (0 or above); -1 when it cannot be started or
// waited for; -N when it died by signal N. A missing command gives 0.
// pause: a markup text shown after the run, or none.
long runcmd(const char* command, const char* pause);
long runsys(const char* command);

// The environment as one block: each "name=value" with its terminator, one
// more terminator at the end; allocated with malloc, none when memory
// cannot be had.
char* mkenvblock(char** environment);
