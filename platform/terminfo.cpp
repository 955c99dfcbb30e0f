/*
 * Fills a TermCaps from the system terminfo database through setupterm and the tiget* calls, and
 * builds a fixed ANSI set for backends that have no entry. load_terminfo loads the named entry and
 * reads every string through str_cap, so padding marks never reach the terminal. It gathers key
 * sequences from key_caps and from the kf names into keys. It then puts back the terminal that was
 * current before and frees the loaded one, so the library's current terminal is left as the caller
 * had it.
 */
#include "terminfo.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <term.h>
// term.h names every capability by a macro; this one meets the key names.
#undef tab

namespace con {

namespace {

// Every string of the entry comes through here: the delay marks "$<5>",
// "$<2*>", "$<100/>" are padding for terminals on slow lines and would
// show as text on a terminal (emulators need no delays), so they go.
std::string str_cap(const char* name) {
    // tigetstr gives null for an absent string and (char*)-1 for a name that is not a string
    // capability; both become an empty string, which the rest of the code reads as "not offered".
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1))
        return {};
    return strip_padding(s);
}

// Every event built from the entry gets true and 1 as its first two fields; only the key, scan
// code, character and control state vary.
KeyEvent key_of(uint16_t vk, uint16_t scan, unsigned char ch, uint32_t ctrl) {
    return KeyEvent{true, 1, vk, scan, ch, ctrl};
}

struct KeyCap {
    const char* name;
    uint16_t vk, scan;
    unsigned char ch;
    uint32_t ctrl;
};

// Cursor and editing keys carry ks::enhanced. kcbt is Shift-Tab with character 9, and kent is the
// keypad Enter with character 13.
const KeyCap key_caps[] = {
    {"kcuu1", vk::up, sc::up, 0, ks::enhanced},       {"kcud1", vk::down, sc::down, 0, ks::enhanced},
    {"kcub1", vk::left, sc::left, 0, ks::enhanced},   {"kcuf1", vk::right, sc::right, 0, ks::enhanced},
    {"khome", vk::home, sc::home, 0, ks::enhanced},   {"kend", vk::end, sc::end, 0, ks::enhanced},
    {"kpp", vk::pgup, sc::pgup, 0, ks::enhanced},     {"knp", vk::pgdn, sc::pgdn, 0, ks::enhanced},
    {"kich1", vk::ins, sc::ins, 0, ks::enhanced},     {"kdch1", vk::del, sc::del, 0, ks::enhanced},
    {"kLFT", vk::left, sc::left, 0, ks::enhanced | ks::shift},
    {"kRIT", vk::right, sc::right, 0, ks::enhanced | ks::shift},
    {"kcbt", vk::tab, sc::tab, 9, ks::shift},
    {"kent", vk::enter, sc::enter, 13, ks::enhanced},
};

void function_key(std::vector<KeySeq>& keys, const char* name, int k, uint32_t ctrl) {
    std::string seq = str_cap(name);
    // The scan codes of F11 and F12 do not follow F10's, so k 0 to 9 count from sc::f1 and 10 and
    // 11 are picked by name. For example, kf11 gives k 10, so vk::f1 + 10 with sc::f11.
    uint16_t scan = k < 10 ? static_cast<uint16_t>(sc::f1 + k) : k == 10 ? sc::f11 : sc::f12;
    if (seq.size() > 1 && seq[0] == '\033')
        keys.push_back({seq, key_of(static_cast<uint16_t>(vk::f1 + k), scan, 0, ctrl)});
}

// F1 to F12 by their own names, F13 to F24 as the same keys with Shift.
// The entry's names win over the keypad's own forms: a vt100 has no F5 and
// up but the keypad keys that its entry lists as them. F0 is the tenth
// key, as termcap's k0 was.
void function_keys(std::vector<KeySeq>& keys) {
    // n 12 (kf13) gives k 0 with Shift, so it reads as Shift-F1, and so on up to kf24 as
    // Shift-F12.
    for (int n = 0; n < 24; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "kf%d", n + 1);
        function_key(keys, name, n % 12, n < 12 ? 0 : ks::shift);
    }
    function_key(keys, "kf0", 9, 0);
}

// Only these six mode strings are searched for a CSI ? sequence; any one of them is enough.
bool sets_dec_modes(const TermCaps& c) {
    for (const std::string* s : {&c.smam, &c.rmam, &c.smkx, &c.rmkx, &c.civis, &c.cnorm})
        if (s->find("\033[?") != std::string::npos)
            return true;
    return false;
}

} // namespace

