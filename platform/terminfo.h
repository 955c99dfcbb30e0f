// A terminal's description, read from the system terminfo database through
// libtinfo's low-level calls (no curses drawing): the strings the terminal
// backend sends and the key sequences it reads.
#pragma once
#include "console.h"
#include <string>
#include <vector>

namespace con {

// A key sequence of the entry and the event it stands for.
struct KeySeq {
    std::string bytes;
    KeyEvent key;
};

struct TermCaps {
    // Cursor addressing and moves; cup is always there.
    std::string cup, home, cr, cud1, cuf1, cuf, cub1, cub, hpa, vpa;
    std::string el, clear, csr;
    // Attributes; colours only when colors is 8 or more.
    std::string sgr0, bold, rev, setaf, setab;
    int colors = 0;
    bool bce = false;
    // Cursor visibility and shape (Ss takes a DECSCUSR number, Se resets).
    std::string civis, cnorm, ss, se;
    // Autowrap and keypad transmit mode; xenl: the cursor stays on the
    // last column after a character there, so that cell is safe to write.
    bool am = true, xenl = true;
    std::string smam, rmam, smkx, rmkx;
    // The entry's own mode strings set DEC private modes (CSI ? n h), so
    // the terminal takes those that no capability names, origin mode and
    // mouse reporting among them.
    bool dec_modes = false;
    // Inserting characters: one blank, n blanks, or an insert mode.
    std::string ich1, ich, smir, rmir;
    // The line-drawing set: pairs of a VT100 name and the byte to send.
    std::string acsc, smacs, rmacs, enacs;
    std::vector<KeySeq> keys;

    // What an ANSI terminal of the xterm kind takes, for backends without
    // an entry.
    static TermCaps ansi();
};

// Reads the entry of name (null: TERM); fd is the terminal it describes.
// False with error set for a name the database lacks or an entry that
// cannot address the cursor.
bool load_terminfo(const char* name, int fd, TermCaps& caps, std::string& error);

// s without its padding marks ("$<5>", "$<2*/>"); other text is kept.
std::string strip_padding(const std::string& s);

// A parameterised string with its parameters put in; empty for an empty
// capability.
std::string tparm_of(const std::string& cap, int a, int b = 0);

} // namespace con
