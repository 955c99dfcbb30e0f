// The signal state dalvo runs with, and the orderly end that SIGTERM and
// SIGHUP ask for. A parent may leave any disposition and mask behind and
// both survive exec: an ignored SIGCHLD lets the kernel reap the children
// that proc_wait waits for, a blocked SIGTERM never arrives.
#pragma once
#include <poll.h>

// Sets what dalvo depends on, whatever the parent left: SIGCHLD and
// SIGWINCH at their defaults (the terminal backend installs its SIGWINCH
// and SIGINT handlers when it opens), SIGPIPE ignored, SIGTERM and SIGHUP
// recorded for the end, and no signal blocked. end(sig) is the orderly
// end; it does not return.
void sig_startup(void (*end)(int sig));

// The termination signal that came, 0 when none.
int sig_ending();

// The end has begun: waits are bounded and nothing asks the operator.
bool sig_end_running();

// A wait calls this before it blocks and when a signal woke it: a
// termination signal that came starts the end. Once the end runs, later
// calls return.
void sig_end_check();

// poll() as a wait of dalvo's: a termination signal that comes before or
// during it starts the end, which runs with no signal held. Any other
// signal gives -1 with EINTR. Once the end runs, a wait lasts a second at
// most and a further termination signal cuts it short: it then gives 0,
// as a time-out does.
int sig_poll(pollfd* fds, nfds_t n, int timeout_ms);

// read() from a descriptor that may have to be waited for, as sig_poll
// waits; interrupting signals are read through. A read the end gave up
// gives -1 with ETIMEDOUT.
long sig_read(int fd, void* buf, unsigned long n);

// write() to a descriptor whose reader may stop taking bytes: a
// termination signal that interrupts it starts the end, other signals are
// written through, and a descriptor left non-blocking is waited for as
// long as a blocking write would wait; a reader that is gone fails it.
// Once the end runs, a write that its reader has not let through within a
// second, or that a further termination signal interrupts, is given up
// (-1, EINTR): a reader that never reads cannot hold the end. The write is
// not polled for first: poll counts a small pipe full while a write still
// fits.
long sig_write(int fd, const void* buf, unsigned long n);
