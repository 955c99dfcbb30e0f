/*
 * Keeps a stack of print records, each holding six settings by level and the job it resolves to.
 * prtSetup runs once: it fills record 0 from the environment settings and built-in defaults, then
 * pushes a copy, so callers always work on a record above the base. prtSet and prtSelect change
 * slots of the top record, and a changed setting ends that record's job. prtResolve turns the
 * slots into a destination, a dictionary and page sizes. Push and pop copy records and hand back
 * the shared job, all inside break-critical sections.
 */
#include "print/prtstack.h"
#include "print/modreset.h"

#include "base/basehooks.h"
#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "print/prtcodes.h"
#include "print/prtjob.h"
#include "terminal/brkhandler.h"
#include "dialogs/msgbox.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

// The top record; every set, select, resolve, push and pop works on it, and it always equals
// ps.stack[prtstackPtr].
prtRec* prtCur = nullptr;
int prtstackPtr = 0;

namespace {

constexpr int STACK_STEP = 10;
constexpr int PRINTER_MAX = 999;

struct PrtStack {
    std::vector<std::unique_ptr<prtRec>> stack; // prtStack
    // The capacity the stack was grown to, in steps of STACK_STEP; push grows it when the top
    // reaches room - 1.
    int room = 0;
    bool selecting = false; // a selection stores its own slot 0
    // The buffer prtSplit copies into; each prtEntry field points here until the next split.
    char entry[256] = "";   // prtEntry
};

PrtStack ps;

void dict_warning(const char* name)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "\\r WARNING \\r Cannot find print code dictionary for '%.40s'\n"
                  "          No print codes will be used.",
                  name);
    errpopup(text);
}

void malformed_warning(const char* name, int result)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "\\r WARNING \\r Print code dictionary '%.40s' is malformed at code %d\n"
                  "          No print codes will be used.",
                  name, -result);
    errpopup(text);
}

bool blank_text(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

const char* skip_spaces(const char* text)
{
    while (*text == ' ')
        ++text;
    return text;
}

// Every printed stream line of an error report goes to the current job.
void print_report_text(const char*)
{
    prtMsgBuf();
    prtFlush();
}

// A slot takes part only once it holds text; an empty slot gives -1 whatever its stored level.
int slot_level(const prtSlot& s) { return s.text.empty() ? -1 : s.level; }
// A switch is on only when its text starts with "1": "1" stored at level 3 gives 3, while "0"
// gives -1.
int switch_level(const prtSlot& s) { return s.text.rfind("1", 0) == 0 ? s.level : -1; }

} // namespace

int prtstackRoom() { return ps.room; }

void prtSetup()
{
    // Also ends the recursion, since the prtSelect and prtSet calls below call prtSetup again and
    // the stack is no longer empty by then.
    if (!ps.stack.empty())
        return;
    prtForgetLoaded();
    ps.room = STACK_STEP;
    ps.stack.reserve(STACK_STEP);
    ps.stack.push_back(std::make_unique<prtRec>());
    prtstackPtr = 0;
    prtCur = ps.stack[0].get();
    basehooks().print_out = print_report_text;
    // The levels rank the sources: QXPRINTER at 2, QXPRT and QXPRTC at 3, PRINTER1 at 1 and the
    // built-in defaults at 0. A lower level never overrides a higher one, so the defaults only
    // fill slots that are still unset.
    if (const char* p = getsetting("QXPRINTER"))
        prtSelect(p, 2);
    if (const char* p = getsetting("QXPRT"))
        prtSet(SLOT_DEST, 3, p);
    if (const char* p = getsetting("QXPRTC"))
        prtSet(SLOT_DICT, 3, p);
    if (const char* p = getsetting("PRINTER1")) {
        prtEntry e;
        prtSplit(p, &e);
        // The selection splits entries again: keep the name apart.
        std::string name = e.name;
        prtSelect(name.c_str(), 1);
    }
    prtSet(SLOT_DEST, 0, "/dev/prn");
    prtSet(SLOT_DICT, 0, "default");
    // Record 0 keeps the base settings; the working copy at index 1 is what callers change, and
    // prtPop never removes index 0.
    prtPush();
}

