/*
 * Holds the global colour scheme and a bounded cursor stack. load_colors fills the scheme from
 * settings when colorflag is set, each class defaulting to one read before it, or else to the two
 * mono attributes, and makes Text the working pair; color_class_pair then reads a class by its
 * letter. curs_push and curs_pop save and restore row, column and the wanted cursor state, and
 * CursorPushed pairs them for one scope.
 */
#include "terminal/colors.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "base/settings.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"

namespace {

constexpr int MONO_NORMAL = 7;
constexpr int MONO_INVERSE = 112;
constexpr int CURSDEPTH = 11;

constexpr ColorScheme default_scheme = {
    MONO_NORMAL, MONO_INVERSE, MONO_NORMAL, MONO_INVERSE, MONO_NORMAL, MONO_INVERSE, MONO_NORMAL, MONO_INVERSE,
    MONO_INVERSE, MONO_NORMAL, MONO_NORMAL, MONO_INVERSE, MONO_NORMAL, MONO_NORMAL, MONO_INVERSE,
};

struct CursorEntry {
    int row, col, wanted;
};

struct CursorStack {
    // At most CURSDEPTH entries; pushes past that are only counted in refused, so each push still
    // matches one pop.
    CursorEntry entries[CURSDEPTH];
    int depth;
    // Pushes refused on a full stack; their pops must not take an entry.
    int refused;
};

CursorStack cursstack;

// Only the low byte of the setting is kept: 0x170 reads as 0x70.
int readcolor(const char* name, int def) { return getnumber(name, def) & 0xFF; }

constexpr int COLOR_AT_START = 1;

} // namespace

ColorScheme colorscheme = default_scheme;
int colorflag = COLOR_AT_START;

void load_colors()
{
    ColorScheme& s = colorscheme;
    if (colorflag) {
        s.TextNormal = readcolor("TextNormal", MONO_NORMAL);
        s.TextInverse = readcolor("TextInverse", MONO_INVERSE);
        // Each default is a value read earlier, so a TextNormal setting carries over to Popup,
        // Dialog, Help, Menu and MenuBorder wherever those are not set themselves.
        s.PopupNormal = readcolor("PopupNormal", s.TextNormal);
        s.PopupInverse = readcolor("PopupInverse", s.TextInverse);
        s.DialogNormal = readcolor("DialogNormal", s.PopupNormal);
        s.DialogInverse = readcolor("DialogInverse", s.PopupInverse);
        s.HelpNormal = readcolor("HelpNormal", s.TextNormal);
        s.HelpInverse = readcolor("HelpInverse", s.TextInverse);
        // The Error class is the Popup class crossed over.
        s.ErrorNormal = readcolor("ErrorNormal", s.PopupInverse);
        s.ErrorInverse = readcolor("ErrorInverse", s.PopupNormal);
        s.MenuNormal = readcolor("MenuNormal", s.TextNormal);
        s.MenuInverse = readcolor("MenuInverse", s.TextInverse);
        s.MenuBorder = readcolor("MenuBorder", s.MenuNormal);
    } else {
        s.TextNormal = s.PopupNormal = s.DialogNormal = s.HelpNormal = s.ErrorNormal = s.MenuNormal =
            s.MenuBorder = MONO_NORMAL;
        s.TextInverse = s.PopupInverse = s.DialogInverse = s.HelpInverse = s.ErrorInverse = s.MenuInverse =
            MONO_INVERSE;
    }
    // The working pair follows the Text class on each load, in colour or mono alike.
    s.attrnormal = s.TextNormal;
    s.attrinverse = s.TextInverse;
    attrcur = s.TextNormal;
}

int color_class_pair(int letter, int* normal, int* inverse)
{
    struct ColorClass {
        char letter;
        int ColorScheme::*normal;
        int ColorScheme::*inverse;
    };
    static const ColorClass classes[] = {
        {'T', &ColorScheme::TextNormal, &ColorScheme::TextInverse},
        {'P', &ColorScheme::PopupNormal, &ColorScheme::PopupInverse},
        {'H', &ColorScheme::HelpNormal, &ColorScheme::HelpInverse},
        {'E', &ColorScheme::ErrorNormal, &ColorScheme::ErrorInverse},
        {'M', &ColorScheme::MenuNormal, &ColorScheme::MenuInverse},
        {'D', &ColorScheme::DialogNormal, &ColorScheme::DialogInverse},
    };
    for (const ColorClass& c : classes)
        if (c.letter == letter) {
            *normal = colorscheme.*c.normal;
            *inverse = colorscheme.*c.inverse;
            return 1;
        }
    return 0;
}

void curs_push()
{
    if (cursstack.depth >= CURSDEPTH) {
        ++cursstack.refused;
        return;
    }
    cursstack.entries[cursstack.depth++] = {currow, curcol, cursorwanted};
}

void curs_pop()
{
    // A refused push is undone first: after 12 pushes onto the 11-deep stack, the first pop only
    // lowers refused and the second restores entry 10.
    if (cursstack.refused > 0) {
        --cursstack.refused;
        return;
    }
    // A pop with nothing pushed does nothing.
    if (cursstack.depth == 0)
        return;
    const CursorEntry& e = cursstack.entries[--cursstack.depth];
    cursor_to(e.row, e.col);
    cursorwanted = e.wanted;
    // The terminal cursor is switched on or off to match the restored wanted state.
    tfunc(e.wanted ? K_CRON : K_COFF);
}

void CursorPushed::pop()
{
    if (!open_)
        return;
    // open_ is cleared before popping, so the destructor cannot pop a second time if curs_pop
    // throws a break.
    open_ = false;
    curs_pop();
}

CursorPushed::~CursorPushed()
{
    if (!open_)
        return;
    // A break marked while the cursor goes off stays in this section.
    BrkCritical quiet;
    curs_pop();
}

void colors_reset_for_test()
{
    // Also empties the cursor stack, dropping any refused count.
    colorscheme = default_scheme;
    colorflag = COLOR_AT_START;
    cursstack = CursorStack{};
}

std::vector<StateBytes> colors_state_for_test()
{
    return {state_bytes("colorscheme", colorscheme), state_bytes("colorflag", colorflag),
            state_bytes("cursstack", cursstack)};
}
