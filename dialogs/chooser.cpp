#include "dialogs/chooser.h"
#include "dialogs/modreset.h"

#include "base/datafile.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/strutil.h"
#include "base/xfile.h"
#include "terminal/conlayer.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "dialogs/msgbox.h"
#include "terminal/scrtext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int PROMPT_COL = 25;
constexpr size_t PATH_MAX_LEN = sizeof errfile - 1;
const char EXIT_LINE[] = "\\{}Or Press \\{\\KY:[BRKY]:Exit} To Exit.";

struct ChooserState {
    SelList chooser_list;
    char chooser_preset[sizeof errfile];
    bool preset_pending;
    bool chooser_listalways;
    char prompt[256];
    char dir[sizeof errfile]; // the listed directory of the pass
    char dblbuf[514];
};

ChooserState cs;

// Paths go into errfile, so that a report names them. One that does not
// fit is refused rather than cut into the name of another file.
bool path_fits(int n) { return n >= 0 && static_cast<size_t>(n) < sizeof errfile; }

bool refuse_path()
{
    errnum = -1;
    errsub = 0;
    errno = ENAMETOOLONG;
    return false;
}

// The data-file module cuts its paths to errfile: a full buffer counts as cut.
bool keep_path(const char* path)
{
    size_t n = std::strlen(path);
    if (n >= PATH_MAX_LEN)
        return refuse_path();
    if (path != errfile)
        std::memcpy(errfile, path, n + 1);
    return true;
}

bool compose(const char* a, const char* b, const char* c, const char* d)
{
    if (!path_fits(std::snprintf(errfile, sizeof errfile, "%s%s%s%s", a, b, c, d)))
        return refuse_path();
    return true;
}

void clear_list() { cs.chooser_list = SelList{}; }

void fill_list(int row, int namelen, int offer)
{
    clear_list();
    SelList& l = cs.chooser_list;
    l.Prompt = cs.prompt;
    l.PromptRow = row + 1;
    l.PromptCol = PROMPT_COL;
    if (row <= 12) {
        l.Row = row + 3;
        l.Height = 20 - l.Row;
        l.ListFlags = SEL_KEEPTOP | SEL_KEEPLEFT | SEL_HCENTRE;
    } else {
        l.Row = 3;
        l.Height = imin(20, row) - 4;
        l.ListFlags = SEL_VCENTRE | SEL_KEEPLEFT | SEL_HCENTRE;
    }
    l.Col = 0;
    l.Width = SCR_COLS;
    l.NameLen = namelen;
    l.MaxSelect = 1;
    l.NewOption = static_cast<unsigned char>(offer);
    l.FileChars = 1;
    l.Framed = 1;
    l.ListFirst = 1;
}

// The directory of the list into cs.dir, and its pattern.
bool list_dir(int mode, const char* dir, int kind, const char** pattern)
{
    *pattern = nullptr;
    bool ok;
    switch (mode) {
    case CHOOSE_DIR:
        ok = keep_path(dir);
        break;
    case CHOOSE_PROGDIR:
        ok = compose(progdir(), dir, "", "");
        break;
    case CHOOSE_DATAFILE:
        ok = keep_path(fileroot());
        cs.chooser_list.ListFlags |= SEL_DIRSONLY;
        break;
    default:
        ok = keep_path(comppath(dir, ""));
        *pattern = compwild(kind);
        break;
    }
    if (ok)
        std::memcpy(cs.dir, errfile, std::strlen(errfile) + 1);
    return ok;
}

// The path of the chosen name, in errfile.
bool chosen_path(int mode, const char* dir, int kind, const char* name)
{
    switch (mode) {
    case CHOOSE_DIR:
        return compose(dir, "/", name, "");
    case CHOOSE_PROGDIR:
        return compose(progdir(), dir, "/", name);
    case CHOOSE_DATAFILE:
        return keep_path(comppath(name, "map"));
    default:
        return keep_path(comppath(dir, compname(kind, name)));
    }
}

void tell_empty(int mode, const char* dir, const char* label)
{
    char text[sizeof cs.dblbuf + 64];
    if (mode == CHOOSE_DATAFILE)
        std::snprintf(text, sizeof text, "There are no Zarnel files in\n%s", dblslash(cs.dir));
    else if (mode == CHOOSE_ITEM)
        std::snprintf(text, sizeof text, "There are no %ss available for '%s'", label, dir);
    else
        std::snprintf(text, sizeof text, "There are no %ss", label);
    msgpopup(text);
}

