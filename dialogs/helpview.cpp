/*
 * Loads one section of a help text file and runs a paged viewer over it. helpsection finds the
 * header naming the topic and takes its geometry. count_section sizes the line table, then
 * helpindex fills it with each shown line's file position, or -1 for an anchor line whose words go
 * into the keyword list. helpgeom_fit picks the full-screen or box layout, which saves the screen
 * before framing. The viewer then draws page and footer and passes each key to helpkey until it
 * returns 2, and helpclose gives back the file, saved blocks and cursor. Every function here
 * shares the one HelpState hs, so helpload has to run before any drawing or scrolling call.
 */
#include "dialogs/helpview.h"
#include "dialogs/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/lineio.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/xfile.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "dialogs/msgbox.h"
#include "dialogs/remote.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "dialogs/sellist.h"
#include "terminal/termstate.h"
#include "dialogs/window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int LINE_MAX = 512;   // pieces of 511 characters
constexpr int HEADER_SCAN = 80; // what the header search looks at first
// Anchor words are cut to this many characters, which is also the slot width of each name in the
// search list.
constexpr int KW_LEN = 15;
constexpr int FOOTER_ROW = 22;
constexpr int LASTPAGE_COL = 67;

// help_footer picks one of these four: the KW forms offer search and are used when the section has
// keywords, and the NOARROWS forms drop the arrows text when no line or column scrolling is
// possible.
const char FOOT_KW[] = "\\{}\\{\\KZ:[ENTR]:Exit}-Exit \\R Arrows \\R \\{\\K6:[UTAB]:Up} "
                       "\\{\\K7:[DTAB]:Down}-Scroll \\{\\KH:[GRAF]:Search}-Search";
const char FOOT_PLAIN[] = "\\{}Press \\{\\KZ:[ENTR]:Exit help}-Exit Help \\R Arrows \\R, "
                          "\\{\\K6:[UTAB]:Up}, \\{\\K7:[DTAB]:Down}-Scroll";
const char FOOT_KW_NOARROWS[] = "\\{}\\{\\KZ:[ENTR]:Exit}-Exit \\{\\K6:[UTAB]:Up} "
                                "\\{\\K7:[DTAB]:Down}-Scroll \\{\\KH:[GRAF]:Search}-Search";
const char FOOT_PLAIN_NOARROWS[] = "\\{}Press \\{\\KZ:[ENTR]:Exit help}-Exit Help "
                                   "\\{\\K6:[UTAB]:Up}, \\{\\K7:[DTAB]:Down}-Scroll";
const char LAST_PAGE[] = "\\r Last page \\r";
char SECTION_PROMPT[] = "Enter section: ";

// One search word and the index of the anchor line it came from, which helpsearch makes the new
// top line.
struct HelpKw {
    int line;
    char word[KW_LEN + 1];
};

// helpnlines equals the size of helplines once loaded; helptop is the first line shown and
// helphoff the first column; helprows and helpcols are the text area inside the frame; helpwidest
// is the widest shown line as measured by msglen. The search list is built on first use
// (sellist_made), and cursor_saved records that helpload pushed the cursor so helpclose pops it
// only then.
struct HelpState {
    FILE* helpfile;
    std::vector<long> helplines; // of the section; -1 marks an anchor line
    int helpnlines, helptop, helphoff, helprows, helpcols, helpwidest;
    std::vector<HelpKw> helpkws;
    SelList helpsellist;
    bool sellist_made;
    scrblock* helpblock;
    framerec helpframe;
    scrblock* helpfootblock;
    bool fullscreen;
    bool cursor_saved;
};

HelpState hs;

int kw_count() { return static_cast<int>(hs.helpkws.size()); }

enum class LineKind { Header, Comment, Anchor, Text };

// Reads a section piece by piece; only a piece that starts a line can be a
// header, a comment or an anchor.
struct LineReader {
    // linestart tells whether the next piece begins a new line; kind is the kind of the line the
    // current piece belongs to, kept across its continuation pieces.
    FILE* file;
    bool linestart;
    LineKind kind;
};

