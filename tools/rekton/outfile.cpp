/*
 * Builds the path from QXDATA followed directly by QXDIR, adds a slash unless QXDIR already ends
 * in one, and appends rekton.dat; the file is created or truncated, and a record length other than
 * 66 gets a "### n" header line.
 */
#include "rekton/outfile.h"

#include "rekton/rawio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string envtext(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string outputpath()
{
    std::string dir = envtext("QXDIR");
    std::string path = envtext("QXDATA") + dir;
    // With QXDATA "/d/" and QXDIR "x" the path is "/d/x/rekton.dat"; an unset QXDIR gives QXDATA +
    // "/rekton.dat".
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\'))
        path += '/';
    return path + "rekton.dat";
}

}

int create_output(int reclines)
{
    std::string path = outputpath();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        // errno is saved because fputs may change it before perror reports the open failure.
        int err = errno;
        std::fputs("Cannot create output file\n", stderr);
        errno = err;
        std::perror(path.c_str());
        return -1;
    }
    if (reclines != 66) {
        char head[32];
        int n = std::snprintf(head, sizeof head, "### %d\n", reclines);
        if (writeall(fd, head, static_cast<size_t>(n)) < static_cast<size_t>(n)) {
            std::perror("write");
            std::fputs("Possibly out of disk space\n", stderr);
            close(fd);
            return -1;
        }
    }
    return fd;
}
