/*
 * Holds the shared selection state and the entry points that run a selection. ShowSel prompts for
 * a name with type-ahead over names given or read from a directory, ListSel shows a list at once,
 * and selpick builds a one-choice popup from a string array on top of ListSel. sel_init resets
 * sel, checks the record and saves the screen under the prompt. The names are then filled, given
 * an offered " [NEW]" or " [NONE]" first entry and sorted, before either the prompt loop or
 * HelpSel runs. Entries sit in NameBuf at a stride of sel.width, SelItems holds 1-based entry
 * numbers ended by a zero, and each run ends by turning a single chosen entry into resName.
 */
#include "dialogs/sellist.h"
#include "dialogs/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/syshelp.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "dialogs/remote.h"
#include "dialogs/selstate.h"
#include "terminal/termstate.h"

#include <cstdio>
#include <cstring>
#include <vector>

// The state shared by the prompt, the list layout and the key loop; ShowSel and ListSel set
// sel.list before anything reads it.
SelState sel{};

namespace {

const char NEWTEXT[] = " [NEW]";
const char NONETEXT[] = " [NONE]";

// Path input needs new names allowed; the prompt then takes any path instead of searching the
// names.
bool path_input() { return sel.list->PathInput && sel.list->NewOption; }

// Refuses a record that the layout could not draw or whose names the typed
// text and the search key could not hold.
bool record_fits()
{
    const SelList* l = sel.list;
    // typed must hold an entry and its terminator within SEL_TYPEDMAX.
    if (sel.width < 1 || sel.width >= SEL_TYPEDMAX) {
        std::snprintf(scratchbuf, sizeof scratchbuf, "ShowSel(): the entry width %d is out of range", sel.width);
        return false;
    }
    int shw = sel.indent > 0 ? display.shadowcols : 0;
    int shh = sel.indent > 0 ? display.shadowrows : 0;
    // The area must lie within the screen columns. For the room check, Width 10 with indent 2 and
    // 2 shadow columns leaves 10 - 4 - 2 - 2 = 2, enough for one character.
    bool wide = l->Width >= 1 && l->Col >= 0 && l->Col + l->Width <= SCR_COLS;
    // One row and one column of one character with the narrowest gap.
    bool room = l->Height - (sel.indent + shh) >= 1 && l->Width - (sel.indent + shw) - 2 - 2 >= 1;
    if (!wide || !room) {
        std::snprintf(scratchbuf, sizeof scratchbuf, "ShowSel(): the list area %d x %d at column %d does not fit",
                      l->Width, l->Height, l->Col);
        return false;
    }
    return true;
}

// Only the count matters: the directory is read in its own order.
int count_dir_names(const char* dir, const char* pattern)
{
    char name[33];
    int n = 0;
    dir_open(dir ? dir : "", DirOrder::asread);
    while (dir_next(pattern, name))
        ++n;
    dir_close();
    return n;
}

// MaxSelect as the names available allow, and room for that many numbers.
void size_selection(int available)
{
    SelList* l = sel.list;
    // A MaxSelect of 0 or less, or above the names available, becomes their count plus one for the
    // offered entry: 12 names with NewOption give 13, and so 14 slots with the terminator.
    if (l->MaxSelect <= 0 || l->MaxSelect > available)
        l->MaxSelect = available + (l->NewOption ? 1 : 0);
    l->SelItems.assign(static_cast<size_t>(l->MaxSelect > 0 ? l->MaxSelect : 0) + 1, 0);
}

void drop_pmtblock()
{
    if (!sel.pmtblock)
        return;
    // SEL_RESTORE picks winrestore over windrop for the cells saved under the prompt; either way
    // pmtblock is left empty.
    if (sel.list->ListFlags & SEL_RESTORE)
        winrestore(sel.pmtblock.release());
    else
        windrop(sel.pmtblock.release());
}

// An exception other than a break leaves the list with the prompt cells
// still saved; they go then without being put back.
struct PromptBlockGuard {
    ~PromptBlockGuard() { windrop(sel.pmtblock.release()); }
};

void empty_result()
{
    if (!sel.list->resName.empty())
        sel.list->resName[0] = '\0';
    sel.count = 0;
}

void append_typed(int c)
{
    sel.typed[sel.typedlen++] = static_cast<char>(c);
    sel.typed[sel.typedlen] = '\0';
}

void drop_typed()
{
    // Only called with at least one character typed.
    sel.typed[--sel.typedlen] = '\0';
}

// The character as typed, in the cell of the last typed one.
void echo_last(int c)
{
    char ch = static_cast<char>(c);
    if (sel_has_prompt())
        sel_putplain(&sel.pmtframe, &ch, 1, 0, sel.pmtlen + sel.typedlen - 1, attrnormal);
}

// A field filled to its width is taken as entered when QXME is off.
bool field_complete() { return sel.typedlen == sel.inwidth && !needenter; }

// A full field: true when it is taken.
bool complete_entry()
{
    // An exact match is toggled through sel_mark. Otherwise the typed text becomes a new name,
    // unless it is "." or "..", which keeps the prompt open.
    int x = sel_search(1);
    if (x != -1) {
        sel_mark(x + 1, 1);
        return true;
    }
    if (sel_newname_refused())
        return false;
    sel_setresult();
    ++sel.count;
    return true;
}

// Typed input of the prompt loop; true when the entry is complete.
bool prompt_typed(int key)
{
    const SelList* l = sel.list;
    if (path_input()) {
        // In a path both slashes are taken whatever FileChars allows, and a backslash is stored as
        // '/'. Nothing is searched, and a full field ignores further characters.
        bool slash = key == '/' || key == '\\';
        if (sel.typedlen < sel.inwidth && (slash || !l->FileChars || isfilechr(key))) {
            int c = key == '\\' ? '/' : key;
            append_typed(c);
            echo_last(c);
        }
        return field_complete();
    }
    if (l->FileChars && !isfilechr(key))
        return false;
    if (sel.typedlen >= sel.inwidth)
        return false;
    append_typed(key);
    // Without new names the text must stay a prefix of some name; a character that breaks this is
    // taken back without being shown.
    if (!l->NewOption && sel_search(0) == -1) {
        drop_typed();
        return false;
    }
    echo_last(key);
    return field_complete();
}

void prompt_backspace()
{
    if (sel.typedlen <= 0)
        return;
    drop_typed();
    if (sel_has_prompt())
        sel_putplain(&sel.pmtframe, " ", 1, 0, sel.pmtlen + sel.typedlen, attrnormal);
}

// Reads keys until a name is chosen or the list takes over. Enter with an exact match marks it,
// and an unknown name is added when new names are allowed, or else the bell rings. The loop ends
// only once something is selected, so Enter on an empty field waits. The save key ends it as it
// stands, and the help key hands the choice to HelpSel, whose count becomes the result.
void prompt_loop()
{
    SelList* l = sel.list;
    for (;;) {
        sel_place_cursor();
        bool lost = false;
        int key = sel_readkey(&lost);
        if (lost) {
            empty_result();
            return;
        }
        sel_setcuritem();
        if (l->KeyFunc)
            key = l->KeyFunc(l, key);
        switch (key) {
        case -2:
        case 0:
            break;
        case K_BS:
            prompt_backspace();
            break;
        case K_ENTR:
            if (sel.typedlen > 0) {
                int x = sel_search(1);
                if (x != -1) {
                    sel_mark(x + 1, 1);
                } else if (l->NewOption) {
                    if (!sel_newname_refused()) {
                        ++sel.count;
                        sel_setresult();
                    }
                } else {
                    ringbell();
                }
            }
            if (sel.count != 0)
                return;
            break;
        case K_SAVE:
            return;
        case K_HELP:
            sel.count = HelpSel(0);
            return;
        default:
            // Function keys are not text.
            if (key >= 256 || key < 0)
                break;
            if (prompt_typed(key) && complete_entry())
                return;
        }
    }
}

void show_prompt()
{
    SelList* l = sel.list;
    winputs(&sel.pmtframe, l->Prompt, 0, 0);
    // The end-of-field character goes one column past the input field, and only when no remote
    // client takes the dialog.
    if (!remote_dialogs()) {
        char eof[2] = {static_cast<char>(eofcode), '\0'};
        sel_putplain(&sel.pmtframe, eof, 1, 0, sel.pmtlen + sel.inwidth, attrnormal);
    }
}

// The common end of ShowSel and ListSel: the chosen entry's name becomes the result.
void take_chosen()
{
    SelList* l = sel.list;
    // Only a single real entry counts; the offered entry has no name to give, and a multiple
    // selection leaves resName as the loop set it.
    if (sel.count == 1 && !l->SelItems.empty() && l->SelItems[0] != 0 && l->SelItems[0] != sel.newitem) {
        sel_getname(l, l->SelItems[0], sel.typed);
        sel_setresult();
    }
}

// Returns -1 on error, 0 when there are no names, else 1 with the choice in sel. A lone name with
// AutoPick and no offered entry is taken without asking.
int showsel_run(const char* dir, const char* pattern, SelFilter filter)
{
    SelList* l = sel.list;
    int filled = showsel_names(dir, pattern, filter);
    if (filled < 0)
        return -1;
    if (l->NumNames == 0)
        return 0;
    if (l->NumNames == 1 && l->AutoPick && !l->NewOption) {
        int n = trimlen(l->NameBuf.data(), sel.width);
        copyn(l->NameBuf.data(), n, sel.typed);
        sel.typedlen = n;
        sel_mark(1, 1);
        return 1;
    }
    if (sel.pmtlen > 0)
        show_prompt();
    // Multiple choice or ListFirst opens the list at once; KeyFunc is first told with K_HELP, as
    // if help had been asked for.
    if (l->MaxSelect > 1 || l->ListFirst) {
        sel_setcuritem();
        if (l->KeyFunc)
            l->KeyFunc(l, K_HELP);
        sel.count = HelpSel(0);
        return sel.count < 0 ? -1 : 1;
    }
    prompt_loop();
    return 1;
}

} // namespace

