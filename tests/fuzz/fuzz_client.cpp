// The client's byte stream through the message decoder, fed in pieces whose
// size the first byte picks; each complete message's words are read.
#include "client/msgdecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MsgDecoder dec;
    size_t chunk = 1 + data[0] % 64;
    const unsigned char* p = data + 1;
    size_t left = size - 1;
    while (left > 0) {
        size_t n = left < chunk ? left : chunk;
        size_t taken = dec.feed(p, n);
        p += taken;
        left -= taken;
        if (dec.state() == MsgDecoder::complete) {
            for (int i = 0; i < 64; ++i)
                dec.word(i);
            dec.count();
            dec.type();
            dec.done();
        } else if (taken == 0) {
            break;
        }
    }
    dec.reset();
    return 0;
}