bool is_header(const char* s) { return s[0] == '#' && s[1] == '#'; }
bool is_anchor(const char* s) { return std::strncmp(s, "@@@", 3) == 0; }

// The "##" test comes before the single "#" test, or every header would be taken for a comment.
LineKind classify(const char* s)
{
    if (is_header(s))
        return LineKind::Header;
    if (s[0] == '#')
        return LineKind::Comment;
    return is_anchor(s) ? LineKind::Anchor : LineKind::Text;
}

// The next piece at its file position; the line end right behind a cut
// piece is no piece of its own.
bool next_piece(LineReader& r, char* buf, long& pos, bool& ended)
{
    // pos is taken before each read, so it is the position of the piece returned. An empty piece
    // read while not at a line start is the end of a line that was cut exactly at the buffer size;
    // it is dropped and the next read starts a new line.
    for (;;) {
        pos = std::ftell(r.file);
        if (!readln(buf, LINE_MAX, r.file, ended))
            return false;
        if (r.linestart || buf[0])
            return true;
        r.linestart = true;
    }
}

// The next piece of the section and its file position; false at a header
// or the file's end. The rest of a long comment or anchor line is skipped
// with it.
bool section_piece(LineReader& r, char* buf, long& pos)
{
    bool ended;
    if (!next_piece(r, buf, pos, ended))
        return false;
    // A continuation of a text line stays text, so a long text line is shown as several lines; a
    // continuation of a comment or anchor becomes a comment, so callers skip it.
    if (r.linestart)
        r.kind = classify(buf);
    else if (r.kind != LineKind::Text)
        r.kind = LineKind::Comment;
    // Set after classifying: whether the piece reached its line end decides if the next piece
    // starts a line.
    r.linestart = ended;
    return r.kind != LineKind::Header;
}

LineReader reader_at(FILE* f, long pos)
{
    // A fresh reader always starts at a line start with a text kind.
    std::fseek(f, pos, SEEK_SET);
    return LineReader{f, true, LineKind::Text};
}

// Counts the shown and anchor lines and widens helpwidest.
int count_section(long pos)
{
    // Counts exactly the pieces helpindex stores (text and anchor), so helplines can be sized
    // before indexing. Anchor lines also widen helpwidest; helpwidest is reset by helpload, not
    // here.
    char buf[LINE_MAX];
    long at;
    int count = 0;
    LineReader r = reader_at(hs.helpfile, pos);
    while (section_piece(r, buf, at)) {
        if (r.kind == LineKind::Comment)
            continue;
        ++count;
        hs.helpwidest = imax(hs.helpwidest, msglen(buf));
    }
    return count;
}

void set_fullscreen_geom(int* g)
{
    g[HG_ROW] = 1;
    g[HG_COL] = 1;
    g[HG_HEIGHT] = SCR_ROWS;
    g[HG_WIDTH] = SCR_COLS;
}

bool is_sep(char c) { return c == ' ' || c == ','; }

// Whether the page cannot scroll by lines: one of the lines from the top to
// one below the window is an anchor or past the end.
bool page_ends_in_view()
{
    for (int i = hs.helptop; i <= hs.helptop + hs.helprows; ++i)
        if (i >= hs.helpnlines || hs.helplines[i] == -1)
            return true;
    return false;
}

bool is_anchor_line(int i) { return hs.helplines[i] == -1; }

// The top line of the page below the current one, or -1 when none follows.
// A page ends at the window's last row or before an anchor; the anchors
// after it are passed over. A page after an anchor near the end counts too,
// so that a short section of several pages can be paged through.
int next_page_top()
{
    int next = hs.helptop + hs.helprows;
    for (int i = hs.helptop + 1; i < hs.helptop + hs.helprows && i < hs.helpnlines; ++i)
        if (is_anchor_line(i)) {
            next = i;
            break;
        }
    while (next < hs.helpnlines && is_anchor_line(next))
        ++next;
    return next < hs.helpnlines ? next : -1;
}

