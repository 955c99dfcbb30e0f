/*
 * Checks the selection list's name handling against outside references and real files. Sorting and
 * typed-text search are compared with what python3 computes for the same names. Directory reading,
 * pattern matching, fitting names into slots and case-blind comparison are checked on files made
 * in a fresh temporary directory, which the fixture creates before each test and removes
 * afterwards. use_names loads names straight into the shared sel state, while read_dir followed by
 * sort_read fills it from the directory. entries reads the list back with the blank padding
 * trimmed. use_names leaves sel.sorted alone, so each search test sets it itself.
 */
#include "sel_fixture.h"

#include "base/casetab.h"
#include "dialogs/testreset.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SelNames : public SelTest {
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        // mkdtemp rewrites the trailing XXXXXX in place through tmpl.data(), so dir is copied only
        // after the call succeeds; a null return stops the test here.
        std::string tmpl = (fs::temp_directory_path() / "selnamesXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // The variable is cleared so a QXDIRFILTER setting from one test cannot reach the
        // directory reads of the next; the directory goes before the base teardown, the reverse of
        // SetUp.
        unsetenv("QXDIRFILTER");
        fs::remove_all(dir);
        SelTest::TearDown();
    }
    // Each file gets one byte, so it exists and is not empty; names are relative to the test's
    // directory.
    void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    void subdir(const std::string& name) { fs::create_directory(dir + "/" + name); }

    // The lines that python3 prints for a script.
    std::vector<std::string> python(const std::string& code)
    {
        std::string script = dir + "/oracle.py";
        std::ofstream(script) << code;
        std::vector<std::string> lines;
        FILE* p = popen(("python3 " + script).c_str(), "r");
        // On a failed popen the empty result makes the caller's size check fail as well, instead
        // of reading a null stream.
        EXPECT_NE(p, nullptr);
        if (!p)
            return lines;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) {
            std::string s = buf;
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            lines.push_back(s);
        }
        pclose(p);
        fs::remove(script);
        return lines;
    }
    // The state that a list laid out over the names would have.
    void use_names(const std::vector<std::string>& v, int namelen, int filechars)
    {
        // The entry width is namelen. A single column holds every name, so rows equals the name
        // count, and the cursor starts on entry 0 of page 0. shown = 0 marks the list as not laid
        // out on screen.
        names(v, namelen);
        sel.list = &list;
        sel.width = namelen;
        // filechars chooses uncmp, otherwise the case-blind sel_cmpnocase; the search test expects
        // them to differ only for whole-name searches.
        sel.cmp = filechars ? uncmp : sel_cmpnocase;
        sel.shown = 0;
        sel.page = sel.row = sel.col = 0;
        sel.rows = list.NumNames;
        sel.cols = 1;
    }
    void type(const std::string& t)
    {
        // Clearing the whole buffer first keeps the text NUL-terminated and drops leftovers of a
        // longer earlier probe; t must leave room for that NUL in sel.typed.
        std::memset(sel.typed, 0, sizeof sel.typed);
        std::memcpy(sel.typed, t.data(), t.size());
        sel.typedlen = static_cast<int>(t.size());
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> v;
        // Entries are numbered from 1. An all-blank entry gives npos from find_last_not_of, and
        // npos + 1 wraps to 0, so it comes back as "".
        for (int i = 1; i <= list.NumNames; ++i) {
            std::string e = entry(i);
            v.push_back(e.substr(0, e.find_last_not_of(' ') + 1));
        }
        return v;
    }
    int read_dir(const char* pattern, int namelen, SelFilter filter = nullptr)
    {
        // Emptying NameBuf first means each read starts a fresh list. The width is taken from
        // sel_entrywidth after NameLen is set. dirlist gives 1 when it has listed names and 0 for
        // an empty or missing directory, as the tests below expect.
        list.NameBuf.clear();
        list.NameLen = namelen;
        sel.list = &list;
        sel.width = sel_entrywidth(&list);
        return dirlist(&list, dir.c_str(), pattern, filter);
    }
    void sort_read()
    {
        sel.cmp = sel_cmpnocase;
        // sel_sort takes inclusive 0-based bounds, so zero or one name would give an empty or
        // negative range and is skipped.
        if (list.NumNames > 1)
            sel_sort(0, list.NumNames - 1);
    }

    // Has no trailing slash; EmptyOrMissingDirectory appends "/missing" and strips those 8
    // characters again so TearDown removes the real directory.
    std::string dir;
};

