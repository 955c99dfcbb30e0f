/*
 * Builds the paths of a data file and its components in the shared errfile buffer, so each result
 * is overwritten by the next path call. filepath picks the root and the qualifier from two
 * one-shot flags, which filepath_alt and set_filepath_qual set and which filepath clears after
 * every use. comppath chooses between the two roots by a flag that the file chooser clears.
 * compname builds a component's name with a word placed before or after it according to the kind,
 * and isdatafile tests for a data file by opening its map component.
 */
#include "base/datafile.h"

#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/xfile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

// Component names for slots 1 to 9; slot 0 is empty.
const char* const compfiles[10] = {
    "", "map", "key", "keyx1", "keyx2", "keyx3", "data", "datax1", "datax2", "datax3",
};

namespace {

// Marks a kind whose word goes before the name instead of after it.
constexpr int PREFIX_KIND = 1;

struct CompKind {
    const char* word;
    int flags;
};

// Kinds 0 and 1 have no word, so compname returns their name unchanged.
constexpr CompKind compkinds[10] = {
    {nullptr, 0}, {nullptr, 0}, {"screen", PREFIX_KIND}, {"out", 0}, {"index", PREFIX_KIND},
    {"prc", 0},   {"tok", 0},   {"brw", 0},              {"sel", 0}, {"cap", 0},
};

struct DataFileState {
    bool alt_root = false;     // one-shot: the next filepath uses the empty root
    bool use_qual = false;     // one-shot: the next filepath adds qual
    char qual[64] = {};
    bool comppath_alt = true;  // the file chooser clears it
    char name[512] = {};       // compname's result
};

DataFileState st;

const char* text_or_empty(const char* text)
{
    return text ? text : "";
}

// "." and "..", alone or followed by white space.
bool is_dot_name(const char* name)
{
    if (name[0] != '.')
        return false;
    const char* p = name[1] == '.' ? name + 2 : name + 1;
    return *p == '\0' || std::isspace(static_cast<unsigned char>(*p));
}

} // namespace

// With a component the path is root, dirdir(), "/zarnel/", name, "/", comp and qual run together:
// root "/d", name "cust" and comp "map" give "/d", then dirdir(), then "/zarnel/cust/map". Without
// a component it is the data file's directory, and null parts count as empty.
char* datafilepath(const char* root, const char* name, const char* comp, const char* qual)
{
    if (comp && *comp)
        std::snprintf(errfile, sizeof errfile, "%s%s/zarnel/%s/%s%s", text_or_empty(root),
                      dirdir(), text_or_empty(name), comp, text_or_empty(qual));
    else
        std::snprintf(errfile, sizeof errfile, "%s%s/zarnel/%s", text_or_empty(root), dirdir(),
                      text_or_empty(name));
    return errfile;
}

char* filepath(const char* name, const char* comp)
{
    // Both flags are read before the path is built and cleared after it, so each affects exactly
    // one call, including the one made inside isdatafile.
    const char* root = st.alt_root ? "" : datadir();
    const char* qual = st.use_qual ? st.qual : nullptr;
    char* path = datafilepath(root, name, comp, qual);
    st.alt_root = false;
    st.use_qual = false;
    return path;
}

char* filepath_alt(const char* name, const char* comp)
{
    st.alt_root = true;
    return filepath(name, comp);
}

char* comppath(const char* name, const char* comp)
{
    return st.comppath_alt ? filepath_alt(name, comp) : filepath(name, comp);
}

char* fileroot()
{
    // An empty component selects the short form, and the empty name leaves root, dirdir() and
    // "/zarnel/".
    return filepath("", "");
}

const char* compname(int kind, const char* name)
{
    // Kinds outside 0-9 are treated like kinds that have no word.
    const CompKind* k = (kind >= 0 && kind < 10) ? &compkinds[kind] : nullptr;
    // compname(2, "cust") gives "screen.cust" and compname(3, "cust") gives "cust.out"; the result
    // stays in st.name only until the next call.
    if (!k || !k->word)
        std::snprintf(st.name, sizeof st.name, "%s", name);
    else if (k->flags & PREFIX_KIND)
        std::snprintf(st.name, sizeof st.name, "%s.%s", k->word, name);
    else
        std::snprintf(st.name, sizeof st.name, "%s.%s", name, k->word);
    return st.name;
}

const char* compwild(int kind)
{
    // Puts a wildcard in the name slot, giving "*.out" for kind 3.
    return compname(kind, "*");
}

int isdatafile(const char* name)
{
    // Rejecting separators and dot names keeps the name to a single entry under the zarnel
    // directory.
    if (!name || !*name || std::strpbrk(name, "/\\") || is_dot_name(name))
        return 0;
    // The file counts as present only when its map component opens for reading; the descriptor is
    // closed at once.
    int fd = xopen(filepath(name, "map"), O_RDONLY);
    if (fd < 0)
        return 0;
    xclose(fd);
    return 1;
}

void set_comppath_alt(int flag)
{
    st.comppath_alt = flag != 0;
}

void set_filepath_qual(const char* qual)
{
    // The qualifier is cut to 63 bytes and applies to the next filepath only.
    std::snprintf(st.qual, sizeof st.qual, "%s", text_or_empty(qual));
    st.use_qual = true;
}