void draw_row(int i, const char* line)
{
    // Frame coordinates plus one for the border.
    int row = hs.helpframe.row + 1 + i, col = hs.helpframe.col + 1;
    int n = hs.helpcols;
    if (n <= 0)
        return;
    unsigned char chars[LINE_MAX], attrs[LINE_MAX];
    int len = 0;
    if (line) {
        // key_msg turns markup into text and attributes; helphoff shifts the copy. Example: text
        // 100 long, helphoff 30, 78 columns copies 70 cells and pads 8.
        MsgText msg = key_msg(line);
        len = static_cast<int>(std::strlen(msg.text));
        for (int k = 0; k < n && hs.helphoff + k < len; ++k) {
            chars[k] = static_cast<unsigned char>(msg.text[hs.helphoff + k]);
            attrs[k] = msg.attrs[hs.helphoff + k];
        }
        // Clipped to 0..n, so a helphoff past the line's end yields an all-blank row.
        len = imax(0, imin(n, len - hs.helphoff));
    }
    std::memset(chars + len, ' ', n - len);
    std::memset(attrs + len, attrnormal, n - len);
    // Text rows go through scrpushmsg, blank rows through scrpush.
    if (line)
        scrpushmsg(chars, attrs, n, row, col);
    else
        scrpush(chars, attrs, n, row, col);
}

// Reads the shown line i (one piece) into buf.
void read_line(int i, char* buf)
{
    // i must be a text line: an anchor's entry is -1. A failed read shows as an empty line.
    bool ended;
    std::fseek(hs.helpfile, hs.helplines[i], SEEK_SET);
    if (!readln(buf, LINE_MAX, hs.helpfile, ended))
        buf[0] = '\0';
}

void clamp_hoff()
{
    // Example: widest 100 and 78 columns allow offsets 0 to 22.
    int most = imax(0, hs.helpwidest - hs.helpcols);
    hs.helphoff = imax(0, imin(most, hs.helphoff));
}

void scroll_cols(int by)
{
    // No horizontal scrolling when every line fits.
    if (hs.helpwidest <= hs.helpcols)
        return;
    hs.helphoff += by;
    clamp_hoff();
}

void layout_full()
{
    hs.fullscreen = true;
    // Saves the whole screen, then frames it; row 21 holds the separator, so the text rows are the
    // 20 rows between the frame top and it.
    hs.helpblock = winsave(0, 0, SCR_COLS, SCR_ROWS);
    winframe(hs.helpblock, &hs.helpframe, WIN_BORDER);
    linerow(21);
    showmsg("\\G4", 21, 0);
    showmsg("\\G6", 21, SCR_LASTCOL);
    hs.helprows = 20;
}

void layout_box(const int* g)
{
    hs.fullscreen = false;
    bool shadow = g[HG_SHADOW] != 0;
    int flags = shadow ? WIN_HELP | WIN_SHADOW : 0;
    int roomw = shadow ? display.shadowcols : 0;
    int roomh = shadow ? display.shadowrows : 0;
    // The footer rows are saved before the help window so helpclose can restore them in reverse
    // order.
    hs.helpfootblock = winsave(20, 0, SCR_COLS, 4);
    if (RemoteDialogs* remote = remote_dialogs())
        remote->popup(hs.helpfootblock, 0, true);
    // The footer area is blanked in the normal text colours, not the help colours, which are
    // restored right after.
    int help = attrnormal;
    attrnormal = colorscheme.TextNormal;
    // Row by row: the console's last row is not in the saved block.
    for (int r = 20; r < SCR_ROWS; ++r)
        blankfld(r, 0, SCR_COLS);
    linerow(20);
    attrnormal = help;
    hs.helprows = g[HG_HEIGHT] - 2;
    // Header geometry counts from 1, winsave from 0; with a shadow the saved block is widened to
    // hold it.
    hs.helpblock = winsave(g[HG_ROW] - 1, g[HG_COL] - 1, g[HG_WIDTH] + roomw, g[HG_HEIGHT] + roomh);
    winframe(hs.helpblock, &hs.helpframe, flags | WIN_BORDER);
    if (shadow)
        winshadow(hs.helpblock);
}

