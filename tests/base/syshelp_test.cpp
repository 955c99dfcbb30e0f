#include "base/basehooks.h"
#include "base/syshelp.h"
#include "base/xmem.h"
#include "support/testutil.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drops the line ends the shell output carries, so results compare as plain text.
std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// The code is wrapped in single quotes for the shell, so it must contain none; the callers write
// \" instead.
std::string python(const std::string& code) { return trimmed(run_output("python3 -c '" + code + "'")); }

// Every name of the running search, joined by blanks.
std::string search(const char* pattern)
{
    // 33 bytes hold a name of up to 32 characters plus its terminator.
    std::string all;
    char name[33];
    while (dir_next(pattern, name))
        all += (all.empty() ? "" : " ") + std::string(name);
    return all;
}

// Goes back to the directory the test started in.
class CwdGuard {
public:
    // Holds a descriptor of the starting directory, so fchdir can return even after the path to it
    // has changed.
    CwdGuard() : fd_(open(".", O_RDONLY | O_DIRECTORY)) {}
    ~CwdGuard()
    {
        // Aborts rather than let later tests run in the wrong directory.
        if (fchdir(fd_) != 0)
            std::abort();
        close(fd_);
    }

private:
    int fd_;
};

class DirSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // .hidden and the 33-character name must never be listed; the 32-character one must.
        for (const char* n : {"b.txt", "A.TXT", "c", "noext", ".hidden", "d.dat"})
            write_file(tmp.file(n), "");
        write_file(tmp.file(std::string(32, 'n')), "");
        write_file(tmp.file(std::string(33, 'm')), "");
        make_dirs(tmp.file("sub"));
    }
    void TearDown() override { dir_close(); }
    TempDir tmp;
    const std::string n32 = std::string(32, 'n');
};

TEST_F(DirSearch, PatternsInNameOrder)
{
    struct {
        const char* pattern;
        std::string names;
    } cases[] = {
        {nullptr, "A.TXT b.txt c d.dat " + n32 + " noext sub"},
        {"*.*", "A.TXT b.txt c d.dat " + n32 + " noext sub"},
        {"*.txt", "A.TXT b.txt"},
        {"*.DAT", "d.dat"},
        {"?", "c"},
        {"n*t", "noext"},
        {"x*", ""},
    };
    for (auto& c : cases) {
        // Each case reopens the search, since a finished search stays ended.
        ASSERT_EQ(dir_open(tmp.path().c_str()), 1);
        EXPECT_EQ(search(c.pattern), c.names) << (c.pattern ? c.pattern : "none");
    }
}

TEST_F(DirSearch, TrailingSeparatorsAndRestarting)
{
    // Trailing slashes and backslashes, in any mix, are accepted.
    ASSERT_EQ(dir_open((tmp.path() + "//\\/").c_str()), 1);
    std::string first = search("*");
    EXPECT_EQ(first, "A.TXT b.txt c d.dat " + n32 + " noext sub");
    char name[33];
    EXPECT_EQ(dir_next("*", name), 0) << "an ended search stays ended";
    ASSERT_EQ(dir_open(tmp.path().c_str()), 1);
    EXPECT_EQ(search("*"), first) << "two passes agree";
    ASSERT_EQ(dir_open(tmp.path().c_str()), 1);
    dir_close();
    EXPECT_EQ(dir_next("*", name), 0);
    // A missing directory still opens with 1 but yields no names.
    ASSERT_EQ(dir_open(tmp.file("missing").c_str()), 1);
    EXPECT_EQ(dir_next(nullptr, name), 0);
}

// Each name's type comes with the listing; links count by what they name.
TEST_F(DirSearch, TheTypeOfTheNameDeliveredLast)
{
    // A link to a directory counts as a directory; a link to a file and a dangling link do not.
    ASSERT_EQ(symlink("sub", tmp.file("tosub").c_str()), 0);
    ASSERT_EQ(symlink("c", tmp.file("toc").c_str()), 0);
    ASSERT_EQ(symlink("none", tmp.file("tonone").c_str()), 0);
    for (DirOrder order : {DirOrder::byname, DirOrder::asread}) {
        ASSERT_EQ(dir_open(tmp.path().c_str(), order), 1);
        EXPECT_EQ(dir_isdir(), 0) << "nothing delivered yet";
        std::string dirs;
        char name[33];
        while (dir_next("*", name))
            if (dir_isdir())
                dirs += std::string(dirs.empty() ? "" : " ") + name;
        if (order == DirOrder::byname)
            EXPECT_EQ(dirs, "sub tosub");
        else
            EXPECT_TRUE(dirs == "sub tosub" || dirs == "tosub sub") << dirs;
        dir_close();
    }
}

