// Stuffed key strings: parsed into the queue and the button key list,
// the queue drained, key names looked up.
#include "fuzzenv.h"

#include "terminal/keystr.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    // A buffer of the input's own size, so that a read past its end is caught.
    std::vector<char> bytes(data, data + size);
    const char* text = reinterpret_cast<const char*>(bytes.data());
    keystr_parse(size ? text : nullptr, static_cast<int>(size));
    while (keystr_count() > 0) {
        keystr_first();
        keystr_take();
    }
    const char* pos = text;
    while (size && pos < text + size)
        keystr_next(&pos, text + size);
    std::string whole = fuzz_text(data, size);
    keystr_parse(whole.c_str(), -1);
    int count = 0;
    keystr_parsebtn(whole.c_str(), &count);
    keystr_keyname(whole.substr(0, 4).c_str());
    return 0;
}
