/*
 * Loads user edits from two edits files into a table of names and patterns, and checks a field
 * against a pattern while building a rewritten copy in an output buffer. patcheck resets the
 * shared state, then patmatch splits the pattern at top-level '&', each part starting from the
 * same input, and at '|' into alternatives, where the first match wins. sequence runs each
 * alternative's elements, which copy input, compare literals, recurse into brackets or named
 * edits, or set modes. Mark and restore rewind input and output together when a branch is dropped.
 * Errors leave by throwing AbortJump, which patcheck catches.
 */
#include "values/editpat.h"
#include "values/modreset.h"

#include "base/abortpt.h"
#include "base/casetab.h"
#include "base/datafile.h"
#include "base/errstate.h"
#include "base/lineio.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/strutil.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

editdef* useredits = nullptr;
int fldstartpos = 0;

namespace {

// Output capacity; patout has one more byte for the NUL that editmsg writes.
constexpr int OUTMAX = 998;
// Nesting limit on patmatch calls, counted by Depth; going past it abandons with error 34.
constexpr int MAXDEPTH = 20;

// What one load built: the rows and the block their patterns lie in.
struct EditLoad {
    std::vector<editdef> rows;
    std::vector<char> block;
    std::vector<std::size_t> offsets; // of each row's pattern in block while loading
};

struct EditPat {
    // Every load is kept: error names, saved rows and patterns still point
    // into the tables that a later load replaced.
    std::vector<std::unique_ptr<EditLoad>> loads;
    char patout[OUTMAX + 1];
    // outpos is the next output index, and overflow records a putout that found the buffer full.
    // patcase selects how copied characters are cased: -1 lower, 1 upper, 0 unchanged.
    int outpos;
    bool overflow;
    int patcase;
    // patnocase makes literal comparisons ignore case; patrjust and patfill ask for
    // right-justification with a fill character; patmiss is the input left at the start of the
    // last failed element.
    int patnocase;
    int patrjust;
    char patfill;
    int patdepth;
    int patmoved;
    int patmiss;
    char errname[64]; // erredit of an undefined name
};

EditPat st;

bool stopchar(char c)
{
    // A name runs up to the first of these characters.
    return std::strchr("&|\\^~_% ([{<)]}>!", c) != nullptr;
}

void putout(char c)
{
    // Output past OUTMAX is dropped and flagged, and patcheck then fails the check.
    if (st.outpos < OUTMAX)
        st.patout[st.outpos++] = c;
    else
        st.overflow = true;
}

[[noreturn]] void abandon(int err)
{
    // Sets errnum, then unwinds to patcheck, which rethrows only if an abort point is armed.
    errnum = err;
    throw AbortJump{err};
}

const char* skipblanks(const char* p, const char* pe)
{
    while (p < pe && *p == ' ')
        ++p;
    return p;
}

// The characters of a literal between lit and end, double quotes left out.
std::string literal(const char* lit, const char* end)
{
    std::string s;
    for (const char* p = lit; p < end; ++p)
        if (*p != '"')
            s += *p;
    return s;
}

const editdef* findedit(const char* name, int len)
{
    // Linear search up to the all-zero row. Names are compared over the exact length, so "AB" does
    // not match a row named "ABC".
    for (const editdef* e = useredits; e && e->name[0]; ++e)
        if (static_cast<int>(std::strlen(e->name)) == len && uncmp(e->name, name, len) == 0)
            return e;
    return nullptr;
}

struct Mark {
    char* in;
    int rem;
    int outpos;
};
// Saves the input position, the remaining count and the output length together, so a restore
// undoes both what was read and what was written.
Mark mark(char* in, int rem) { return Mark{in, rem, st.outpos}; }
void restore(const Mark& m, char*& in, int& rem)
{
    in = m.in;
    rem = m.rem;
    st.outpos = m.outpos;
}

int element(char*& in, int& rem, const char*& p, const char* pe);

int quoted(char*& in, int& rem, const char*& p, const char* pe, bool fallback)
{
    const char* q = p + 1;
    // An unclosed quote runs to the end of the pattern.
    const char* close = static_cast<const char*>(std::memchr(q, '"', pe - q));
    const char* end = close ? close : pe;
    p = close ? close + 1 : pe;
    int len = static_cast<int>(end - q);
    // With no input left, a plain literal fails with -1; a fall-back literal is compared anyway.
    int r = rem <= 0 && !fallback ? -1 : patcmp(in, rem, q, len, st.patnocase);
    if (r < 0 && fallback)
        r = 0; // a fall-back literal takes what it finds in place
    if (r != 0)
        return r;
    // On a match the input characters are copied rather than the literal's, so patcase applies to
    // them; a fall-back copies as many as remain, at most len.
    for (int i = 0; i < len && rem > 0; ++i)
        patcopy(in, rem);
    return 0;
}

int bracket(char*& in, int& rem, const char*& p, const char* pe)
{
    char kind = *p;
    const char* close = patclose(p, pe, kind);
    const char* end = close ? close : pe;
    const char* body = p + 1;
    p = close ? close + 1 : pe;
    // For <...> and !...!, the body without one pair of enclosing quotes, and without its inner
    // quote marks, is a literal. '!' skips matching input without output. '<' copies matching
    // input; otherwise it writes the literal and still succeeds, leaving the input for the next
    // element.
    if (kind == '<' || kind == '!') {
        const char* b = body;
        const char* e = end;
        if (e - b >= 2 && *b == '"' && e[-1] == '"')
            ++b, --e;
        std::string lit = literal(b, e);
        int len = static_cast<int>(lit.size());
        int r = patcmp(in, rem, lit.data(), len, st.patnocase);
        if (kind == '!') {
            if (r == 0)
                in += len, rem -= len;
            return r;
        }
        if (r == 0) {
            for (int i = 0; i < len; ++i)
                patcopy(in, rem);
        } else {
            for (char c : lit)
                putout(c);
        }
        return 0;
    }
    // (...) must match. [...] is optional: its result is ignored, and a failing patmatch has
    // already restored input and output.
    if (kind == '(')
        return patmatch(in, rem, body, end);
    if (kind == '[') {
        patmatch(in, rem, body, end);
        return 0;
    }
    // {...} repeats while the body matches and moves the input, and must match at least once,
    // returning 1 otherwise. Stopping when the input does not move keeps a body that matches empty
    // from looping forever.
    bool consumed = false;
    while (rem > 0) {
        char* before = in;
        if (patmatch(in, rem, body, end) != 0 || in == before)
            break;
        consumed = true;
    }
    return consumed ? 0 : 1;
}

int named(char*& in, int& rem, const char*& p, const char* pe)
{
    const char* name = p;
    while (p < pe && !stopchar(*p))
        ++p;
    int len = static_cast<int>(p - name);
    const editdef* e = findedit(name, len);
    // An unknown name is copied to errname, up to 63 characters, for erredit before the check is
    // abandoned with error 35.
    if (!e) {
        int n = imin(len, static_cast<int>(sizeof st.errname) - 1);
        std::memcpy(st.errname, name, n);
        st.errname[n] = '\0';
        erredit = st.errname;
        abandon(35);
    }
    // The named edit's pattern is matched in place, one Depth level further down.
    return patmatch(in, rem, e->pattern, e->pattern + std::strlen(e->pattern));
}

int element(char*& in, int& rem, const char*& p, const char* pe)
{
    char c = *p;
    switch (c) {
    case '(': case '[': case '{': case '<': case '!':
        return bracket(in, rem, p, pe);
    case '"':
        return quoted(in, rem, p, pe, false);
    // * copies any one character and fails with -1 at the end of input.
    case '*':
        ++p;
        if (rem <= 0)
            return -1;
        patcopy(in, rem);
        return 0;
    // @ succeeds only if trimlen reports 0 for the rest; it then consumes all of the rest without
    // output.
    case '@':
        ++p;
        if (trimlen(in, rem) > 0)
            return -1;
        in += rem;
        rem = 0;
        return 0;
    case '\\':
        st.patrjust = 1;
        if (pe - p >= 3 && p[2] == '\\') {
            st.patfill = p[1];
            p += 3;
        } else {
            ++p;
        }
        return 0;
    // These switches hold for the rest of the check: ^ ignores case in literals, ~ also uppercases
    // copied characters, _ lowercases them, and % turns both off.
    case '^': st.patnocase = 1; ++p; return 0;
    case '~': st.patcase = 1; st.patnocase = 1; ++p; return 0;
    case '_': st.patcase = -1; st.patnocase = 1; ++p; return 0;
    case '%': st.patcase = 0; st.patnocase = 0; ++p; return 0;
    case ')': case ']': case '}': case '>': case '&': case '|':
        ++p; // a stray closing bracket or separator stands for nothing
        return 0;
    default:
        return named(in, rem, p, pe);
    }
}

// An alternative: elements one after another, with the '-' trial and fall-back.
int sequence(char*& in, int& rem, const char* p, const char* pe)
{
    for (;;) {
        p = skipblanks(p, pe);
        if (p >= pe)
            return 0;
        // A '-' before an element makes it a trial: the element runs and is undone, so it neither
        // consumes input nor fails the sequence. Any mode switches it set stay set.
        if (*p == '-') {
            p = skipblanks(p + 1, pe);
            if (p >= pe)
                return 0;
            Mark m = mark(in, rem);
            element(in, rem, p, pe);
            restore(m, in, rem);
            continue;
        }
        Mark m = mark(in, rem);
        int r = element(in, rem, p, pe);
        // Only a positive result gives way to a following '-' element. The failed element is
        // undone and the next one runs in its place, again while results stay positive. A quoted
        // element there is a fall-back, which turns a negative comparison into success. E.g.
        // "A"-"B" on input "B": A gives 'B' - 'A' = 1, then B matches.
        while (r > 0) {
            const char* q = skipblanks(p, pe);
            if (q >= pe || *q != '-')
                break;
            restore(m, in, rem);
            p = skipblanks(q + 1, pe);
            if (p >= pe)
                return 0;
            r = *p == '"' ? quoted(in, rem, p, pe, true) : element(in, rem, p, pe);
        }
        if (r != 0) {
            // patcheck turns this count into fldstartpos.
            st.patmiss = m.rem;
            return r;
        }
    }
}

// Bars inside quotes or brackets are skipped by patfind. Each alternative starts from the same
// mark, the first that returns 0 wins, and otherwise the last result is returned.
int alternatives(char*& in, int& rem, const char* ps, const char* pe)
{
    Mark m = mark(in, rem);
    int r = 0;
    for (const char* a = ps;;) {
        const char* bar = patfind(a, pe, '|');
        const char* end = bar ? bar : pe;
        r = sequence(in, rem, a, end);
        if (r == 0)
            return 0;
        restore(m, in, rem);
        if (!bar)
            return r;
        a = bar + 1;
    }
}

// Counts patmatch nesting; the destructor also runs as an abort unwinds through the frames.
struct Depth {
    Depth()
    {
        if (++st.patdepth > MAXDEPTH)
            abandon(34);
    }
    ~Depth() { --st.patdepth; }
};

int patmatch_body(char*& in, int& rem, const char* p, const char* pe)
{
    p = skipblanks(p, pe);
    // A leading '...' text is the operator message that editmsg reads; matching skips it.
    if (p < pe && *p == '\'') {
        const char* q = static_cast<const char*>(std::memchr(p + 1, '\'', pe - p - 1));
        p = skipblanks(q ? q + 1 : pe, pe);
    }
    // A leading '\' calls ljust on the input first. The same '\' is then read as an element and
    // sets right-justification.
    if (p < pe && *p == '\\')
        ljust(in, rem);
    Mark m = mark(in, rem);
    for (;;) {
        // Each '&' part restarts from the same mark, and only the last part's input and output are
        // kept.
        const char* amp = patfind(p, pe, '&');
        int r = alternatives(in, rem, p, amp ? amp : pe);
        if (r != 0 || !amp)
            return r;
        restore(m, in, rem);
        p = amp + 1;
    }
}

// Adds the file's rows to the load; the block size that the file's lines
// claim: the text from each line's first ':' on, comment lines included.
int readedits(char* line, FILE* f, EditLoad& load)
{
    int claimed = 0;
    while (readln(line, 150, f)) {
        const char* colon = std::strchr(line, ':');
        if (colon)
            claimed += static_cast<int>(std::strlen(colon));
        int namelen = colon ? static_cast<int>(colon - line) : 0;
        // Comments, lines without a name and names the table cannot hold are passed over.
        if (line[0] == ':' || !colon || namelen >= static_cast<int>(sizeof(editdef::name)))
            continue;
        editdef row{};
        std::memcpy(row.name, line, namelen);
        // Offsets are stored because block may reallocate as it grows; loadedits turns them into
        // pointers once the block is complete. Each pattern is stored with its NUL.
        load.offsets.push_back(load.block.size());
        load.block.insert(load.block.end(), colon + 1, colon + 1 + std::strlen(colon + 1) + 1);
        load.rows.push_back(row);
    }
    return claimed;
}

std::string globalpath()
{
    std::string name = getsetting_def("QXGLOB", "edits");
    // A name with a slash, a backslash or a drive-letter colon is used as a path as given.
    // Otherwise up to 36 characters of it are looked up in zr/lib under the program directory.
    if (name.find_first_of("/\\") != std::string::npos || (name.size() > 1 && name[1] == ':'))
        return name;
    return std::string(progdir()) + "/zr/lib/" + name.substr(0, 36);
}

} // namespace

