/*
 * Copies count lines of formwidth bytes each, unchanged, as one record.
 */
#include "rekton/recwriter.h"

void writerecord(OutBuf& out, const char* lines, int count)
{
    out.add(lines, static_cast<size_t>(count) * formwidth);
}
