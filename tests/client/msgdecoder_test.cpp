/*
 * Tests MsgDecoder, which frames a byte stream into messages. A 20-byte header is followed by a
 * body of payload and record area. A Python script turns JSON case descriptions into wire bytes,
 * and decode() feeds them whole, one byte at a time and seven at a time, checking each completed
 * message's header fields, host-order words, words left in network order and records. The decoder
 * moves idle, header, body, complete, and done() returns it to idle. A payload length beyond
 * max_payload leaves it broken until reset(). The begin()/room()/commit() path fills the same
 * parts without feed().
 */
#include "client/msgdecoder.h"

#include "client/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The wire bytes of each case, framed by tests/client/wire.py.
std::vector<std::string> wire(const std::vector<std::string>& cases)
{
    // Every case goes to wire.py as one quoted argument; the reader below expects one line of hex
    // digits per case, in order.
    std::string cmd = std::string("python3 ") + TEST_SOURCE_DIR + "/client/wire.py";
    for (const std::string& c : cases)
        cmd += " '" + c + "'";
    std::vector<std::string> out;
    FILE* p = popen(cmd.c_str(), "r");
    // A failed popen gives an empty vector, so the callers' size assertions fail instead of
    // indexing.
    if (!p)
        return out;
    std::string line;
    // Only a newline ends a line, so text after the last newline is never turned into bytes.
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        std::string bytes;
        // Each pair of hex digits becomes one byte ("0a1f" gives 0x0a, 0x1f); an odd trailing
        // digit is dropped by the i + 1 bound.
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        out.push_back(bytes);
        line.clear();
    }
    pclose(p);
    return out;
}

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The decoder's expected view of one message: words are compared through word(i), as_sent indices
// byte for byte against the wire, records against the recarea bytes.
struct Want {
    int type;
    long paylen;
    int recarea, reclen, count;
    std::vector<std::pair<int, int>> words; // index and value in host order
    std::vector<int> as_sent;               // words still in network order
    std::string records;
};

// What a complete message shows, checked against want and the bytes it came in.
void expect_message(const MsgDecoder& d, const Want& want, const std::string& sent)
{
    EXPECT_EQ(d.type(), want.type);
    EXPECT_EQ(d.paylen(), want.paylen);
    EXPECT_EQ(d.recarea(), want.recarea);
    EXPECT_EQ(d.reclen(), want.reclen);
    EXPECT_EQ(d.count(), want.count);
    for (auto [i, v] : want.words)
        EXPECT_EQ(d.word(i), v) << "word " << i;
    for (int i : want.as_sent)
        EXPECT_EQ(std::memcmp(d.data() + 2 * i, sent.data() + MsgDecoder::header_bytes + 2 * i, 2), 0) << "word " << i;
    ASSERT_NE(d.data(), nullptr);
    // The record area lies directly after the paylen payload bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()) + d.paylen(), static_cast<size_t>(d.recarea())),
              want.records);
    // paylen / 2 is the first word not wholly inside the payload (7 bytes gives word 3), and
    // word() must read it as 0.
    EXPECT_EQ(d.word(static_cast<int>(want.paylen / 2)), 0) << "nothing beyond the payload";
}

// Feeds bytes step at a time and checks each message as it completes.
void decode(const std::string& bytes, size_t step, const std::vector<Want>& wants)
{
    MsgDecoder d;
    size_t done = 0, start = 0;
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(step, bytes.size() - at);
        size_t used = d.feed(bytes_of(bytes) + at, n);
        // Only a complete decoder may take nothing; any other zero would loop forever.
        ASSERT_TRUE(used > 0 || d.state() == MsgDecoder::complete);
        at += used;
        if (d.state() != MsgDecoder::complete)
            continue;
        ASSERT_LT(done, wants.size()) << "more messages than expected";
        SCOPED_TRACE("message " + std::to_string(done));
        // start is where this message's bytes begin, so as_sent words are compared against this
        // message and not the first one.
        expect_message(d, wants[done], bytes.substr(start));
        start = at;
        ++done;
        // A complete decoder takes no bytes until done() is called.
        d.done();
    }
    EXPECT_EQ(done, wants.size());
    // Idle at the end means no message was left half read.
    EXPECT_EQ(d.state(), MsgDecoder::idle) << "the bytes end at a message boundary";
}