void close_file()
{
    if (hs.helpfile)
        xfclose(hs.helpfile);
    hs.helpfile = nullptr;
}

void free_search()
{
    hs.helpkws.clear();
    hs.helpsellist = SelList{};
    hs.sellist_made = false;
}

void run_viewer()
{
    bool first = true;
    int key;
    do {
        helppage();
        help_footer();
        // On the first pass only, the QXHELPAUTOGOTO setting opens the search list instead of
        // waiting for a key.
        key = first && getyesno("QXHELPAUTOGOTO", 0) ? K_GRAF : getkey();
        first = false;
        if (key < 0 && !con_input_alive())
            return; // nobody is left to read the help
    } while (helpkey(key) != 2);
}

// Builds "dir/name" into buf; false when it would not fit, so that a cut
// path never opens another file.
bool build_path(char* buf, size_t size, const char* dir, const char* sub, const char* name)
{
    // snprintf returns the length it needed, so n at or above size means a cut path: with size 512
    // a 600-character path gives false.
    int n = std::snprintf(buf, size, "%s%s/%s", dir, sub, name);
    return n >= 0 && static_cast<size_t>(n) < size;
}

void tell_no_help(const char* path, const char* topic)
{
    // QXNOHELP (default on) decides whether anything is said; QXWHYNOHELP adds the last tried path
    // and the topic, with backslashes shown as slashes.
    if (!getyesno("QXNOHELP", 1))
        return;
    if (!getyesno("QXWHYNOHELP", 0)) {
        errpopup("No help available.");
        return;
    }
    char shown[LINE_MAX];
    std::snprintf(shown, sizeof shown, "%s", path);
    for (char* p = shown; *p; ++p)
        if (*p == '\\')
            *p = '/';
    char text[2 * LINE_MAX];
    std::snprintf(text, sizeof text, "No help available.\nFilename='%s'\nTopic='%s'", shown, topic ? topic : "");
    errpopup(text);
}

} // namespace

// The QXHELPDIR directory is tried only when set, non-empty and the path fits; the program
// directory follows only if that gave no help. path keeps the last tried path for the message.
int helpbyname(const char* name, const char* topic)
{
    char path[LINE_MAX] = "";
    int result = -1;
    BrkContext ctx;
    brk_set_handler(brk_handler);
    try {
        const char* dir = getsetting("QXHELPDIR");
        if (dir && *dir && build_path(path, sizeof path, dir, "", name))
            result = showhelp(path, topic);
        if (result == -1 && build_path(path, sizeof path, progdir(), "/zr/lib", name))
            result = showhelp(path, topic);
        if (result == -1)
            tell_no_help(path, topic);
    } catch (const BreakJump&) {
        brk_mark();
    }
    ctx.pop();
    return result;
}

int showhelp(const char* path, const char* topic)
{
    BrkContext ctx;
    brk_set_handler(brk_handler);
    // The help colours are swapped in and the caller's restored after the viewer, also after a
    // break or a failed load.
    int normal = attrnormal, inverse = attrinverse;
    attrnormal = colorscheme.HelpNormal;
    attrinverse = colorscheme.HelpInverse;
    bool loaded = false;
    try {
        loaded = helpload(path, topic) == 0;
        if (loaded)
            run_viewer();
    } catch (const BreakJump&) {
        brk_mark();
    }
    // Cleanup runs whether or not the load succeeded; close_file tolerates a file that is not
    // open.
    free_search();
    attrnormal = normal;
    attrinverse = inverse;
    tfunc(K_ROFF);
    helpclose();
    ctx.pop();
    return loaded ? 0 : -1;
}

