/*
 * Implements KeyDecoder, which turns terminal input bytes into key and mouse events. feed()
 * appends each byte to a 64-byte buffer, and decode_held() then calls decode_one() on the front of
 * that buffer for as long as it gives an answer, queueing the events that result. decode_one()
 * tries the sequences listed for the terminal first, then the built-in CSI, SS3 and UTF-8 forms,
 * and treats a leading Esc as an Alt prefix. It holds bytes whose meaning could still change,
 * until the buffer fills or esc_timeout_ms passes. A caller feeds bytes, uses wait_ms() as its
 * poll timeout, calls timeout() when that expires, and drains the events with next(). The held
 * mouse buttons in buttons_ carry over from one report to the next.
 */
#include "keydec.h"
#include "cp437.h"
#include <algorithm>
#include <cstring>

namespace con {

namespace {

constexpr unsigned char esc = 0x1B;
// A sequence that runs longer than this without ending is noise.
constexpr int max_sequence = 32;

InputEvent key(uint16_t vk, uint16_t scan, unsigned char ch, uint32_t ctrl) {
    InputEvent ev;
    ev.kind = InputEvent::key;
    ev.key_event = {true, 1, vk, scan, ch, ctrl};
    return ev;
}

// The US layout: each row of keys unshifted and shifted, with the scan
// code of its first key.
struct KeyRow {
    const char* plain;
    const char* shifted;
    uint16_t scan;
};
// A key's scan code is row.scan plus its index in the string, so the order of each string has to
// match the physical keys; for example, 'w' at index 1 of the second row gets 0x11.
const KeyRow key_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

// Only called with a row's unshifted key that is neither a letter nor a digit, and '/' is the only
// such key missing from the switch, so the default case stands for it.
uint16_t punctuation_vk(char c) {
    switch (c) {
    case '-': return vk::oem_minus;
    case '=': return vk::oem_plus;
    case '[': return vk::oem_lbracket;
    case ']': return vk::oem_rbracket;
    case ';': return vk::oem_semicolon;
    case '\'': return vk::oem_quote;
    case '`': return vk::oem_backquote;
    case '\\': return vk::oem_backslash;
    case ',': return vk::oem_comma;
    case '.': return vk::oem_period;
    default: return vk::oem_slash;
    }
}

// The key that types the printable ASCII character c.
InputEvent printable_key(unsigned char c) {
    if (c == ' ')
        return key(vk::space, sc::space, c, 0);
    for (const KeyRow& row : key_rows)
        for (int i = 0; row.plain[i]; ++i) {
            bool shifted = row.shifted[i] == c;
            if (row.plain[i] != c && !shifted)
                continue;
            char base = row.plain[i];
            // Example: '?' is the shifted form of index 10 in the fourth row, so its base is '/'.
            // That gives oem_slash with scan 0x2B + 10 = 0x35 and Shift. 'A' gives vk 'A', scan
            // 0x1E and Shift.
            uint16_t v = base >= 'a' && base <= 'z' ? static_cast<uint16_t>(base - 'a' + 'A')
                         : base >= '0' && base <= '9' ? static_cast<uint16_t>(base)
                                                      : punctuation_vk(base);
            return key(v, static_cast<uint16_t>(row.scan + i), c, shifted ? ks::shift : 0);
        }
    return key(0, 0, c, 0);
}

// The key that sends the control byte b (Ctrl and a letter or sign).
InputEvent control_key(unsigned char b) {
    switch (b) {
    case 0x00: return key(vk::space, sc::space, 0, ks::left_ctrl);
    case 0x09: return key(vk::tab, sc::tab, 9, 0);
    case 0x0D: return key(vk::enter, sc::enter, 13, 0);
    case 0x1B: return key(vk::escape, sc::esc, 27, 0);
    case 0x1C: return key(vk::oem_backslash, 0x2B, b, ks::left_ctrl);
    case 0x1D: return key(vk::oem_rbracket, 0x1B, b, ks::left_ctrl);
    case 0x1E: return key('6', 0x07, b, ks::left_ctrl | ks::shift);
    case 0x1F: return key(vk::oem_minus, 0x0C, b, ks::left_ctrl | ks::shift);
    case 0x7F: return key(vk::back, sc::backspace, b, ks::left_ctrl);
    default: break;
    }
    InputEvent ev = printable_key(static_cast<unsigned char>('a' + b - 1));
    ev.key_event.ch = b;
    ev.key_event.ctrl = ks::left_ctrl;
    return ev;
}

// Named keys of the sequences.
enum Named { up, down, right, left, home, end, ins, del, pgup, pgdn, f1 };

InputEvent named_key(int k, uint32_t ctrl) {
    struct Code {
        uint16_t vk, scan;
    };
    // Indexed by the Named value, so this order must follow the enum from up to pgdn.
    static const Code cursor_block[] = {
        {vk::up, sc::up},     {vk::down, sc::down}, {vk::right, sc::right},
        {vk::left, sc::left}, {vk::home, sc::home}, {vk::end, sc::end},
        {vk::ins, sc::ins},   {vk::del, sc::del},   {vk::pgup, sc::pgup},
        {vk::pgdn, sc::pgdn},
    };
    if (k < f1)
        return key(cursor_block[k].vk, cursor_block[k].scan, 0, ctrl | ks::enhanced);
    int n = k - f1; // 0 for F1
    // Example: k = f1 + 10 gives n 10, vk f1 + 10 and scan sc::f11, because the scan codes of F11
    // and F12 do not follow F10.
    uint16_t scan = n < 10 ? static_cast<uint16_t>(sc::f1 + n) : n == 10 ? sc::f11 : sc::f12;
    return key(static_cast<uint16_t>(vk::f1 + n), scan, 0, ctrl);
}

// The keypad in application mode: SS3 M for Enter, SS3 j to y for
// * + , - . / and the digits. The events are those of the keypad with Num
// Lock on, so each key gives its character as in numeric mode.
bool keypad_key(unsigned char final, uint32_t ctrl, InputEvent& ev) {
    struct Pad {
        uint16_t vk, scan;
        unsigned char ch;
        uint32_t ctrl;
    };
    // Indexed by final - 'j', so the entries follow j to o: * + , - . /.
    static const Pad pad[] = {
        {vk::multiply, 0x37, '*', 0},          {vk::add, 0x4E, '+', 0},
        {vk::separator, 0x7E, ',', 0},         {vk::subtract, 0x4A, '-', 0},
        {vk::decimal, 0x53, '.', ks::numlock}, {vk::divide, 0x35, '/', ks::enhanced},
    };
    // Example: SS3 r gives digit 2, vk numpad0 + 2, scan 0x50 and ch '2'.
    static const uint16_t digit_scan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (final == 'M')
        ev = key(vk::enter, sc::enter, 13, ctrl | ks::enhanced);
    else if (final >= 'j' && final <= 'o')
        ev = key(pad[final - 'j'].vk, pad[final - 'j'].scan, pad[final - 'j'].ch, ctrl | pad[final - 'j'].ctrl);
    else if (final >= 'p' && final <= 'y')
        ev = key(static_cast<uint16_t>(vk::numpad0 + final - 'p'), digit_scan[final - 'p'],
                 static_cast<unsigned char>('0' + final - 'p'), ctrl | ks::numlock);
    else
        return false;
    return true;
}

// The modifier parameter of xterm sequences: 1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8.
uint32_t modifiers(int param) {
    if (param < 2)
        return 0;
    // Example: 6 gives bits 5, which is Shift and Ctrl; 3 gives Alt. Meta is reported as Alt too.
    // A missing parameter (0) or 1 gives no modifiers.
    int bits = param - 1;
    uint32_t ctrl = 0;
    if (bits & 1)
        ctrl |= ks::shift;
    if (bits & (2 | 8))
        ctrl |= ks::left_alt;
    if (bits & 4)
        ctrl |= ks::left_ctrl;
    return ctrl;
}

// The key of a final letter shared by CSI and SS3 forms; -1 for none.
int letter_key(unsigned char final) {
    switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f1 + 1;
    case 'R': return f1 + 2;
    case 'S': return f1 + 3;
    default: return -1;
    }
}

// The key of CSI n ~ (xterm, VT220 and the Linux console); -1 for none.
int tilde_key(int n) {
    switch (n) {
    case 1: case 7: return home;
    case 2: return ins;
    case 3: return del;
    case 4: case 8: return end;
    case 5: return pgup;
    case 6: return pgdn;
    // There is no 16 or 22, so 17 gives f1 + 5 (F6), and 23 and 24 give F11 and F12.
    case 11: case 12: case 13: case 14: case 15: return f1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return f1 + 5 + n - 17;
    case 23: case 24: return f1 + 10 + n - 23;
    default: return -1;
    }
}

// Reads up to 4 numeric parameters separated by ';'; false for any other
// parameter byte. An empty parameter is 0.
bool parse_params(const unsigned char* p, int len, int* params, int& count) {
    // Example: "1;;5" gives 1, 0, 5 with count 3; an empty text gives count 0; a fifth parameter
    // fails. Digits stop adding once a value reaches 100000, so it cannot overflow.
    count = 0;
    if (len == 0)
        return true;
    params[0] = 0;
    count = 1;
    for (int i = 0; i < len; ++i) {
        if (p[i] == ';') {
            if (count == 4)
                return false;
            params[count++] = 0;
        } else if (p[i] >= '0' && p[i] <= '9') {
            if (params[count - 1] < 100000)
                params[count - 1] = params[count - 1] * 10 + (p[i] - '0');
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void KeyDecoder::feed(const char* bytes, size_t n, long long now_ms) {
    for (size_t i = 0; i < n; ++i) {
        // A full buffer is decoded by force to make room, so a long run of noise never overruns
        // buf_.
        if (len_ == static_cast<int>(sizeof buf_))
            decode_held(true);
        buf_[len_++] = static_cast<unsigned char>(bytes[i]);
        // The timeout counts from the latest byte, not the first one held.
        last_ms_ = now_ms;
        decode_held(false);
    }
}

int KeyDecoder::wait_ms(long long now_ms) const {
    if (len_ == 0)
        return -1;
    // Example: the last byte at 1000 and now 1030 leaves 70.
    long long left = last_ms_ + esc_timeout_ms - now_ms;
    return left < 0 ? 0 : static_cast<int>(left);
}

void KeyDecoder::timeout(long long now_ms) {
    if (len_ > 0 && now_ms - last_ms_ >= esc_timeout_ms)
        decode_held(true);
}

bool KeyDecoder::next(InputEvent& ev) {
    if (events_.empty())
        return false;
    ev = events_.front();
    events_.pop_front();
    return true;
}

void KeyDecoder::clear() {
    len_ = 0;
    events_.clear();
}

void KeyDecoder::decode_held(bool force) {
    while (len_ > 0) {
        int used = 0;
        bool have = false;
        InputEvent ev;
        // A false answer leaves the unfinished sequence held for more bytes or for the timeout.
        if (!decode_one(buf_, len_, force, used, ev, have))
            return;
        if (have)
            events_.push_back(ev);
        std::memmove(buf_, buf_ + used, static_cast<size_t>(len_ - used));
        len_ -= used;
    }
}

bool KeyDecoder::decode_one(const unsigned char* p, int len, bool force, int& used,
                            InputEvent& ev, bool& have) {
    unsigned char b = p[0];
    if (b >= 0x80)
        return decode_utf8(p, len, force, used, ev, have);
    if (b != esc) {
        used = 1;
        have = true;
        if (b == erase_)
            ev = key(vk::back, sc::backspace, 8, 0);
        else if (b >= 0x20 && b < 0x7F)
            ev = printable_key(b);
        else
            ev = control_key(b);
        return true;
    }
    // The terminal's listed sequences go first, so they override the built-in forms. A partial
    // match waits for more bytes unless forced; -1 falls through.
    switch (listed_key(p, len, used, ev)) {
    case 1:
        have = true;
        return true;
    case 0:
        if (!force)
            return false;
        break;
    }
    if (len == 1) {
        if (!force)
            return false;
        used = 1;
        have = true;
        ev = control_key(esc);
        return true;
    }
    if (p[1] == '[' || p[1] == 'O') {
        bool done = p[1] == '[' ? decode_csi(p, len, used, ev, have)
                                : decode_ss3(p, len, used, ev, have);
        if (done)
            return true;
        if (!force)
            return false;
        // Cut short: the Esc was an Alt prefix after all.
    }
    // Anything else after an Esc is decoded on its own and given Alt. For example, ESC a gives 'a'
    // with left_alt and used 2.
    int inner = 0;
    if (!decode_one(p + 1, len - 1, force, inner, ev, have))
        return false;
    // Example: ESC ESC [ A is Alt+Up with used 4. A forced ESC ESC gives one Esc key and keeps the
    // second Esc for the next decode.
    bool sequence = inner > 2 && (p[2] == '[' || p[2] == 'O');
    if (p[1] == esc && !sequence) {
        // Esc before a key of its own is an Esc key; only before a
        // sequence is it an Alt prefix.
        used = 1;
        have = true;
        ev = control_key(esc);
        return true;
    }
    used = inner + 1;
    // Only key events get Alt; a mouse report after an Esc consumes the Esc and stays unchanged.
    if (have && ev.kind == InputEvent::key)
        ev.key_event.ctrl |= ks::left_alt;
    return true;
}

int KeyDecoder::listed_key(const unsigned char* p, int len, int& used, InputEvent& ev) const {
    int result = -1;
    // A full match returns the first listed one at once. A prefix match only records 0 and keeps
    // searching, so a later complete match still wins.
    for (const KeySeq& k : keys_) {
        int n = static_cast<int>(k.bytes.size());
        int common = std::min(n, len);
        if (std::memcmp(p, k.bytes.data(), static_cast<size_t>(common)) != 0)
            continue;
        if (n <= len) {
            used = n;
            ev = InputEvent{};
            ev.kind = InputEvent::key;
            ev.key_event = k.key;
            return 1;
        }
        result = 0;
    }
    return result;
}

bool KeyDecoder::decode_csi(const unsigned char* p, int len, int& used, InputEvent& ev,
                            bool& have) {
    // ESC [ [ always consumes four bytes, but only A to E make keys.
    if (len > 2 && p[2] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        if (len == 3)
            return false;
        used = 4;
        have = p[3] >= 'A' && p[3] <= 'E';
        if (have)
            ev = named_key(f1 + p[3] - 'A', 0);
        return true;
    }
    int i = 2;
    // Parameter bytes 0x30–0x3F come first, then intermediate bytes 0x20–0x2F, then the final byte
    // 0x40–0x7E.
    while (i < len && p[i] >= 0x30 && p[i] <= 0x3F)
        ++i;
    int params_end = i;
    while (i < len && p[i] >= 0x20 && p[i] <= 0x2F)
        ++i;
    if (i == len) {
        // An unfinished sequence waits until it has max_sequence bytes, and is then dropped whole.
        if (len < max_sequence)
            return false;
        used = len;
        have = false;
        return true;
    }
    have = false;
    unsigned char final = p[i];
    if (final < 0x40 || final > 0x7E) {
        // The out-of-range byte is left to start the next decode.
        used = i; // broken off: drop what came so far
        return true;
    }
    used = i + 1;
    if (params_end != i)
        return true; // intermediate bytes: no key of ours
    const unsigned char* param = p + 2;
    int param_len = params_end - 2;
    int n[4] = {0, 0, 0, 0};
    int count = 0;
    // SGR mouse form: for example, ESC [ < 0 ; 10 ; 5 M is a left press at column 9, row 4.
    if (param_len > 0 && param[0] == '<') {
        if ((final == 'M' || final == 'm') && parse_params(param + 1, param_len - 1, n, count) &&
            count == 3)
            have = mouse_report(n[0], n[1], n[2], final == 'm', ev);
        return true;
    }
    if (!parse_params(param, param_len, n, count))
        return true;
    // The second parameter carries the modifiers, so ESC [ 1 ; 5 A is Ctrl+Up.
    uint32_t ctrl = modifiers(count >= 2 ? n[1] : 0);
    int k = -1;
    if (final == '~')
        k = count >= 1 ? tilde_key(n[0]) : -1;
    else if (final == 'Z') {
        ev = key(vk::tab, sc::tab, 9, ks::shift);
        have = true;
        return true;
    } else
        k = letter_key(final);
    if (k >= 0) {
        ev = named_key(k, ctrl);
        have = true;
    }
    return true;
}

bool KeyDecoder::decode_ss3(const unsigned char* p, int len, int& used, InputEvent& ev,
                            bool& have) {
    int i = 2;
    // Up to two modifier digits are read, so ESC O 5 A is Ctrl+Up; a third digit breaks the
    // sequence off at index 4.
    while (i < len && p[i] >= '0' && p[i] <= '9' && i < 4)
        ++i;
    if (i == len)
        return false;
    have = false;
    if (p[i] < 0x40 || p[i] > 0x7E) {
        used = i;
        return true;
    }
    used = i + 1;
    int mod = 0;
    for (int d = 2; d < i; ++d)
        mod = mod * 10 + (p[d] - '0');
    int k = letter_key(p[i]);
    if (k >= 0) {
        ev = named_key(k, modifiers(mod));
        have = true;
    } else {
        have = keypad_key(p[i], modifiers(mod), ev);
    }
    return true;
}

bool KeyDecoder::decode_utf8(const unsigned char* p, int len, bool force, int& used,
                             InputEvent& ev, bool& have) {
    unsigned char b = p[0];
    // 0xC0, 0xC1 and 0xF5 to 0xFF cannot start a sequence; they get need 0 and are dropped alone.
    int need = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    have = false;
    used = 1;
    if (need == 0)
        return true;
    // The lead byte keeps 7 - need bits; for example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    char32_t u = b & (0x7F >> need);
    for (int i = 1; i < need; ++i) {
        if (i == len)
            return force;
        if ((p[i] & 0xC0) != 0x80)
            return true; // a lead byte without its tail: dropped alone
        u = u << 6 | (p[i] & 0x3F);
    }
    used = need;
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates and values past 0x10FFFF consume all their bytes but make no
    // event.
    if (u < least[need] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
        return true;
    int c = unicode_to_cp437(u);
    if (c < 0x80)
        return true; // not in the code page, or a control glyph: not typed
    ev = key(0, 0, static_cast<unsigned char>(c), 0);
    have = true;
    return true;
}

bool KeyDecoder::mouse_report(int b, int x, int y, bool release, InputEvent& ev) {
    if (!mouse_)
        return false;
    static const uint32_t button_bits[] = {mouse::left, mouse::middle, mouse::right, 0};
    // A button value of 3 (release in the old form) maps to no bit.
    uint32_t bit = button_bits[b & 3];
    MouseEvent m;
    m.col = x > 0 ? x - 1 : 0;
    m.row = y > 0 ? y - 1 : 0;
    if (b & 4)
        m.ctrl |= ks::shift;
    if (b & 8)
        m.ctrl |= ks::left_alt;
    if (b & 16)
        m.ctrl |= ks::left_ctrl;
    if (b & 64) {
        m.flags = mouse::wheeled;
        // Bit 0 set means wheel down: 0xFF88 is -120 in 16 bits, placed in the high word above the
        // held buttons.
        uint32_t delta = (b & 1) ? 0xFF88u : 120u;
        m.buttons = buttons_ | delta << 16;
    } else if (b & 32) {
        m.flags = mouse::moved;
        // Motion replaces the held set with the one button the report names.
        buttons_ = bit;
        m.buttons = buttons_;
    } else {
        if (release)
            buttons_ &= ~bit;
        else
            buttons_ |= bit;
        m.buttons = buttons_;
    }
    ev.kind = InputEvent::mouse;
    ev.mouse_event = m;
    return true;
}

} // namespace con