bool sel_sorts(const SelList* list) { return list->Prompt || (list->ListFlags & SEL_SORT); }

// The stride of each NameBuf entry: NameLen, widened to hold the offered label, which is 6
// characters for " [NEW]" and 7 for " [NONE]".
int sel_entrywidth(const SelList* list)
{
    if (list->NewOption == 1)
        return imax(list->NameLen, static_cast<int>(sizeof NEWTEXT) - 1);
    if (list->NewOption == 2)
        return imax(list->NameLen, static_cast<int>(sizeof NONETEXT) - 1);
    return list->NameLen;
}

// Entries count from 0 here, while marks and CurItem count from 1.
char* sel_entry(int index) { return sel.list->NameBuf.data() + static_cast<long>(index) * sel.width; }

int sel_cursor_index() { return sel.page * sel.rows * sel.cols + sel.col * sel.rows + sel.row; }

// CurItem is the cursor index scaled from the entry stride to NameLen, plus 1. With a stride equal
// to NameLen it is the 1-based entry number; index 3 with width 7 and NameLen 4 gives 21 / 4 + 1 =
// 6. A NameLen of 0 counts as 1 so nothing is divided by zero.
void sel_setcuritem()
{
    SelList* l = sel.list;
    int len = l->NameLen > 0 ? l->NameLen : 1;
    l->CurItem = static_cast<int>(static_cast<long>(sel_cursor_index()) * sel.width / len) + 1;
}

