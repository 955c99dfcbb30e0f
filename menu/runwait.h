// dalvo's own waits around a child program. The console holds the modes
// found at start then (the child's terminal), but these waits read keys as
// every other key wait does: one at a time, without echo, Ctrl-C as a key.
#pragma once

// Program mode for the length of one wait; the start modes come back
// however the wait is left.
class ProgramModeWait {
public:
    ProgramModeWait();
    ~ProgramModeWait();
    ProgramModeWait(const ProgramModeWait&) = delete;
    ProgramModeWait& operator=(const ProgramModeWait&) = delete;
};

// Waits in program mode for Enter, LF or a lower-case 'x' (the cursor
// shown). A break ends the wait and goes no further.
void run_wait_enter();

// An error report raised while the console holds its start modes, answered
// in program mode.
int run_report(const char* msg);
