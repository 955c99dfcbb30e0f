// Turns the bytes that a terminal sends into console key and mouse events:
// xterm and Linux console sequences with their Shift, Alt and Ctrl forms,
// the keypad's application forms, Alt as an Esc prefix, SGR mouse reports
// and UTF-8 characters (mapped to code page 437). It is fed the bytes as
// they come and told the time; it never reads a device itself.
#pragma once
#include "console.h"
#include "terminfo.h"
#include <cstddef>
#include <deque>
#include <vector>

namespace con {

class KeyDecoder {
public:
    // How long an Esc waits for the rest of a sequence before it counts as
    // the Esc key.
    static constexpr int esc_timeout_ms = 100;

    // The byte that the terminal sends for Backspace (its VERASE).
    void set_erase(unsigned char erase) { erase_ = erase; }
    // Mouse reports become events only while this is on; else they are
    // dropped.
    void set_mouse(bool on) { mouse_ = on; }
    // The sequences the terminal's description lists: they come first, and
    // the built-in xterm and Linux console forms cover the rest.
    void set_keys(const std::vector<KeySeq>& keys) { keys_ = keys; }

    void feed(const char* bytes, size_t n, long long now_ms);
    // Milliseconds until timeout() has work to do; -1 when no bytes wait.
    int wait_ms(long long now_ms) const;
    // Bytes held for the esc timeout are taken for what they are alone.
    void timeout(long long now_ms);
    bool next(InputEvent& ev);
    // Drops held bytes and decoded events.
    void clear();

private:
    // Decodes the event at the start of p; false while more bytes could
    // change its meaning and force is off. Sets used (at least 1 when it
    // answers true) and, when the bytes make an event, ev and have.
    bool decode_one(const unsigned char* p, int len, bool force, int& used,
                    InputEvent& ev, bool& have);
    bool decode_csi(const unsigned char* p, int len, int& used, InputEvent& ev,
                    bool& have);
    bool decode_ss3(const unsigned char* p, int len, int& used, InputEvent& ev,
                    bool& have);
    bool decode_utf8(const unsigned char* p, int len, bool force, int& used,
                     InputEvent& ev, bool& have);
    bool mouse_report(int b, int x, int y, bool release, InputEvent& ev);
    // 1 a listed sequence starts p, 0 p may still become one, -1 neither.
    int listed_key(const unsigned char* p, int len, int& used, InputEvent& ev) const;
    void decode_held(bool force);

    unsigned char buf_[64] = {};
    int len_ = 0;
    long long last_ms_ = 0;
    unsigned char erase_ = 0x7F;
    bool mouse_ = false;
    uint32_t buttons_ = 0; // mouse buttons held, as the reports said
    std::deque<InputEvent> events_;
    std::vector<KeySeq> keys_;
};

} // namespace con
