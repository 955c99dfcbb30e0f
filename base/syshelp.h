// System helpers over the platform layer.
#pragma once
#include "platform/sysfs.h"

#include <cstdio>

struct SysInfo {
    int major, minor, build, platform;
    char service_pack[128];
    const char* platform_name;
    const char* computer_name;
};

// 1 when the path lies on a network file system; none gives 0.
int is_remote_path(const char* path);
int is_chardev(FILE* stream);
void sys_stub(int arg);
// Starts a search of one directory. A path of more than 260 characters is
// refused: 0 with errno ENAMETOOLONG.
int dir_open(const char* path, DirOrder order = DirOrder::byname);
// The next name (at most 32 characters, not beginning with ".") that
// matches the pattern ("*" when none), in the order of the search; name: 33 bytes.
int dir_next(const char* pattern, char* name);
// 1 when the name dir_next delivered last is a directory (a link followed).
int dir_isdir();
void dir_close();
int last_error();
char* last_error_text(int code);
void ringbell();
int sleep_ms(int ms);
unsigned long long disk_free(const char* root, int* flag);
// Sectors per cluster (always 1), bytes per sector (the file system's
// block size), free and total blocks; 0 when the query fails.
int disk_free_raw(const char* root, unsigned long* spc, unsigned long* bps,
                  unsigned long* freeclu, unsigned long* totclu);
// There are no drive letters: the first character of the current
// directory, which is "/"; "C" when it cannot be read.
int cur_drive();
const char* short_path(const char* path);
// Version from the kernel release, platform 3 named after the system
// (e.g. "Linux"), no service-pack text; 0, or -1 when the query fails.
int sys_info(SysInfo* info);
// Every letter is usable: there are no CD-ROM drive letters.
void drive_map();
int drive_mapped(int letter);
