#include "platform/signals.h"

#include "platform/term.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

struct SigState {
    void (*end)(int sig) = nullptr;
    volatile std::sig_atomic_t caught = 0;
    bool ending = false;
};

SigState ss;

constexpr int end_write_wait_ms = 1000;

// Only records the signal; the first one decides the exit code. The
// console's wait sleeps on its own pipe, which the wake-up reaches.
void on_end_signal(int sig)
{
    if (!ss.caught)
        ss.caught = sig;
    con::wake_input();
}

void set_disposition(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// SIGTERM and SIGHUP held from the check to the wait, so that one coming
// in between interrupts the wait instead of being missed by both.
class EndSignalsHeld {
public:
    EndSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
    const sigset_t* before() const { return &before_; }

private:
    sigset_t before_;
};

// Once the end runs, its writes are bounded: SIGALRM interrupts a write
// that a reader has not let through within a second.
class EndWriteTimer {
public:
    explicit EndWriteTimer(bool on) : on_(on)
    {
        if (!on_)
            return;
        struct sigaction sa = {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sigaction(SIGALRM, &sa, &before_);
        itimerval once = {{0, 0}, {end_write_wait_ms / 1000, (end_write_wait_ms % 1000) * 1000}};
        setitimer(ITIMER_REAL, &once, nullptr);
    }
    ~EndWriteTimer()
    {
        if (!on_)
            return;
        int e = errno;
        itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &before_, nullptr);
        errno = e;
    }
    EndWriteTimer(const EndWriteTimer&) = delete;
    EndWriteTimer& operator=(const EndWriteTimer&) = delete;

private:
    bool on_;
    struct sigaction before_ = {};
};

} // namespace

void sig_startup(void (*end)(int sig))
{
    ss.end = end;
    set_disposition(SIGCHLD, SIG_DFL);
    set_disposition(SIGWINCH, SIG_DFL);
    // A reader that leaves (a print command, a FIFO, a client) is a failed
    // write, not the end of dalvo; children get the default back.
    set_disposition(SIGPIPE, SIG_IGN);
    // No SA_RESTART: a blocking call that the signal interrupts returns.
    set_disposition(SIGTERM, on_end_signal);
    set_disposition(SIGHUP, on_end_signal);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int sig_ending() { return ss.caught; }

void sig_end_check()
{
    if (!ss.caught || ss.ending || !ss.end)
        return;
    ss.ending = true;
    ss.end(ss.caught);
}

int sig_poll(pollfd* fds, nfds_t n, int timeout_ms)
{
    EndSignalsHeld held;
    sig_end_check();
    timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    return ppoll(fds, n, timeout_ms < 0 ? nullptr : &ts, held.before());
}

long sig_read(int fd, void* buf, unsigned long n)
{
    // poll() passes over a negative descriptor; read() refuses it.
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (sig_poll(&p, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        ssize_t got = read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

long sig_write(int fd, const void* buf, unsigned long n)
{
    for (;;) {
        sig_end_check();
        long r;
        {
            EndWriteTimer timer(ss.ending);
            r = write(fd, buf, n);
        }
        if (r >= 0 || errno != EINTR)
            return r;
        if (ss.ending)
            return -1;
    }
}