// Makes COUNT names of 1 to 10 characters from letters, digits and _-.$, keeping a name only if no
// earlier one equals it ignoring case, so the case-blind order has no ties and a single right
// answer. It prints the names, then "--", then the names sorted by their upper-case form. It runs
// with no arguments, so the seed is the SEED put in by with().
const char NAMES_PY[] = R"(
import random, sys
random.seed(int(sys.argv[1]) if len(sys.argv) > 1 else SEED)
chars = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.$'
seen, names = set(), []
while len(names) < COUNT:
    n = ''.join(random.choice(chars) for _ in range(random.randint(1, 10)))
    if n.upper() not in seen:
        seen.add(n.upper())
        names.append(n)
for n in names: print(n)
print('--')
for n in sorted(names, key=str.upper): print(n)
)";

// Replaces the first occurrence of key with value in decimal; the key must be present, since
// replace at npos throws std::out_of_range.
std::string with(std::string code, const char* key, int value)
{
    size_t at = code.find(key);
    code.replace(at, std::strlen(key), std::to_string(value));
    return code;
}

// For each seed the script prints count names, "--" and count sorted names, e.g. 17 gives 35
// lines. Both comparisons must give python's order, because the names are unique ignoring case.
TEST_F(SelNames, SortAgreesWithPython)
{
    struct Case {
        int seed, count;
    } cases[] = {{1, 2}, {2, 3}, {3, 17}, {4, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::string> out = python(with(with(NAMES_PY, "SEED", c.seed), "COUNT", c.count));
        ASSERT_EQ(out.size(), 2u * c.count + 1);
        std::vector<std::string> given(out.begin(), out.begin() + c.count);
        std::vector<std::string> want(out.begin() + c.count + 1, out.end());
        for (int filechars : {0, 1}) {
            // A width of 10 equals the longest name the script makes, so no name is cut before
            // sorting.
            use_names(given, 10, filechars);
            sel_sort(0, list.NumNames - 1);
            EXPECT_EQ(entries(), want) << "filechars " << filechars;
        }
    }
}

TEST_F(SelNames, SortsOnlyTheRangeGiven)
{
    use_names({"D", "C", "B", "A", "E"}, 1, 0);
    // The bounds are 0-based and inclusive: positions 1 to 3 hold C, B, A and become A, B, C,
    // while D and E stay in place.
    sel_sort(1, 3);
    EXPECT_EQ(entries(), (std::vector<std::string>{"D", "A", "B", "C", "E"}));
}

TEST_F(SelNames, SearchAgreesWithBisect)
{
    // bisect_left on the upper-cased sorted names gives the first entry not below the probe. The
    // prefix answer is that index if the entry starts with the probe, otherwise -1, and the exact
    // answer needs equality. For example ALPHA, alpine, b1 sort first and "alpi" gives index 1
    // (prefix 1, exact -1), while "ALPIZ" lands on b1 and gives -1 for both.
    const char oracle[] = R"(
import bisect
names = sorted(NAMES, key=str.upper)
ups = [n.upper() for n in names]
for n in names: print(n)
print('--')
for t in PROBES:
    T = t.upper()
    i = bisect.bisect_left(ups, T)
    prefix = i if i < len(ups) and ups[i].startswith(T) else -1
    exact = i if i < len(ups) and ups[i] == T else -1
    print(t, prefix, exact)
)";
    std::string code = oracle;
    // The sorted list has BETAMAX as its longest name at 7 characters, so the width 8 used below
    // cuts none; the probes hold no spaces, so each output line splits cleanly with >>.
    code.replace(code.find("NAMES"), 5,
                 "['ALPHA','alpine','Beta','BETAMAX','b1','c','CAB','cab2','d-x','d.x','zz','Zzz']");
    code.replace(code.find("PROBES"), 6,
                 "['a','AL','alpi','ALPIZ','b','BETA','betam','c','CA','cab','d','d.','Z','zzz','zzzz','0','~']");
    std::vector<std::string> out = python(code);
    auto sep = std::find(out.begin(), out.end(), "--");
    ASSERT_NE(sep, out.end());
    std::vector<std::string> sorted(out.begin(), sep);
    for (auto it = sep + 1; it != out.end(); ++it) {
        std::istringstream line(*it);
        std::string probe;
        int prefix, exact;
        line >> probe >> prefix >> exact;
        SCOPED_TRACE(probe);
        for (int filechars : {0, 1}) {
            use_names(sorted, 8, filechars);
            sel.sorted = 1;
            type(probe);
            // After a prefix hit, sel_search rewrites sel.typed with the entry's own spelling over
            // the typed length, e.g. probe "BETA" finds Beta at index 3 and the text becomes
            // "Beta".
            EXPECT_EQ(sel_search(0), prefix) << "prefix, filechars " << filechars;
            if (prefix >= 0) {
                EXPECT_EQ(std::string(sel.typed), sorted[prefix].substr(0, probe.size())) << "the entry's spelling";
            }
            // Typed again because the previous search rewrote it. sel_search(1) asks for a whole
            // name: under uncmp it must give the exact index, e.g. "betam" gives -1 since BETAMAX
            // is longer, while under sel_cmpnocase it gives the prefix index, 4.
            type(probe);
            // With the default comparison a NUL on one side counts as equal.
            EXPECT_EQ(sel_search(1), filechars ? exact : prefix) << "whole, filechars " << filechars;
        }
    }
}

