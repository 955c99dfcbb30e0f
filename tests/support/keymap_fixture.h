// A product directory whose zr/lib receives key map files written by the
// Python fixture writer; the key table is put back at the end.
#pragma once
#include "base/qxprog.h"
#include "terminal/keymap.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "terminal/testreset.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

class KeyMapDir {
public:
    KeyMapDir()
    {
        make_dirs(dir.path() + "/zr/lib");
        env.set("QXPROG", dir.path());
        qxprog_set_zrpath_for_test(dir.file("no-zrpath").c_str());
        base_reset_for_test();
    }
    ~KeyMapDir()
    {
        terminal_reset_for_test();
        base_reset_for_test();
    }
    std::string path(const std::string& name) const { return dir.path() + "/zr/lib/" + name + ".key"; }

    // args: the writer's options and entries, each "VALUE,KEYCODE,LABEL".
    void write(const std::string& name, const std::string& args) const
    {
        std::string cmd = std::string("python3 ") + TEST_SOURCE_DIR + "/fixtures/keymap.py '" + path(name) + "' " + args;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

private:
    TempDir dir;
    EnvGuard env;
};