namespace {

// A setting below the stored level is ignored; an equal or higher one replaces it. Null clears the
// slot, while empty or all-space text is ignored. When the value changes, the job ends: a record
// sharing the job below only forgets it, and otherwise the job is closed. A dictionary set at
// level 6 is the exception and leaves the job open.
void set_slot(int slot, int level, const char* text)
{
    prtSlot& s = prtCur->slots[slot];
    if (s.level > level)
        return;
    if (text && blank_text(text))
        return;
    // A printer name goes through a full selection, which sets the destination and dictionary too.
    // During a selection the flag stops that from recursing.
    if (slot == SLOT_PRINTER && text && !ps.selecting) {
        prtSelect(text, level);
        return;
    }
    bool differs = !s.text.empty() && (!text || !ustreq(s.text.c_str(), text));
    if (differs && !(slot == SLOT_DICT && level == 6)) {
        if (prtCur->keepopen) {
            prtCur->keepopen = 0;
            prtForgetJob(prtCur);
        } else {
            prtClose();
        }
    }
    s.level = level;
    s.text = text ? text : "";
}

// The mark of a selection under way, which stores its own slot 0.
class Selecting {
public:
    Selecting() { ps.selecting = true; }
    ~Selecting() { ps.selecting = false; }
    Selecting(const Selecting&) = delete;
    Selecting& operator=(const Selecting&) = delete;
};

int select_printer(const char* name, int level)
{
    // The name may point into ps.entry, which prtFind overwrites, so it and the entry fields are
    // copied first.
    std::string wanted = name;
    prtEntry e;
    if (prtFind(wanted.c_str(), &e) != 0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "\\r WARNING \\r Cannot find printer '%.40s'\n          Reverting to defaults.",
                      wanted.c_str());
        errpopup(text);
        return 1;
    }
    std::string dest = e.dest;
    std::string dict = e.dict ? e.dict : "";
    std::string extra = e.extra ? e.extra : "";
    {
        Selecting mark;
        prtSet(SLOT_PRINTER, level, wanted.c_str());
    }
    prtSet(SLOT_DEST, level, dest.c_str());
    // errfile doubles as the path buffer: <progdir>/zr/lib/<dict>.prt.
    std::snprintf(errfile, sizeof errfile, "%s/zr/lib/%s.prt", progdir(), dict.c_str());
    if (dict.empty() || !file_exists(errfile)) {
        // The destination stays set, but the slot is cleared at this level so no codes are used.
        // The 1 returned tells the caller the selection was incomplete.
        prtSet(SLOT_DICT, level, nullptr);
        dict_warning(wanted.c_str());
        return 1;
    }
    prtSet(SLOT_DICT, level, dict.c_str());
    if (!blank_text(extra.c_str()))
        prtSet(SLOT_EXTRA, level, extra.c_str());
    return 0;
}

} // namespace

void prtDictWarning(const char* name, int result)
{
    if (errno == EINVAL)
        malformed_warning(name, result);
    else
        dict_warning(name);
}

void prtSet(int slot, int level, const char* text)
{
    prtSetup();
    brk_critical([=] { set_slot(slot, level, text); });
}

int prtSelect(const char* name, int level)
{
    prtSetup();
    // A level below the stored printer level is refused with 1 and nothing changes. An equal level
    // replaces the printer.
    if (!name || !name[0] || level < prtCur->slots[SLOT_PRINTER].level)
        return 1;
    return brk_critical([=] { return select_printer(name, level); });
}

void prtSelectRec(const char* field16)
{
    char name[17];
    std::memcpy(name, field16, 16);
    name[16] = '\0';
    // Trims the space padding, so "LASER" followed by eleven spaces becomes "LASER"; the name is
    // selected at level 4.
    for (int i = 15; i >= 0 && name[i] == ' '; --i)
        name[i] = '\0';
    prtSelect(name, 4);
}