int helpload(const char* path, const char* topic)
{
    hs.helpfile = xfopen(path, "rb");
    if (!hs.helpfile) {
        seterr(-1, 0, path);
        return -1;
    }
    // Counters are reset before count_section, which only widens helpwidest.
    hs.helpnlines = hs.helptop = hs.helphoff = hs.helprows = hs.helpcols = hs.helpwidest = 0;
    // helpsection overwrites this geometry on success, through set_fullscreen_geom or a matched
    // header.
    int g[HG_COUNT] = {0, 0, SCR_ROWS, SCR_COLS, 0};
    long pos = helpsection(hs.helpfile, topic, g);
    int count = pos < 0 ? 0 : count_section(pos);
    // A missing section and an empty section both fail, leaving the file closed and no screen
    // saved.
    if (count == 0) {
        close_file();
        return -1;
    }
    hs.helplines.assign(static_cast<size_t>(count), 0);
    hs.helpnlines = count;
    helpindex(hs.helpfile, pos);
    // The cursor is pushed before any window is saved; cursor_saved lets helpclose pop it exactly
    // once.
    curs_push();
    hs.cursor_saved = true;
    if (helpgeom_fit(&g[HG_ROW], &g[HG_COL], &g[HG_HEIGHT], &g[HG_WIDTH]))
        layout_full();
    else
        layout_box(g);
    // Taken after helpgeom_fit, which can change the width; minus two for the border.
    hs.helpcols = g[HG_WIDTH] - 2;
    return 0;
}

long helpsection(FILE* file, const char* topic, int geom[HG_COUNT])
{
    // Without a topic the whole file from its start is the section, shown full screen.
    if (!topic) {
        set_fullscreen_geom(geom);
        return 0;
    }
    std::rewind(file);
    char buf[HEADER_SCAN];
    bool ended;
    // Only the first piece of each line is tested as a header; a header's rest is read whole so
    // topics past the buffer still match, and ftell then points past the complete header line.
    while (readln(buf, sizeof buf, file, ended)) {
        // The rest of a long line is not taken for a line of its own.
        std::string rest;
        if (!ended)
            readline(file, rest);
        if (!is_header(buf))
            continue;
        // A long header is read whole: its further topics count.
        std::string line = buf + rest;
        if (helpmatch(line.data() + 2, topic, geom))
            return std::ftell(file);
    }
    return -1;
}

int helpmatch(char* text, const char* topic, int geom[HG_COUNT])
{
    // The default is full screen without shadow; it reaches geom only on a match, so headers that
    // do not match leave geom untouched.
    int g[HG_COUNT] = {1, 1, SCR_ROWS, SCR_COLS, 0};
    while (*text == ' ')
        ++text;
    if (*text == '(')
        text = helpgeom_parse(text, g);
    char* pos = text;
    while (char* word = helpword(&pos))
        if (ustrcmp(word, topic) == 0) {
            std::memcpy(geom, g, sizeof g);
            return 1;
        }
    return 0;
}

char* helpword(char** pos)
{
    char* p = *pos;
    // Leading blanks and commas are skipped and the trailing ones overwritten with terminators, so
    // " a, b" returns "a" and leaves *pos at "b".
    while (is_sep(*p))
        ++p;
    if (!*p)
        return nullptr;
    char* word = p;
    while (*p && !is_sep(*p))
        ++p;
    while (is_sep(*p))
        *p++ = '\0';
    *pos = p;
    return word;
}