TEST_F(SelNames, UnsortedSearchStartsAfterTheCursorAndWraps)
{
    use_names({"AB", "CD", "AX", "AB2"}, 4, 0);
    sel.sorted = 0;
    struct Case {
        int cursor;
        const char* typed;
        int want;
    } cases[] = {{0, "A", 2}, {2, "A", 3}, {3, "A", 0}, {0, "AB", 3}, {3, "AB2", -1}, {1, "Q", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.typed);
        sel.row = c.cursor;
        type(c.typed);
        EXPECT_EQ(sel_search(0), c.want);
    }
    // With one name the start row wraps onto the cursor's own row, which is then compared; the
    // lower-case "a" matches AB ignoring case.
    use_names({"AB"}, 4, 0);
    sel.sorted = 0;
    type("a");
    EXPECT_EQ(sel_search(0), 0) << "a single name is compared itself";
}

TEST_F(SelNames, ASearchOnALaidOutListTurnsThePage)
{
    std::vector<std::string> v;
    for (char c = 'A'; c <= 'J'; ++c)
        v.push_back(std::string(2, c));
    use_names(v, 2, 0);
    sel.sorted = 1;
    sel.shown = 1;
    // Two rows by two columns put four entries on a page, so GG at index 6 lies on page 1. The
    // expected result 2 is 6 less the four entries of page 0. HH at 7 stays on that page and needs
    // no redraw.
    sel.rows = sel.cols = 2;
    sel.redraw = 0;
    type("G");
    EXPECT_EQ(sel_search(0), 2);
    EXPECT_EQ(sel.page, 1);
    EXPECT_EQ(sel.redraw, 1);
    sel.redraw = 0;
    type("H");
    EXPECT_EQ(sel_search(0), 3);
    EXPECT_EQ(sel.redraw, 0) << "the same page";
}

