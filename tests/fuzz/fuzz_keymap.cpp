// Key map files, then lookups through the table they changed.
#include "fuzzenv.h"

#include "terminal/keymap.h"
#include "terminal/keystr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    fuzz_write("zr/lib/fuzz.key", data, size);
    if (loadkeys("fuzz") != 0)
        return 0;
    for (const char* name : {"ESC", "ENTR", "F1", "UP", "PGDN", "X"})
        keystr_keyname(name);
    keystr_parse("[ESC ][F1  ]a\\[", -1);
    return 0;
}
