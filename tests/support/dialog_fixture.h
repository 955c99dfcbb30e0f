// Dialogs on the memory console: every dialog module fresh, the display
// settings and the base hooks put back at the end, a known screen to draw on.
#pragma once
#include "support/screen_fixture.h"

#include "base/basehooks.h"
#include "dialogs/testreset.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"
#include "terminal/termstate.h"

#include <string>

class DialogTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        dialogs_reset_for_test();
        saved = display;
        savedhooks = basehooks();
    }
    void TearDown() override
    {
        display = saved;
        basehooks() = savedhooks;
        dialogs_reset_for_test();
        ScreenTest::TearDown();
    }

    // Row r of the known screen: one letter across.
    static std::string pattern(int row) { return std::string(80, static_cast<char>('a' + row % 26)); }
    // Covers the first rows of the screen with the known screen.
    static void show_pattern(int rows)
    {
        shown_rows = rows;
        for (int r = 0; r < rows; ++r)
            showraw(pattern(r).c_str(), r, 0);
    }
    // The rows that show_pattern covered are as it left them.
    static bool screen_untouched()
    {
        for (int r = 0; r < shown_rows; ++r)
            if (plane_row(r) != pattern(r))
                return false;
        return true;
    }
    // Boxes framed, without a shadow, in the usual popup colour.
    static void plain_boxes()
    {
        display.nobox = 0;
        display.shadowcols = display.shadowrows = 0;
        colorscheme.PopupNormal = 0x1F;
    }
    static int attr_at(int row, int col) { return scrimage.attrs[row * 80 + col]; }
    static void keys(const char* text) { keystr_parse(text, -1); }

    DisplaySettings saved{};
    BaseHooks savedhooks{};
    static inline int shown_rows = 0;
};