int patcmp(const char* in, int rem, const char* lit, int len, int nocase)
{
    // Too little input gives -1. Otherwise the result is the first difference, input minus
    // literal; e.g. "b" against "c" gives -1.
    if (rem < len)
        return -1;
    for (int i = 0; i < len; ++i) {
        int a = static_cast<unsigned char>(in[i]);
        int b = static_cast<unsigned char>(lit[i]);
        if (nocase) {
            a = upcase(a);
            b = upcase(b);
        }
        if (a != b)
            return a - b;
    }
    return 0;
}

void patcopy(char*& in, int& rem)
{
    // Copies one character, cased by patcase. The caller must ensure that rem is above 0.
    int c = static_cast<unsigned char>(*in);
    if (st.patcase < 0 && isupcase(c))
        c = locase(c);
    else if (st.patcase > 0 && islocase(c))
        c = upcase(c);
    putout(static_cast<char>(c));
    ++in;
    --rem;
}

const char* patclose(const char* open, const char* end, char kind)
{
    // '!' does not nest: its close is the next '!' after any leading quoted literal, so a '!'
    // inside the quotes does not end it.
    if (kind == '!') {
        const char* p = open + 1;
        if (p < end && *p == '"') {
            const char* q = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
            if (q)
                p = q + 1;
        }
        return static_cast<const char*>(std::memchr(p, '!', end - p));
    }
    char closech = kind == '(' ? ')' : kind == '[' ? ']' : kind == '{' ? '}' : '>';
    // Only brackets of the same kind are counted, and quotes are not skipped. E.g. in "(a(b))" the
    // first '(' closes at the last ')'.
    int depth = 0;
    for (const char* p = open; p < end; ++p) {
        if (*p == kind)
            ++depth;
        else if (*p == closech && --depth == 0)
            return p;
    }
    return nullptr;
}