TEST(MsgDecoder, MessagesAtOnceByteByByteAndInChunks)
{
    struct Case {
        const char* name;
        std::string json;
        std::vector<Want> wants;
    };
    // For type 5 the count is word 0 limited to the key words the payload holds: in "count beyond
    // the payload" word 0 is 40 but 8 bytes hold only two keys after words 0 and 1, so count is 2.
    // Shutdown's word 1, list reset's word 6 and the checked words of type 98 stay as sent.
    const std::vector<Case> cases = {
        {"keys", R"([{"type":5,"words":[3,0,97,258,600]}])",
         {{5, 10, 0, 0, 3, {{0, 3}, {1, 0}, {2, 97}, {3, 258}, {4, 600}}, {}, ""}}},
        {"count beyond the payload", R"([{"type":5,"words":[40,0,9,8]}])",
         {{5, 8, 0, 0, 2, {{0, 40}, {2, 9}, {3, 8}}, {}, ""}}},
        {"count past 255", R"([{"type":5,"words":[300,0,1]}])", {{5, 6, 0, 0, 1, {{0, 300}, {2, 1}}, {}, ""}}},
        {"count word only", R"([{"type":5,"words":[7]}])", {{5, 2, 0, 0, 0, {}, {}, ""}}},
        {"keys without a payload", R"([{"type":5}])", {{5, 0, 0, 0, 0, {}, {}, ""}}},
        {"odd payload", R"([{"type":5,"words":[2,0,65],"raw":"42"}])", {{5, 7, 0, 0, 1, {{2, 65}}, {}, ""}}},
        {"select result", R"([{"type":21,"words":[2,0,4,7],"records":"chosen.txt  ","reclen":12}])",
         {{21, 8, 12, 12, 2, {{0, 2}, {1, 0}, {2, 4}, {3, 7}}, {}, "chosen.txt  "}}},
        {"select result with word 1", R"([{"type":21,"words":[1,513,9],"records":"x","reclen":1}])",
         {{21, 6, 1, 1, 1, {{0, 1}, {1, 513}, {2, 9}}, {}, "x"}}},
        {"mouse", R"([{"type":19,"words":[2,0,16,0,3,4,0,0]}])",
         {{19, 16, 0, 0, 0, {{0, 2}, {2, 16}, {4, 3}, {5, 4}}, {}, ""}}},
        {"field leave", R"([{"type":13,"words":[1,27,3,2,0,5,6,8,32769],"records":"new text","reclen":8}])",
         {{13, 18, 8, 8, 0, {{0, 1}, {1, 27}, {2, 3}, {3, 2}, {5, 5}, {6, 6}, {7, 8}, {8, 32769}}, {}, "new text"}}},
        {"shutdown", R"([{"type":2,"words":[254,9]}])", {{2, 4, 0, 0, 0, {{0, 254}}, {1}, ""}}},
        {"list reset", R"([{"type":44,"words":[1,2,3,4,5,6,7]}])",
         {{44, 14, 0, 0, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, {6}, ""}}},
        {"other type", R"([{"type":98,"words":[1,2],"raw":"ff","records":"abcdef"}])",
         {{98, 5, 6, 0, 0, {}, {0, 1}, "abcdef"}}},
        {"empty body", R"([{"type":99}])", {{99, 0, 0, 0, 0, {}, {}, ""}}},
        {"payload past 16 bits", R"([{"type":98,"fill":70000,"records":"r","reclen":1}])",
         {{98, 70000, 1, 1, 0, {}, {0, 34999}, "r"}}},
        {"the longest payload", R"([{"type":98,"fill":131074,"records":"rr","reclen":1}])",
         {{98, MsgDecoder::max_payload, 2, 1, 0, {}, {0, 65536}, "rr"}}},
        {"back to back", R"([{"type":5,"words":[1,0,65]},{"type":99},{"type":21,"words":[1,0,3],"records":"n","reclen":1}])",
         {{5, 6, 0, 0, 1, {{2, 65}}, {}, ""}, {99, 0, 0, 0, 0, {}, {}, ""}, {21, 6, 1, 1, 1, {{2, 3}}, {}, "n"}}},
    };
    std::vector<std::string> json;
    for (const Case& c : cases)
        json.push_back(c.json);
    std::vector<std::string> bytes = wire(json);
    ASSERT_EQ(bytes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Three splits per case: the whole string, single bytes, and sevens that cut headers and
        // bodies at odd places.
        for (size_t step : {bytes[i].size(), size_t{1}, size_t{7}}) {
            SCOPED_TRACE(std::string(cases[i].name) + ", " + std::to_string(step) + " at a time");
            decode(bytes[i], step, cases[i].wants);
        }
    }
}