char* helpgeom_parse(char* text, int geom[HG_COUNT])
{
    char* p = text + 1;
    int num[HG_COUNT] = {};
    int n = 0;
    // Numbers are split at commas up to ")"; more than five are dropped.
    while (*p && *p != ')') {
        int len = static_cast<int>(std::strcspn(p, ",)"));
        if (n < HG_COUNT)
            num[n++] = atoin(p, len);
        p += len;
        if (*p == ',')
            ++p;
    }
    if (*p == ')')
        ++p;
    // Four or five numbers replace all slots, with a missing shadow taken as 0. Two or three give
    // row and height at full width with no shadow, so "(5,10)" means row 5, column 1, height 10; a
    // third number is dropped. Zero or one number leaves geom unchanged.
    if (n >= 4) {
        std::memcpy(geom, num, sizeof num);
    } else if (n >= 2) {
        geom[HG_ROW] = num[0];
        geom[HG_COL] = 1;
        geom[HG_HEIGHT] = num[1];
        geom[HG_WIDTH] = SCR_COLS;
        geom[HG_SHADOW] = 0;
    }
    if (geom[HG_ROW] < 1)
        geom[HG_ROW] = 1;
    while (*p == ' ')
        ++p;
    return p;
}

int helpgeom_fit(int* row, int* col, int* height, int* width)
{
    // A window without room for its border and one text cell.
    if (*height < 3 || *width < 3) {
        int g[HG_COUNT];
        set_fullscreen_geom(g);
        *row = g[HG_ROW], *col = g[HG_COL], *height = g[HG_HEIGHT], *width = g[HG_WIDTH];
        return 1;
    }
    // Taken into the screen first, so that no sum below can overflow.
    *row = imin(imax(*row, 1), SCR_ROWS);
    *col = imin(imax(*col, 1), SCR_COLS);
    *height = imin(*height, SCR_ROWS);
    *width = imin(*width, SCR_COLS);
    // Moved up or left so the window ends on the last row or column: row 20 with height 10 on 25
    // rows becomes row 16.
    if (*row + *height > SCR_ROWS + 1)
        *row = SCR_ROWS + 1 - *height;
    if (*col + *width > SCR_COLS + 1)
        *col = SCR_COLS + 1 - *width;
    // The full layout is used for a window spanning the whole width from the top-left corner and
    // at least 20 rows high.
    bool wide = *row == 1 && *col == 1 && *width == SCR_COLS;
    if (wide && *height > 20)
        return 1;
    // Otherwise the box must end above the footer rows: height is capped at 20 and the row moved
    // up, so row 15 with height 10 becomes row 11.
    if (*row + *height > 21) {
        *height = imin(*height, 20);
        if (*row + *height > 21)
            *row = 21 - *height;
    }
    return wide && *height >= 20 ? 1 : 0;
}

void helpindex(FILE* file, long pos)
{
    char buf[LINE_MAX];
    long at;
    int i = 0;
    LineReader r = reader_at(file, pos);
    // Bounded by helpnlines so indexing never runs past the table sized by count_section.
    while (i < hs.helpnlines && section_piece(r, buf, at)) {
        if (r.kind == LineKind::Comment)
            continue;
        if (r.kind == LineKind::Anchor) {
            helpanchor(buf + 3, i);
            hs.helplines[i++] = -1;
        } else {
            hs.helplines[i++] = at;
        }
    }
}

void helpanchor(const char* words, int line)
{
    const char* p = words;
    for (;;) {
        while (is_sep(*p))
            ++p;
        // "\r" ends the words as well as the terminator.
        if (!*p || *p == '\r')
            return;
        int len = 0;
        while (p[len] && p[len] != '\r' && !is_sep(p[len]))
            ++len;
        char word[KW_LEN + 1];
        // Words are cut to KW_LEN, but a word is dropped only when its full length is under 2.
        copyn(p, imin(len, KW_LEN), word);
        p += len;
        if (len < 2)
            continue;
        // A word already listed keeps its first anchor line.
        bool known = false;
        for (int k = 0; k < kw_count() && !known; ++k)
            known = ustrcmp(hs.helpkws[k].word, word) == 0;
        if (known)
            continue;
        HelpKw& kw = hs.helpkws.emplace_back();
        kw.line = line;
        std::memcpy(kw.word, word, sizeof word);
    }
}

