#include "menu/menufile.h"
#include "menu/modreset.h"

#include "base/errreport.h"
#include "base/errstate.h"
#include "base/pwcode.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/xfile.h"
#include "menu/menucmd.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "dialogs/prompt.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

char _menubuf[MENU_BLOCK];
MenuDescs menudescs;
char menupw[MENU_PWLEN + 1];
char* menuhelp = nullptr;
menudesc menureq;

namespace {

constexpr int MAX_ITEMS = MENU_ROWS - 1;
constexpr int PW_TRIES = 3;

// The expanded title and tag that the request points at.
struct MenuFile {
    char title[MENU_TEXTLEN + 1];
    char tag[MENU_TAGLEN + 1];
    std::string helpname; // what menuhelp points at
};

MenuFile mf;

// Forms "a/b" in errfile; false when it does not fit, so that a long name
// is refused rather than cut into another one.
bool form_path(const char* fmt, const char* dir, const char* name)
{
    int n = std::snprintf(errfile, sizeof errfile, fmt, dir, name);
    return n >= 0 && n < static_cast<int>(sizeof errfile);
}

bool find_menu(const char* name)
{
    const char* qxmenu = getsetting("QXMENU");
    if (qxmenu && qxmenu[0] && form_path("%s/%s", qxmenu, name) && file_exists(errfile))
        return true;
    return form_path("%s/zr/menus/%s", progdir(), name);
}

void set_helpname()
{
    mf.helpname = std::string(errfile) + ".hlp";
    menuhelp = mf.helpname.data();
}

// A line end: LF, or CR and one byte more, whatever it is.
void skip_lineend(FILE* f)
{
    if (std::fgetc(f) == '\r')
        std::fgetc(f);
}

bool read_descs(FILE* f)
{
    if (std::fread(menudescs.lines, MENU_DESCLEN, MENU_ROWS, f) != MENU_ROWS)
        return false;
    for (int i = 0; i < MENU_ROWS; ++i) {
        char* line = menudescs.lines[i];
        line[trimlen(line, MENU_DESCLEN - 1)] = '\0';
        menudescs.table[i] = line;
    }
    return true;
}

const char* empty_pw() { return pw_encode("", menupw_first(), menupw_second()); }

void read_password(FILE* f)
{
    if (std::fread(menupw, 1, MENU_PWLEN, f) != MENU_PWLEN)
        std::snprintf(menupw, sizeof menupw, "%s", empty_pw());
    menupw[MENU_PWLEN] = '\0';
}

int read_menu(FILE* f)
{
    if (std::fread(_menubuf, 1, MENU_BLOCK, f) != MENU_BLOCK) {
        seterr(std::feof(f) ? 36 : -1, fileno(f), nullptr);
        qxerror("Error reading menu.", 0);
        return 0;
    }
    // A count above 24 would reach past the item rows.
    if (static_cast<unsigned char>(_menubuf[0]) > MAX_ITEMS)
        _menubuf[0] = MAX_ITEMS;
    skip_lineend(f);
    bool descs = read_descs(f);
    menureq.descs = descs ? menudescs.table + 1 : nullptr;
    if (descs) {
        skip_lineend(f);
        read_password(f);
    } else {
        std::snprintf(menupw, sizeof menupw, "%s", empty_pw());
    }
    return 1;
}

// The text of an n-byte field up to its last character that is neither a blank nor NUL.
void field_text(char* out, const char* field, int n)
{
    int len = padlen(field, n);
    std::memcpy(out, field, len);
    out[len] = '\0';
}

// The password box of one series, taken down however the series ends: a
// break that leaves the level passes through here.
class PasswordSeries {
public:
    PasswordSeries() = default;
    ~PasswordSeries() { pwdboxoff(); }
    PasswordSeries(const PasswordSeries&) = delete;
    PasswordSeries& operator=(const PasswordSeries&) = delete;
};

// Up to three tries; a break that comes back here (a level that ignores
// it) does not count, and the box asks for the same try again.
int ask_password(const char* first, const char* second)
{
    PasswordSeries box;
    char typed[PWD_LEN + 1];
    int tries = 0;
    while (tries < PW_TRIES) {
        int before = tries;
        pwdbox("Enter menu password: ", typed, -1, -1, &tries);
        bool right = tries > before && std::strcmp(pw_encode(typed, first, second), menupw) == 0;
        std::memset(typed, 0, sizeof typed);
        if (right)
            return 1;
    }
    return 0;
}

} // namespace

