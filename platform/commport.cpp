/*
 * Waits for a descriptor to accept output within one fixed deadline, polling again after a signal
 * with only the time still left.
 */
#include "platform/commport.h"

#include "platform/signals.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

int wait_writable(int fd, int ms)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        pollfd p = {fd, POLLOUT, 0};
        int r = sig_poll(&p, 1, left < 0 ? 0 : static_cast<int>(left));
        // With ms 500 and a signal after 300, the next poll is given about 200; a negative ms
        // makes a single zero-time check.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        // An error or hang-up shows at the write that follows.
        return r > 0 ? 1 : 0;
    }
}
