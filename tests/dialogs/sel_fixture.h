// Selection lists on the memory console: a known screen under them, Popup
// colours, no shadows, names laid out by the test, keys stuffed as text.
#pragma once
#include "support/dialog_fixture.h"

#include "base/basehooks.h"
#include "base/errstate.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "dialogs/sellist.h"
#include "dialogs/selstate.h"
#include "terminal/scrtext.h"
#include "dialogs/testreset.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class SelTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        plain_boxes();
        display.needenter = 1;
        colorscheme.PopupInverse = 0x71;
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        unsetenv("QXFIXEDLISTSIZE");
        unsetenv("QXDIRFILTER");
        unsetenv("QXLISTSLASH");
        show_pattern(24);
        errnum = 0;
        bells = 0;
        basehooks().bell = [] { ++bells; };
    }

    // The names laid out at the entry width of the record (offer included).
    void names(const std::vector<std::string>& v, int namelen)
    {
        list.NameLen = namelen;
        int w = sel_entrywidth(&list);
        list.NumNames = static_cast<int>(v.size());
        list.NameBuf.assign(v.size() * w + 1, ' ');
        for (size_t i = 0; i < v.size(); ++i)
            std::memcpy(list.NameBuf.data() + i * w, v[i].data(), v[i].size() < size_t(w) ? v[i].size() : w);
    }
    std::string entry(int n) const
    {
        int w = sel_entrywidth(&list);
        return std::string(list.NameBuf.data() + (n - 1) * w, w);
    }
    std::vector<int> selected() const
    {
        std::vector<int> v;
        for (size_t i = 0; i < list.SelItems.size() && list.SelItems[i]; ++i)
            v.push_back(list.SelItems[i]);
        return v;
    }
    std::string result() const { return list.resName.empty() ? "" : list.resName.data(); }
    // A result buffer of the caller: size bytes holding name.
    void preset_result(const std::string& name, size_t size)
    {
        list.resName.assign(size, '\0');
        name.copy(list.resName.data(), size - 1);
    }

    // A whole-screen area for a framed list below a prompt on row 1.
    void framed_area(unsigned short flags)
    {
        list.Row = 3, list.Col = 0, list.Width = 80, list.Height = 17;
        list.Framed = 1;
        list.ListFlags = flags;
    }

    SelList list = {};
    static inline int bells = 0;
};
