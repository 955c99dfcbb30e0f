#include "platform/commport.h"
#include "support/testutil.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(CommPort, TimeOutOnATerminalDevice)
{
    TempDir tmp;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_EQ(set_comm_timeout(slave, 5000), 0);
    termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cc[VTIME], 50);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    close(slave);
    close(master);
    int fd = open(tmp.write("plain", "").c_str(), O_RDONLY);
    EXPECT_EQ(set_comm_timeout(fd, 1000), -1);
    close(fd);
}

} // namespace
