/*
 * Tests KeyDecoder, which turns terminal input bytes, each feed stamped with a time in
 * milliseconds, into key and mouse events read one at a time with next(). Bytes that may begin a
 * longer sequence are held until more arrive or timeout() is called at or past their deadline, and
 * wait_ms reports how long remains. The main table runs twice, fed whole and fed a byte per
 * millisecond, and both must give the same keys. Further tests cover the erase byte, Esc timing,
 * SGR mouse reports, clear() and sequences supplied through set_keys.
 */
#include "platform/keydec.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace con;

// The fields of a key event that the tables compare; the defaulted == lets EXPECT_EQ compare whole
// vectors of them.
struct Key {
    uint16_t vk, scan;
    unsigned ch;
    uint32_t ctrl;
    bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Key& k) {
    return os << "{vk " << std::hex << k.vk << ", scan " << k.scan << ", ch " << k.ch << ", ctrl "
              << k.ctrl << "}";
}

std::vector<Key> drain(KeyDecoder& d) {
    std::vector<Key> keys;
    // Each event here must be a key press; mouse events are checked in their own tests.
    for (InputEvent ev; d.next(ev);) {
        EXPECT_EQ(ev.kind, InputEvent::key);
        EXPECT_TRUE(ev.key_event.down);
        keys.push_back({ev.key_event.vk, ev.key_event.scan, ev.key_event.ch, ev.key_event.ctrl});
    }
    return keys;
}

// All bytes at once, then long enough a pause for anything held.
std::vector<Key> decode(const std::string& bytes, unsigned char erase = 0x7F) {
    KeyDecoder d;
    d.set_erase(erase);
    d.feed(bytes.data(), bytes.size(), 0);
    // 1000 ms after the feed is past the Esc deadline, since an Esc fed at 1000 has none left at
    // 2000, so a held Esc, cut sequence or cut UTF-8 is settled before draining.
    d.timeout(1000);
    return drain(d);
}

// One byte a millisecond, as a slow line would bring them.
std::vector<Key> decode_bytewise(const std::string& bytes, unsigned char erase = 0x7F) {
    KeyDecoder d;
    d.set_erase(erase);
    long long t = 0;
    std::vector<Key> keys;
    for (char b : bytes) {
        d.feed(&b, 1, ++t);
        // Calling timeout at the feed's own time releases only what is complete or already due, so
        // a sequence split over feeds stays held until its next byte.
        d.timeout(t);
        for (const Key& k : drain(d))
            keys.push_back(k);
    }
    d.timeout(t + 1000);
    for (const Key& k : drain(d))
        keys.push_back(k);
    return keys;
}

// In CSI forms such as ESC [1;5A the second parameter is 1 plus shift 1, alt 2, ctrl 4 and meta 8:
// 5 is Ctrl, 6 Ctrl and Shift, 3 Alt, and 9 meta, which the decoder reports as Alt.
constexpr uint32_t enh = ks::enhanced, sh = ks::shift, ctl = ks::left_ctrl, alt = ks::left_alt;
const Key f1{vk::f1, sc::f1, 0, 0};
const Key up{vk::up, sc::up, 0, enh};
const Key home{vk::home, sc::home, 0, enh};
const Key end{vk::end, sc::end, 0, enh};
const Key esc_key{vk::escape, sc::esc, 27, 0};

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

