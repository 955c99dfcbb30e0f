/*
 * Translates screen-text markup into a NUL-terminated result with one attribute byte per cell,
 * kept in the single static state mk until the next translation. key_msg resets colours and the
 * button list, then feeds the input through step, which sends bytes 1 and 2 to key labels and
 * graphic characters, backslashes to msgescape and tabs to eight-column stops; other characters go
 * through plain and put, which silently drop cells past MSGMAX. msgbutton parses button groups and
 * renders them reversed through the same step loop. With a client attached, each button's rendered
 * cells are copied aside and replaced by placeholders. Once the result is written,
 * msgbuttons_written or sendbuttons turns each result offset into a screen position, hands the
 * buttons to the client and empties the list.
 */
#include "terminal/markup.h"
#include "terminal/modreset.h"

#include "base/casetab.h"
#include "base/settings.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"
#include "terminal/termstate.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int MSGMAX = 511; // the last byte holds the terminator
constexpr int MAXBUTTONS = 100;
// The first button takes 64001, and the counter goes back to 64000 on reaching BUTTONWRAP, so ids
// run from 64000 to 64998.
constexpr int FIRSTBUTTON = 64000;
constexpr int BUTTONWRAP = 64999;
constexpr int PLACEHOLDER = 254; // where the client draws its button
constexpr int LABELMAX = 8;

struct MsgKey {
    char letter;
    int value;
};

// Maps the letter after a key-label escape to the function whose label is shown; letters are
// compared as written, so 'u' and 'U' differ.
const MsgKey msgkeytab[] = {
    {'0', K_INSC}, {'1', K_DELC}, {'2', K_INSL}, {'3', K_DELL}, {'4', K_SAVE}, {'5', K_DUPL}, {'6', K_UTAB},
    {'7', K_DTAB}, {'8', K_LTAB}, {'9', K_RTAB}, {'A', K_CLEF}, {'B', K_DMAP}, {'C', K_DRAW}, {'D', K_PRTC},
    {'E', K_DPRT}, {'F', K_CRON}, {'G', K_RVON}, {'H', K_GRAF}, {'I', K_KEYS}, {'J', K_HELP}, {'P', K_XKEY},
    {'Y', K_BRKY}, {'Z', K_ENTR}, {'u', K_CRUP}, {'d', K_CDWN}, {'l', K_CLFT}, {'r', K_CRGT}, {'h', K_HOME},
};

struct Markup {
    // The result of the last translation.
    char text[MSGMAX + 1];
    unsigned char attrs[MSGMAX + 1];

    // One translation.
    int out;      // cells written to text
    // Column used for tab stops: it counts shown plain characters, graphic characters and key
    // labels, but not button cells or \X characters, so it can differ from out.
    int tabcol;
    int reverse;
    int normal, inverse, cur;
    int suppress; // 0 all shown, 1 only buttons ("\{}"), -1 only-buttons mode
    bool inbutton;
    // Set by key_msg_onlybuttons and consumed by the very next key_msg.
    int onlybuttons_request;

    // The buttons of the last result; their texts point into owned.
    msgbtn buttons[MAXBUTTONS];
    struct Owned {
        std::string text, keys;
    } owned[MAXBUTTONS];
    int count;
    int placed;
    // The extra slot holds the terminator that sendbuttons writes: null in list, op 0 in ops.
    const msgbtn* list[MAXBUTTONS + 1];
    msgbtnop ops[MAXBUTTONS + 1];
    int counter = FIRSTBUTTON;
};

Markup mk{};

int byte(const char* p) { return static_cast<unsigned char>(*p); }

// Stops at MSGMAX so that index 511 stays free for the terminator key_msg writes.
bool full() { return mk.out >= MSGMAX; }

// A full result drops the cell silently, so callers that count columns use the change in out
// rather than their own tally.
void put(int c, int attr)
{
    if (full())
        return;
    mk.text[mk.out] = static_cast<char>(c);
    mk.attrs[mk.out] = static_cast<unsigned char>(attr);
    ++mk.out;
}

