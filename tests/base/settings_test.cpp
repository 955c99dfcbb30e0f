/*
 * Tests settings lookup and the config-file update path. getsetting, getyesno, getnumber and
 * getsetting_def answer from the environment or the config file. In names, the QX and ZR prefixes
 * are interchangeable and case is ignored. The config file defaults to zr/lib/config under QXPROG
 * unless QXCONFIG names another. Updates go through cfg_open, cfg_set, cfg_write and cfg_close in
 * that order, and cfg_write writes "name = value" lines ending in CRLF. The tests then check what
 * is kept about the file on disk. The env_* functions manage the module's own environment table.
 */
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears every variable the tests set so none leaks in from outside or from an earlier
        // test.
        for (const char* n : {"QXCONFIG", "ZRCONFIG", "QXPROG", "ZRPROG", "QXFOO", "ZRFOO", "QXMONO", "ZRMONO",
                              "TEXTNORMAL", "PRINTER1", "QXPRINTER1"})
            env.unset(n);
        // Points the program directory at the temporary directory, so the default config path is
        // tmp/zr/lib/config.
        env.set("QXPROG", tmp.path());
        make_dirs(tmp.file("zr/lib"));
        base_reset_for_test();
        // Starts errnum at 0 so tests can assert that a lookup set no error.
        errstate_clear();
    }
    void TearDown() override
    {
        base_reset_for_test();
    }
    std::string config() const { return tmp.file("zr/lib/config"); }
    std::string value(const char* name)
    {
        const char* v = getsetting(name);
        return v ? v : "<none>";
    }

    TempDir tmp;
    EnvGuard env;
};

TEST_F(Settings, EnvironmentPrefixesAndCase)
{
    env.set("ZRFOO", "1");
    // A ZR variable answers a lookup by its QX name, and in lower case too.
    EXPECT_EQ(value("QXFOO"), "1");
    EXPECT_EQ(value("zrfoo"), "1");
    env.set("QXFOO", "2");
    EXPECT_EQ(value("ZRFOO"), "2") << "the QX name wins";
    env.set("TEXTNORMAL", "7");
    // A name with neither prefix matches case-insensitively as well.
    EXPECT_EQ(value("TextNormal"), "7");
    env.set("QXMONO", "");
    EXPECT_EQ(value("QXMONO"), "") << "a variable set to the empty text answers";
}

TEST_F(Settings, FileLineMatching)
{
    // Blanks and tabs around the name, the = and the value are stripped, and a name must match
    // whole: QXFOOBAR does not answer QXFOO. ABMONO answers QXMONO, and it comes before the ZRMONO
    // line. QXPRINTER1 answers PRINTER1. Lines without =, a lone "Q" and empty lines give nothing
    // and set no error.
    write_file(config(),
               "  zrfoo  =   bar   \r\n"
               "QXFOOBAR=wrong\n"
               "QXBAZ\t= tabbed\n"
               "ABMONO = ab\n"
               "ZRMONO = zr\n"
               "QXPRINTER1=lpt\n"
               "Q\n"
               "\n"
               "TEXTNORMAL=0x1F\n"
               "QXNOEQ yes\n");
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"QXFOO", "bar"},       {"QXBAZ", "tabbed"}, {"QXMONO", "ab"}, {"PRINTER1", "lpt"},
        {"textnormal", "0x1F"}, {"QXFOOB", "<none>"}, {"QXNOEQ", "<none>"}, {"Q", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.name), c.want) << c.name;
    EXPECT_EQ(errnum, 0);
}

