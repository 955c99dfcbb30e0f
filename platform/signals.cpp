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
    volatile std::sig_atomic_t count = 0; // termination signals so far
    bool ending = false;
    volatile std::sig_atomic_t timer_ran_out = 0;
};

SigState ss;

// How long one wait of the end may hold it.
constexpr int end_wait_ms = 1000;

long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Only records the signal; the first one decides the exit code. The
// console's wait sleeps on its own pipe, which the wake-up reaches.
void on_end_signal(int sig)
{
    if (!ss.caught)
        ss.caught = sig;
    ss.count = ss.count + 1;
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
// that a reader has not let through within a second. It goes on firing
// after that, so a write begun just as the second ran out is cut too.
class EndWriteTimer {
public:
    EndWriteTimer() : deadline_(now_ms() + end_wait_ms)
    {
        ss.timer_ran_out = 0;
        struct sigaction sa = {};
        sa.sa_handler = [](int) { ss.timer_ran_out = 1; };
        sigemptyset(&sa.sa_mask);
        sigaction(SIGALRM, &sa, &before_);
        itimerval once = {{0, 10 * 1000}, {end_wait_ms / 1000, (end_wait_ms % 1000) * 1000}};
        setitimer(ITIMER_REAL, &once, nullptr);
    }
    ~EndWriteTimer()
    {
        int e = errno;
        itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &before_, nullptr);
        errno = e;
    }
    EndWriteTimer(const EndWriteTimer&) = delete;
    EndWriteTimer& operator=(const EndWriteTimer&) = delete;
    bool ran_out() const { return ss.timer_ran_out != 0; }
    int left_ms() const
    {
        long left = deadline_ - now_ms();
        return left < 0 ? 0 : static_cast<int>(left);
    }

private:
    long deadline_;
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
bool sig_end_running() { return ss.ending; }

void sig_end_check()
{
    if (!ss.caught || ss.ending || !ss.end)
        return;
    ss.ending = true;
    ss.end(ss.caught);
}

namespace {

bool end_due() { return ss.caught && !ss.ending && ss.end; }

timespec span(long ms) { return {ms / 1000, (ms % 1000) * 1000000L}; }

// A wait of the end: a second at most, and a further termination signal
// cuts it short; either way it gives up as a time-out (0). Other signals
// that interrupt it are waited through.
int end_poll(pollfd* fds, nfds_t n, int timeout_ms)
{
    long wait = timeout_ms < 0 || timeout_ms > end_wait_ms ? end_wait_ms : timeout_ms;
    long deadline = now_ms() + wait;
    std::sig_atomic_t seen = ss.count;
    for (;;) {
        long left = deadline - now_ms();
        timespec ts = span(left < 0 ? 0 : left);
        int r = ppoll(fds, n, &ts, nullptr);
        if (r >= 0 || errno != EINTR)
            return r;
        if (ss.count != seen)
            return 0;
    }
}

} // namespace

int sig_poll(pollfd* fds, nfds_t n, int timeout_ms)
{
    if (ss.ending)
        return end_poll(fds, n, timeout_ms);
    {
        EndSignalsHeld held;
        if (!end_due()) {
            timespec ts = span(timeout_ms);
            return ppoll(fds, n, timeout_ms < 0 ? nullptr : &ts, held.before());
        }
    }
    // The end does not run with the two signals held: a further one must
    // be able to cut its waits short.
    sig_end_check();
    return end_poll(fds, n, timeout_ms);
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
        int ready = sig_poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0) {
            // Only a wait of the end times out: it gives the read up.
            errno = ETIMEDOUT;
            return -1;
        }
        ssize_t got = read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

namespace {

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

// After a write that would have blocked: true when fd may take bytes
// again (or a signal came, for the caller to look at), false with errno
// when it never will or the end's wait ran out.
bool writable_again(int fd, int timeout_ms)
{
    pollfd p{fd, POLLOUT, 0};
    int r = sig_poll(&p, 1, timeout_ms);
    if (r < 0)
        return errno == EINTR;
    if (r == 0) {
        errno = EINTR;
        return false;
    }
    // Without POLLOUT it is gone (a reader that left); with it, the write
    // that follows tells.
    if (!(p.revents & POLLOUT)) {
        errno = p.revents & POLLNVAL ? EBADF : EPIPE;
        return false;
    }
    return true;
}

// A write of the end: a second at most, cut short by a further
// termination signal; every other signal is written through.
long end_write(int fd, const void* buf, unsigned long n)
{
    EndWriteTimer timer;
    std::sig_atomic_t seen = ss.count;
    for (;;) {
        long r = write(fd, buf, n);
        if (r >= 0 || (errno != EINTR && !would_block(errno)))
            return r;
        if (timer.ran_out() || ss.count != seen) {
            errno = EINTR;
            return -1;
        }
        if (errno != EINTR && !writable_again(fd, timer.left_ms()))
            return -1;
    }
}

} // namespace

long sig_write(int fd, const void* buf, unsigned long n)
{
    for (;;) {
        sig_end_check();
        if (ss.ending)
            return end_write(fd, buf, n);
        long r = write(fd, buf, n);
        if (r >= 0 || (errno != EINTR && !would_block(errno)))
            return r;
        // A descriptor left non-blocking waits as a blocking one would.
        if (errno != EINTR && !writable_again(fd, -1))
            return -1;
    }
}
