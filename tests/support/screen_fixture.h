// A screen on the memory console: the image allocated, the console open in
// program mode, the output hold raised as initialisation leaves it.
#pragma once
#include "base/brkctx.h"
#include "platform/console_mem.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"
#include "terminal/termstate.h"
#include "base/testreset.h"
#include "terminal/testreset.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all();
        con_set_backend(&console);
        ASSERT_EQ(con_open(), 1);
        ASSERT_EQ(scr_alloc(CON_CELLS), 0);
        termmode = 1;
    }
    void TearDown() override { reset_all(); }
public:
    // The image keeps the console as its only output; no client is attached.
    static void reset_all()
    {
        termclient_install(nullptr);
        terminal_reset_for_test();
        base_reset_for_test();
        termmode = -1;
    }

protected:
    // The character plane of a screen row, as bytes.
    static std::string plane_row(int row)
    {
        return std::string(reinterpret_cast<const char*>(scrimage.chars) + row * 80, 80);
    }
    // Forgets the stuffed keys that a case left over.
    static void drop_keys() { keystr_parse(nullptr, 0); }
    std::string console_row(int row) const
    {
        std::vector<std::string> d = console.dump();
        return row < static_cast<int>(d.size()) ? d[row] : "";
    }

    con::MemConsole console;
};
