#include "print/spooler.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

struct spoolJob {
    int fd;      // the print command's standard input, or the output file
    pid_t child; // the print command; 0 for an output file
    uint32_t jobid;
    unsigned char* buffer;
    int count;
    int capacity;
};

namespace {

constexpr int SPOOL_BUFFER = 512;

bool write_all(int fd, const unsigned char* bytes, int n)
{
    while (n > 0) {
        ssize_t w = write(fd, bytes, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        bytes += w;
        n -= static_cast<int>(w);
    }
    return true;
}

// The child reports a failed exec through a close-on-exec pipe, so that a
// missing print command fails the open and not only the close.
pid_t start_lp(const char* printer, const char* document, int* input)
{
    int in[2], status[2];
    if (pipe2(in, O_CLOEXEC) < 0)
        return -1;
    if (pipe2(status, O_CLOEXEC) < 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(in[0], 0);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const char* argv[] = {"lp", "-d", printer, "-o", "raw", "-t", document, nullptr};
        execvp("lp", const_cast<char* const*>(argv));
        int e = errno;
        (void)!write(status[1], &e, sizeof e);
        _exit(127);
    }
    close(in[0]);
    close(status[1]);
    if (pid < 0) {
        close(in[1]);
        close(status[0]);
        return -1;
    }
    int e = 0;
    ssize_t r;
    while ((r = read(status[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    if (r > 0) {
        close(in[1]);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = e;
        return -1;
    }
    *input = in[1];
    return pid;
}

} // namespace

spoolJob* spool_open(const char* printer, const char* outfile, const char* document, uint32_t* jobid)
{
    if (!printer || !printer[0])
        return nullptr;
    int fd = -1;
    pid_t child = 0;
    if (outfile) {
        fd = open(outfile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return nullptr;
    } else {
        child = start_lp(printer, document ? document : "Zarnel document", &fd);
        if (child < 0)
            return nullptr;
    }
    auto* job = static_cast<spoolJob*>(std::calloc(1, sizeof(spoolJob)));
    if (!job) {
        close(fd);
        if (child > 0)
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        return nullptr;
    }
    job->fd = fd;
    job->child = child;
    // The job id of the print command is known only once it took the job.
    job->jobid = static_cast<uint32_t>(child > 0 ? child : fd + 1);
    job->buffer = static_cast<unsigned char*>(std::calloc(SPOOL_BUFFER, 1));
    job->capacity = job->buffer ? SPOOL_BUFFER : 0;
    if (jobid)
        *jobid = job->jobid;
    return job;
}

int spool_flush(spoolJob* job)
{
    int n = job->count;
    job->count = 0;
    if (n > 0 && !write_all(job->fd, job->buffer, n))
        return -1;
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
    if (close(job->fd) < 0)
        result = -1;
    if (job->child > 0) {
        int status = 0;
        pid_t r;
        while ((r = waitpid(job->child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result = -1;
    }
    std::free(job->buffer);
    std::free(job);
    return result;
}