void helppage()
{
    scrhold();
    // An anchor at the top is skipped by moving helptop itself.
    while (hs.helptop < hs.helpnlines && is_anchor_line(hs.helptop))
        ++hs.helptop;
    char buf[LINE_MAX];
    bool blank = false;
    for (int i = 0; i < hs.helprows; ++i) {
        int line = hs.helptop + i;
        // Once an anchor or the section's end is reached, all later rows stay blank: a page ends
        // there.
        blank = blank || line >= hs.helpnlines || is_anchor_line(line);
        if (!blank)
            read_line(line, buf);
        draw_row(i, blank ? nullptr : buf);
    }
    scrrelease();
}

void help_footer()
{
    scrhold();
    // The arrows text shows when line scrolling is possible or, in the box layout only, when lines
    // are wider than the window.
    bool arrows = !page_ends_in_view() || (!hs.fullscreen && hs.helpwidest > hs.helpcols);
    const char* text = kw_count() > 0 ? (arrows ? FOOT_KW : FOOT_KW_NOARROWS)
                                   : (arrows ? FOOT_PLAIN : FOOT_PLAIN_NOARROWS);
    bool last = next_page_top() < 0;
    if (hs.fullscreen) {
        scrfill(' ', attrnormal, 78, FOOTER_ROW, 1);
        winputs(&hs.helpframe, text, FOOTER_ROW - 1, 1);
        if (last)
            showmsg(LAST_PAGE, FOOTER_ROW, LASTPAGE_COL);
    } else {
        int help = attrnormal;
        attrnormal = colorscheme.TextNormal;
        blankfld(FOOTER_ROW, 0, SCR_COLS);
        showmsg(text, FOOTER_ROW, 1);
        if (last)
            showmsg(LAST_PAGE, FOOTER_ROW, LASTPAGE_COL);
        attrnormal = help;
    }
    scrrelease();
}

void helplnscroll(int dir)
{
    if (dir < 0) {
        // Moving up stops at an anchor, which bounds the page above.
        if (hs.helptop > 0 && !is_anchor_line(hs.helptop - 1))
            --hs.helptop;
        return;
    }
    // Moving down needs more than a window of lines left and no anchor up to one row below the
    // window: with 30 lines, top 10 and 20 rows nothing moves.
    if (hs.helpnlines - hs.helptop <= hs.helprows)
        return;
    for (int i = hs.helptop + 1; i <= hs.helptop + hs.helprows; ++i)
        if (is_anchor_line(i))
            return;
    ++hs.helptop;
}

void helppgscroll(int dir)
{
    if (dir >= 0) {
        int next = next_page_top();
        // On the last page the top stays put.
        if (next >= 0)
            hs.helptop = next;
        return;
    }
    // Within the first window's worth of lines a page up goes to the start.
    if (hs.helptop <= hs.helprows) {
        hs.helptop = 0;
        return;
    }
    // Example with 20 rows and top 50: an anchor at 49 gives last 48, and top moves up to 29
    // unless an anchor above stops it, as one at 40 would at 41.
    int last = hs.helptop - 1;
    while (last > 0 && is_anchor_line(last))
        --last;
    if (last == 0) {
        hs.helptop = 0;
        return;
    }
    int top = last;
    while (top > 0 && last - top + 1 < hs.helprows && !is_anchor_line(top - 1))
        --top;
    hs.helptop = top;
}

void helpsearch()
{
    if (kw_count() == 0)
        return;
    // The list is built on the first search and reused later.
    if (!hs.sellist_made)
        helpselinit();
    SelList& l = hs.helpsellist;
    int n = ShowSel(&l, nullptr, nullptr, nullptr);
    // A negative result or an empty chosen name leaves the page unchanged.
    if (n < 0 || l.resName.empty() || !l.resName[0])
        return;
    for (int k = 0; k < kw_count(); ++k)
        if (ustrcmp(hs.helpkws[k].word, l.resName.data()) == 0) {
            // The top becomes the anchor line itself; helppage then moves past it to the following
            // text.
            hs.helptop = hs.helpkws[k].line;
            return;
        }
}