void recolor() { mk.cur = mk.reverse ? mk.inverse : mk.normal; }

// Foreground and background swapped; intensity and blink stay.
int swapped(int attr) { return (attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07); }

// Null when the setting is unset or empty, so callers then write no log.
FILE* onlybut_open()
{
    const char* path = getsetting("QXONLYBUTLOG");
    return path && *path ? std::fopen(path, "a") : nullptr;
}

} // namespace

// Declared ahead because render_button runs a button's caption back through step.
static void step(const char*& in);

// The letter after the escape, taken from the text; 0 when the text ends
// there or nothing is shown.
static int take_letter(const char*& in)
{
    const int letter = byte(in);
    if (!letter)
        return 0;
    // The letter is consumed even while suppressed, so a hidden escape does not leave its letter
    // to print.
    ++in;
    return mk.suppress ? 0 : letter;
}

static void msgkeylabel(const char*& in)
{
    const int letter = take_letter(in);
    if (!letter)
        return;
    const int attr = mk.inverse;
    const int start = mk.out;
    // Outside reverse the label gets a blank on each side; labels are cut to LABELMAX characters.
    if (!mk.reverse)
        put(' ', attr);
    // A letter missing from msgkeytab, or one whose function has no label, shows as "ERR: " plus
    // that letter, e.g. 'q' gives "ERR: q".
    const char* label = nullptr;
    for (const MsgKey& k : msgkeytab)
        if (byte(&k.letter) == letter) {
            label = keylabel_byvalue(k.value);
            break;
        }
    char err[7] = "ERR: ?";
    if (!label) {
        err[5] = static_cast<char>(letter);
        label = err;
    }
    for (int i = 0; i < LABELMAX && label[i]; ++i)
        put(byte(label + i), attr);
    if (!mk.reverse)
        put(' ', attr);
    // Counted from out, so cells dropped at a full result do not advance the tab column; a
    // two-letter label outside reverse adds 4.
    mk.tabcol += mk.out - start;
}

static void msggraph(const char*& in)
{
    const int letter = take_letter(in);
    if (!letter)
        return;
    // Digits 1 to 9 give those codes, '0' gives 255 since 0 would end the text, '.' gives 10, 'Z'
    // gives eofcode when set, else 255; any other letter shows '?'.
    int code = '?';
    if (letter >= '0' && letter <= '9')
        code = letter == '0' ? 255 : letter - '0';
    else if (letter == '.')
        code = 10;
    else if (letter == 'Z')
        code = eofcode ? eofcode : 255;
    put(code, mk.cur);
    ++mk.tabcol;
}

static void escape_attr(const char*& in)
{
    // \A:x takes the colour-class pair of the upper-cased letter; a ':' at the end of the text is
    // consumed and changes nothing.
    if (*in == ':') {
        ++in;
        if (*in) {
            color_class_pair(upcase(byte(in)), &mk.normal, &mk.inverse);
            ++in;
        }
        return;
    }
    int v;
    in += gethex(in, &v, 2);
    // \A- restores the default pair; with no hex digit gethex stores 0 and consumes nothing, so
    // attribute 0 is taken.
    if (v < 0) {
        mk.normal = attrnormal;
        mk.inverse = attrinverse;
    } else {
        mk.normal = v;
        // For example 0x1F gives an inverse of 0x79: the low three bits of each nibble trade
        // places and the 0x88 bits stay.
        mk.inverse = swapped(v);
    }
}

static void escape_background(const char*& in)
{
    int h;
    in += gethex(in, &h, 1);
    // \B- takes the background nibble of attrnormal.
    if (h < 0)
        h = (attrnormal >> 4) & 0x0F;
    // The inverse takes the new background as its low three bits; normal 0x07 and inverse 0x70
    // with h 1 become 0x17 and 0x71.
    mk.normal = (mk.normal & 0x0F) | (h << 4);
    mk.inverse = (mk.inverse & 0xF0) | (h & 0x07);
}