const char* patfind(const char* start, const char* end, char c)
{
    // Quoted text and bracketed groups are skipped, so c is found only at the top level. An
    // unclosed quote or bracket means c is not found.
    for (const char* p = start; p < end; ++p) {
        if (*p == c)
            return p;
        if (*p == '"') {
            p = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
            if (!p)
                return nullptr;
        } else if (std::strchr("([{<!", *p)) {
            p = patclose(p, end, *p);
            if (!p)
                return nullptr;
        }
    }
    return nullptr;
}

const char* skippast(const char* text, char c)
{
    // Returns the position past the first c, or the end of text when c is absent or NUL.
    const char* p = std::strchr(text, c);
    return p && c ? p + 1 : text + std::strlen(text);
}

int patmatch(char*& in, int& rem, const char* ps, const char* pe)
{
    // Works on copies of in and rem, so a failure leaves the caller's position and the output
    // length as they were; only a success moves them.
    Depth depth;
    char* start = in;
    char* pos = in;
    int count = rem;
    int outpos = st.outpos;
    int r = patmatch_body(pos, count, ps, pe);
    if (r != 0) {
        st.outpos = outpos;
        return r;
    }
    st.patmoved = pos != start;
    in = pos;
    rem = count;
    return 0;
}

int patcheck(char* field, int width, const char* pattern)
{
    // Each check starts from fresh state. patmiss = width makes fldstartpos 0 when no sequence
    // fails.
    st.outpos = 0;
    st.overflow = false;
    st.patcase = 0;
    st.patnocase = 0;
    st.patrjust = 0;
    st.patfill = ' ';
    st.patmiss = width;
    st.patdepth = 0;
    char* in = field;
    int rem = width;
    int r;
    try {
        r = patmatch(in, rem, pattern, pattern + std::strlen(pattern));
    } catch (const AbortJump&) {
        // A Depth whose constructor threw never runs its destructor, so the count is cleared here.
        st.patdepth = 0;
        fldstartpos = 0;
        if (abort_armed())
            throw;
        return 0; // nobody armed the abort point: the check just fails
    }
    // The cursor is where matching failed, counted from the field start; e.g. width 10 with 4 left
    // gives 6.
    fldstartpos = st.patmiss ? width - st.patmiss : 0;
    if (r != 0)
        return 0;
    // Output longer than the field cannot be written back.
    if (st.overflow || st.outpos > width) {
        fldstartpos = 0;
        return 0;
    }
    // Input left over that trimlen counts fails the check, with the cursor at the first unmatched
    // character.
    if (trimlen(in, rem) > 0) {
        fldstartpos = static_cast<int>(in - field);
        return 0;
    }
    // The field is rewritten only here: the output first, then blanks up to the width.
    std::memcpy(field, st.patout, st.outpos);
    std::memset(field + st.outpos, ' ', width - st.outpos);
    if (st.patrjust) {
        rjust(field, width);
        // Leading blanks left by rjust become patfill.
        for (int i = 0; i < width && field[i] == ' '; ++i)
            field[i] = st.patfill;
    }
    fldstartpos = 0;
    return 1;
}

