#include "rekton/rawio.h"
#include "rekton/recwriter.h"

bool writerecord(int fd, const char* lines, int count)
{
    return writeall(fd, lines, static_cast<size_t>(count) * formwidth);
}