static void escape_foreground(const char*& in)
{
    int h;
    in += gethex(in, &h, 1);
    if (h < 0)
        h = attrnormal & 0x0F;
    // Mirrors escape_background: the foreground goes into the inverse's background bits without
    // its top bit, so h 0xE turns inverse 0x70 into 0x60.
    mk.normal = (mk.normal & 0xF0) | h;
    mk.inverse = (mk.inverse & 0x0F) | ((h & 0x07) << 4);
}

static void escape_char(const char*& in)
{
    // Two hex digits name the character; \X- gives a blank, and the digits are consumed even when
    // suppressed.
    int v;
    in += gethex(in, &v, 2);
    if (mk.suppress)
        return;
    // A 0 would end the text; 255 stands for it.
    put(v < 0 ? ' ' : v == 0 ? 255 : v, mk.cur);
}

// Reads one part of a button group, up to ":", "}" or the end.
static std::string button_part(const char*& in)
{
    const char* start = in;
    while (*in && *in != ':' && *in != '}')
        ++in;
    return std::string(start, in);
}

// Renders between two inverse blanks; inside, plain ignores suppression and a '{' prints
// literally, so buttons never nest. Only reverse is restored afterwards.
static void render_button(const std::string& shown)
{
    const int saved = mk.reverse;
    mk.reverse = 1;
    mk.inbutton = true;
    put(' ', mk.inverse);
    const char* p = shown.c_str();
    while (*p && !full())
        step(p);
    put(' ', mk.inverse);
    mk.inbutton = false;
    mk.reverse = saved;
}

// Resets slot i before reuse, so the strings and pointers of the button that held it before are
// gone.
static void free_record(int i)
{
    mk.owned[i] = {};
    mk.buttons[i] = msgbtn{};
}

// "\{text:key:caption}"; in stands after the brace.
static void msgbutton(const char*& in)
{
    const char* first = in;
    std::string text = button_part(in);
    std::string keys, caption;
    if (*in == ':') {
        ++in;
        keys = button_part(in);
        if (*in == ':') {
            ++in;
            caption = button_part(in);
        }
    }
    // Anything after a third part is skipped up to the closing brace, which is consumed when
    // present.
    while (*in && *in != '}')
        ++in;
    if (*in == '}')
        ++in;

    // With the list full the input is rewound to just after the brace, so step then prints the
    // group's parts as plain text.
    if (mk.count >= MAXBUTTONS) {
        in = first;
        return;
    }
    // The id advances before the empty-group test, so "\{}" also uses one up.
    if (++mk.counter >= BUTTONWRAP)
        mk.counter = FIRSTBUTTON;

    const bool client = termclient() != nullptr;
    // An empty "\{}" with a client toggles between showing all and showing only buttons; in
    // only-buttons mode, or without a client, it changes nothing.
    if (text.empty() && keys.empty() && caption.empty()) {
        if (client && mk.suppress != -1)
            mk.suppress = mk.suppress ? 0 : 1;
        return;
    }
    // keys and caption both default to text.
    if (keys.empty())
        keys = text;
    if (caption.empty())
        caption = text;

    msgbtn* b = nullptr;
    if (client) {
        free_record(mk.count);
        b = &mk.buttons[mk.count];
        b->id = mk.counter;
        b->type = mk.suppress == -1 || text[0] == '@' ? 4 : 1;
        // Buttons shown without their text stand apart.
        if (b->type == 1 && mk.suppress == 1 && mk.placed)
            put(' ', mk.normal);
        b->keys = (mk.owned[mk.count].keys = keys).data();
        // Taken after the separating blank, so that blank is not part of the button.
        b->col = mk.out;
        // row stays 0 from free_record until sendbuttons adds the screen row.
        b->height = 1;
    }
    // Counted also without a client, so msgbuttons_recorded reports buttons that were rendered
    // only as reversed text.
    ++mk.count;

    const int start = mk.out;
    // A client gets the caption rendered; without one the text itself is shown.
    render_button(client ? caption : text);
    if (b) {
        const int n = mk.out - start;
        b->width = n;
        std::string& owned = mk.owned[b - mk.buttons].text;
        owned.assign(mk.text + start, static_cast<size_t>(n));
        b->text = owned.data();
        // The client draws the button itself, so the result keeps only placeholder cells while the
        // rendered cells live on in the owned text.
        std::memset(mk.text + start, PLACEHOLDER, static_cast<size_t>(n));
        std::memset(mk.attrs + start, PLACEHOLDER, static_cast<size_t>(n));
    }
    // Set also without a client; it lets a later only-buttons button get its separating blank.
    mk.placed = 1;
}