int prtFind(const char* name, prtEntry* out)
{
    *out = prtEntry{"", nullptr, ">prn", nullptr};
    // Gaps are allowed among PRINTER1 to PRINTER9, but the first missing key from PRINTER10 on
    // ends the scan. On failure out holds the last entry split, or the defaults if none was.
    for (int n = 1; n <= PRINTER_MAX; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "PRINTER%d", n);
        const char* v = getsetting(key);
        if (!v) {
            if (n <= 9)
                continue;
            break;
        }
        prtSplit(v, out);
        if (ustreq(out->name, name) || (out->dict && ustreq(out->dict, name)))
            return 0;
    }
    return 1;
}

void prtSplit(const char* value, prtEntry* out)
{
    std::snprintf(ps.entry, sizeof ps.entry, "%s", value);
    char* fields[4] = {ps.entry, nullptr, nullptr, nullptr};
    // Splits at most three commas, so any further commas stay in the extra field. For example,
    // "LASER,hp,>>out.txt" gives dict "hp", dest ">>out.txt" and extra null. An empty dict field
    // gives "", not null.
    for (int i = 1; i < 4; ++i) {
        char* comma = std::strchr(fields[i - 1], ',');
        if (!comma)
            break;
        *comma = '\0';
        fields[i] = comma + 1;
    }
    const char* dest = fields[2] ? skip_spaces(fields[2]) : "";
    *out = prtEntry{fields[0], fields[1], dest[0] ? dest : ">prn", fields[3]};
}

namespace {

int resolve(prtRec* rec)
{
    prtSlot* s = rec->slots;
    int local = switch_level(s[SLOT_LOCAL]);
    int screen = switch_level(s[SLOT_SCREEN]);
    int printer = slot_level(s[SLOT_PRINTER]);
    int dest = slot_level(s[SLOT_DEST]);
    std::string d = s[SLOT_DEST].text;
    // A destination of SCREEN becomes the screen switch at its own level. LOCAL stays a
    // destination but is written to LPT1:.
    if (dest >= 0 && ustreq(skip_spaces(d.c_str()), "SCREEN")) {
        screen = std::max(screen, dest);
        dest = -1;
    } else if (dest >= 0 && ustreq(skip_spaces(d.c_str()), "LOCAL")) {
        d = "LPT1:";
    }
    // Between a destination and a printer, a tie goes to the destination. Local or screen must be
    // strictly higher to beat a destination, but only equal to beat a printer. Between screen and
    // local, a tie goes to screen. For example, printer at 2 and dest at 3 leave the dest.
    if (dest >= 0 && printer >= 0) {
        if (dest >= printer)
            printer = -1;
        else
            dest = -1;
    }
    if (dest >= 0 && (local > dest || screen > dest))
        dest = -1;
    if (printer >= 0 && (local >= printer || screen >= printer))
        printer = -1;
    if (screen >= 0 && local >= 0) {
        if (screen >= local)
            local = -1;
        else
            screen = -1;
    }
    std::snprintf(rec->dict, sizeof rec->dict, "%s", s[SLOT_DICT].text.c_str());
    rec->dest.clear();
    if (printer >= 0) {
        std::snprintf(rec->name, sizeof rec->name, "%s", s[SLOT_PRINTER].text.c_str());
        local = screen = -1;
    } else {
        rec->name[0] = '\0';
        if (dest >= 0) {
            const char* p = skip_spaces(d.c_str());
            rec->append = 0;
            // ">" writes over the target and ">>" appends to it; the default is to write over.
            if (*p == '>') {
                ++p;
                if (*p == '>') {
                    ++p;
                    rec->append = 1;
                }
            }
            rec->dest = skip_spaces(p);
            rec->spooled = 0;
            local = screen = -1;
        }
    }
    rec->screen = rec->local = 0;
    if (local >= 0)
        rec->local = 1;
    else if (screen >= 0)
        rec->screen = 1;
    rec->hdron = 0;
    if (!rec->dict[0]) {
        // No dictionary: no codes, and the page settings of a bare printer.
        prtDropCodes();
        prtHdr = PrtHdr();
    } else if (int r = prtLoadCodes(rec->dict, 1, prtCodes); r != 0) {
        // A dictionary file that is not found only warns, and the job goes on without codes. Any
        // other load failure returns -1, with a warning when errno says the file is malformed.
        if (r == -1 && errno == ENOENT) {
            dict_warning(rec->dict);
            rec->dict[0] = '\0';
            prtHdr = PrtHdr();
        } else {
            if (errno == EINVAL)
                malformed_warning(rec->dict, r);
            return -1;
        }
    }
    rec->extra = s[SLOT_EXTRA].text;
    rec->lpp = prtHdr.P;
    rec->plen = prtHdr.L;
    rec->width = prtHdr.W;
    rec->eolmode = prtHdr.N;
    rec->grbase = prtHdr.G;
    rec->initcode = prtHdr.I;
    rec->resetcode = prtHdr.T;
    rec->useff = prtHdr.F;
    rec->bold = prtHdr.B;
    // A negative setting means as little as 0 does: the default.
    if (rec->plen <= 0)
        rec->plen = 66;
    if (rec->lpp <= 0)
        rec->lpp = rec->plen;
    if (rec->width <= 0)
        rec->width = 80;
    return 0;
}

} // namespace