std::string strip_padding(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "$<") == 0) {
            size_t j = i + 2;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                ++j;
            while (j < s.size() && (s[j] == '*' || s[j] == '/'))
                ++j;
            if (j > i + 2 && j < s.size() && s[j] == '>') {
                i = j + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Each text goes through a std::string: assigning the literals straight
// away trips a false -Wrestrict of GCC 12 at -O3.
TermCaps TermCaps::ansi() {
    TermCaps c;
    c.cup = std::string("\033[%i%p1%d;%p2%dH");
    c.home = std::string("\033[H");
    c.cr = std::string("\r");
    c.cud1 = std::string("\n");
    c.cuf1 = std::string("\033[C");
    c.cuf = std::string("\033[%p1%dC");
    c.cub1 = std::string("\033[D");
    c.cub = std::string("\033[%p1%dD");
    c.hpa = std::string("\033[%i%p1%dG");
    c.vpa = std::string("\033[%i%p1%dd");
    c.el = std::string("\033[K");
    c.clear = std::string("\033[H\033[2J");
    c.csr = std::string("\033[%i%p1%d;%p2%dr");
    c.sgr0 = std::string("\033[m");
    c.bold = std::string("\033[1m");
    c.rev = std::string("\033[7m");
    // Colours 0 to 7 go out as 30+n and 8 to 15 as 90+(n-8): colour 12 gives ESC[94m. setab does
    // the same with 40 and 100.
    c.setaf = std::string("\033[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m");
    c.setab = std::string("\033[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m");
    c.colors = 16;
    c.bce = true;
    c.civis = std::string("\033[?25l");
    c.cnorm = std::string("\033[?25h");
    c.ss = std::string("\033[%p1%d q");
    c.se = std::string("\033[0 q");
    c.smam = std::string("\033[?7h");
    c.rmam = std::string("\033[?7l");
    // am and xenl keep their defaults of true, and keys, the insert strings and the line-drawing
    // strings stay empty.
    c.dec_modes = true;
    return c;
}

bool load_terminfo(const char* name, int fd, TermCaps& caps, std::string& error) {
    int err = 0;
    // The caller's current terminal is put back on every path once setupterm has run.
    TERMINAL* before = cur_term;
    const char* shown = name ? name : std::getenv("TERM");
    if (!shown || !*shown) {
        error = "TERM is not set: the terminal type is needed to drive it";
        return false;
    }
    // Because an error pointer is passed, setupterm returns a failure here instead of ending the
    // program.
    if (setupterm(const_cast<char*>(shown), fd, &err) != 0) {
        error = std::string("the terminal type \"") + shown +
                "\" is not in the terminfo database; set TERM to the type of this terminal";
        set_curterm(before);
        return false;
    }
    TermCaps c;
    c.cup = str_cap("cup");
    // Without cup nothing else is read, but the loaded entry is still freed below before false is
    // returned.
    if (c.cup.empty()) {
        error = std::string("the terminal type \"") + shown +
                "\" cannot place the cursor; dalvo needs a terminal with cursor addressing";
    } else {
        c.home = str_cap("home");
        c.cr = str_cap("cr");
        c.cud1 = str_cap("cud1");
        c.cuf1 = str_cap("cuf1");
        c.cuf = str_cap("cuf");
        c.cub1 = str_cap("cub1");
        c.cub = str_cap("cub");
        c.hpa = str_cap("hpa");
        c.vpa = str_cap("vpa");
        c.el = str_cap("el");
        c.clear = str_cap("clear");
        c.csr = str_cap("csr");
        c.sgr0 = str_cap("sgr0");
        c.bold = str_cap("bold");
        c.rev = str_cap("rev");
        c.setaf = str_cap("setaf");
        c.setab = str_cap("setab");
        // tigetnum gives a negative number for an absent count, and the check below turns that, or
        // any count under 8, into 0.
        c.colors = c.setaf.empty() || c.setab.empty() ? 0 : tigetnum("colors");
        if (c.colors < 8)
            c.colors = 0;
        // tigetflag gives -1 for an absent or non-boolean name, so only a value above 0 counts as
        // set.
        c.bce = tigetflag("bce") > 0;
        c.civis = str_cap("civis");
        c.cnorm = str_cap("cnorm");
        c.ss = str_cap("Ss");
        c.se = str_cap("Se");
        c.am = tigetflag("am") > 0;
        c.xenl = tigetflag("xenl") > 0;
        c.ich1 = str_cap("ich1");
        c.ich = str_cap("ich");
        c.smir = str_cap("smir");
        c.rmir = str_cap("rmir");
        c.smam = str_cap("smam");
        c.rmam = str_cap("rmam");
        c.smkx = str_cap("smkx");
        c.rmkx = str_cap("rmkx");
        c.dec_modes = sets_dec_modes(c);
        c.acsc = str_cap("acsc");
        c.smacs = str_cap("smacs");
        c.rmacs = str_cap("rmacs");
        c.enacs = str_cap("enacs");
        // A map is kept only when both switch strings exist, so TermCaps never holds line-drawing
        // bytes it cannot switch to.
        if (c.smacs.empty() || c.rmacs.empty())
            c.acsc.clear();
        for (const KeyCap& k : key_caps) {
            std::string seq = str_cap(k.name);
            // Single bytes are the decoder's own (VERASE, control keys).
            if (seq.size() > 1 && seq[0] == '\033')
                c.keys.push_back({seq, key_of(k.vk, k.scan, k.ch, k.ctrl)});
        }
        function_keys(c.keys);
    }
    TERMINAL* loaded = cur_term;
    set_curterm(before);
    del_curterm(loaded);
    if (c.cup.empty())
        return false;
    // On failure caps is left untouched.
    caps = std::move(c);
    return true;
}

std::string tparm_of(const std::string& cap, int a, int b) {
    if (cap.empty())
        return {};
    const char* s = tiparm(cap.c_str(), a, b);
    // A null result from tiparm gives an empty string, the same as an empty capability.
    return s ? s : "";
}

} // namespace con