int padlen(const char* text, int n)
{
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        --n;
    return n;
}

int menuload(const char* name, int ask)
{
    if (!find_menu(name)) {
        errno = ENAMETOOLONG;
        seterr(-1, 0, name);
        menuhelp = nullptr;
        qxerror("Cannot access menu.", 0);
        return 0;
    }
    set_helpname();
    FILE* f = xfopen(errfile, "rb");
    if (!f) {
        seterr(-1, 0, nullptr);
        qxerror("Cannot access menu.", 0);
        return 0;
    }
    int ok = read_menu(f);
    xfclose(f);
    if (!ok)
        return 0;
    return ask ? menu_password() : 1;
}

int menu_password()
{
    const char* first = menupw_first();
    const char* second = menupw_second();
    if (std::strcmp(menupw, pw_encode("", first, second)) == 0)
        return 1;
    tfunc(K_CLSC);
    field_text(scratchbuf, menu_row(0) + MENU_TEXT, MENU_TEXTLEN);
    screen_header("", scratchbuf);
    int ok = ask_password(first, second);
    if (ok)
        return 1;
    seterr(22, 0, nullptr);
    qxerror("Cannot execute menu", 0);
    return 0;
}

char* menu_descr_strings(char* tag, char* title)
{
    tfunc(K_CLSC);
    char text[MENU_TEXTLEN + 1];
    std::snprintf(text, sizeof text, "%.*s", MENU_TEXTLEN, title);
    expandvars(text, mf.title, sizeof mf.title);
    std::snprintf(text, sizeof text, "%.*s", MENU_TAGLEN, tag);
    expandvars(text, mf.tag, sizeof mf.tag);
    menureq.title = mf.title;
    menureq.tag = mf.tag;
    // The information screen shows the tag as the menu holds it.
    char* row = menu_row(0);
    std::snprintf(row + MENU_TEXT, MENU_TEXTLEN + 1, "%s", mf.title);
    std::snprintf(row + MENU_TAG, MENU_TAGLEN + 1, "%s", mf.tag);
    return mf.tag;
}

void menu_banner()
{
    tfunc(K_CLSC);
    centermsg("Zarnel programs and this menu", 6);
}

void menu_info()
{
    char tag[MENU_TAGLEN + 1];
    std::snprintf(tag, sizeof tag, "%.*s", MENU_TAGLEN, menu_row(0) + MENU_TAG);
    menu_banner();
    centermsg("User-Definable Menu", 11);
    centermsg(MENU_VERSION, 12);
    centermsg(tag, 14);
    centermsg(" [ Press \\KZ To Return To Menu ] ", 20);
    while (getkey() != 13) {
    }
}

void menu_loading(const char* text)
{
    menu_banner();
    centermsg("Loading Program For", 12);
    centermsg(text, 14);
    cursor_to(20, 0);
    scrflush();
    std::fflush(stdout);
}

int menu_centercol()
{
    int longest = 0;
    for (int i = 1; i < MENU_ROWS; ++i)
        longest = imax(longest, padlen(menu_row(i) + MENU_TEXT, MENU_TEXTLEN));
    return (SCR_COLS - longest) / 2;
}

void menufile_reset_for_test()
{
    std::memset(_menubuf, 0, sizeof _menubuf);
    menudescs = MenuDescs{};
    std::memset(menupw, 0, sizeof menupw);
    menuhelp = nullptr;
    menureq = menudesc{};
    mf = MenuFile{};
}

std::vector<StateBytes> menufile_state_for_test()
{
    return {state_bytes("_menubuf", _menubuf), state_bytes("menudescs", menudescs), state_bytes("menupw", menupw),
            state_bytes("menuhelp", menuhelp), state_bytes("menureq", menureq), state_bytes("mf", mf)};
}