// "." and ".." name the directory itself or its parent, never an entry.
bool sel_newname_refused()
{
    if (std::strcmp(sel.typed, ".") != 0 && std::strcmp(sel.typed, "..") != 0)
        return false;
    ringbell();
    return true;
}

bool sel_has_prompt() { return sel.list->Prompt != nullptr; }

// Writes n characters of text with one attribute at a frame-relative cell, one further in when the
// frame has a border. Rows off the screen are dropped, and columns are clipped at both screen
// edges: a start at column -2 with 5 characters writes the last 3 from column 0. The frame's own
// width is not checked.
void sel_putplain(const framerec* f, const char* text, int n, int row, int col, int attr)
{
    int b = (f->flags & WIN_BORDER) ? 1 : 0;
    int r = f->row + row + b, c = f->col + col + b;
    if (r < 0 || r >= SCR_ROWS || n <= 0)
        return;
    int skip = c < 0 ? -c : 0;
    int end = c + n > SCR_COLS ? SCR_COLS : c + n;
    int m = end - (c + skip);
    if (m <= 0)
        return;
    scrtext(text + skip, m, r, c + skip);
    scrfilla(attr, m, r, c + skip);
}

// Paints the typed text padded with blanks to n cells, where n is at least the typed length and at
// most the buffer size; a larger n wipes characters left from longer text.
void sel_showtyped(int n)
{
    if (!sel_has_prompt())
        return;
    char field[SEL_TYPEDMAX + SCR_COLS];
    if (n < sel.typedlen)
        n = sel.typedlen;
    if (n > static_cast<int>(sizeof field))
        n = sizeof field;
    std::memset(field, ' ', n);
    std::memcpy(field, sel.typed, sel.typedlen < n ? sel.typedlen : n);
    sel_putplain(&sel.pmtframe, field, n, 0, sel.pmtlen, attrnormal);
}

