// Communication ports: the write time-out of a print destination.
#pragma once

// Linux has no write time-out on a port: the read time-out of a terminal
// device (VTIME, in tenths of a second, at most 25.5 s) stands in. -1 for a
// descriptor that is no terminal device, or when its modes cannot be set.
int set_comm_timeout(int handle, int ms);
