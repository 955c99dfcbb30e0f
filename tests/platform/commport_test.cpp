#include "platform/commport.h"
#include "support/testutil.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A terminal whose output is stopped takes bytes until its queue is full;
// then the wait runs out instead of blocking, and its modes stay as found.
TEST(CommPort, WaitForOutputOnAStoppedTerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    EXPECT_EQ(wait_writable(slave, 1000), 1);
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    char block[256];
    std::memset(block, 'x', sizeof block);
    while (write(slave, block, sizeof block) > 0) {
    }
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(wait_writable(slave, 200), 0);
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    close(slave);
    close(master);
}

} // namespace
