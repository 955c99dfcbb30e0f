// The print spooler: a job for a named printer goes to the local print
// command ("lp -d PRINTER -o raw") as a raw job on its standard input; a job
// for the local printer goes to the print service's default destination
// ("lp -o raw").
#pragma once
#include <cstdint>

struct spoolJob;

// None when the printer is unknown to the print service, or the print
// command cannot be started (or the output file opened). A printer of none
// is the service's default destination; none when there is no default.
spoolJob* spool_open(const char* printer, const char* outfile, const char* document, uint32_t* jobid);
// 0, or -1 when a write failed or the print command did not take the job.
int spool_close(spoolJob* job);
int spool_flush(spoolJob* job);
int spool_putc(spoolJob* job, unsigned char byte);
