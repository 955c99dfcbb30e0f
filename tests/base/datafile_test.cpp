/*
 * Tests how data file paths are built. The fixture sets QXDATA, QXDIR and QXPROG, then resets the
 * base state so that the next path call reads them again. Each test then compares path texts right
 * away: fileroot hands back the errfile buffer itself, and other results may live in shared
 * buffers. The tests cover the one-shot and sticky selectors, the cutting of long names, the
 * naming tables for components, and isdatafile's check of a real directory tree.
 */
#include "base/datafile.h"

#include "base/errstate.h"
#include "base/qxprog.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Every test starts from root "/data" with an empty QXDIR. TearDown removes the variables and puts
// comppath_alt back to 1, because OneShotSelectors leaves it at 0.
class DataFile : public ::testing::Test {
protected:
    TempDir tmp;

    // The reset comes after the variables are set, so the next path call sees the new root. QXPROG
    // points at the temp directory, and zrpath at a name in it that nothing creates.
    void use_dirs(const std::string& data, const std::string& dir)
    {
        setenv("QXDATA", data.c_str(), 1);
        setenv("QXDIR", dir.c_str(), 1);
        setenv("QXPROG", tmp.path().c_str(), 1);
        qxprog_set_zrpath_for_test(tmp.file("no-zrpath").c_str());
        base_reset_for_test();
    }
    void SetUp() override { use_dirs("/data", ""); }
    void TearDown() override
    {
        unsetenv("QXDATA");
        unsetenv("QXDIR");
        unsetenv("QXPROG");
        set_comppath_alt(1);
        base_reset_for_test();
    }
};

TEST_F(DataFile, Paths)
{
    // With QXDIR empty the root is QXDATA plus the fixed subdirectory, with a trailing slash. A
    // QXDIR of "/acct" is placed before that subdirectory, as the last check shows.
    EXPECT_STREQ(fileroot(), "/data/zarnel/");
    EXPECT_EQ(fileroot(), errfile);
    EXPECT_STREQ(filepath("cust", "map"), "/data/zarnel/cust/map");
    // An empty or null name gives the category directory with no trailing slash.
    EXPECT_STREQ(filepath("cust", ""), "/data/zarnel/cust");
    EXPECT_STREQ(filepath("cust", nullptr), "/data/zarnel/cust");
    // datafilepath takes the root and the suffix from its caller. An empty name drops the suffix
    // too, a null root acts as an empty one, and a null suffix adds nothing.
    EXPECT_STREQ(datafilepath("/r", "cust", "key", ".q"), "/r/zarnel/cust/key.q");
    EXPECT_STREQ(datafilepath("/r", "cust", "", ".q"), "/r/zarnel/cust");
    EXPECT_STREQ(datafilepath(nullptr, "cust", "key", nullptr), "/zarnel/cust/key");

    use_dirs("/data", "/acct");
    EXPECT_STREQ(filepath("cust", "data"), "/data/acct/zarnel/cust/data");
}

TEST_F(DataFile, OneShotSelectors)
{
    // filepath_alt leaves out the data root, and the plain filepath that follows is unchanged.
    EXPECT_STREQ(filepath_alt("cust", "key"), "/zarnel/cust/key");
    EXPECT_STREQ(filepath("cust", "key"), "/data/zarnel/cust/key");

    // The qualifier is added to the next filepath only; the second call is back to the bare name.
    set_filepath_qual(".bak");
    EXPECT_STREQ(filepath("cust", "data"), "/data/zarnel/cust/data.bak");
    EXPECT_STREQ(filepath("cust", "data"), "/data/zarnel/cust/data");

    // The qualifier is used up by the filepath_alt call, even though that call's empty name shows
    // no suffix, so the following filepath gets none.
    set_filepath_qual(".bak");
    EXPECT_STREQ(filepath_alt("cust", ""), "/zarnel/cust");
    EXPECT_STREQ(filepath("cust", "map"), "/data/zarnel/cust/map");

    // Unlike the other two selectors, comppath_alt stays on across calls until it is set back to
    // 0.
    set_comppath_alt(1);
    EXPECT_STREQ(comppath("cust", "map"), "/zarnel/cust/map");
    EXPECT_STREQ(comppath("cust", "map"), "/zarnel/cust/map");
    set_comppath_alt(0);
    EXPECT_STREQ(comppath("cust", "map"), "/data/zarnel/cust/map");
}

TEST_F(DataFile, LongNamesAreCutToTheBuffer)
{
    // The 2000-character name goes past every buffer. filepath keeps the root prefix and stops at
    // sizeof errfile - 1 characters, while compname stops at its own limit of 511.
    std::string name(2000, 'n');
    char* p = filepath(name.c_str(), "map");
    EXPECT_EQ(std::strlen(p), sizeof errfile - 1);
    EXPECT_EQ(std::string(p).rfind("/data/zarnel/nnn", 0), 0u);
    EXPECT_EQ(std::strlen(compname(2, name.c_str())), 511u);
}

TEST_F(DataFile, ComponentNames)
{
    struct Case {
        int kind;
        const char *name, *wild;
    };
    // Kinds 2 and 4 put a prefix before the name, and kinds 3 and 5 to 9 append a suffix. Kinds 0,
    // 1, 10 and -1 leave the name as it is and match "*". compwild gives the wildcard for the same
    // kind.
    const Case cases[] = {
        {0, "cust", "*"},           {1, "cust", "*"},         {2, "screen.cust", "screen.*"},
        {3, "cust.out", "*.out"},   {4, "index.cust", "index.*"}, {5, "cust.prc", "*.prc"},
        {6, "cust.tok", "*.tok"},   {7, "cust.brw", "*.brw"}, {8, "cust.sel", "*.sel"},
        {9, "cust.cap", "*.cap"},   {10, "cust", "*"},        {-1, "cust", "*"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        EXPECT_STREQ(compname(k.kind, "cust"), k.name);
        EXPECT_STREQ(compwild(k.kind), k.wild);
    }
    // Index 0 of compfiles is empty; entries 1 to 9 name the files that make up a component.
    const char* want[10] = {"", "map", "key", "keyx1", "keyx2", "keyx3",
                            "data", "datax1", "datax2", "datax3"};
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(compfiles[i], want[i]);
}

// Builds cust and map, each holding a map file, and empty, which holds none. Only a plain name
// whose directory holds a map file is accepted. Dots, blanks, tabs, slashes, backslashes, empty
// and null names are all refused.
TEST_F(DataFile, IsDataFile)
{
    std::string data = tmp.path();
    ASSERT_EQ(mkdir((data + "/zarnel").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/zarnel/cust").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/zarnel/empty").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/zarnel/map").c_str(), 0700), 0);
    tmp.write("zarnel/cust/map", "m");
    tmp.write("zarnel/map/map", "m");
    tmp.write("map", "m"); // what ".." would reach
    // The root is switched only after the tree exists, so the reset sees the finished directories.
    use_dirs(data, "");

    struct Case {
        const char* name;
        int want;
    };
    const Case cases[] = {
        {"cust", 1}, {"map", 1},    {"empty", 0}, {"nothere", 0}, {"..", 0},
        {".", 0},    {". x", 0},    {"..\t", 0},  {"a/b", 0},     {"cust\\x", 0},
        {"", 0},     {nullptr, 0},  {"...", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(isdatafile(k.name), k.want) << (k.name ? k.name : "(none)");
}

} // namespace