TEST_F(SelNames, SearchOfATextLongerThanTheEntries)
{
    use_names({"ABC"}, 3, 0);
    sel.sorted = 1;
    type("ABCD");
    // The one entry holds only 3 characters, so a 4-character text finds nothing instead of
    // matching on its first three.
    EXPECT_EQ(sel_search(0), -1);
}

TEST_F(SelNames, DirectoryWithSuffixPattern)
{
    touch("b.mnu");
    touch("A.MNU");
    touch("MiXeD.Mnu");
    touch(".hidden.mnu");
    touch(std::string(29, 'C') + ".mnu"); // 33 characters: not delivered at all
    touch(std::string(28, 'D') + ".mnu"); // 32 characters
    touch("other.txt");
    // The result is 1 although some names are dropped. The dot-name never appears. The
    // 28-character D name cannot fit in 8 and is left out, and the suffix is cut from each name
    // that is kept.
    ASSERT_EQ(read_dir("*.mnu", 8), 1);
    sort_read();
    EXPECT_EQ(entries(), (std::vector<std::string>{"A", "b", "MiXeD"})) << "28 characters do not fit in 8";
    ASSERT_EQ(read_dir("*.mnu", 28), 1);
    sort_read();
    // The order is case-blind, which puts b before the D name and MiXeD last.
    EXPECT_EQ(entries(), (std::vector<std::string>{"A", "b", std::string(28, 'D'), "MiXeD"}));
}

TEST_F(SelNames, DirectoryWithPrefixPattern)
{
    touch("RPTSALES");
    touch("rptx");
    touch("other");
    // The prefix matches ignoring case and is cut off the stored name, leaving SALES and x;
    // "other" does not match and is not listed.
    ASSERT_EQ(read_dir("rpt*", 8), 1);
    sort_read();
    EXPECT_EQ(entries(), (std::vector<std::string>{"SALES", "x"}));
}

TEST_F(SelNames, AllNamesAndTheFilter)
{
    touch("one");
    touch("two");
    touch("three");
    ASSERT_EQ(read_dir(nullptr, 8), 1);
    sort_read();
    EXPECT_EQ(entries(), (std::vector<std::string>{"one", "three", "two"}));
    SelFilter no_t = [](SelList*, const char* name) { return name[0] != 't' ? 1 : 0; };
    // "*.*" lists "one" although it has no dot. The filter keeps a name when it returns nonzero,
    // so only "one" remains and no sort is needed.
    ASSERT_EQ(read_dir("*.*", 8, no_t), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"one"}));
}

TEST_F(SelNames, EmptyOrMissingDirectory)
{
    // Only the file names matter here; the fixture's directory is still empty.
    EXPECT_EQ(read_dir(nullptr, 8), 0);
    EXPECT_EQ(list.NumNames, 0);
    EXPECT_TRUE(list.NameBuf.empty());
    list.NewOption = 1;
    // With NewOption set, an empty directory still gives 1 and one blank entry, 6 wide for a name
    // length of 4.
    ASSERT_EQ(read_dir(nullptr, 4), 1);
    EXPECT_EQ(list.NumNames, 1);
    EXPECT_EQ(entry(1), std::string(6, ' ')) << "kept blank for the offer";
    dir += "/missing";
    list.NewOption = 0;
    EXPECT_EQ(read_dir(nullptr, 8), 0);
    dir.resize(dir.size() - 8);
}