void helpselinit()
{
    // The prompt row is cleared first, in the same way as help_footer clears it for each layout.
    if (hs.fullscreen)
        scrfill(' ', attrnormal, 78, FOOTER_ROW, 1);
    else
        blankfld(FOOTER_ROW, 0, SCR_COLS);
    SelList& l = hs.helpsellist;
    l = SelList{};
    l.Row = 1;
    l.Col = 1;
    l.Width = 76;
    l.Height = 22 - 1 - 2 - display.shadowrows;
    l.Framed = 1;
    l.MaxSelect = 1;
    l.Prompt = SECTION_PROMPT;
    l.PromptRow = FOOTER_ROW;
    l.PromptCol = 1;
    l.ColGap = 1;
    l.ListFirst = 1;
    l.ListFlags = SEL_RESTORE | SEL_SORT | SEL_KEEPLEFT | SEL_VCENTRE;
    l.NameLen = KW_LEN;
    l.NumNames = kw_count();
    // Names go into fixed KW_LEN-wide blank-padded slots, plus one trailing zero byte.
    l.NameBuf.assign(static_cast<size_t>(kw_count()) * KW_LEN + 1, '\0');
    for (int k = 0; k < kw_count(); ++k)
        padcopy(hs.helpkws[k].word, l.NameBuf.data() + k * KW_LEN, KW_LEN);
    hs.sellist_made = true;
}

int helpkey(int key)
{
    // Only the exit keys return 2; every other key, known or not, returns 0 so the loop redraws.
    switch (key) {
    case K_ENTR:
    case 'X':
    case 'x':
    case K_BRKY:
        return 2;
    case ' ':
    case K_CDWN:
        helplnscroll(1);
        break;
    case K_CRUP:
        helplnscroll(-1);
        break;
    case K_HOME:
        // Home resets both the line and the column offset.
        hs.helptop = 0;
        hs.helphoff = 0;
        break;
    case K_CLFT:
        scroll_cols(-1);
        break;
    case K_CRGT:
        scroll_cols(1);
        break;
    case K_LTAB:
        scroll_cols(-hs.helpcols);
        break;
    case K_RTAB:
        scroll_cols(hs.helpcols);
        break;
    case K_UTAB:
        helppgscroll(-1);
        break;
    case K_DTAB:
        helppgscroll(1);
        break;
    case K_GRAF:
        helpsearch();
        break;
    }
    return 0;
}

int helpclose()
{
    close_file();
    hs.helplines.clear();
    hs.helpnlines = 0;
    // The window was saved after the footer rows changed: it goes back first.
    winrestore(hs.helpblock);
    winrestore(hs.helpfootblock);
    hs.helpblock = hs.helpfootblock = nullptr;
    // Only a cursor pushed by helpload is popped, so a failed load never pops.
    if (hs.cursor_saved)
        curs_pop();
    hs.cursor_saved = false;
    return 0;
}

HelpViewInfo helpview_info()
{
    // The bool fields reach the test as ints.
    return HelpViewInfo{hs.helpnlines, hs.helptop,    hs.helphoff, hs.helprows,         hs.helpcols,
                        hs.helpwidest, hs.fullscreen, kw_count(), hs.helpfile != nullptr};
}

int helpview_keyword(int i, const char** word)
{
    if (i < 0 || i >= kw_count())
        return -1;
    *word = hs.helpkws[i].word;
    return hs.helpkws[i].line;
}

// Out-of-range indexes give -1 too, just as anchor lines do.
long helpview_line(int i) { return i >= 0 && i < hs.helpnlines ? hs.helplines[i] : -1; }

void helpview_reset_for_test()
{
    free_search();
    helpclose();
    // Search data and the viewer are released first, then every field returns to its initial
    // value.
    hs = HelpState{};
}

std::vector<StateBytes> helpview_state_for_test() { return {state_bytes("hs", hs)}; }
