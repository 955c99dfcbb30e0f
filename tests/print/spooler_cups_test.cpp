// Print jobs through a real print service: cupsd of the test's own with a
// raw queue whose device is a file, reached by the real lp and lpstat.
#include "cups_service.h"
#include "print_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class CupsTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        if (access("/usr/sbin/cupsd", X_OK) != 0 && run_output("command -v cupsd").empty())
            GTEST_SKIP() << "cupsd is not installed (scripts/deps installs it for the tests)";
        std::string why = cups.start(env);
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(cups.add_queue("Q", device), "");
        dict("default", "#d\n");
    }
    // Prints the bytes as one job to the destination; the open's result.
    bool print(const char* destination, const std::string& bytes)
    {
        reset_print();
        env.set("QXPRT", destination);
        prtSetup();
        if (!prtOpen())
            return false;
        EXPECT_EQ(prtCur->spooled, 1);
        for (char c : bytes)
            prtRawChar(static_cast<unsigned char>(c));
        EXPECT_EQ(prtClose(), 0);
        return true;
    }
    // What the queue's device holds once every job finished.
    std::string printed()
    {
        EXPECT_TRUE(cups.wait_idle()) << cups.log_tail();
        return read_file(device);
    }

    CupsService cups{tmp};
    std::string device = tmp.file("cups/out");
};

bool regular_file(const char* path)
{
    struct stat st = {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::string every_byte()
{
    std::string s;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            s += static_cast<char>(b);
    return s;
}

// Without a default destination a named queue prints byte for byte; an
// unknown queue and the local printer fail the open with no job started.
TEST_F(CupsTest, NamedQueueTakesEveryByteAndUnknownOrDefaultFails)
{
    ASSERT_TRUE(print("WIN:Q", every_byte()));
    EXPECT_EQ(hex(printed()), hex(every_byte()));

    const struct {
        const char* name;
        const char* errfile;
    } refused[] = {{"WIN:Gone", "WIN:Gone"}, {"PRN", "PRN"}, {"LPT1", "LPT1"}, {"LOCAL", "LPT1:"}, {"/dev/prn", "/dev/prn"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(print(r.name, "never\n"));
        EXPECT_EQ(errnum, -1);
        EXPECT_STREQ(errfile, r.errfile);
    }
    EXPECT_EQ(hex(printed()), hex(every_byte())) << "no further job reached the queue";
}

// The local printer names reach the service's default destination.
TEST_F(CupsTest, LocalPrinterNamesReachTheDefaultDestination)
{
    ASSERT_EQ(cups.set_default("Q"), "");
    for (const char* name : {"PRN", "LPT1", "lpt9:", "LOCAL", "/dev/prn"}) {
        SCOPED_TRACE(name);
        std::string page = std::string("page for ") + name + "\r\n\f";
        bool dev_prn_was_there = regular_file("/dev/prn"); // another program's, then
        ASSERT_TRUE(print(name, page));
        EXPECT_EQ(printed(), page);
        if (name[0] != '/') {
            EXPECT_FALSE(file_exists(name)) << "no file in the working directory";
        }
        if (!dev_prn_was_there) {
            EXPECT_FALSE(regular_file("/dev/prn")) << "no file made for a device name";
        }
    }
}

// A level pushed while a job of the print service is open shares the job;
// its pop hands the job back, and the close of the level that opened it
// ends the one job.
TEST_F(CupsTest, PushedLevelSharesTheOpenJob)
{
    reset_print();
    env.set("QXPRT", "WIN:Q");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("first ");
    prtPush();
    prtString("pushed ");
    prtPop();
    ASSERT_NE(prtCur->job, nullptr);
    prtString("last");
    EXPECT_EQ(prtClose(), 0);
    EXPECT_EQ(printed(), "first pushed last");
}

} // namespace