static void msgescape(const char*& in)
{
    // The letter is upper-cased, so \a acts as \A; a backslash at the very end of the text is
    // dropped.
    const int c = upcase(byte(in));
    if (!c)
        return;
    ++in;
    switch (c) {
    case 'A':
        escape_attr(in);
        recolor();
        break;
    case 'B':
        escape_background(in);
        recolor();
        break;
    case 'F':
        escape_foreground(in);
        recolor();
        break;
    case 'C':
        mk.cur = 255;
        break;
    case 'G':
        msggraph(in);
        break;
    case 'I':
        // Flips the top bit of the colour in use only; the next recolor undoes it.
        mk.cur ^= 0x80;
        break;
    case 'K':
        msgkeylabel(in);
        break;
    case 'R':
        mk.reverse = !mk.reverse;
        recolor();
        break;
    // \U is consumed and shows nothing.
    case 'U':
        break;
    case 'X':
        escape_char(in);
        break;
    case '{':
        if (!mk.inbutton) {
            msgbutton(in);
            break;
        }
        [[fallthrough]];
    // Any other escape prints its letter upper-cased: "\\" gives a backslash, "\q" gives 'Q'.
    default:
        if (!mk.suppress)
            put(c, mk.cur);
        break;
    }
}

// Pads with blanks to the next multiple of eight in tabcol: at tabcol 5 three blanks, at 8 a full
// eight.
static void tab()
{
    if (mk.suppress)
        return;
    do {
        put(' ', mk.cur);
        ++mk.tabcol;
    } while (mk.tabcol % 8);
}

static void plain(int c)
{
    // A button's own characters show whatever the suppression mode.
    if (mk.inbutton) {
        put(c, mk.inverse);
        return;
    }
    if (mk.suppress)
        return;
    put(c, mk.cur);
    ++mk.tabcol;
}

static void step(const char*& in)
{
    // Bytes 1 and 2 are shorthands for the \K and \G escapes; inside a button a tab is an ordinary
    // character.
    const int c = byte(in);
    ++in;
    switch (c) {
    case 1:
        msgkeylabel(in);
        break;
    case 2:
        msggraph(in);
        break;
    case '\\':
        msgescape(in);
        break;
    case '\t':
        if (mk.inbutton)
            plain(c);
        else
            tab();
        break;
    default:
        plain(c);
        break;
    }
}

MsgText key_msg(const char* text)
{
    // The only-buttons request applies to this translation alone and is cleared first.
    const int onlybuttons = mk.onlybuttons_request;
    mk.onlybuttons_request = 0;
    mk.suppress = onlybuttons ? -1 : 0;
    // Empties the previous result's buttons; any that were never sent are lost.
    msgbutton();
    mk.out = 0;
    mk.tabcol = 0;
    mk.reverse = 0;
    mk.inbutton = false;
    mk.normal = attrnormal;
    mk.inverse = attrinverse;
    mk.cur = mk.normal;

    // A null text translates as empty.
    const char* in = text ? text : "";
    while (*in && !full())
        step(in);
    // out is at most MSGMAX here, so the terminator always fits.
    mk.text[mk.out] = 0;

    if (onlybuttons) {
        if (FILE* f = onlybut_open()) {
            std::fprintf(f, "key_msg: %s :: %s\n", text ? text : "", mk.text);
            std::fclose(f);
        }
        // A client with feature 1 gets an empty text, while the buttons stay recorded for sending.
        if (TermClient* c = termclient(); c && c->feature(1))
            mk.text[0] = 0;
    }
    return MsgText{mk.text, mk.attrs};
}

