// A screen on the memory console with a product tree of its own, no printer
// settings and fresh printing modules, installed as at program start.
#pragma once
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/xfile.h"
#include "print/prtcodes.h"
#include "print/prtinstall.h"
#include "print/prtjob.h"
#include "print/prtstack.h"
#include "support/screen_fixture.h"
#include "terminal/prthooks.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "print/testreset.h"

#include <cerrno>
#include <string>
#include <vector>

class PrintTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        for (const char* name : {"QXPRINTER", "QXPRT", "QXPRTC", "QXPOSTPRINT", "QXDLDIR", "QXSPOOL", "QXPTO",
                                 "QXTIMEOUT", "QXCONFIG", "ZRCONFIG", "ZRPROG"})
            env.unset(name);
        for (int n = 1; n <= 12; ++n)
            env.unset("PRINTER" + std::to_string(n));
        env.set("QXPROG", tmp.path());
        make_dirs(tmp.file("zr/lib"));
        qxprog_set_zrpath_for_test(tmp.file("no-zrpath").c_str());
        base_reset_for_test();
        reset_print();
        print_install();
        header_pages.clear();
    }
    void TearDown() override
    {
        prthooks() = PrtHooks{};
        reset_print();
        base_reset_for_test();
        ScreenTest::TearDown();
    }
    static void reset_print()
    {
        print_reset_for_test();
    }
    void dict(const std::string& name, const std::string& text) { tmp.write("zr/lib/" + name + ".prt", text); }
    // A job to a file with the dictionary header given, opened; its path.
    std::string file_job(const std::string& header)
    {
        dict("test", header);
        env.set("QXPRTC", "test");
        std::string out = tmp.file("out.txt");
        env.set("QXPRT", out);
        prtSetup();
        EXPECT_NE(prtOpen(), nullptr);
        return out;
    }
    // The page numbers the page-header callback was called with.
    static inline std::vector<int> header_pages;
    static void record_header(int page) { header_pages.push_back(page); }
    // Enter keys for the boxes that warnings put up; how many were answered.
    void answer_boxes(int n)
    {
        for (int i = 0; i < n; ++i)
            console.push_key(0x0D, 0x1C, 13);
        pushed_ = n;
    }
    int boxes_answered() const { return pushed_ - static_cast<int>(console.queued()); }

    TempDir tmp;
    EnvGuard env;
    int pushed_ = 0;
};