TEST_F(Settings, YesNoAndNumbers)
{
    // getyesno takes yes, On and TRUE as 1; "1", "Y" and an empty value give 0. getnumber reads 0x
    // or 0X as hex, and a leading 0 as octal ("08" gives 0). It takes leading decimal digits
    // ("12abc" gives 12) and allows blanks and +. Hex or octal values past 32 bits, and
    // 0xFFFFFFFF, give -1, while decimal saturates at INT_MAX or INT_MIN.
    write_file(config(), "Y1=yes\nY2=On\nY3=TRUE\nN1=1\nN2=Y\nN3=\n"
                         "H1=0x1F\nH2=0X1f\nO1=010\nO2=08\nD1=12abc\nD2=-3\nD3=abc\nD4=  +42\nH3=0x\n"
                         "H4=0xFFFFFFFF\nH5=0x1FFFFFFFFFFFFFFFFFFFF\nO3=0777777777777777777777777\n"
                         "D5=2147483648\nD6=-99999999999\n");
    for (const char* n : {"Y1", "Y2", "Y3"})
        EXPECT_EQ(getyesno(n, 0), 1) << n;
    for (const char* n : {"N1", "N2", "N3"})
        EXPECT_EQ(getyesno(n, 1), 0) << n;
    // An absent name returns the default unchanged.
    EXPECT_EQ(getyesno("ABSENT", 5), 5);
    struct Case {
        const char* name;
        int want;
    } nums[] = {{"H1", 31}, {"H2", 31}, {"O1", 8}, {"O2", 0}, {"D1", 12},
                {"D2", -3}, {"D3", 0},  {"D4", 42}, {"H3", 0}, {"ABSENT", 99},
                {"H4", -1}, {"H5", -1}, {"O3", -1}, {"D5", INT_MAX}, {"D6", INT_MIN}};
    for (const Case& c : nums)
        EXPECT_EQ(getnumber(c.name, 99), c.want) << c.name;
    EXPECT_STREQ(getsetting_def("ABSENT", "dflt"), "dflt");
}

TEST_F(Settings, FirstMatchingLineWins)
{
    // QXFOO and ZRFOO are the same name, so the earlier line answers.
    write_file(config(), "QXFOO=first\nZRFOO=second\n");
    EXPECT_EQ(value("QXFOO"), "first");
}

TEST_F(Settings, NamedFileFallsBackToDefaultOnlyWhenMissing)
{
    // A named file that is missing falls back to the default file; a named file that exists but is
    // empty does not.
    write_file(config(), "QXFOO=default\n");
    env.set("QXCONFIG", tmp.file("missing"));
    EXPECT_EQ(value("QXFOO"), "default");

    base_reset_for_test();
    write_file(tmp.file("empty"), "");
    env.set("QXCONFIG", tmp.file("empty"));
    EXPECT_EQ(value("QXFOO"), "<none>");
    EXPECT_EQ(errnum, 0);
}

TEST_F(Settings, NoFileAnswersFromEnvironmentAndRetries)
{
    EXPECT_EQ(value("QXFOO"), "<none>");
    EXPECT_EQ(errnum, 0) << "a missing file is not an error";
    write_file(config(), "QXFOO=late\n");
    EXPECT_EQ(value("QXFOO"), "late") << "while no file was read, each lookup tries again";
    write_file(config(), "QXFOO=changed\n");
    EXPECT_EQ(value("QXFOO"), "late") << "once read, the file is kept";
}

