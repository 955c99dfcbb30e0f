/*
 * Implements the MsgDecoder state machine. Either feed or room/commit fills the 20-byte header,
 * and header_done then reads the type, record area, record length and payload length from it in
 * network order and sizes the body buffer. The body is filled the same way, and convert turns the
 * words that its type uses to host order before the state becomes complete. done returns a
 * complete decoder to idle so that the next feed starts a new header; a broken decoder stays
 * broken until reset.
 */
#include "client/msgdecoder.h"

#include "client/link.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

static_assert(MsgDecoder::header_bytes == CLIENT_HDR);

namespace {

unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }
// Network-order reads: be32 takes the high 16 bits first, so the bytes 00 00 01 04 give 260.
unsigned long be32(const unsigned char* p) { return static_cast<unsigned long>(be16(p)) << 16 | be16(p + 2); }

} // namespace

void MsgDecoder::begin()
{
    if (state_ != idle)
        return;
    state_ = header;
    needed_ = header_bytes;
    sofar_ = 0;
}

unsigned char* MsgDecoder::room() { return (state_ == header ? head_ : body_.get()) + sofar_; }

void MsgDecoder::commit(long n)
{
    if (state_ != header && state_ != body)
        return;
    sofar_ += n;
    if (sofar_ != needed_)
        return;
    if (state_ == header) {
        header_done();
    } else if (state_ == body) {
        convert();
        state_ = complete;
    }
}

size_t MsgDecoder::feed(const unsigned char* bytes, size_t n)
{
    begin();
    size_t taken = 0;
    while (state_ == header || state_ == body) {
        long k = std::min(rest(), static_cast<long>(n - taken));
        // k is zero when the input is used up; a part that still lacks bytes stops here, while a
        // part of no bytes (an empty body) still gets its commit so the message completes.
        if (k == 0 && rest() > 0)
            break;
        if (k > 0)
            std::memcpy(room(), bytes + taken, static_cast<size_t>(k));
        commit(k);
        taken += static_cast<size_t>(k);
    }
    return taken;
}

void MsgDecoder::done()
{
    // Only a complete message goes back to idle; a broken or partway decoder is left as it is.
    if (state_ == complete)
        state_ = idle;
}

void MsgDecoder::reset() { *this = MsgDecoder{}; }

int MsgDecoder::word(int i) const
{
    // 2L keeps the bound in long arithmetic; word 3, for example, needs at least 8 payload bytes.
    if (!body_ || i < 0 || 2L * i + 2 > paylen_)
        return 0;
    uint16_t v;
    std::memcpy(&v, body_.get() + 2 * i, 2);
    return v;
}

void MsgDecoder::header_done()
{
    type_ = static_cast<int>(be16(head_ + 2));
    recarea_ = static_cast<int>(be16(head_ + 6));
    reclen_ = static_cast<int>(be16(head_ + 8));
    paylen_ = static_cast<long>(be32(head_ + 12));
    sofar_ = 0;
    // needed_ of zero with the broken state ends the feed loop, and commit ignores later calls, so
    // nothing past this header is framed.
    if (paylen_ > max_payload) {
        state_ = broken;
        needed_ = 0;
        return;
    }
    int64_t size = static_cast<int64_t>(paylen_) + recarea_;
    // The buffer only grows and is reused across messages; a size of zero still allocates one byte
    // so data() is non-null after any header, and the bytes are left uninitialised because the
    // body read overwrites them.
    if (size > capacity_ || !body_) {
        body_.reset();
        body_ = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(size > 0 ? size : 1));
        capacity_ = static_cast<long>(size);
    }
    state_ = body;
    needed_ = static_cast<long>(size);
}

// Turns payload words from to to - 1 to host order in place, as far as the
// payload reaches; each word is turned once.
void MsgDecoder::to_host(int from, int to)
{
    long have = paylen_ / 2;
    for (long i = from; i < to && i < have; ++i) {
        unsigned char* p = body_.get() + 2 * i;
        uint16_t v = static_cast<uint16_t>(be16(p));
        std::memcpy(p, &v, 2);
    }
}

// The count word and the words it counts from word 2 on, word 1 between
// them; a count beyond the payload would read past the message, so only the
// words that came count.
int MsgDecoder::counted_words()
{
    // Example: a payload of 10 bytes leaves 3 words after the first two, so a count word of 5 is
    // cut to 3 and words 2 to 4 are converted.
    long have = paylen_ / 2 - 2;
    to_host(0, 2);
    long n = word(0);
    if (n > have)
        n = have < 0 ? 0 : have;
    to_host(2, static_cast<int>(n) + 2);
    return static_cast<int>(n);
}

void MsgDecoder::convert()
{
    count_ = 0;
    switch (type_) {
    case CM_SHUTDOWN:
        to_host(0, 1);
        break;
    case CM_KEY_INPUT:
    case CM_SELECT_RESULT:
        count_ = counted_words();
        break;
    case CM_FIELD_LEAVE:
        to_host(0, 9);
        break;
    case CM_MOUSE_EVENT:
        to_host(0, 8);
        break;
    case CM_LIST_RESET:
        to_host(0, 6);
        break;
    }
}
