// How each code page 437 code reaches the terminal: as UTF-8 where the
// locale's character set is UTF-8; else the line-drawing glyphs through the
// terminal's line-drawing set (acsc) and the letters converted to the
// locale's character set, '?' where it has none.
#pragma once
#include <string>

namespace con {

struct TermCaps;

struct Glyph {
    char bytes[4] = {' '};
    unsigned char len = 1;
    bool acs = false; // sent inside the line-drawing set
};

class GlyphTable {
public:
    GlyphTable(); // UTF-8
    // For the character set named (null: the one of the locale the
    // environment sets for LC_CTYPE) and the terminal's line-drawing set.
    static GlyphTable for_charset(const char* charset, const TermCaps& caps);
    const Glyph& of(unsigned char c) const { return glyphs_[c]; }

private:
    Glyph glyphs_[256];
};

// The locale's character set as nl_langinfo names it ("UTF-8",
// "ANSI_X3.4-1968", ...), without changing the program's locale.
std::string locale_charset();

} // namespace con
