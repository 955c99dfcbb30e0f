/*
 * Parses key strings into kq. The keys array is the stuffed-key queue, drained through readpos up
 * to writepos. The buttons array is separate; each keystr_parsebtn call overwrites it and returns
 * it. Parsing stops at the text's end, after KEYSTR_MAX keys, or after a 0 key. That 0 is kept in
 * the array, but the counts returned leave it out. keystr_parse resets both positions before
 * filling, so queued keys not yet taken are dropped.
 */
#include "terminal/keystr.h"
#include "terminal/modreset.h"

#include "terminal/keytab.h"

#include <cstring>

namespace {

constexpr int NAMELEN = 4;

struct KeyQueue {
    int keys[KEYSTR_MAX];
    int readpos, writepos;
    int buttons[KEYSTR_MAX];
};

KeyQueue kq;

// Where the text ends: at its length or at its first NUL, whichever comes first.
const char* text_end(const char* text, int length)
{
    // Any negative length means strlen. memchr still stops at an earlier NUL, so "ab\0c" with
    // length 4 ends after b.
    size_t limit = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    const void* nul = std::memchr(text, 0, limit);
    return nul ? static_cast<const char*>(nul) : text + limit;
}

// Fills list from the text; returns the keys stored (a final 0 included).
int parse_into(int* list, const char* text, const char* end)
{
    int n = 0;
    // At most KEYSTR_MAX keys are stored; the rest of the text is ignored.
    while (text < end && n < KEYSTR_MAX) {
        int key = keystr_next(&text, end);
        list[n++] = key;
        if (key == 0)
            break;
    }
    return n;
}

int before_zero(const int* list, int n) { return n > 0 && list[n - 1] == 0 ? n - 1 : n; }

} // namespace

int keystr_keyname(const char* name)
{
    char buf[NAMELEN + 1] = {};
    size_t len = 0;
    // At most four characters are copied, so buf stays NUL-terminated; "BS  " becomes "BS" after
    // the blanks are trimmed.
    while (len < NAMELEN && name[len]) {
        buf[len] = name[len];
        ++len;
    }
    while (len > 0 && buf[len - 1] == ' ')
        buf[--len] = 0;
    return keyvalue_byname(buf);
}

int keystr_next(const char** pos, const char* end)
{
    const char* p = *pos;
    if (p >= end)
        return 0;
    if (*p == '[') {
        *pos = p + 1;
        // The name needs six bytes, so for "[HOME]" p[5] must be ']'. A short or unclosed bracket
        // consumes only the '[' and gives 0, as does an unknown name.
        if (end - p < NAMELEN + 2 || p[NAMELEN + 1] != ']')
            return 0;
        int value = keystr_keyname(p + 1);
        if (value < 0)
            return 0;
        *pos = p + NAMELEN + 2;
        return value;
    }
    if (*p == '\\') {
        // A backslash with nothing after it has nothing to escape.
        if (end - p < 2) {
            *pos = end;
            return 0;
        }
        *pos = p + 2;
        return static_cast<unsigned char>(p[1]);
    }
    *pos = p + 1;
    return static_cast<unsigned char>(*p);
}

int keystr_parse(const char* text, int length)
{
    kq.readpos = kq.writepos = 0;
    if (!text)
        return 0;
    kq.writepos = parse_into(kq.keys, text, text_end(text, length));
    return before_zero(kq.keys, kq.writepos);
}

const int* keystr_parsebtn(const char* text, int* count)
{
    if (!text) {
        *count = 0;
        return nullptr;
    }
    int n = parse_into(kq.buttons, text, text_end(text, -1));
    *count = before_zero(kq.buttons, n);
    return kq.buttons;
}

int keystr_count() { return kq.writepos - kq.readpos; }

int keystr_first() { return keystr_count() > 0 ? kq.keys[kq.readpos] : 0; }

int keystr_take() { return keystr_count() > 0 ? kq.keys[kq.readpos++] : 0; }

void keystr_reset_for_test() { kq = KeyQueue{}; }

std::vector<StateBytes> keystr_state_for_test() { return {state_bytes("kq", kq)}; }