TEST(MsgDecoder, StatesAndWhatEachPartStillLacks)
{
    // Two messages back to back: type 5 with a 6-byte payload (bytes 0 to 25), then type 99 with
    // none (bytes 26 to 45).
    std::vector<std::string> bytes = wire({R"([{"type":5,"words":[1,0,65]},{"type":99}])"});
    ASSERT_EQ(bytes.size(), 1u);
    const std::string& m = bytes[0];
    MsgDecoder d;
    EXPECT_EQ(d.state(), MsgDecoder::idle);
    EXPECT_FALSE(d.partway());

    // A zero-length feed still moves idle to header, and rest() is what the part lacks, 20 for a
    // header.
    EXPECT_EQ(d.feed(bytes_of(m), 0), 0u);
    EXPECT_EQ(d.state(), MsgDecoder::header);
    EXPECT_EQ(d.rest(), 20);
    EXPECT_FALSE(d.partway()) << "a header begun without a byte";

    EXPECT_EQ(d.feed(bytes_of(m), 15), 15u);
    EXPECT_EQ(d.state(), MsgDecoder::header);
    // needed is the size of the current part and sofar what it holds.
    EXPECT_EQ(d.needed(), 20);
    EXPECT_EQ(d.sofar(), 15);
    EXPECT_TRUE(d.partway());

    EXPECT_EQ(d.feed(bytes_of(m) + 15, 5), 5u);
    // After the twentieth header byte the body starts empty, sized 6 here from the header's
    // lengths.
    EXPECT_EQ(d.state(), MsgDecoder::body);
    EXPECT_EQ(d.type(), CM_KEY_INPUT);
    EXPECT_EQ(d.needed(), 6);
    EXPECT_EQ(d.sofar(), 0);
    EXPECT_TRUE(d.partway());

    // Forty bytes are offered but only the 6 that end this message are taken.
    EXPECT_EQ(d.feed(bytes_of(m) + 20, m.size() - 20), 6u) << "the feed stops at the end of the message";
    EXPECT_EQ(d.state(), MsgDecoder::complete);
    EXPECT_EQ(d.rest(), 0);
    EXPECT_EQ(d.feed(bytes_of(m) + 26, m.size() - 26), 0u) << "nothing more until the message is taken";
    d.done();
    EXPECT_EQ(d.state(), MsgDecoder::idle);

    // The link's way: it reads into the room itself, at most what the part lacks.
    d.begin();
    std::memcpy(d.room(), m.data() + 26, 20);
    d.commit(20);
    EXPECT_EQ(d.state(), MsgDecoder::body);
    EXPECT_EQ(d.rest(), 0);
    // An empty body needs one commit, even of zero bytes, to complete.
    d.commit(0);
    EXPECT_EQ(d.state(), MsgDecoder::complete) << "an empty body completes at the next commit";
    EXPECT_EQ(d.type(), 99);

    // reset() drops the message: data() is null and word(0) reads 0.
    d.reset();
    EXPECT_EQ(d.state(), MsgDecoder::idle);
    EXPECT_EQ(d.data(), nullptr);
    EXPECT_EQ(d.word(0), 0);
}

