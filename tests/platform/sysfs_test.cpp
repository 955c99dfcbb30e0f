/*
 * Checks the directory, file-system and host queries against the system's own view of them.
 * Pattern matching is table-driven; listings, free space, host name and kernel version are
 * compared with what python3 or stat report for the same path. Each test makes its files in a
 * TempDir of its own, so the listings see only those names.
 */
#include "platform/sysfs.h"
#include "support/testutil.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Strips trailing newlines and spaces only, so the shell output of print or stat compares equal to
// the C strings.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The code runs inside single quotes in the shell, so it must hold none of its own; the callers
// quote with escaped double quotes instead.
std::string python(const std::string& code) { return trimmed(run_output("python3 -c '" + code + "'")); }

// The table shows matching ignores case, a "*.*" or "menu.*" pattern also takes a name without a
// dot, and the empty pattern matches only the empty name.
TEST(Sysfs, WildcardMatch)
{
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything", true},
        {"*", "", true},
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.txt", "README.TXT", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", "txt", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"a?c", "ABC", true},
        {"a?c", "ac", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"**x", "abx", true},
        {"menu.*", "menu", true},
        {"menu.*", "menu.hlp", true},
        {"menu.*", "menus", false},
        {"exact", "EXACT", true},
        {"exact", "exactly", false},
        {"", "", true},
        {"", "a", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(sysfs_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// The names of a listing, in its order.
std::vector<std::string> names_of(const std::vector<DirName>& listed)
{
    std::vector<std::string> names;
    for (const DirName& n : listed)
        names.push_back(n.name);
    return names;
}

TEST(Sysfs, ListingIsSortedAndFiltered)
{
    TempDir tmp;
    for (const char* n : {"b", "A", "a.txt", "C.TXT", "_x", "zz", ".dot"})
        write_file(tmp.file(n), "");
    std::vector<DirName> listed;
    ASSERT_TRUE(sysfs_list(tmp.path().c_str(), "*", &listed));
    // Python's sorted is plain byte order, and "." and ".." are added because the listing holds
    // them: the expected line is ". .. .dot A C.TXT _x a.txt b zz", since '.' < 'A' < '_' < 'a'.
    std::string expect = python("import os; print(\" \".join(sorted(os.listdir(\"" + tmp.path() +
                                "\") + [\".\", \"..\"])))");
    std::string got;
    for (auto& n : names_of(listed))
        got += (got.empty() ? "" : " ") + n;
    EXPECT_EQ(got, expect);

    ASSERT_TRUE(sysfs_list(tmp.path().c_str(), "*.txt", &listed));
    // The filter ignores case but the order does not: "C.TXT" comes before "a.txt".
    EXPECT_EQ(names_of(listed), (std::vector<std::string>{"C.TXT", "a.txt"}));

    // As read: the same names, in whatever order the directory holds them.
    SysDir dir(tmp.path().c_str());
    ASSERT_TRUE(dir.ok());
    std::vector<std::string> names;
    for (DirName n; dir.next("*.txt", &n);)
        names.push_back(n.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"C.TXT", "a.txt"}));

    // Cleared first so the ENOENT can only come from this call; the failed call also leaves the
    // vector empty.
    errno = 0;
    EXPECT_FALSE(sysfs_list(tmp.file("none").c_str(), "*", &listed));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(sysfs_list(tmp.file("b").c_str(), "*", &listed));
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(Sysfs, RemoteTypes)
{
    for (unsigned long t : std::initializer_list<unsigned long>{NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, NCP_SUPER_MAGIC,
                            CODA_SUPER_MAGIC, AFS_SUPER_MAGIC, AFS_FS_MAGIC, CEPH_SUPER_MAGIC, V9FS_MAGIC})
        EXPECT_TRUE(sysfs_remote_type(t)) << std::hex << t;
    for (unsigned long t : std::initializer_list<unsigned long>{EXT4_SUPER_MAGIC, TMPFS_MAGIC, PROC_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                            OVERLAYFS_SUPER_MAGIC, XFS_SUPER_MAGIC, 0UL})
        EXPECT_FALSE(sysfs_remote_type(t)) << std::hex << t;
}

TEST(Sysfs, RemotePathFallsBackToItsDirectory)
{
    TempDir tmp;
    int dir = sysfs_remote(tmp.path().c_str());
    // A name that does not exist yet is judged by its directory, with or without a trailing slash.
    EXPECT_EQ(sysfs_remote(tmp.file("not-yet").c_str()), dir);
    EXPECT_EQ(sysfs_remote(tmp.file("not-yet/").c_str()), dir);
    // Here the parent is missing too, so the answer is 0 rather than an error.
    EXPECT_EQ(sysfs_remote(tmp.file("a/b/c").c_str()), 0) << "nothing to query";
    EXPECT_EQ(sysfs_remote("/proc/self"), 0);
    // %T is the file-system type name, checked against the same remote kinds as the magic numbers
    // above.
    std::string type = trimmed(run_output("stat -f -c %T " + tmp.path()));
    bool remote = false;
    for (const char* t : {"nfs", "smb", "smb2", "cifs", "ncp", "coda", "afs", "ceph", "v9fs"})
        remote = remote || type == t;
    EXPECT_EQ(dir, remote ? 1 : 0) << type;
}

TEST(Sysfs, CharacterDevices)
{
    TempDir tmp;
    write_file(tmp.file("f"), "x");
    int null = open("/dev/null", O_RDONLY);
    int file = open(tmp.file("f").c_str(), O_RDONLY);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Only the device counts: a regular file, a pipe and an invalid descriptor all give 0.
    EXPECT_EQ(sysfs_chardev(null), 1);
    EXPECT_EQ(sysfs_chardev(file), 0);
    EXPECT_EQ(sysfs_chardev(p[0]), 0);
    EXPECT_EQ(sysfs_chardev(-1), 0);
    for (int fd : {null, file, p[0], p[1]})
        close(fd);
}

TEST(Sysfs, SpaceHostAndVersion)
{
    TempDir tmp;
    SysfsSpace s;
    ASSERT_TRUE(sysfs_space(tmp.path().c_str(), &s));
    // block_size is the fragment size f_frsize, not f_bsize.
    EXPECT_EQ(std::to_string(s.block_size) + " " + std::to_string(s.total_blocks),
              python("import os; v = os.statvfs(\"" + tmp.path() + "\"); print(v.f_frsize, v.f_blocks)"));
    EXPECT_FALSE(sysfs_space(tmp.file("none").c_str(), &s));

    std::string host = python("import socket; print(socket.gethostname())");
    char buf[64];
    sysfs_hostname(buf, sizeof buf);
    // A name longer than the buffer keeps its first 63 characters and the terminator.
    EXPECT_EQ(buf, host.substr(0, sizeof buf - 1));
    char small[4];
    sysfs_hostname(small, sizeof small);
    EXPECT_EQ(small, host.substr(0, 3)) << "cut, not refused";

    SysfsVersion v;
    ASSERT_TRUE(sysfs_version(&v));
    // Takes up to three leading numbers of the release and pads with zeros: "5.15-x" gives groups
    // 5, 15 and an empty one, which is dropped, so n is [5, 15, 0, 0] and it prints 5 15 0.
    std::string want = python("import os, re; u = os.uname(); n = [int(x) for x in "
                              "re.match(r\"(\\d+)\\.?(\\d*)\\.?(\\d*)\", u.release).groups(\"0\") if x] + [0, 0]; "
                              "print(u.sysname, n[0], n[1], n[2])");
    EXPECT_EQ(std::string(v.sysname) + " " + std::to_string(v.major) + " " + std::to_string(v.minor) + " " +
                  std::to_string(v.build),
              want);
}

} // namespace
