#include "base/qxprog.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class Dirs : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : {"QXPROG", "ZRPROG", "QXDATA", "ZRDATA", "QXDIR", "ZRDIR", "QXTMP", "ZRTMP", "TMP",
                              "TEMP", "QXCONFIG", "ZRCONFIG"})
            env.unset(n);
        env.set("QXCONFIG", tmp.file("noconfig"));
        qxprog_set_zrpath_for_test(tmp.file("zrpath").c_str());
        base_reset_for_test();
    }
    void TearDown() override
    {
        base_reset_for_test();
    }
    TempDir tmp;
    EnvGuard env;
};

TEST_F(Dirs, EnvironmentPrefixes)
{
    env.set("ZRPROG", "/zr");
    EXPECT_STREQ(progdir(), "/zr");
    base_reset_for_test();
    env.set("QXPROG", "/qx");
    EXPECT_STREQ(progdir(), "/qx");
}

TEST_F(Dirs, ZrpathFillsWhatTheEnvironmentLacks)
{
    env.set("QXPROG", "/prog");
    write_file(tmp.file("zrpath"), "/line1\n/data\n/acct\n");
    EXPECT_STREQ(progdir(), "/prog");
    EXPECT_STREQ(datadir(), "/data");
    EXPECT_STREQ(dirdir(), "/acct");
    EXPECT_STREQ(datadir_dir(), "/data/acct");
}

TEST_F(Dirs, MissingZrpathGivesEmptyDirectories)
{
    EXPECT_STREQ(progdir(), "");
    EXPECT_STREQ(datadir(), "");
    EXPECT_STREQ(dirdir(), "");
}

TEST_F(Dirs, LastZrpathLineWithoutLineEndIsRead)
{
    write_file(tmp.file("zrpath"), "/p\r\n/d\r\n/x");
    EXPECT_STREQ(progdir(), "/p");
    EXPECT_STREQ(datadir(), "/d");
    EXPECT_STREQ(dirdir(), "/x");
}

TEST_F(Dirs, LongValuesAreKeptWhole)
{
    std::string prog = "/" + std::string(150, 'p');
    std::string data = "/" + std::string(120, 'd');
    env.set("QXPROG", prog);
    write_file(tmp.file("zrpath"), "/ignored\n" + data + "\n/dir\n");
    EXPECT_EQ(progdir(), prog);
    EXPECT_EQ(datadir(), data) << "a long line must not be cut into a wrong directory";
    EXPECT_STREQ(dirdir(), "/dir");
}

TEST_F(Dirs, DriveForm)
{
    struct Case {
        const char* value;
        const char* want;
    } cases[] = {{"D", "D:"}, {"d", "d:"}, {"DE", "DE"}, {"1", "1"}};
    for (const Case& c : cases) {
        base_reset_for_test();
        env.set("QXPROG", c.value);
        EXPECT_STREQ(progdir(), c.want) << c.value;
    }
}

TEST_F(Dirs, TempDirectory)
{
    EXPECT_STREQ(tempdir(), "");
    env.set("TEMP", "C");
    EXPECT_STREQ(tempdir(), "C:");
    env.set("TMP", "/tmp2");
    EXPECT_STREQ(tempdir(), "/tmp2");
    env.set("ZRTMP", "/zrtmp");
    EXPECT_STREQ(tempdir(), "/zrtmp");
}

TEST_F(Dirs, FileExists)
{
    write_file(tmp.file("f"), "x");
    EXPECT_EQ(file_exists(tmp.file("f").c_str()), 1);
    EXPECT_EQ(file_exists(tmp.path().c_str()), 1);
    EXPECT_EQ(file_exists(tmp.file("nope").c_str()), 0);
    EXPECT_EQ(file_exists(nullptr), 0);
}

} // namespace
