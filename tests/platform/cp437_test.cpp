/*
 * Checks the CP437 tables against Python's cp437 codec for codes 128 to 255, in both directions
 * and as UTF-8, then the glyph codes below 32 and 127, ASCII, the blank shown for 0, unmappable
 * characters and the byte-length boundaries of utf8_encode. The Python comparisons need python3 on
 * PATH.
 */
#include "platform/cp437.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Python's cp437 codec: the code point of each of the codes 128 to 255.
std::vector<unsigned long> python_upper_half() {
    std::vector<unsigned long> points;
    FILE* p = popen("python3 -c \"import sys\n"
                    "for c in bytes(range(128, 256)).decode('cp437'): print(ord(c))\"",
                    "r");
    // A failed popen gives an empty list, which then fails the size assertion.
    if (!p)
        return points;
    unsigned long u;
    while (std::fscanf(p, "%lu", &u) == 1)
        points.push_back(u);
    pclose(p);
    return points;
}

// Splits a UTF-8 text into its characters.
std::vector<std::string> utf8_chars(const std::string& s) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < s.size();) {
        // The length comes from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // anything else 4; é, bytes C3 A9, gives 2. Input is taken as well formed.
        size_t n = (s[i] & 0x80) == 0 ? 1 : (s[i] & 0xE0) == 0xC0 ? 2 : (s[i] & 0xF0) == 0xE0 ? 3 : 4;
        chars.push_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

std::string shown(unsigned char c) {
    char out[4];
    int n = cp437_to_utf8(c, out);
    return std::string(out, static_cast<size_t>(n));
}

TEST(Cp437, UpperHalfMatchesPythonCodec) {
    std::vector<unsigned long> points = python_upper_half();
    ASSERT_EQ(points.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        unsigned char c = static_cast<unsigned char>(128 + i);
        EXPECT_EQ(static_cast<unsigned long>(cp437_to_unicode(c)), points[i]) << "code " << 128 + i;
        EXPECT_EQ(unicode_to_cp437(static_cast<char32_t>(points[i])), 128 + i);
    }
}

TEST(Cp437, UpperHalfUtf8MatchesPython) {
    std::string text = run_output("python3 -c \"import sys; "
                                  "sys.stdout.buffer.write(bytes(range(128, 256)).decode('cp437').encode('utf-8'))\"");
    std::vector<std::string> chars = utf8_chars(text);
    ASSERT_EQ(chars.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(shown(static_cast<unsigned char>(128 + i)), chars[i]) << "code " << 128 + i;
}

TEST(Cp437, LowCodesAreTheScreenGlyphs) {
    std::vector<std::string> glyphs =
        utf8_chars("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    ASSERT_EQ(glyphs.size(), 31u);
    for (int c = 1; c < 32; ++c) {
        EXPECT_EQ(shown(static_cast<unsigned char>(c)), glyphs[c - 1]) << "code " << c;
        char32_t u = cp437_to_unicode(static_cast<unsigned char>(c));
        EXPECT_EQ(unicode_to_cp437(u), c);
    }
    EXPECT_EQ(shown(127), "⌂");
    EXPECT_EQ(unicode_to_cp437(U'⌂'), 127);
}

TEST(Cp437, AsciiAndBlank) {
    for (int c = 32; c < 127; ++c) {
        EXPECT_EQ(shown(static_cast<unsigned char>(c)), std::string(1, static_cast<char>(c)));
        EXPECT_EQ(unicode_to_cp437(static_cast<char32_t>(c)), c);
    }
    EXPECT_EQ(shown(0), " "); // never a NUL on the terminal
}

TEST(Cp437, NoControlByteIsEverShown) {
    for (int c = 0; c < 256; ++c)
        for (char b : shown(static_cast<unsigned char>(c))) {
            unsigned char u = static_cast<unsigned char>(b);
            // UTF-8 lead and continuation bytes are all 0x80 or above, so only a C0 control byte
            // or DEL can fail this check.
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "code " << c;
        }
}

TEST(Cp437, UnmappableCharacters) {
    for (char32_t u : {U'€', U'ž', U'漢', U'\U0001F600'})
        EXPECT_EQ(unicode_to_cp437(u), -1);
}

TEST(Cp437, Utf8EncodeLengths) {
    struct Case {
        char32_t u;
        std::string bytes;
    } cases[] = {
        {U'A', "A"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0x110000, ""},
    };
    for (const Case& c : cases) {
        char out[4];
        int n = utf8_encode(c.u, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes) << std::hex << static_cast<unsigned long>(c.u);
    }
}

} // namespace