void sel_place_cursor()
{
    if (sel_has_prompt())
        wingoto(&sel.pmtframe, 0, sel.pmtlen + sel.typedlen);
    else
        wingoto(&sel.listframe, sel.row, (sel.cellw + sel.list->ColGap) * sel.col);
}

// lost is set only when no key came and the console input is gone, so -1 alone does not end a run.
int sel_readkey(bool* lost)
{
    int key = getkey_cursor();
    *lost = key == -1 && !con_input_alive();
    return key;
}

// Returns 0 with errnum -1 and a message in scratchbuf when the record is refused; nothing has
// been saved from the screen at that point.
int sel_init(const char* dir, const char* pattern)
{
    SelList* l = sel.list;
    sel.count = 0;
    sel.shown = 0;
    sel.indent = l->Framed ? 2 : 0;
    // No offered entry until sel_addnew sets 1.
    sel.newitem = -1;
    sel.pmtlen = l->Prompt ? msglen(l->Prompt) : 0;
    sel.pmtblock.reset();
    sel.cmp = l->FileChars ? uncmp : sel_cmpnocase;
    sel.width = sel_entrywidth(l);
    // A path may take the rest of the row after the prompt and the end character; the clamp below
    // keeps room in typed for a terminator.
    sel.inwidth = path_input() ? SCR_COLS - (sel.pmtlen + 1) : l->NameLen;
    if (sel.inwidth > SEL_TYPEDMAX - 1)
        sel.inwidth = SEL_TYPEDMAX - 1;
    if (sel.inwidth < 0)
        sel.inwidth = 0;
    std::memset(sel.typed, 0, sizeof sel.typed);
    sel.typedlen = 0;
    if (!record_fits()) {
        errnum = -1;
        return 0;
    }
    // -1 centres the prompt and field: a 10-column prompt with a 20-column field takes 31 columns,
    // so it starts at (SCR_COLS - 31) / 2.
    if (l->PromptCol == -1)
        l->PromptCol = (SCR_COLS - (sel.pmtlen + sel.inwidth + 1)) / 2;
    l->CurItem = 0;
    // Without a prompt the saved block has no width.
    int w = l->Prompt ? sel.pmtlen + sel.inwidth + 1 : 0;
    sel.pmtgeom = framerec{l->PromptRow, l->PromptCol, w, 1, 0};
    sel.pmtblock.reset(winsave(l->PromptRow, l->PromptCol, w, 1));
    winframe(sel.pmtblock.get(), &sel.pmtframe, 0);
    winclrline(&sel.pmtframe, 0);
    // A single choice from a directory needs its count only when no name is
    // listed: showsel_names takes it then, and a long directory is read once.
    if (!l->NameBuf.empty())
        size_selection(l->NumNames);
    else
        size_selection(l->MaxSelect == 1 ? 1 : count_dir_names(dir, pattern));
    return 1;
}

// Returns -1 for given names without a count, 0 when the names were read from the directory, and 1
// when they were given.
int showsel_names(const char* dir, const char* pattern, SelFilter filter)
{
    SelList* l = sel.list;
    int result = 1;
    if (!l->NameBuf.empty()) {
        if (l->NumNames < 1) {
            std::snprintf(scratchbuf, sizeof scratchbuf, "ShowSel(): NameBuf is declared, but NumNames is less than 1");
            return -1;
        }
    } else {
        dirlist(l, dir, pattern, filter);
        if (l->NumNames == 0 && l->MaxSelect == 1)
            size_selection(count_dir_names(dir, pattern));
        result = 0;
    }
    sel_addnew(l);
    // The offered entry keeps entry 1, so that it is what it shows there,
    // whatever the names sort before.
    int from = sel.newitem == 1 ? 1 : 0;
    bool sorting = l->NumNames > 1 && sel_sorts(l);
    if (sorting && l->NumNames - from > 1)
        sel_sort(from, l->NumNames - 1);
    // sorted tells whether the names are in order, which a list of one always is.
    sel.sorted = sorting || l->NumNames <= 1;
    return result;
}

// Only a first entry that is all blanks is replaced by the label; the label is copied without its
// terminator, so the entry's remaining blanks stay.
void sel_addnew(SelList* list)
{
    if (!list->NewOption || list->NameBuf.empty() || list->NumNames < 1)
        return;
    if (trimlen(list->NameBuf.data(), sel.width) != 0)
        return;
    sel.newitem = 1;
    const char* text = list->NewOption == 2 ? NONETEXT : NEWTEXT;
    std::memcpy(list->NameBuf.data(), text, std::strlen(text));
}