// With the default erase 0x7F that byte is Backspace with ch 8, while 0x08 stays Ctrl-H; other
// control bytes give the letter with left Ctrl, 0x03 giving 'C' with ch 3. An Esc before a key or
// sequence adds Alt, and a cut ESC [ becomes Alt-[. UTF-8 input gives the CP437 code with no
// virtual key or scan code, é giving 130. Characters with no code, control glyphs, malformed
// UTF-8, unknown or private CSI, and mouse reports while the mouse is off give nothing.
const std::vector<Case> cases = {
    {"letter", "a", {{'A', 0x1E, 'a', 0}}},
    {"capital", "A", {{'A', 0x1E, 'A', sh}}},
    {"shifted digit", "!", {{'1', 0x02, '!', sh}}},
    {"digit", "8", {{'8', 0x09, '8', 0}}},
    {"punctuation", "/?", {{vk::oem_slash, 0x35, '/', 0}, {vk::oem_slash, 0x35, '?', sh}}},
    {"space", " ", {{vk::space, sc::space, ' ', 0}}},
    {"enter", "\r", {{vk::enter, sc::enter, 13, 0}}},
    {"tab", "\t", {{vk::tab, sc::tab, 9, 0}}},
    {"ctrl-c", "\x03", {{'C', 0x2E, 3, ctl}}},
    {"ctrl-a", "\x01", {{'A', 0x1E, 1, ctl}}},
    {"backspace from verase", "\x7f", {{vk::back, sc::backspace, 8, 0}}},
    {"ctrl-h is not backspace", "\x08", {{'H', 0x23, 8, ctl}}},
    {"f1 ss3", "\033OP", {f1}},
    {"f1 vt", "\033[11~", {f1}},
    {"f1 linux", "\033[[A", {f1}},
    {"f5 linux", "\033[[E", {{vk::f1 + 4, sc::f1 + 4, 0, 0}}},
    {"f4 ss3", "\033OS", {{vk::f1 + 3, sc::f1 + 3, 0, 0}}},
    {"f5", "\033[15~", {{vk::f1 + 4, sc::f1 + 4, 0, 0}}},
    {"f6", "\033[17~", {{vk::f1 + 5, sc::f1 + 5, 0, 0}}},
    {"f10", "\033[21~", {{vk::f1 + 9, sc::f1 + 9, 0, 0}}},
    {"f11", "\033[23~", {{vk::f1 + 10, 0x57, 0, 0}}},
    {"f12", "\033[24~", {{vk::f1 + 11, 0x58, 0, 0}}},
    {"shift-f1", "\033[1;2P", {{vk::f1, sc::f1, 0, sh}}},
    {"shift-f1 old form", "\033O2P", {{vk::f1, sc::f1, 0, sh}}},
    {"alt-f11", "\033[23;3~", {{vk::f1 + 10, 0x57, 0, alt}}},
    {"ctrl-f12", "\033[24;5~", {{vk::f1 + 11, 0x58, 0, ctl}}},
    {"up csi", "\033[A", {up}},
    {"up ss3", "\033OA", {up}},
    {"ctrl-up", "\033[1;5A", {{vk::up, sc::up, 0, ctl | enh}}},
    {"ctrl-shift-down", "\033[1;6B", {{vk::down, sc::down, 0, ctl | sh | enh}}},
    {"alt-left", "\033[1;3D", {{vk::left, sc::left, 0, alt | enh}}},
    {"meta counts as alt", "\033[1;9C", {{vk::right, sc::right, 0, alt | enh}}},
    {"home forms", "\033[H\033OH\033[1~\033[7~", {home, home, home, home}},
    {"end forms", "\033[F\033OF\033[4~\033[8~", {end, end, end, end}},
    {"ins del", "\033[2~\033[3~", {{vk::ins, sc::ins, 0, enh}, {vk::del, sc::del, 0, enh}}},
    {"shift-del", "\033[3;2~", {{vk::del, sc::del, 0, sh | enh}}},
    {"pages", "\033[5~\033[6~", {{vk::pgup, sc::pgup, 0, enh}, {vk::pgdn, sc::pgdn, 0, enh}}},
    {"shift-tab", "\033[Z", {{vk::tab, sc::tab, 9, sh}}},
    // The keypad in application mode, as with Num Lock on.
    {"keypad enter", "\033OM", {{vk::enter, sc::enter, 13, enh}}},
    {"keypad digits", "\033Op\033Ow\033Oy",
     {{vk::numpad0, 0x52, '0', ks::numlock}, {vk::numpad0 + 7, sc::home, '7', ks::numlock},
      {vk::numpad0 + 9, sc::pgup, '9', ks::numlock}}},
    {"keypad operators", "\033Oj\033Ok\033Ol\033Om\033On\033Oo",
     {{vk::multiply, 0x37, '*', 0}, {vk::add, 0x4E, '+', 0}, {vk::separator, 0x7E, ',', 0},
      {vk::subtract, 0x4A, '-', 0}, {vk::decimal, sc::del, '.', ks::numlock},
      {vk::divide, 0x35, '/', enh}}},
    {"shift-keypad enter", "\033O2M", {{vk::enter, sc::enter, 13, sh | enh}}},
    {"no keypad key", "\033Oz\033OX", {}},
    {"alt-letter", "\033a", {{'A', 0x1E, 'a', alt}}},
    {"alt-enter", "\033\r", {{vk::enter, sc::enter, 13, alt}}},
    {"alt-up by prefix", "\033\033[A", {{vk::up, sc::up, 0, alt | enh}}},
    {"lone esc", "\033", {esc_key}},
    {"two escs", "\033\033", {esc_key, esc_key}},
    {"esc then alt-x", "\033\033x", {esc_key, {'X', 0x2D, 'x', alt}}},
    {"alt-f1 by prefix", "\033\033OP", {{vk::f1, sc::f1, 0, alt}}},
    {"esc then alt utf8", "\033\033\xC3\xA9", {esc_key, {0, 0, 130, alt}}},
    {"cut csi is alt-[", "\033[", {{vk::oem_lbracket, 0x1A, '[', alt}}},
    {"cut csi with params", "\033[1;",
     {{vk::oem_lbracket, 0x1A, '[', alt}, {'1', 0x02, '1', 0}, {vk::oem_semicolon, 0x27, ';', 0}}},
    {"mixed stream", "ab\033OPc", {{'A', 0x1E, 'a', 0}, {'B', 0x30, 'b', 0}, f1, {'C', 0x2E, 'c', 0}}},
    {"utf8 letter", "\xC3\xA9", {{0, 0, 130, 0}}},
    {"utf8 box glyph", "\xE2\x94\x80", {{0, 0, 196, 0}}},
    {"alt utf8 letter", "\033\xC3\xA9", {{0, 0, 130, alt}}},
    {"unmappable dropped", "\xE2\x82\xAC" "a", {{'A', 0x1E, 'a', 0}}},
    {"control glyph not typed", "\xE2\x98\xBA", {}},
    {"overlong dropped", "\xC0\x80" "b", {{'B', 0x30, 'b', 0}}},
    {"lead without tail", "\xC3" "a", {{'A', 0x1E, 'a', 0}}},
    {"cut utf8 at the end", "a\xE2\x94", {{'A', 0x1E, 'a', 0}}},
    {"unknown csi dropped", "\033[200~x", {{'X', 0x2D, 'x', 0}}},
    {"private csi dropped", "\033[?1;2c", {}},
    {"mouse report while off", "\033[<0;5;3M", {}},
    {"broken csi", "\033[12\x01", {{'A', 0x1E, 1, ctl}}},
};