TEST_F(SelNames, DirectoryFilterKeepsSubdirectories)
{
    touch("plain");
    subdir("Sub");
    // Links count by what they name, as stat sees them.
    ASSERT_EQ(symlink("Sub", (dir + "/todir").c_str()), 0);
    ASSERT_EQ(symlink("plain", (dir + "/tofile").c_str()), 0);
    ASSERT_EQ(symlink("none", (dir + "/dangling").c_str()), 0);
    const std::vector<std::string> all = {"dangling", "plain", "Sub", "todir", "tofile"};
    struct Case {
        const char* setting;
        unsigned short flags;
        std::vector<std::string> want;
    } cases[] = {
        {"YES", 0x20, {"Sub", "todir"}},
        {"YES", 0x00, all},
        {"NO", 0x20, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.flags);
        dialogs_reset_for_test(); // the setting is read once a run
        // Set after the reset so that the next read picks up this case's value.
        setenv("QXDIRFILTER", c.setting, 1);
        list.ListFlags = c.flags;
        ASSERT_EQ(read_dir(nullptr, 8), 1);
        sort_read();
        EXPECT_EQ(entries(), c.want);
    }
}

TEST_F(SelNames, IsDir)
{
    touch("f");
    subdir("d");
    // The name is looked up inside the given directory: 1 only for a directory, 0 for a plain file
    // or a missing name.
    EXPECT_EQ(isdir(dir.c_str(), "d"), 1);
    EXPECT_EQ(isdir(dir.c_str(), "f"), 0);
    EXPECT_EQ(isdir(dir.c_str(), "none"), 0);
    EXPECT_EQ(isdir(std::string(400, 'x').c_str(), "d"), 0) << "too long a path is none";
}

TEST_F(SelNames, DirMatchTable)
{
    struct Case {
        const char* name;
        const char* pattern;
        int width;
        const char* slot;
        int ok;
    } cases[] = {
        {"b.mnu", "*.mnu", 8, "b", 1},       {"A.MNU", "*.mnu", 8, "A", 1},
        {"menu.MNU.mnu", "*.mnu", 8, "menu.MNU", 1}, {"longname.mnu", "*.mnu", 4, "long", 0},
        {"RPTSALES", "rpt*", 8, "SALES", 1}, {"rptx", "RPT*", 8, "x", 1},
        {"abc", nullptr, 3, "abc", 1},       {"abcd", "*.*", 3, "abc", 0},
        {"other", "rpt*", 8, "other", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << (c.pattern ? c.pattern : "null"));
        char slot[16];
        // The slot is blank-filled and bigger than any width, so a write past the width would show
        // at slot[width].
        std::memset(slot, ' ', sizeof slot);
        EXPECT_EQ(dirmatch(c.name, slot, c.pattern, c.width), c.ok);
        std::string got(slot, c.width);
        EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.slot);
        EXPECT_EQ(slot[c.width], ' ') << "nothing past the width";
    }
}

TEST_F(SelNames, WildMatchTable)
{
    struct Case {
        const char* pattern;
        const char* name;
        int want;
    } cases[] = {
        {nullptr, "x", 1},       {"*.mnu", "A.MNU", 1}, {"*.mnu", "a.txt", 0}, {"rpt*", "RPTX", 1},
        {"rpt*", "rp", 0},       {"abc", "ABC", 1},     {"abc", "ABCD", 0},    {"abc", "ABC   ", 1},
        {"*", "", 1},            {"a*c", "AXXC", 1},    {"a*c", "AXXD", 0},    {"*.*", "A.B", 1},
        {"*.mnu", "mnu", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pattern ? c.pattern : "null") << " " << c.name);
        EXPECT_EQ(wildmatch(c.pattern, c.name), c.want);
    }
}

TEST_F(SelNames, CompareNoCase)
{
    struct Case {
        const char* a;
        const char* b;
        int n, sign;
    } cases[] = {
        {"abc", "ABC", 3, 0}, {"abd", "ABC", 3, 1}, {"ABC", "abd", 3, -1},
        {"B", "BETA", 4, 0},  {"", "x", 1, 0},      {"ab", "AC", 1, 0},
    };
    for (const Case& c : cases) {
        int r = sel_cmpnocase(c.a, c.b, c.n);
        // Only the sign is checked, folded to -1, 0 or 1, since the size of a nonzero result is
        // not part of the rule.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
}

} // namespace