// SelItems is a zero-ended list of 1-based entry numbers. With toggle 0 the result tells whether n
// is marked. With toggle 1 a marked n is removed by shifting the later numbers down in order, and
// an unmarked one is appended while fewer than MaxSelect are stored; the result is 1 when the list
// changed. For example, items 3, 5, 0 toggled with 3 become 5, 0.
int sel_mark(int n, int toggle)
{
    if (sel.list->SelItems.empty())
        return 0;
    int* items = sel.list->SelItems.data();
    int i = 0;
    while (items[i] != 0 && items[i] != n)
        ++i;
    if (items[i] == n) {
        if (!toggle)
            return 1;
        for (; items[i] != 0; ++i)
            items[i] = items[i + 1];
        --sel.count;
        return 1;
    }
    if (!toggle)
        return 0;
    // The slots hold MaxSelect numbers and the terminator.
    if (i >= sel.list->MaxSelect)
        return 0;
    items[i] = n;
    items[i + 1] = 0;
    ++sel.count;
    return 1;
}

void sel_getname(SelList* list, int n, char* out)
{
    // Sets sel.width from the given list as a side effect; a number outside 1..NumNames leaves out
    // untouched.
    sel.width = sel_entrywidth(list);
    if (n < 1 || n > list->NumNames)
        return;
    const char* e = list->NameBuf.data() + static_cast<long>(n - 1) * sel.width;
    copyn(e, trimlen(e, sel.width), out);
}

void sel_setresult()
{
    SelList* l = sel.list;
    // A caller's buffer keeps its size, but never holds less than a name of
    // NameLen or a full input field; the list's own holds an entry.
    int least = l->resName.empty() ? imax(sel.width, sel.inwidth) : imax(l->NameLen, sel.inwidth);
    if (l->resName.size() < static_cast<size_t>(least) + 1)
        l->resName.resize(static_cast<size_t>(least) + 1, '\0');
    // cap leaves room for the terminator.
    int cap = static_cast<int>(l->resName.size()) - 1;
    int n = static_cast<int>(std::strlen(sel.typed));
    copyn(sel.typed, n < cap ? n : cap, l->resName.data());
    // Multiple choice clears the field for the next name; a single choice shows the result in it.
    if (l->MaxSelect > 1)
        sel_clearinput();
    else if (sel_has_prompt())
        sel_putplain(&sel.pmtframe, l->resName.data(), static_cast<int>(std::strlen(l->resName.data())), 0, sel.pmtlen,
                     attrnormal);
}

void sel_clearinput()
{
    // Blanks only the typed cells and puts the text cursor back at the start of the field.
    if (sel.typedlen <= 0)
        return;
    if (sel_has_prompt()) {
        char blanks[SEL_TYPEDMAX];
        std::memset(blanks, ' ', sel.typedlen);
        sel_putplain(&sel.pmtframe, blanks, sel.typedlen, 0, sel.pmtlen, attrnormal);
        wingoto(&sel.pmtframe, 0, sel.pmtlen);
    }
    std::memset(sel.typed, 0, sizeof sel.typed);
    sel.typedlen = 0;
}

// Fits the KeyFunc shape: clears the typed text and returns the key unchanged. As the KeyFunc of
// ListSel and selpick it runs before each key is acted on, so type-ahead there searches on the
// latest character alone.
int selclrsrch(SelList*, int key)
{
    std::memset(sel.typed, 0, sizeof sel.typed);
    sel.typedlen = 0;
    return key;
}

// Returns the number of chosen entries, 0 when there were none or a break ended the run, and -1 on
// error with errnum -1. Only the error and empty paths clear the prompt area.
int ShowSel(SelList* list, const char* dir, const char* pattern, SelFilter filter)
{
    BrkContext ctx;
    PromptBlockGuard prompt;
    sel.list = list;
    if (!sel_init(dir, pattern)) {
        ctx.pop();
        return -1;
    }
    brk_set_handler(brk_handler);
    int outcome;
    try {
        outcome = showsel_run(dir, pattern, filter);
    } catch (const BreakJump&) {
        empty_result();
        brk_mark();
        outcome = 1;
    }
    if (outcome <= 0) {
        if (outcome < 0)
            errnum = -1;
        clearwin(&sel.pmtgeom, 0);
        drop_pmtblock();
        ctx.pop();
        return outcome;
    }
    take_chosen();
    if (sel_has_prompt())
        wingoto(&sel.pmtframe, 0, sel.pmtlen + sel.inwidth);
    scrflush();
    std::fflush(stdout);
    drop_pmtblock();
    ctx.pop();
    return sel.count;
}

