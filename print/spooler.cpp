#include "print/spooler.h"

#include "platform/process.h"
#include "platform/signals.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

struct spoolJob {
    int fd;      // the print command's standard input, or the output file
    ProcFeed lp; // the print command; no pid for an output file
    uint32_t jobid;
    unsigned char* buffer;
    int count;
    int sent; // of the count: the end may flush again what a flush it cut short left
    int capacity;
};

namespace {

constexpr int SPOOL_BUFFER = 512;

bool write_all(int fd, const unsigned char* bytes, int n)
{
    while (n > 0) {
        long w = sig_write(fd, bytes, static_cast<unsigned long>(n));
        if (w <= 0)
            return false;
        bytes += w;
        n -= static_cast<int>(w);
    }
    return true;
}

// Closes where the job goes; false when the close failed or the print
// command did not take the job.
bool end_output(int fd, ProcFeed& lp)
{
    if (lp.pid < 0)
        return close(fd) == 0;
    long code = 0;
    return proc_end_feed(lp, &code) && code == 0;
}

// The print service knows the queue ("lpstat -p QUEUE" succeeds); checked
// before a job starts, so that an unknown queue fails the open.
bool queue_known(const char* printer)
{
    std::string out;
    long code = -1;
    return proc_run_output({"lpstat", "-p", printer}, &out, &code) && code == 0;
}

// The print service names a default destination ("lpstat -d" says
// "system default destination: NAME", else "no system default destination").
bool default_known()
{
    std::string out;
    long code = -1;
    if (!proc_run_output({"lpstat", "-d"}, &out, &code) || code != 0)
        return false;
    size_t colon = out.find(':');
    return colon != std::string::npos && out.find_first_not_of(" \t\r\n", colon + 1) != std::string::npos;
}

} // namespace

spoolJob* spool_open(const char* printer, const char* outfile, const char* document, uint32_t* jobid)
{
    int fd = -1;
    ProcFeed lp;
    const char* title = document ? document : "Zarnel document";
    if (outfile) {
        fd = open(outfile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return nullptr;
    } else {
        if (printer ? !printer[0] || !queue_known(printer) : !default_known())
            return nullptr;
        if (printer)
            lp = proc_start_feed({"lp", "-d", printer, "-o", "raw", "-t", title});
        else
            lp = proc_start_feed({"lp", "-o", "raw", "-t", title});
        if (lp.pid < 0)
            return nullptr;
        fd = lp.input;
    }
    auto* job = static_cast<spoolJob*>(std::calloc(1, sizeof(spoolJob)));
    if (!job) {
        end_output(fd, lp);
        return nullptr;
    }
    job->fd = fd;
    job->lp = lp;
    // The job id of the print command is known only once it took the job.
    job->jobid = static_cast<uint32_t>(lp.pid > 0 ? lp.pid : fd + 1);
    job->buffer = static_cast<unsigned char*>(std::calloc(SPOOL_BUFFER, 1));
    job->capacity = job->buffer ? SPOOL_BUFFER : 0;
    if (jobid)
        *jobid = job->jobid;
    return job;
}

int spool_flush(spoolJob* job)
{
    while (job->sent < job->count) {
        long w = sig_write(job->fd, job->buffer + job->sent, static_cast<unsigned long>(job->count - job->sent));
        if (w <= 0) {
            job->count = job->sent = 0;
            return -1;
        }
        job->sent += static_cast<int>(w);
    }
    job->count = job->sent = 0;
    return 0;
}

int spool_putc(spoolJob* job, unsigned char byte)
{
    if (job->capacity == 0)
        return write_all(job->fd, &byte, 1) ? 0 : -1;
    if (job->count >= job->capacity && spool_flush(job) < 0)
        return -1;
    job->buffer[job->count++] = byte;
    return 0;
}

int spool_close(spoolJob* job)
{
    int result = spool_flush(job);
    if (!end_output(job->fd, job->lp))
        result = -1;
    std::free(job->buffer);
    std::free(job);
    return result;
}
