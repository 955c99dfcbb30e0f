// The bytes of the terminal through the key decoder. The first byte picks
// the mode (mouse reports, erase byte) and the chunking; each chunk comes
// some milliseconds after the last, so that the esc timeout is reached too.
#include "platform/keydec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    con::KeyDecoder dec;
    uint8_t mode = data[0];
    dec.set_mouse(mode & 1);
    dec.set_erase(mode & 2 ? 0x08 : 0x7F);
    size_t chunk = 1 + (mode >> 4);
    long long now = 0;
    con::InputEvent ev;
    for (size_t i = 1; i < size; i += chunk) {
        size_t n = size - i < chunk ? size - i : chunk;
        dec.feed(reinterpret_cast<const char*>(data + i), n, now);
        now += (mode & 4) ? 150 : 1;
        if (dec.wait_ms(now) == 0)
            dec.timeout(now);
        while (dec.next(ev)) {
        }
    }
    dec.timeout(now + con::KeyDecoder::esc_timeout_ms);
    while (dec.next(ev)) {
    }
    return 0;
}