int prtResolve(prtRec* rec)
{
    return brk_critical([rec] { return resolve(rec); });
}

void prtPush()
{
    prtSetup();
    BrkCritical hold;
    if (prtstackPtr >= ps.room - 1)
        prtGrow();
    // Output buffered for the current job is flushed before the copy takes the same stream
    // pointer.
    prtFlush();
    auto copy = std::make_unique<prtRec>(*prtCur);
    // The copy shares the job only if one is open at push time; pop and set_slot then hand the job
    // back instead of closing it.
    copy->keepopen = prtJobOpen(prtCur);
    ps.stack.push_back(std::move(copy));
    prtstackPtr = static_cast<int>(ps.stack.size()) - 1;
    prtCur = ps.stack.back().get();
    hold.pop();
}

void prtPop()
{
    prtSetup();
    if (prtstackPtr < 1) {
        errpopup("Internal error:  prtPop() when prtstackPtr < 1");
        return;
    }
    BrkCritical hold;
    prtRec* below = ps.stack[prtstackPtr - 1].get();
    // A shared job carries on below, so its page, line and column counts go back to the record
    // below.
    if (prtCur->keepopen) {
        below->page = prtCur->page;
        below->line = prtCur->line;
        below->col = prtCur->col;
    } else {
        prtClose();
    }
    ps.stack.pop_back();
    --prtstackPtr;
    prtCur = below;
    // The popped record may have loaded other codes, so the dictionary of the record below is
    // loaded again. With no dictionary and an open job, the codes are dropped instead.
    if (prtCur->dict[0])
        prtLoadCodes(prtCur->dict, 1, prtCodes);
    else if (prtJobOpen(prtCur))
        prtDropCodes();
    hold.pop();
}

void prtGrow()
{
    ps.room += STACK_STEP;
    ps.stack.reserve(static_cast<size_t>(ps.room));
}

void prtPopAll()
{
    prtSetup();
    // Marks the exit so screen pauses do not wait while the remaining pops close their jobs.
    prt_set_exiting(1);
    BrkContext ctx;
    brk_set_handler(brk_handler);
    try {
        while (prtstackPtr >= 1)
            prtPop();
    } catch (const BreakJump&) {
        // A break ends the pops; the program is ending anyway.
    }
}

void prtstack_reset_for_test()
{
    // Clears the stack, so the next prtSetup builds it again from the settings.
    ps = PrtStack{};
    prtCur = nullptr;
    prtstackPtr = 0;
}

std::vector<StateBytes> prtstack_state_for_test()
{
    return {state_bytes("ps", ps), state_bytes("prtCur", prtCur), state_bytes("prtstackPtr", prtstackPtr)};
}