// Puts a preset in the name buffer and shows it on the prompt line. A
// preset longer than the buffer is refused: the list is shown instead.
bool take_preset(int row, char* name, int namelen)
{
    cs.preset_pending = false;
    if (std::strlen(cs.chooser_preset) > static_cast<size_t>(namelen))
        return false;
    std::memcpy(name, cs.chooser_preset, std::strlen(cs.chooser_preset) + 1);
    showmsg(cs.prompt, row + 1, PROMPT_COL);
    // The name is plain text: a file name may hold a backslash.
    showraw(name, row + 1, PROMPT_COL + msglen(cs.prompt));
    cursor_to(row + 2, 0);
    return true;
}

// Lists the names and lets the operator choose; false when there are none
// or the list failed.
bool run_list(int row, char* name, int namelen, int offer, int mode, const char* dir, int kind, const char* label,
              SelFilter filter)
{
    fill_list(row, namelen, offer);
    const char* pattern;
    if (!list_dir(mode, dir, kind, &pattern))
        return false;
    SelList& l = cs.chooser_list;
    if (name[0]) {
        size_t len = std::strlen(name);
        l.resName.assign((len > static_cast<size_t>(namelen) ? len : namelen) + 1, '\0');
        std::memcpy(l.resName.data(), name, len);
    }
    name[0] = '\0';
    int n = ShowSel(&l, cs.dir, pattern, filter);
    if (n > 0 && !l.resName.empty())
        copyn(l.resName.data(), imin(static_cast<int>(std::strlen(l.resName.data())), namelen), name);
    if (n < 0)
        return false;
    if (l.NumNames == 0) {
        tell_empty(mode, dir, label);
        return false;
    }
    return true;
}

// Whether the chosen name may be returned; false sends it back to the list.
bool passes_open_check(char* name, int offer)
{
    FILE* f = xfopen(errfile, "r+");
    if (!f) {
        if (errno != ENOENT || offer != CHOOSE_NOOFFER)
            return true; // the caller's own open reports any other failure
        name[0] = '\0';
        return false;
    }
    long len = filelen(fileno(f));
    xfclose(f);
    if (len > 0 || offer != CHOOSE_NOOFFER)
        return true;
    name[0] = '\0';
    return false;
}

} // namespace

char* choosefile(int row, char* name, int namelen, int offer, const char* prompt, int check, int mode,
                 const char* dir, const char* label, SelFilter filter)
{
    std::snprintf(cs.prompt, sizeof cs.prompt, "%s", prompt ? prompt : "");
    dir = dir ? dir : "";
    label = label ? label : "";
    for (;;) {
        cursor_to(row, 0);
        centermsg(EXIT_LINE, SCR_LASTROW);
        cursor_to(row, 0);
        // The standard data root, for a preset's path as for the list's.
        set_comppath_alt(0);
        bool preset = mode == CHOOSE_DATAFILE && cs.preset_pending && !cs.chooser_listalways &&
                      take_preset(row, name, namelen);
        if (!preset && !run_list(row, name, namelen, offer, mode, dir, check, label, filter))
            return nullptr;
        if (!name[0]) {
            if (offer == CHOOSE_NONE)
                return name;
            // Nobody is left to choose: another pass would wait for ever.
            if (!con_input_alive())
                return nullptr;
            continue;
        }
        if (!chosen_path(mode, dir, check, name))
            return nullptr;
        errsub = 0;
        if (!check || passes_open_check(name, offer))
            return name;
    }
}

char* askfile(char* name, int namelen, int offer, const char* preset)
{
    return askfilek(name, namelen, offer, preset, nullptr, 3);
}

char* askfilek(char* name, int namelen, int offer, const char* preset, SelFilter filter, int row)
{
    cs.preset_pending = preset && *preset;
    if (cs.preset_pending)
        std::snprintf(cs.chooser_preset, sizeof cs.chooser_preset, "%s", preset);
    return choosefile(row, name, namelen, offer, "Enter File Name: ", 1, CHOOSE_DATAFILE, "", "File", filter);
}

char* askname(int row, char* name, int namelen, int offer, const char* label, int kind, const char* datafile)
{
    char prompt[128];
    std::snprintf(prompt, sizeof prompt, "Enter %s Name: ", label);
    return choosefile(row, name, namelen, offer, prompt, kind, CHOOSE_ITEM, datafile, label, nullptr);
}

const char* dblslash(const char* text)
{
    size_t out = 0, limit = sizeof cs.dblbuf - 2;
    for (const char* p = text; *p; ++p) {
        size_t need = *p == '\\' ? 2 : 1;
        if (out + need > limit)
            break;
        cs.dblbuf[out++] = *p;
        if (need == 2)
            cs.dblbuf[out++] = '\\';
    }
    cs.dblbuf[out] = '\0';
    return cs.dblbuf;
}

void chooser_set_listalways(int on) { cs.chooser_listalways = on != 0; }

void chooser_reset_for_test()
{
    clear_list();
    cs = ChooserState{};
}

std::vector<StateBytes> chooser_state_for_test() { return {state_bytes("cs", cs)}; }