TEST_F(DirSearch, RootAndPathLimit)
{
    ASSERT_EQ(dir_open("/"), 1);
    // Python lists the same names, leaving out those starting with a dot and those over 32
    // characters, in sorted order.
    EXPECT_EQ(search(nullptr), python("import os; print(\" \".join(sorted(n for n in os.listdir(\"/\") "
                                      "if not n.startswith(\".\") and len(n) <= 32)))"));

    std::string at_limit = "/" + std::string(259, 'd');
    // A path of 260 characters is accepted; one more is refused with ENAMETOOLONG.
    EXPECT_EQ(dir_open(at_limit.c_str()), 1);
    errno = 0;
    EXPECT_EQ(dir_open((at_limit + "/").c_str()), 0);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(SysHelp, RemotePaths)
{
    TempDir tmp;
    EXPECT_EQ(is_remote_path(nullptr), 0);
    EXPECT_EQ(is_remote_path("/proc"), 0);
    // A missing path answers the same as the directory that would contain it.
    EXPECT_EQ(is_remote_path(tmp.file("not-there").c_str()), is_remote_path(tmp.path().c_str()));
}

TEST(SysHelp, CharacterDevices)
{
    TempDir tmp;
    write_file(tmp.file("f"), "");
    FILE* null = std::fopen("/dev/null", "r");
    FILE* file = std::fopen(tmp.file("f").c_str(), "r");
    EXPECT_EQ(is_chardev(null), 1);
    EXPECT_EQ(is_chardev(file), 0);
    EXPECT_EQ(is_chardev(nullptr), 0);
    std::fclose(null);
    std::fclose(file);
}

TEST(SysHelp, LastErrorAndItsText)
{
    // Includes 0 and the unknown code 9999. The text is allocated and must be freed with xfree.
    for (int code : {ENOENT, EACCES, EMFILE, ENOSPC, 0, 9999}) {
        errno = code;
        EXPECT_EQ(last_error(), code);
        char* text = last_error_text(code);
        EXPECT_STREQ(text, std::strerror(code));
        xfree(text);
    }
}

int bells;
void count_bell() { ++bells; }

// Standard error on a pipe, or on a pseudo-terminal; what the bell wrote.
std::string ring_with_stderr_on(bool terminal)
{
    int read_end, write_end;
    if (terminal) {
        // A pseudo-terminal makes standard error a terminal; O_NOCTTY keeps it from becoming the
        // controlling terminal.
        read_end = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(read_end);
        unlockpt(read_end);
        write_end = open(ptsname(read_end), O_RDWR | O_NOCTTY);
    } else {
        int p[2];
        if (pipe(p) != 0)
            return "<pipe failed>";
        read_end = p[0];
        write_end = p[1];
    }
    // The saved copy restores the real standard error after the bell.
    int saved = dup(STDERR_FILENO);
    dup2(write_end, STDERR_FILENO);
    ringbell();
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Closing the write end gives the pipe an end of file; the 200 ms poll timeout ends reading
    // from the terminal.
    close(write_end);
    std::string got;
    pollfd pfd = {read_end, POLLIN, 0};
    char buf[16];
    while (poll(&pfd, 1, 200) > 0 && (pfd.revents & POLLIN)) {
        ssize_t n = read(read_end, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(read_end);
    return got;
}

TEST(SysHelp, Bell)
{
    // The saved hooks are put back at the end so other tests see them unchanged.
    BaseHooks saved = basehooks();
    basehooks().bell = count_bell;
    bells = 0;
    EXPECT_EQ(ring_with_stderr_on(true), "") << "the installed bell rings instead";
    EXPECT_EQ(bells, 1);
    basehooks().bell = nullptr;
    EXPECT_EQ(ring_with_stderr_on(true), "\a");
    EXPECT_EQ(ring_with_stderr_on(false), "") << "no bell character into a file or pipe";
    basehooks() = saved;
}

TEST(SysHelp, SleepMs)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sleep_ms(60), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    EXPECT_EQ(sleep_ms(0), 0);
    // Zero and negative times also answer 0.
    EXPECT_EQ(sleep_ms(-5), 0);
}

TEST(SysHelp, DiskFree)
{
    TempDir tmp;
    int flag = -1;
    // The flag is set to 1 on success and 0 on failure, and may be nullptr.
    unsigned long long bytes = disk_free(tmp.path().c_str(), &flag);
    EXPECT_EQ(flag, 1);
    unsigned long long want =
        std::stoull(python("import os; v = os.statvfs(\"" + tmp.path() + "\"); print(v.f_bavail * v.f_frsize)"));
    // Other programs write files meanwhile; a cut to 32 bits would still be
    // off by a multiple of 4 GB.
    unsigned long long slack = 1ULL << 30;
    EXPECT_LE(bytes, want + slack);
    EXPECT_GE(bytes + slack, want);

    EXPECT_EQ(disk_free(tmp.file("none").c_str(), &flag), 0U);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(disk_free(tmp.file("none").c_str(), nullptr), 0U);

    unsigned long spc = 0, bps = 0, freeclu = 0, total = 0;
    // disk_free_raw reports one sector per cluster, f_frsize bytes per sector and f_blocks
    // clusters in all.
    ASSERT_NE(disk_free_raw(tmp.path().c_str(), &spc, &bps, &freeclu, &total), 0);
    EXPECT_EQ(std::to_string(spc) + " " + std::to_string(bps) + " " + std::to_string(total),
              python("import os; v = os.statvfs(\"" + tmp.path() + "\"); print(1, v.f_frsize, v.f_blocks)"));
    EXPECT_EQ(disk_free_raw(tmp.file("none").c_str(), &spc, &bps, &freeclu, &total), 0);
}

TEST(SysHelp, CurrentDrive)
{
    TempDir tmp;
    CwdGuard back;
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    // Fifteen levels of 200 characters make the current directory's path over 3000 characters
    // long.
    for (int i = 0; i < 15; ++i) {
        std::string level(200, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(level.c_str(), 0700), 0);
        ASSERT_EQ(chdir(level.c_str()), 0);
    }
    EXPECT_EQ(cur_drive(), '/');
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    make_dirs(tmp.file("gone"));
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir(tmp.file("gone").c_str()), 0);
    // After the current directory is removed, cur_drive answers 'C'.
    EXPECT_EQ(cur_drive(), 'C') << "the current directory cannot be read";
}

TEST(SysHelp, ShortPathInfoAndDrives)
{
    const char* p = "/some/long path/name.txt";
    // The same pointer comes back unchanged.
    EXPECT_EQ(short_path(p), p);

    SysInfo info;
    // Filling with 0x55 makes any field sys_info leaves unset show up as garbage.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(sys_info(&info), 0);
    // The expected text is the first three numbers of the release, padded with zeros, then the
    // system name and the first 15 characters of the host name.
    std::string want = python("import os, re, socket; u = os.uname(); "
                              "n = [int(x) for x in re.findall(r\"\\d+\", u.release)[:3]] + [0, 0]; "
                              "print(n[0], n[1], n[2], u.sysname, socket.gethostname()[:15])");
    EXPECT_EQ(std::to_string(info.major) + " " + std::to_string(info.minor) + " " + std::to_string(info.build) + " " +
                  info.platform_name + " " + info.computer_name,
              want);
    EXPECT_EQ(info.platform, 3);
    EXPECT_STREQ(info.service_pack, "");

    drive_map();
    // Every letter, in both cases, is mapped; a digit is not.
    for (int c = 'A'; c <= 'Z'; ++c) {
        EXPECT_EQ(drive_mapped(c), 1) << char(c);
        EXPECT_EQ(drive_mapped(c + ('a' - 'A')), 1) << char(c);
    }
    EXPECT_EQ(drive_mapped('1'), 0);
}

} // namespace