// A header as a client might send it, any payload length, no body.
std::string header(int type, unsigned long paylen, int recarea)
{
    // The header's other bytes stay zero; put() writes big-endian, so put(12, 70000, 4) gives 00
    // 01 11 70.
    std::string h(MsgDecoder::header_bytes, '\0');
    auto put = [&h](int at, unsigned long v, int n) {
        for (int i = n - 1; i >= 0; --i, v >>= 8)
            h[at + i] = static_cast<char>(v & 0xFF);
    };
    put(2, static_cast<unsigned long>(type), 2);
    put(6, static_cast<unsigned long>(recarea), 2);
    put(12, paylen, 4);
    return h;
}

TEST(MsgDecoder, PayloadPastTheLongestMessageBreaksTheStream)
{
    struct Case {
        const char* name;
        int type;
        unsigned long paylen;
        int recarea;
    };
    // Three payload lengths past max_payload, including all 32 bits set.
    const Case cases[] = {
        {"one past the longest", CM_KEY_INPUT, MsgDecoder::max_payload + 1, 0},
        {"four gigabytes", CM_SELECT_RESULT, 0xFFFFFFFFUL, 0xFFFF},
        {"top bit of the length", 98, 0x80000000UL, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t step : {size_t{20}, size_t{1}, size_t{3}}) {
            std::string bytes = header(c.type, c.paylen, c.recarea) + std::string(40, 'x');
            MsgDecoder d;
            size_t at = 0;
            // Feeding stops once broken, so the loop ends even though 40 filler bytes remain.
            while (at < bytes.size() && d.state() != MsgDecoder::broken) {
                size_t used = d.feed(bytes_of(bytes) + at, std::min(step, bytes.size() - at));
                ASSERT_GT(used, 0u) << "a header byte is always taken";
                at += used;
            }
            EXPECT_EQ(d.state(), MsgDecoder::broken);
            // The decoder breaks at the last header byte, leaving the filler unread at every step
            // size.
            EXPECT_EQ(at, size_t{MsgDecoder::header_bytes}) << "nothing behind the header is taken";
            EXPECT_EQ(d.type(), c.type);
            EXPECT_EQ(d.rest(), 0);
            EXPECT_FALSE(d.partway());
            EXPECT_EQ(d.feed(bytes_of(bytes) + at, bytes.size() - at), 0u) << "a broken stream takes nothing more";
            // Neither commit() nor done() leaves the broken state.
            d.commit(5);
            EXPECT_EQ(d.state(), MsgDecoder::broken) << "nor a commit";
            d.done();
            EXPECT_EQ(d.state(), MsgDecoder::broken) << "only a reset starts over";
            d.reset();
            EXPECT_EQ(d.state(), MsgDecoder::idle);
        }
    }
}

TEST(MsgDecoder, LongestPayloadWithTheLongestRecordAreaIsFramed)
{
    // The largest allowed payload with a full 0xFFFF-byte record area still frames in one feed,
    // down to its last byte.
    std::string bytes = header(98, MsgDecoder::max_payload, 0xFFFF) + std::string(MsgDecoder::max_payload + 0xFFFF, 'z');
    MsgDecoder d;
    EXPECT_EQ(d.feed(bytes_of(bytes), bytes.size()), bytes.size());
    EXPECT_EQ(d.state(), MsgDecoder::complete);
    EXPECT_EQ(d.recarea(), 0xFFFF);
    EXPECT_EQ(d.data()[MsgDecoder::max_payload + 0xFFFE], 'z');
}

} // namespace
