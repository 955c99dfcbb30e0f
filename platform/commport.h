// Communication ports: the write time-out of a print destination.
#pragma once

// Waits until the descriptor takes output, at most ms milliseconds: 1 ready,
// 0 the time ran out, -1 the wait failed (errno). The device's own modes are
// left alone: its read time-outs (VTIME, VMIN) are no bound on writing.
int wait_writable(int fd, int ms);
