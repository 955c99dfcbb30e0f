#include "rekton/rawio.h"
#include "rekton/recwriter.h"
#include "rekton/textutil.h"

#include <string>

bool writerecord(int fd, const char* lines, int count)
{
    std::string record;
    for (int i = 0; i < count; i++) {
        char text[formwidth + 1];
        const char* line = lines + i * formwidth;
        // Text taken straight from EBCDIC records may hold these; they would split the record.
        for (int c = 0; c < formwidth; c++)
            text[c] = line[c] == '\n' || line[c] == '\f' || line[c] == '\0' ? ' ' : line[c];
        text[formwidth] = '\0';
        record.append(text, trimblanks(text));
        record += '\n';
    }
    return writeall(fd, record.data(), record.size());
}
