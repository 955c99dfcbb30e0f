// Without borders (QXNOBOX) a dialog still draws only inside what it saved:
// each dialog runs over a known screen and must leave it as it was.
#include "sel_fixture.h"

#include "dialogs/keyhelp.h"
#include "dialogs/msgbox.h"

#include <cstdio>
#include <functional>

namespace {

class NoBox : public SelTest {
protected:
    // A paging list of n names of four characters in a small area.
    void paging_list(int n, int row)
    {
        // Names run NA01, NA02 and so on; i % 100 keeps the number to two digits, so "NA" plus two
        // digits plus the terminator always fits the 8 bytes.
        char b[8];
        std::vector<std::string> v;
        for (int i = 1; i <= n; ++i) {
            std::snprintf(b, sizeof b, "NA%02d", i % 100);
            v.push_back(b);
        }
        // Starts from an empty list so fields set by an earlier case cannot carry over.
        list = SelList{};
        list.Row = row, list.Col = 20, list.Width = 14, list.Height = 6;
        list.Framed = 1;
        list.ListFlags = 0x05;
        list.ListFirst = 1;
        list.MaxSelect = 1;
        names(v, 4);
    }
};

TEST_F(NoBox, DialogsPutBackTheScreenTheyDrewOn)
{
    const char* strings[] = {"one", "two", "three", "four", "five", "six", "seven", nullptr};
    struct Case {
        const char* what;
        const char* keys;
        std::function<void()> run;
    } cases[] = {
        {"message box", "[ENTR]", [] { msgbox("Hello\nworld", -1, -1, nullptr, nullptr, nullptr); }},
        {"message box at the top left", "[ENTR]", [] { msgbox("Hello", 0, 0, nullptr, nullptr, nullptr); }},
        {"key help", "[ENTR]", [] { keyhelp(); }},
        {"list, second page", "[DTAB][SAVE]",
         [this] {
             // Twelve names in a list six rows high give [DTAB] a second page to move to.
             paging_list(12, 2);
             ShowSel(&list, nullptr, nullptr, nullptr);
         }},
        {"list at the top row, last page", "[UTAB][SAVE]",
         [this] {
             // Row 0 puts the frame on the screen's top edge, so the saved area starts at the
             // first row.
             paging_list(12, 0);
             ShowSel(&list, nullptr, nullptr, nullptr);
         }},
        {"string picker, second page", "[DTAB][SAVE]", [&] { selpick(strings, 0, 2, 2, 4, 12); }},
    };
    // Every case runs twice, the second time with a shadow two columns wide and one row high that
    // the dialog must also put back.
    for (int shadows : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(shadows ? "with shadows" : "without shadows");
            dialogs_reset_for_test();
            display.nobox = 1;
            display.shadowcols = shadows ? 2 : 0;
            display.shadowrows = shadows ? 1 : 0;
            // Fills 24 rows with the known pattern and flushes, so the console dump taken next is
            // the picture to compare against.
            show_pattern(24);
            scrflush();
            const std::vector<std::string> before = console.dump();
            keys(c.keys);
            c.run();
            // No keys left shows the dialog went through its whole input path, not just an early
            // return.
            EXPECT_EQ(keystr_count(), 0) << "the dialog read its keys";
            EXPECT_TRUE(screen_untouched());
            // Flushing before the second dump proves the console matches too, not only the
            // in-memory screen.
            scrflush();
            EXPECT_EQ(console.dump(), before);
            // Drops keys a failing case left, so they cannot feed the next one.
            drop_keys();
        }
    }
}

} // namespace
