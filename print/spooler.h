// The print spooler: a job for a named printer goes to the local print
// command ("lp -d PRINTER -o raw") as a raw job on its standard input.
#pragma once
#include <cstdint>

struct spoolJob;

// None when the print command cannot be started (or the output file opened).
spoolJob* spool_open(const char* printer, const char* outfile, const char* document, uint32_t* jobid);
// 0, or -1 when a write failed or the print command did not take the job.
int spool_close(spoolJob* job);
int spool_flush(spoolJob* job);
int spool_putc(spoolJob* job, unsigned char byte);