const char* editmsg(int code)
{
    // Codes 50 to 200 count rows from 0. A row past the table's end, or a pattern that does not
    // start with a quote, gives null. The message is the text between the first two quotes, or up
    // to the end if unclosed, cut to OUTMAX. It is returned in patout, which the next check
    // overwrites.
    if (code < 50 || code > 200)
        return nullptr;
    const editdef* e = useredits;
    for (int row = code - 50; e && e->name[0] && row > 0; --row)
        ++e;
    if (!e || !e->name[0])
        return nullptr;
    const char* p = e->pattern;
    while (*p == ' ')
        ++p;
    if (*p != '\'')
        return nullptr;
    const char* q = std::strchr(p + 1, '\'');
    int n = q ? static_cast<int>(q - p - 1) : static_cast<int>(std::strlen(p + 1));
    n = imin(n, OUTMAX);
    std::memcpy(st.patout, p + 1, n);
    st.patout[n] = '\0';
    return st.patout;
}

int loadedits(const char* dataname)
{
    // Either file may be missing. The data file's rows come first, so findedit, which returns the
    // first match, prefers them over global rows with the same name.
    FILE* local = std::fopen(filepath(dataname, "edits"), "rb");
    FILE* global = std::fopen(globalpath().c_str(), "rb");
    if (!local && !global)
        return 0;
    auto load = std::make_unique<EditLoad>();
    char line[150];
    int size = 0;
    for (FILE* f : {local, global}) {
        if (f) {
            size += readedits(line, f, *load);
            std::fclose(f);
        }
    }
    if (load->block.empty())
        load->block.push_back('\0');
    // Pointers are set only now, when the block no longer grows.
    for (std::size_t i = 0; i < load->rows.size(); ++i)
        load->rows[i].pattern = load->block.data() + load->offsets[i];
    load->offsets.clear();
    // The all-zero row ends the table for findedit and editmsg.
    load->rows.push_back(editdef{});
    useredits = load->rows.data();
    st.loads.push_back(std::move(load));
    // The claimed total counts comment lines and all text from each line's first ':'. It is at
    // least 1 when a file opened, so 0 means neither file opened.
    return imax(size, 1);
}

void editpat_reset_for_test()
{
    st = EditPat{};
    useredits = nullptr;
    fldstartpos = 0;
}

std::vector<StateBytes> editpat_state_for_test()
{
    return {state_bytes("st", st), state_bytes("useredits", useredits), state_bytes("fldstartpos", fldstartpos)};
}
