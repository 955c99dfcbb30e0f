/*
 * Tests how the program, data and account directories and the temporary directory are found. The
 * program, data and account directories come from QX or ZR environment variables, and any the
 * environment lacks are filled from the first three lines of the zrpath file. The Dirs fixture
 * clears every variable involved, points QXCONFIG at a file never written and redirects the zrpath
 * file into the temporary directory. It then resets base state, so each test begins with no
 * variables and no zrpath file.
 */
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
        // Unsetting these keeps values from the environment the tests run in out of every lookup.
        for (const char* n : {"QXPROG", "ZRPROG", "QXDATA", "ZRDATA", "QXDIR", "ZRDIR", "QXTMP", "ZRTMP", "TMP",
                              "TEMP", "QXCONFIG", "ZRCONFIG"})
            env.unset(n);
        env.set("QXCONFIG", tmp.file("noconfig"));
        // The file is not written here, so tests that write nothing see a missing zrpath file.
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
    // The reset makes the next progdir() start again instead of answering "/zr".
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
    // datadir_dir joins the two values with no separator added: "/data" and "/acct" give
    // "/data/acct".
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
    // CRLF line ends are stripped, and a final line without a line end still counts.
    write_file(tmp.file("zrpath"), "/p\r\n/d\r\n/x");
    EXPECT_STREQ(progdir(), "/p");
    EXPECT_STREQ(datadir(), "/d");
    EXPECT_STREQ(dirdir(), "/x");
}

TEST_F(Dirs, LongValuesAreKeptWhole)
{
    // 151 and 121 characters long.
    std::string prog = "/" + std::string(150, 'p');
    std::string data = "/" + std::string(120, 'd');
    env.set("QXPROG", prog);
    write_file(tmp.file("zrpath"), "/ignored\n" + data + "\n/dir\n");
    EXPECT_EQ(progdir(), prog);
    EXPECT_EQ(datadir(), data) << "a long line must not be cut into a wrong directory";
    EXPECT_STREQ(dirdir(), "/dir");
}

// Linux has no drives: a single letter is a directory of that name.
TEST_F(Dirs, SingleLettersNameDirectories)
{
    for (const char* v : {"D", "s", "DE", "1"}) {
        base_reset_for_test();
        env.set("QXPROG", v);
        EXPECT_STREQ(progdir(), v);
    }
    base_reset_for_test();
    env.unset("QXPROG");
    write_file(tmp.file("zrpath"), "p\nd\nx\n");
    EXPECT_STREQ(progdir(), "p");
    EXPECT_STREQ(datadir(), "d");
    EXPECT_STREQ(dirdir(), "x");
}

// drive_colon answers 1 and writes the letter, a colon and a terminator only for a single ASCII
// letter. The cases '@', '[', '`' and '{' sit just beside the letter ranges, and an empty value
// and nullptr answer 0.
TEST(DriveColon, OnlyASingleLetterHasADriveForm)
{
    struct Case {
        const char* value;
        const char* form; // nullptr: no drive form
    };
    for (const Case& c : std::initializer_list<Case>{
             {"D", "D:"}, {"s", "s:"}, {"Z", "Z:"}, {"a", "a:"}, {"DE", nullptr}, {"1", nullptr},
             {"@", nullptr}, {"[", nullptr}, {"`", nullptr}, {"{", nullptr}, {"", nullptr}, {nullptr, nullptr}}) {
        // Prefilled with 'x' so the test can prove nothing is written when there is no drive form.
        char buf[3] = {'x', 'x', 'x'};
        int got = drive_colon(c.value, buf);
        SCOPED_TRACE(c.value ? c.value : "(null)");
        EXPECT_EQ(got, c.form ? 1 : 0);
        if (c.form)
            EXPECT_STREQ(buf, c.form);
        else
            EXPECT_EQ(std::string(buf, 3), "xxx");
    }
}

// ZRTMP wins over TMP, which wins over TEMP; with none set the answer is empty. No reset is needed
// between the steps for the new value to show.
TEST_F(Dirs, TempDirectory)
{
    EXPECT_STREQ(tempdir(), "");
    env.set("TEMP", "C");
    EXPECT_STREQ(tempdir(), "C");
    env.set("TMP", "/tmp2");
    EXPECT_STREQ(tempdir(), "/tmp2");
    env.set("ZRTMP", "/zrtmp");
    EXPECT_STREQ(tempdir(), "/zrtmp");
}

// Values around the longest path the system takes, from the environment and
// from each line of /zrpath: each is kept whole and the lines after it keep
// their places.
TEST_F(Dirs, LongValuesAreNeitherCutNorShiftedNorSwapped)
{
    // The first three enumerators index names and want directly; line1..line3 map to slots 0..2
    // through src - line1.
    enum Source { env_prog, env_data, env_dir, line1, line2, line3 };
    const char* const names[] = {"QXPROG", "QXDATA", "QXDIR", "line 1", "line 2", "line 3"};
    // For len 4096 the value is "/" followed by 4095 letters, 4096 characters in all.
    for (size_t len : {4094, 4095, 4096, 5001}) {
        for (Source src : {env_prog, env_data, env_dir, line1, line2, line3}) {
            std::string what = std::string(names[src]) + " of " + std::to_string(len);
            base_reset_for_test();
            for (const char* n : {"QXPROG", "QXDATA", "QXDIR"})
                env.unset(n);
            // 'a' + src gives each source its own letter, so a value that turns up in another slot
            // is visible.
            std::string longv = "/" + std::string(len - 1, 'a' + src);
            std::string lines[3] = {"/zprog", "/zdata", "/zdir"};
            std::string want[3] = {lines[0], lines[1], lines[2]};
            if (src <= env_dir) {
                env.set(names[src], longv);
                want[src] = longv;
            } else {
                lines[src - line1] = longv;
                want[src - line1] = longv;
            }
            // The zrpath file is rewritten each pass, so every line not under test keeps its short
            // value.
            write_file(tmp.file("zrpath"), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
            EXPECT_EQ(progdir(), want[0]) << what;
            EXPECT_EQ(datadir(), want[1]) << what;
            EXPECT_EQ(dirdir(), want[2]) << what;
            // datadir_dir concatenates the two whole values, so a cut in either shows here too.
            EXPECT_EQ(datadir_dir(), want[1] + want[2]) << what;
        }
    }
}

TEST_F(Dirs, FileExists)
{
    write_file(tmp.file("f"), "x");
    EXPECT_EQ(file_exists(tmp.file("f").c_str()), 1);
    // A directory counts as existing, not only a regular file.
    EXPECT_EQ(file_exists(tmp.path().c_str()), 1);
    EXPECT_EQ(file_exists(tmp.file("nope").c_str()), 0);
    EXPECT_EQ(file_exists(nullptr), 0);
}

} // namespace