int ListSel(SelList* list)
{
    // QXLISTSLASH is read once and kept in sel.listslash, where a negative value means not yet
    // read.
    if (sel.listslash < 0)
        sel.listslash = getyesno("QXLISTSLASH", 1);
    if (!sel.listslash)
        list->ListFlags |= SEL_RAW;
    BrkContext ctx;
    list->ListFirst = 1;
    list->KeyFunc = selclrsrch;
    sel.sorted = 0;
    sel.list = list;
    PromptBlockGuard prompt;
    // CurItem is read before sel_init zeroes it; HelpSel takes it as the 0-based start index.
    int start = list->CurItem;
    if (!sel_init(nullptr, nullptr)) {
        ctx.pop();
        return 0;
    }
    if (list->NumNames > 1 && (list->ListFlags & SEL_SORT)) {
        sel_sort(0, list->NumNames - 1);
        sel.sorted = 1;
    }
    // The typed field is two characters wide whatever NameLen says.
    sel.inwidth = 2;
    brk_set_handler(brk_handler);
    try {
        sel_setcuritem();
        sel.count = HelpSel(start);
    } catch (const BreakJump&) {
        empty_result();
        if (!list->SelItems.empty())
            list->SelItems[0] = 0;
        brk_mark();
    }
    take_chosen();
    drop_pmtblock();
    scrflush();
    std::fflush(stdout);
    ctx.pop();
    // The first chosen entry number, or 0 for none.
    return list->SelItems.empty() ? 0 : list->SelItems[0];
}

// Shows strings, ended by a null pointer, as a framed single-choice list and returns the 0-based
// index chosen, or -1 when there are no strings or nothing is chosen. Row and column are taken
// 1-based, and outside their ranges the list is centred in that direction. A height or width of 0
// or less takes a default, and the width always fits the widest string plus 4 and the shadow.
int selpick(const char* const* strings, int current, int row, int col, int height, int width)
{
    int count = 0, w = 1;
    for (; strings && strings[count]; ++count)
        w = imax(w, static_cast<int>(std::strlen(strings[count])));
    if (count == 0)
        return -1;
    BrkContext ctx;
    unsigned short vflags = 0, hflags = 0;
    if (row < 1 || row > 23) {
        row = 0;
        vflags = SEL_KEEPTOP | SEL_VCENTRE;
    } else {
        --row;
    }
    if (col < 1 || col > 77) {
        col = 0;
        hflags = SEL_KEEPLEFT | SEL_HCENTRE;
    } else {
        --col;
    }
    if (height <= 0) {
        height = 12;
        vflags |= SEL_KEEPTOP;
    }
    if (width <= 0) {
        width = SCR_COLS - display.shadowcols - col;
        hflags |= SEL_KEEPLEFT;
    }
    // Height and width are raised to their least values or cut to what the screen leaves below the
    // row and right of the column.
    height = height < display.shadowrows + 3 ? display.shadowrows + 3 : imin(height, SCR_ROWS - row);
    width = width < w + 4 + display.shadowcols ? w + 4 + display.shadowcols : imin(width, 78 - col);
    if (vflags & SEL_VCENTRE)
        row = (20 - height) / 2;

    SelList list = {};
    list.Row = row;
    list.Col = col;
    list.Width = width;
    list.Height = height;
    list.NameBuf.resize(static_cast<size_t>(count) * w);
    // Each string is copied into an entry of the widest length w.
    for (int i = 0; i < count; ++i)
        padcopy(strings[i], list.NameBuf.data() + static_cast<size_t>(i) * w, w);
    list.NumNames = count;
    list.MaxSelect = 1;
    list.NameLen = w;
    list.ListFirst = 1;
    list.Framed = 1;
    list.ListFlags = vflags | hflags;
    // An out-of-range current starts at the first entry.
    list.CurItem = current >= 0 && current < count ? current : 0;
    list.KeyFunc = selclrsrch;
    int result = ListSel(&list) - 1;
    ctx.pop();
    return result;
}

// Gives sel its value-initialized state.
void sellist_reset_for_test() { sel = SelState{}; }

std::vector<StateBytes> sellist_state_for_test() { return {state_bytes("sel", sel)}; }
