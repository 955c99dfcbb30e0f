// Frames the bytes that a client sends into messages: a 20-byte header in
// network order, then the body (the payload, then the record area). It is
// fed the bytes as they come and never reads the link itself. Once a
// message is complete, its payload words are in host order as far as its
// type is known. A header whose payload is longer than any message a
// client may send breaks the stream: nothing after it can be framed.
#pragma once
#include <cstddef>
#include <memory>

class MsgDecoder {
public:
    // The numbers are the ones the link's trace shows.
    enum State { idle = 0, header = 1, body = 2, complete = 3, broken = 4 };
    static constexpr int header_bytes = 20;
    // The longest payload of the messages a client sends: a count word, a
    // spare word and as many 16-bit words as the count can name.
    static constexpr long max_payload = 4 + 2 * 0xFFFFL;

    State state() const { return state_; }
    long needed() const { return needed_; }
    long sofar() const { return sofar_; }
    // What the current part still lacks: the most the link may read next,
    // so that no byte behind the message leaves the stream.
    long rest() const { return needed_ - sofar_; }
    // A message is partly read: its header has begun or its body is due.
    bool partway() const { return state_ == body || (state_ == header && sofar_ > 0); }

    // An idle decoder starts on a header.
    void begin();
    // Where the rest of the current part goes; commit says how much came.
    unsigned char* room();
    // Takes n bytes written into room(). A whole header moves on to the
    // body (or breaks the stream when its payload is too long), a whole
    // body completes the message; so a body of no bytes completes at the
    // next commit.
    void commit(long n);
    // Copies bytes in, beginning a message when idle, up to the end of the
    // message or the header that broke the stream; the count taken.
    size_t feed(const unsigned char* bytes, size_t n);
    // The complete message was taken: idle again.
    void done();
    // Idle, nothing read, the body buffer freed.
    void reset();

    // The header read last.
    int type() const { return type_; }
    long paylen() const { return paylen_; }
    int recarea() const { return recarea_; }
    int reclen() const { return reclen_; }
    // The payload with the record area behind it; none before a header.
    unsigned char* data() const { return body_.get(); }
    // Payload word i as it stands; 0 outside the payload.
    int word(int i) const;
    // The count word of KEY_INPUT and SELECT_RESULT, cut to the words that
    // came.
    int count() const { return count_; }

private:
    void header_done();
    void to_host(int from, int to);
    int counted_words();
    void convert();

    State state_ = idle;
    long needed_ = 0, sofar_ = 0;
    unsigned char head_[header_bytes] = {};
    int type_ = 0, recarea_ = 0, reclen_ = 0, count_ = 0;
    long paylen_ = 0;
    std::unique_ptr<unsigned char[]> body_;
    long capacity_ = 0;
};
