#include "platform/commport.h"

#include <termios.h>
#include <unistd.h>

int set_comm_timeout(int handle, int ms)
{
    termios t;
    if (!isatty(handle) || tcgetattr(handle, &t) < 0)
        return -1;
    int tenths = ms / 100;
    t.c_cc[VTIME] = static_cast<cc_t>(tenths > 255 ? 255 : (tenths < 0 ? 0 : tenths));
    t.c_cc[VMIN] = 0;
    return tcsetattr(handle, TCSANOW, &t) < 0 ? -1 : 0;
}
