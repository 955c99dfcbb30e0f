// Linux stand-ins for the file and system queries of the base services.
#pragma once
#include <dirent.h>
#include <string>
#include <vector>

// Wildcard match of a name: "*" any run, "?" one character, letters without
// regard to case; a pattern ending in ".*" also matches the name without it,
// so "*.*" takes names that have no dot.
bool sysfs_match(const char* pattern, const char* name);

// How a directory listing is ordered: by byte value, so that two passes
// over an unchanged directory agree, or as the directory holds them, for a
// caller that sorts the names itself.
enum class DirOrder { byname, asread };

// A name of a directory listing and whether it names a directory, a link
// followed as stat follows it.
struct DirName {
    std::string name;
    bool isdir;
};

// Reads a directory's names one at a time, in the order it holds them,
// so that a long directory is never held whole.
class SysDir {
public:
    // ok() is false when the directory cannot be read (errno tells why).
    explicit SysDir(const char* dir);
    ~SysDir();
    SysDir(const SysDir&) = delete;
    SysDir& operator=(const SysDir&) = delete;
    bool ok() const { return dir_ != nullptr; }
    // The next name that matches the pattern; false at the end.
    bool next(const char* pattern, DirName* out);

private:
    DIR* dir_;
};

// The names of a directory that match the pattern, sorted by name. False
// when the directory cannot be read (errno tells why).
bool sysfs_list(const char* dir, const char* pattern, std::vector<DirName>* names);

// True for the type number of a network file system (statfs f_type).
bool sysfs_remote_type(unsigned long type);
// 1 when the path lies on a network file system; a path that does not exist
// is tested by its directory. 0 also when neither can be queried.
int sysfs_remote(const char* path);

// 1 when the descriptor is a character device.
int sysfs_chardev(int fd);

struct SysfsSpace {
    unsigned long block_size;   // the unit of the counts below
    unsigned long free_blocks;  // available to this user
    unsigned long total_blocks;
};
// False when the file system of the path cannot be queried.
bool sysfs_space(const char* path, SysfsSpace* out);

// The host name cut to fit size - 1 bytes; the empty text on failure.
void sysfs_hostname(char* buf, int size);

struct SysfsVersion {
    int major, minor, build; // the first three numbers of the kernel release
    char sysname[65];
};
// False when the query fails.
bool sysfs_version(SysfsVersion* out);