// A caller sets its error state, then looks a setting up before it reports:
// a missing file leaves the error as the caller set it.
TEST_F(Settings, LookupsWithoutAFileLeaveTheCallersError)
{
    // Each case must leave the caller's errnum, errsub, errfile and errno exactly as set, whether
    // or not a file was found.
    struct Case {
        const char* name;
        const char* named; // QXCONFIG, relative to the temporary directory
        const char* file;  // written there, or none
    } cases[] = {
        {"no file", nullptr, nullptr},
        {"a named file and the default missing", "missing", nullptr},
        {"the default file read", nullptr, "zr/lib/config"},
        {"a named missing file falls back to the default", "missing", "zr/lib/config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base_reset_for_test();
        // An earlier case may have written the default file; removing it gives each case its own
        // start.
        std::remove(config().c_str());
        if (c.named)
            env.set("QXCONFIG", tmp.file(c.named));
        else
            env.unset("QXCONFIG");
        if (c.file)
            write_file(tmp.file(c.file), "QXBAR=1\n");
        seterr(-1, 7, "/dest/of/the/caller");
        // Setting errno as well checks that the lookup restores errno, not only the error state.
        errno = EACCES;
        EXPECT_EQ(value("QXFOO"), "<none>");
        EXPECT_EQ(value("QXBAR"), c.file ? "1" : "<none>");
        EXPECT_EQ(errnum, -1);
        EXPECT_EQ(errsub, 7);
        EXPECT_STREQ(errfile, "/dest/of/the/caller");
        EXPECT_EQ(errno, EACCES) << std::strerror(errno);
    }
}

TEST_F(Settings, GuardIsClearedWhenNoLineMatches)
{
    // A lookup that reaches the end of the file without a match must not stop the next lookup from
    // finding QXFOO.
    write_file(config(), "QXFOO=bar\n");
    EXPECT_EQ(value("QXABSENT"), "<none>");
    EXPECT_EQ(value("QXFOO"), "bar");
}

TEST_F(Settings, UnreadableFileSetsErrorState)
{
    make_dirs(config()); // a directory cannot be read as a file
    EXPECT_EQ(value("QXFOO"), "<none>");
    EXPECT_EQ(errnum, -1);
    // Reading the directory fails, and errfile names the config path that failed.
    EXPECT_EQ(errsub, -1);
    EXPECT_STREQ(errfile, config().c_str());
}

TEST_F(Settings, OverlongLineTailIsNotASetting)
{
    // The line is 275 characters. Only its first 254 count, and with 7 of them used by "QXLONG="
    // the value keeps 247. The cut-off tail is dropped, not read as a line of its own.
    std::string line = "QXLONG=" + std::string(260, 'x') + "QXTAIL=1";
    write_file(config(), line + "\nQXFOO=after\n");
    EXPECT_EQ(value("QXTAIL"), "<none>");
    EXPECT_EQ(value("QXFOO"), "after");
    EXPECT_EQ(value("QXLONG").size(), 254u - 7u);
}

TEST_F(Settings, LineEndsAndLastLineWithoutEnd)
{
    // A lone CR ends a line just as CRLF and LF do.
    write_file(config(), "QXA=1\rQXB=2\r\nQXC=3\nQXD=4");
    EXPECT_EQ(value("QXA"), "1");
    EXPECT_EQ(value("QXB"), "2");
    EXPECT_EQ(value("QXC"), "3");
    EXPECT_EQ(value("QXD"), "4");
}

TEST_F(Settings, UpdatePathRewritesTheFile)
{
    write_file(config(), "QXFOO=1\nKEEP=yes\n");
    // cfg_open(1) loads the file into the table that cfg_set changes and cfg_write writes out.
    ASSERT_EQ(cfg_open(1), 0);
    // The name matches regardless of case, and the rewritten line takes the caller's spelling,
    // "qxfoo".
    EXPECT_EQ(cfg_set("qxfoo", "2"), 0);
    EXPECT_EQ(cfg_set("NEW", "v"), 0);
    EXPECT_EQ(cfg_set("KEEP", nullptr), 0);
    // Deleting a name that has no line answers 1.
    EXPECT_EQ(cfg_set("NOSUCH", nullptr), 1);
    ASSERT_EQ(cfg_write(), 0);
    EXPECT_EQ(cfg_close(), 0);
    EXPECT_EQ(read_file(config()), "qxfoo = 2\r\nNEW = v\r\n");
}

// An existing file whose lines are all removed is kept as an empty file.
TEST_F(Settings, WriteAfterRemovingAllLinesLeavesEmptyFile)
{
    write_file(config(), "QXFOO=1\n");
    ASSERT_EQ(cfg_open(1), 0);
    EXPECT_EQ(cfg_set("QXFOO", nullptr), 0);
    EXPECT_EQ(cfg_write(), 0);
    cfg_close();
    EXPECT_TRUE(file_exists(config().c_str()));
    EXPECT_EQ(read_file(config()), "");
}

TEST_F(Settings, NewFileWithoutLinesIsDeleted)
{
    // cfg_set answers 1 before cfg_open has loaded a table.
    EXPECT_EQ(cfg_set("X", "1"), 1) << "no table yet";
    ASSERT_EQ(cfg_open(1), 0);
    // cfg_open(1) creates the missing file. With no lines, cfg_write answers 1, and by the time
    // cfg_close returns the created file is gone again.
    EXPECT_TRUE(file_exists(config().c_str()));
    EXPECT_EQ(cfg_write(), 1);
    cfg_close();
    EXPECT_FALSE(file_exists(config().c_str()));
}

TEST_F(Settings, FailedWriteKeepsTheOldFile)
{
    std::string old = "QXFOO=1\n";
    write_file(config(), old);
    // The child carries the file-size limit and the module state, so the parent's limits and state
    // stay untouched.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, exceeding the 16-byte limit makes the write fail with an error
        // instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        if (cfg_open(1) != 0)
            _exit(10);
        // A value of 100 bytes makes the rewritten file exceed the 16-byte limit.
        cfg_set("QXFOO", std::string(100, 'y').c_str());
        int r = cfg_write();
        // Status 0 only when cfg_write answers -1 and records errnum -1.
        _exit(r == -1 && errnum == -1 ? 0 : 11);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write is reported as failure";
    // The old content must survive the failed write.
    EXPECT_EQ(read_file(config()), old);
}

// Values handed out earlier stay where they are while the table grows past
// its first 1024 slots and other lines change.
TEST_F(Settings, ValuesStayValidWhileTheTableGrows)
{
    // 1500 lines already exceed the 1024 slots, and the 1200 new names below grow the table
    // further.
    constexpr int LINES = 1500;
    std::string text;
    for (int i = 0; i < LINES; ++i)
        text += "K" + std::to_string(i) + " = v" + std::to_string(i) + "\n";
    write_file(config(), text);
    std::vector<const char*> held;
    // Holds the values of K0, K97, ... K1455, 16 pointers in all.
    for (int i = 0; i < LINES; i += 97)
        held.push_back(getsetting(("K" + std::to_string(i)).c_str()));
    for (int n = 0; n < 1200; ++n)
        ASSERT_EQ(cfg_set(("NEW" + std::to_string(n)).c_str(), "x"), 0);
    ASSERT_EQ(cfg_set("K97", "changed"), 0);
    for (size_t h = 0; h < held.size(); ++h) {
        int i = static_cast<int>(h) * 97;
        std::string name = "K" + std::to_string(i);
        ASSERT_NE(held[h], nullptr) << name;
        // K97's value was replaced, so only a fresh lookup is checked for it and its old pointer
        // is not compared.
        if (i == 97) {
            EXPECT_EQ(value(name.c_str()), "changed");
            continue;
        }
        EXPECT_STREQ(held[h], ("v" + std::to_string(i)).c_str()) << name;
        // The same address from a new lookup shows the entry was not copied elsewhere as the table
        // grew.
        EXPECT_EQ(held[h], getsetting(name.c_str())) << name << " moved";
    }
}

// cfg_write keeps the file that the path names: the target of a link, its
// mode, owner and other links.
class SettingsWrite : public Settings {
protected:
    void update(const char* name, const char* val)
    {
        ASSERT_EQ(cfg_open(1), 0);
        ASSERT_EQ(cfg_set(name, val), 0);
        // strerror(errno) shows why the write failed.
        ASSERT_EQ(cfg_write(), 0) << std::strerror(errno);
        cfg_close();
    }
    struct stat info(const std::string& path)
    {
        struct stat st = {};
        // lstat examines a link itself, not what it names.
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    }
};

TEST_F(SettingsWrite, ThroughASymbolicLinkTheTargetChanges)
{
    make_dirs(tmp.file("real"));
    std::string target = tmp.file("real/config");
    write_file(target, "QXFOO=1\n");
    // The relative target climbs from zr/lib back to the temporary directory, then into real.
    ASSERT_EQ(symlink("../../real/config", config().c_str()), 0);
    update("QXFOO", "2");
    EXPECT_TRUE(S_ISLNK(info(config()).st_mode)) << "the link stays a link";
    EXPECT_EQ(read_file(target), "QXFOO = 2\r\n");
}

TEST_F(SettingsWrite, ModeIsKept)
{
    write_file(config(), "QXFOO=1\n");
    ASSERT_EQ(chmod(config().c_str(), 0604), 0);
    update("QXFOO", "2");
    EXPECT_EQ(info(config()).st_mode & 07777, 0604u);
    EXPECT_EQ(read_file(config()), "QXFOO = 2\r\n");
}

TEST_F(SettingsWrite, OwnerIsKept)
{
    write_file(config(), "QXFOO=1\n");
    // An id other than the test's own; chown to it needs privilege, hence the skip.
    const uid_t other = 54321;
    if (chown(config().c_str(), other, other) != 0)
        GTEST_SKIP() << "cannot give the file another owner here: " << std::strerror(errno);
    update("QXFOO", "2");
    EXPECT_EQ(info(config()).st_uid, other);
    EXPECT_EQ(info(config()).st_gid, other);
    EXPECT_EQ(read_file(config()), "QXFOO = 2\r\n");
}

TEST_F(SettingsWrite, EveryHardLinkSeesTheUpdate)
{
    write_file(config(), "QXFOO=1\n");
    std::string second = tmp.file("second");
    ASSERT_EQ(link(config().c_str(), second.c_str()), 0);
    update("QXFOO", "2");
    EXPECT_EQ(read_file(second), "QXFOO = 2\r\n");
    // Both names still share one inode, so the file was updated in place rather than replaced by a
    // new one.
    EXPECT_EQ(info(config()).st_ino, info(second).st_ino);
}

// No temporary name fits beside a file whose name is as long as a name can be.
TEST_F(SettingsWrite, WithoutRoomForATemporaryFileTheFileIsRewritten)
{
    // NAME_MAX characters, the longest name a single path component may have.
    std::string path = tmp.file(std::string(NAME_MAX, 'c'));
    write_file(path, "QXFOO=1\n");
    env.set("QXCONFIG", path);
    update("QXFOO", "2");
    EXPECT_EQ(read_file(path), "QXFOO = 2\r\n");
}

// An unprivileged user whose file it is not, or who may not write the directory:
// the file is rewritten in place. Run in a child under the nobody user when
// the tests run as root.
TEST_F(SettingsWrite, UnprivilegedWriterRewritesInPlace)
{
    const uid_t nobody = 65534;
    struct Case {
        const char* what;
        mode_t dirmode;
        uid_t owner; // of the file; the writer when it is nobody
    } cases[] = {
        {"a file of another owner", 0777, 54321},
        {"a directory the writer may not write", 0555, nobody},
    };
    // Only root can chown the files to other owners and switch the child to nobody.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.file("config");
        write_file(path, "QXFOO=1\n");
        // Mode 0666 lets nobody write the file itself, whoever owns it.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), c.dirmode), 0);
        env.set("QXCONFIG", path);
        // Resets base state so the child reads the new QXCONFIG path afresh.
        base_reset_for_test();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group must change first, because after setuid drops root, setgid would fail.
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(10);
            if (cfg_open(1) != 0 || cfg_set("QXFOO", "2") != 0)
                _exit(11);
            _exit(cfg_write() == 0 ? 0 : 12);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Restores a writable directory before any ASSERT can leave the test.
        chmod(dir.path().c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
        EXPECT_EQ(read_file(path), "QXFOO = 2\r\n") << c.what;
        // The owner is unchanged, so the file was rewritten in place, not replaced.
        EXPECT_EQ(info(path).st_uid, c.owner) << c.what;
    }
}

TEST_F(Settings, EnvironmentTable)
{
    int before = env_count();
    // EnvGuard removes the process variable and env_unset removes it from the module's table.
    // Unsetting a name that is absent leaves the count unchanged.
    env.unset("DALVO_T_VAR");
    env_unset("DALVO_T_VAR");
    EXPECT_EQ(env_count(), before);
    // env_set returns the stored "NAME=value" text.
    const char* text = env_set("DALVO_T_VAR", "abc");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "DALVO_T_VAR=abc");
    EXPECT_EQ(env_count(), before + 1);
    // getsetting sees the table entry.
    EXPECT_EQ(value("DALVO_T_VAR"), "abc");
    EXPECT_EQ(env_find("dalvo_t_var"), nullptr) << "env_find is exact";
    env_unset("DALVO_T_VAR");
    EXPECT_EQ(env_find("DALVO_T_VAR"), nullptr);
    // A 1200-character value is refused with nullptr.
    EXPECT_EQ(env_set("DALVO_T_VAR", std::string(1200, 'v').c_str()), nullptr);
}

TEST(SkipBlanks, SkipsBlanksAndTabs)
{
    // Only leading blanks and tabs are skipped; trailing ones are kept.
    EXPECT_STREQ(skip_blanks(" \t x "), "x ");
    EXPECT_STREQ(skip_blanks(""), "");
}

} // namespace