// A control byte inside a CSI ends it: in ESC [12 followed by 0x01 the held bytes give no key and
// 0x01 still comes out as Ctrl-A.
TEST(KeyDecoder, Table) {
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// The same cases fed a byte at a time must decode alike, so no split point may change the result.
TEST(KeyDecoder, SplitSequencesDecodeAlike) {
    for (const Case& c : cases)
        EXPECT_EQ(decode_bytewise(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, EraseByteFromTerminal) {
    // When the terminal's erase byte is 0x08, that byte is Backspace and 0x7F in turn becomes a
    // Ctrl key with ch 127.
    EXPECT_EQ(decode("\x08", 0x08), (std::vector<Key>{{vk::back, sc::backspace, 8, 0}}));
    EXPECT_EQ(decode("\x7f", 0x08), (std::vector<Key>{{vk::back, sc::backspace, 127, ctl}}));
}

TEST(KeyDecoder, EscWaitsForItsTimeout) {
    KeyDecoder d;
    // -1 means nothing is held and no deadline is running.
    EXPECT_EQ(d.wait_ms(0), -1);
    d.feed("\033", 1, 1000);
    EXPECT_EQ(d.wait_ms(1000), KeyDecoder::esc_timeout_ms);
    // wait_ms counts down from the feed's time: 60 ms later, 60 ms fewer remain.
    EXPECT_EQ(d.wait_ms(1060), KeyDecoder::esc_timeout_ms - 60);
    // One millisecond short of the deadline the Esc stays held; at the deadline exactly it comes
    // out alone.
    d.timeout(1000 + KeyDecoder::esc_timeout_ms - 1);
    EXPECT_TRUE(drain(d).empty());
    d.timeout(1000 + KeyDecoder::esc_timeout_ms);
    EXPECT_EQ(drain(d), std::vector<Key>{esc_key});
    EXPECT_EQ(d.wait_ms(2000), -1);
}

TEST(KeyDecoder, SequenceCompletedWithinTimeout) {
    KeyDecoder d;
    d.feed("\033", 1, 0);
    d.timeout(KeyDecoder::esc_timeout_ms / 2);
    // The rest arrives at half the timeout, before the Esc was released, so the three bytes still
    // form Up.
    d.feed("[A", 2, KeyDecoder::esc_timeout_ms / 2);
    EXPECT_EQ(drain(d), std::vector<Key>{up});
}

TEST(KeyDecoder, BytesAfterTimeoutStandAlone) {
    KeyDecoder d;
    d.feed("\033", 1, 0);
    d.timeout(KeyDecoder::esc_timeout_ms);
    // Once the Esc has gone out alone the later bytes do not join it: '[' is a plain key and 'A' a
    // shifted letter.
    d.feed("[A", 2, KeyDecoder::esc_timeout_ms + 1);
    d.timeout(KeyDecoder::esc_timeout_ms * 3);
    EXPECT_EQ(drain(d), (std::vector<Key>{esc_key, {vk::oem_lbracket, 0x1A, '[', 0},
                                          {'A', 0x1E, 'A', sh}}));
}

TEST(KeyDecoder, OverlongSequenceIsNoise) {
    // A CSI with 40 parameter digits is treated as noise: no key that comes out of it carries Alt,
    // and the 'q' after it decodes on its own.
    std::string noise = "\033[" + std::string(40, '1') + "~q";
    EXPECT_EQ(decode(noise).back(), (Key{'Q', 0x10, 'q', 0}));
    for (const Key& k : decode(noise))
        EXPECT_EQ(k.ctrl & ks::alt, 0u);
}

struct MouseCase {
    const char* name;
    std::string bytes;
    MouseEvent m;
};

TEST(KeyDecoder, SgrMouseReports) {
    // SGR reports are ESC [< button;column;row, ended by M for press and m for release, with
    // 1-based positions: column 5, row 3 gives col 4, row 2. The button number adds 4 for Shift,
    // 16 for Ctrl, 32 for motion and 64 for the wheel: 17 is middle with Ctrl, 35 motion with no
    // button, 69 wheel down with Shift.
    const MouseCase mcases[] = {
        {"left press", "\033[<0;5;3M", {4, 2, mouse::left, 0, 0}},
        {"right press", "\033[<2;1;1M", {0, 0, mouse::right, 0, 0}},
        {"middle press with ctrl", "\033[<17;80;25M", {79, 24, mouse::middle, ks::left_ctrl, 0}},
        {"drag", "\033[<32;6;3M", {5, 2, mouse::left, 0, mouse::moved}},
        {"move without button", "\033[<35;6;3M", {5, 2, 0, 0, mouse::moved}},
        {"wheel up", "\033[<64;1;1M", {0, 0, 120u << 16, 0, mouse::wheeled}},
        {"wheel down shift", "\033[<69;1;1M", {0, 0, 0xFF88u << 16, ks::shift, mouse::wheeled}},
    };
    // Wheel steps sit in the high 16 bits of buttons: 120 for up and 0xFF88, which is -120 as a
    // 16-bit value, for down. Reports are only decoded after set_mouse(true), and each gives
    // exactly one event.
    for (const MouseCase& c : mcases) {
        KeyDecoder d;
        d.set_mouse(true);
        d.feed(c.bytes.data(), c.bytes.size(), 0);
        InputEvent ev;
        ASSERT_TRUE(d.next(ev)) << c.name;
        EXPECT_EQ(ev.kind, InputEvent::mouse) << c.name;
        const MouseEvent& m = ev.mouse_event;
        EXPECT_EQ(m.col, c.m.col) << c.name;
        EXPECT_EQ(m.row, c.m.row) << c.name;
        EXPECT_EQ(m.buttons, c.m.buttons) << c.name;
        EXPECT_EQ(m.ctrl, c.m.ctrl) << c.name;
        EXPECT_EQ(m.flags, c.m.flags) << c.name;
        EXPECT_FALSE(d.next(ev)) << c.name;
    }
}

TEST(KeyDecoder, MouseButtonStateFollowsPressAndRelease) {
    KeyDecoder d;
    d.set_mouse(true);
    // buttons carries what is held after each report: left, then left and right, then right once
    // the left is released, then none.
    const std::string clicks = "\033[<0;2;2M\033[<2;2;2M\033[<0;2;2m\033[<2;2;2m";
    d.feed(clicks.data(), clicks.size(), 0);
    std::vector<uint32_t> states;
    for (InputEvent ev; d.next(ev);)
        states.push_back(ev.mouse_event.buttons);
    EXPECT_EQ(states, (std::vector<uint32_t>{mouse::left, mouse::left | mouse::right,
                                             mouse::right, 0}));
}

TEST(KeyDecoder, ClearDropsHeldBytes) {
    KeyDecoder d;
    d.feed("a\033", 2, 0);
    // clear drops both the decoded 'a' not yet read and the held Esc, so no deadline remains
    // either.
    d.clear();
    d.timeout(1000);
    EXPECT_TRUE(drain(d).empty());
    EXPECT_EQ(d.wait_ms(1000), -1);
}

// The sequences of the terminal's description come before the built-in
// forms, whole or byte by byte; a lone prefix of one still ends as Esc.
TEST(KeyDecoderListed, SequencesOfTheDescription) {
    const Key f5{vk::f1 + 4, sc::f1 + 4, 0, 0};
    const Key up{vk::up, sc::up, 0, ks::enhanced};
    // Each listed sequence maps its bytes to a key record; "\033Xq" has no built-in meaning and
    // still decodes as F5 from the list.
    std::vector<KeySeq> listed = {{"\033Xq", {true, 1, f5.vk, f5.scan, 0, 0}},
                                  {"\033[A", {true, 1, up.vk, up.scan, 0, up.ctrl}}};
    for (bool bytewise : {false, true}) {
        KeyDecoder d;
        d.set_keys(listed);
        std::string bytes = "\033Xq\033[Aa";
        if (bytewise)
            for (char b : bytes)
                d.feed(&b, 1, 0);
        else
            d.feed(bytes.data(), bytes.size(), 0);
        EXPECT_EQ(drain(d), (std::vector<Key>{f5, up, {'A', 0x1E, 'a', 0}})) << bytewise;
        // A prefix of a listed sequence is held like a cut built-in one and, at the timeout,
        // decodes as Esc before X, which is Alt-X.
        d.feed("\033X", 2, 0);
        EXPECT_TRUE(drain(d).empty());
        d.timeout(1000);
        std::vector<Key> alt = drain(d);
        ASSERT_EQ(alt.size(), 1u);
        EXPECT_EQ(alt[0].ctrl & ks::left_alt, ks::left_alt); // Alt-X after all
    }
}

} // namespace