MsgText key_msg_onlybuttons(const char* text)
{
    mk.onlybuttons_request = 1;
    if (FILE* f = onlybut_open()) {
        std::fprintf(f, "key_msg_onlybuttons: %s\n", text ? text : "");
        std::fclose(f);
    }
    return key_msg(text);
}

void sendbuttons(int row, int col)
{
    TermClient* client = termclient();
    if (!mk.count || !client)
        return;
    // A width of zero or less falls back to SCR_COLS.
    const int width = scrwidth > 0 ? scrwidth : SCR_COLS;
    int n = 0;
    for (int i = 0; i < mk.count; ++i) {
        msgbtn& b = mk.buttons[i];
        // An offset past the row end wraps to later rows: width 80, written at (3, 70), offset 15
        // gives c 85, row 4, column 5.
        const int c = col + b.col;
        b.row = row + b.row + c / width;
        b.col = c % width;
        // Op 5 places the button at its screen position.
        mk.ops[n] = {static_cast<uint16_t>(b.id), 5, static_cast<uint16_t>(b.row), static_cast<uint16_t>(b.col)};
        mk.list[n++] = &b;
    }
    mk.list[n] = nullptr;
    mk.ops[n] = {};
    // Every button is defined before any place operation is queued.
    for (const msgbtn* const* p = mk.list; *p; ++p)
        client->button_define(*p);
    for (const msgbtnop* op = mk.ops; op->op; ++op)
        client->queue_button_op(op->id, op->op, op->row, op->col);
    // Rows and columns were rewritten in place, so the list is emptied and each button is placed
    // once.
    msgbutton();
}

void flushbuttons(int row, int col)
{
    if (mk.count && termclient())
        sendbuttons(row, col);
}

void msgbuttons_written(bool markup, int row, int col)
{
    // Without a client the recorded buttons are kept, so msgbuttons_recorded still sees them.
    if (!termclient() || mk.count <= 0)
        return;
    if (markup)
        sendbuttons(row, col);
    else
        msgbutton();
}

// Only the count and placed flag reset; the owned strings and the lists of the last send stay
// until reused.
int msgbutton()
{
    mk.count = 0;
    mk.placed = 0;
    return -1;
}

int msgbuttons_recorded() { return mk.count; }

int gethex(const char* text, int* value, int n)
{
    // A leading '-' stores -1 and consumes one character, whatever n is.
    if (*text == '-') {
        *value = -1;
        return 1;
    }
    int v = 0;
    int i = 0;
    for (; i < n; ++i) {
        // Case-insensitive, stopping at the first non-hex character; the value keeps its low byte:
        // "7Fz" with n 2 gives 0x7F and returns 2, "zz" gives 0 and returns 0.
        const int c = upcase(byte(text + i));
        if (c >= '0' && c <= '9')
            v = v * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + (c - 'A' + 10);
        else
            break;
    }
    *value = v & 0xFF;
    return i;
}

// Unlike gethex, only upper-case A to F count.
int ishexdig(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Null for an index outside the recorded buttons.
const msgbtn* msgbtn_at(int index) { return index >= 0 && index < mk.count ? &mk.buttons[index] : nullptr; }

const msgbtn* const* msgbtn_list() { return mk.list; }

const msgbtnop* msgbtn_oplist() { return mk.ops; }

// Also sets the id counter back to FIRSTBUTTON.
void markup_reset_for_test() { mk = Markup{}; }

std::vector<StateBytes> markup_state_for_test() { return {state_bytes("mk", mk)}; }
