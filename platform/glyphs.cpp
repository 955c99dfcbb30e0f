/*
 * Builds the table of bytes a terminal is sent for each code page 437 code. For a UTF-8 charset
 * each code keeps its UTF-8 form. For any other charset, blanks and printable ASCII go out as
 * themselves, and line-drawing and arrow glyphs use the terminal's alternate set when its acsc
 * string maps them to a printable byte. The rest go through iconv from UTF-8, and what still has
 * no form falls back to the ASCII character in the line table or '?'. Glyphs sent through the
 * alternate set carry the acs flag.
 */
#include "glyphs.h"
#include "cp437.h"
#include "terminfo.h"
#include <cstring>
#include <strings.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace con {

namespace {

// The VT100 line-drawing name of a glyph, and what plain ASCII shows for it
// when the terminal has no such set. Double lines take the single ones.
struct LineGlyph {
    char32_t u;
    char vt100, ascii;
};

// line_glyph searches this table in order, so the first entry for a code point wins; a glyph not
// listed here never uses the alternate set.
const LineGlyph line_glyphs[] = {
    {0x2500, 'q', '-'}, {0x2550, 'q', '='}, {0x2502, 'x', '|'}, {0x2551, 'x', '|'},
    {0x250C, 'l', '+'}, {0x2554, 'l', '+'}, {0x2552, 'l', '+'}, {0x2553, 'l', '+'},
    {0x2510, 'k', '+'}, {0x2557, 'k', '+'}, {0x2555, 'k', '+'}, {0x2556, 'k', '+'},
    {0x2514, 'm', '+'}, {0x255A, 'm', '+'}, {0x2558, 'm', '+'}, {0x2559, 'm', '+'},
    {0x2518, 'j', '+'}, {0x255D, 'j', '+'}, {0x255B, 'j', '+'}, {0x255C, 'j', '+'},
    {0x251C, 't', '+'}, {0x2560, 't', '+'}, {0x255E, 't', '+'}, {0x255F, 't', '+'},
    {0x2524, 'u', '+'}, {0x2563, 'u', '+'}, {0x2561, 'u', '+'}, {0x2562, 'u', '+'},
    {0x252C, 'w', '+'}, {0x2566, 'w', '+'}, {0x2564, 'w', '+'}, {0x2565, 'w', '+'},
    {0x2534, 'v', '+'}, {0x2569, 'v', '+'}, {0x2567, 'v', '+'}, {0x2568, 'v', '+'},
    {0x253C, 'n', '+'}, {0x256C, 'n', '+'}, {0x256A, 'n', '+'}, {0x256B, 'n', '+'},
    {0x2591, 'a', '#'}, {0x2592, 'a', '#'}, {0x2593, 'a', '#'}, {0x2588, '0', '#'},
    {0x2190, ',', '<'}, {0x2192, '+', '>'}, {0x2191, '-', '^'}, {0x2193, '.', 'v'},
    {0x25C4, ',', '<'}, {0x25BA, '+', '>'}, {0x25B2, '-', '^'}, {0x25BC, '.', 'v'},
};

const LineGlyph* line_glyph(char32_t u) {
    for (const LineGlyph& g : line_glyphs)
        if (g.u == u)
            return &g;
    return nullptr;
}

// The byte that the terminal's line-drawing set sends for a VT100 name.
int acs_byte(const std::string& acsc, char name) {
    // acsc is read as pairs of VT100 name and terminal byte: with "qqxx", name 'q' gives byte 'q';
    // an odd last byte is ignored, and an absent name gives -1.
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == name)
            return static_cast<unsigned char>(acsc[i + 1]);
    return -1;
}

Glyph one_byte(char b, bool acs = false) {
    Glyph g;
    g.bytes[0] = b;
    g.len = 1;
    g.acs = acs;
    return g;
}

// Converts the glyph's UTF-8 form; false when the set has no such
// character or would send a control byte for it.
bool convert(iconv_t cd, unsigned char c, Glyph& g) {
    char in[4];
    size_t inlen = static_cast<size_t>(cp437_to_utf8(c, in));
    char out[8];
    char* ip = in;
    char* op = out;
    size_t outlen = sizeof out;
    // The shift state is reset before each code, since one converter serves all 256 codes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A conversion that leaves input behind counts as no such character.
    if (iconv(cd, &ip, &inlen, &op, &outlen) == static_cast<size_t>(-1) || inlen != 0)
        return false;
    size_t n = sizeof out - outlen;
    // An empty result, or one longer than Glyph::bytes can hold, is refused.
    if (n == 0 || n > sizeof g.bytes)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        // Control bytes and DEL are refused so that no control byte reaches the terminal through a
        // glyph.
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    std::memcpy(g.bytes, out, n);
    g.len = static_cast<unsigned char>(n);
    g.acs = false;
    return true;
}

bool is_utf8(const char* charset) {
    return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

} // namespace

GlyphTable::GlyphTable() {
    for (int c = 0; c < 256; ++c) {
        Glyph& g = glyphs_[c];
        // The default table is the UTF-8 one; for_charset starts from it and returns it unchanged
        // for a UTF-8 charset.
        g.len = static_cast<unsigned char>(cp437_to_utf8(static_cast<unsigned char>(c), g.bytes));
    }
}

GlyphTable GlyphTable::for_charset(const char* charset, const TermCaps& caps) {
    // A null charset means the charset of the environment's LC_CTYPE locale.
    std::string name = charset ? charset : locale_charset();
    GlyphTable t;
    if (is_utf8(name.c_str()))
        return t;
    // When iconv_open fails it gives (iconv_t)-1, and the loop then skips conversion and falls
    // back.
    iconv_t cd = iconv_open(name.c_str(), "UTF-8");
    for (int c = 0; c < 256; ++c) {
        Glyph& g = t.glyphs_[c];
        unsigned char code = static_cast<unsigned char>(c);
        // Code 0 is the blank cell, so it is sent as a space, like code 32.
        if (c == 0 || c == ' ') {
            g = one_byte(' ');
            continue;
        }
        if (c > ' ' && c < 0x7F) {
            g = one_byte(static_cast<char>(c));
            continue;
        }
        const LineGlyph* line = line_glyph(cp437_to_unicode(code));
        int acs = line ? acs_byte(caps.acsc, line->vt100) : -1;
        // Only a printable ACS byte is used; a space, a control byte or -1 for no mapping falls
        // through to conversion.
        if (acs > 0x20 && acs < 0x7F)
            g = one_byte(static_cast<char>(acs), true);
        else if (cd != reinterpret_cast<iconv_t>(-1) && convert(cd, code, g))
            continue;
        else
            g = one_byte(line ? line->ascii : '?');
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return t;
}

std::string locale_charset() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", nullptr);
    // When the environment's locale cannot be made, the charset is taken as ASCII under its POSIX
    // name.
    if (loc == nullptr)
        return "ANSI_X3.4-1968";
    // The name is copied into a string before freelocale, since the text nl_langinfo_l returns may
    // belong to the locale object.
    std::string name = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return name;
}

} // namespace con
