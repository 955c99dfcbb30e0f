// The configuration file: read, looked up (names of the file's own lines
// too), changed and written back.
#include "fuzzenv.h"

#include "base/settings.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    fuzz_write("zr/lib/config", data, size);
    if (cfg_open(1) != 0)
        return 0;
    std::string first = fuzz_text(data, size);
    first = first.substr(0, first.find_first_of("=\r\n"));
    for (const char* name : {"QXFUZZ", "QXMONO", "ZRMONO", "QXCONSOLEWIDTH", "TextNormal", "Q", "", first.c_str()}) {
        getsetting(name);
        getyesno(name, 0);
        getnumber(name, 7);
        cfg_find(name);
    }
    cfg_set("QXFUZZ", "1");
    cfg_set(first.c_str(), nullptr);
    cfg_write();
    cfg_close();
    cfg_free();
    return 0;
}
