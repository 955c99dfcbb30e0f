/*
 * Holds the state that the fuzz targets share. The first fuzz_tree call makes one temporary tree
 * for the process, with zr/lib and zr/menus in it, points QXPROG and QXDATA at it, clears the
 * other path variables and has the tree removed at exit. fuzz_write puts input bytes into that
 * tree. fuzz_screen is called at the start of each input: it resets every module, installs a new
 * memory console and makes an empty key queue throw FuzzNoMoreKeys, so a target that waits for a
 * key unwinds. fuzz_answer_boxes and fuzz_print_open keep Enter keys queued so that message boxes
 * close.
 */
#include "fuzzenv.h"

#include "base/basehooks.h"
#include "base/brkctx.h"
#include "base/qxprog.h"
#include "base/testreset.h"
#include "client/testreset.h"
#include "dialogs/testreset.h"
#include "menu/testreset.h"
#include "platform/console_mem.h"
#include "print/prtinstall.h"
#include "print/prtjob.h"
#include "print/prtstack.h"
#include "print/testreset.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"
#include "terminal/termstate.h"
#include "terminal/testreset.h"
#include "values/testreset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

// Empty until the first fuzz_tree call; once set, it names the tree for the rest of the process.
std::string tree_dir;

// The error_code form keeps a failed removal at exit from throwing.
void remove_tree()
{
    std::error_code ec;
    std::filesystem::remove_all(tree_dir, ec);
}

// Installed as the report hook: every report returns 0 and shows nothing.
int no_report(const char*, int) { return 0; }
// Installed as the input-lost handler, so a wait for a key that is not queued unwinds to the
// target's catch.
void no_more_keys() { throw FuzzNoMoreKeys{}; }

void reset_modules()
{
    termclient_install(nullptr);
    menu_reset_for_test();
    print_reset_for_test();
    client_reset_for_test();
    dialogs_reset_for_test();
    values_reset_for_test();
    terminal_reset_for_test();
    base_reset_for_test();
    // Stays -1 until fuzz_screen has opened the new console and sets it to 1.
    termmode = -1;
}

} // namespace

const std::string& fuzz_tree()
{
    if (tree_dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        // With TMPDIR unset or empty the template is under /tmp; mkdtemp replaces the trailing X's
        // in place.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dalvo-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        tree_dir = tmpl;
        std::atexit(remove_tree);
        std::filesystem::create_directories(tree_dir + "/zr/lib");
        std::filesystem::create_directories(tree_dir + "/zr/menus");
        for (const char* name : {"QXPROG", "QXDATA"})
            setenv(name, (tree_dir + "/").c_str(), 1);
        setenv("QXDIR", "", 1);
        for (const char* name : {"QXMENU", "QXCONFIG", "ZRCONFIG", "QXERRORLOGFILE", "QXONLYBUTLOG", "QXLANG",
                                 "QXKEYTAB", "QXHELPDIR", "QXSPOOL"})
            unsetenv(name);
        // load_paths reads the zrpath file inside the tree instead of /zrpath.
        qxprog_set_zrpath_for_test((tree_dir + "/zrpath").c_str());
    }
    return tree_dir;
}

std::string fuzz_write(const std::string& rel, const uint8_t* data, size_t size)
{
    std::string path = fuzz_tree() + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    // Throws when the file cannot be opened, the write is short or the close fails; size 0 leaves
    // an empty file.
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
    return path;
}

void fuzz_screen()
{
    // The static pointer keeps the console alive after the call returns. The backend is switched
    // to the new console before the move frees the old one, so the backend never points at a freed
    // console.
    static std::unique_ptr<con::MemConsole> console;
    fuzz_tree();
    reset_modules();
    auto fresh = std::make_unique<con::MemConsole>();
    con_set_backend(fresh.get());
    console = std::move(fresh);
    if (con_open() != 1 || scr_alloc(CON_CELLS) != 0)
        throw std::runtime_error("memory console did not open");
    termmode = 1;
    basehooks().report = no_report;
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    set_input_lost_handler(no_more_keys);
}

void fuzz_answer_boxes()
{
    // When fewer than 8 keys are left, a string of KEYSTR_MAX carriage returns is queued.
    if (keystr_count() < 8)
        keystr_parse(std::string(KEYSTR_MAX, '\r').c_str(), -1);
}

bool fuzz_print_open(const char* dict)
{
    // The job's output goes to out.bin in the tree, and the dictionary is passed by name in
    // QXPRTC.
    setenv("QXPRT", (fuzz_tree() + "/out.bin").c_str(), 1);
    setenv("QXPRTC", dict, 1);
    print_install();
    fuzz_answer_boxes();
    prtSetup();
    // Boxes are answered both before setup and after the job opens.
    if (!prtOpen())
        return false;
    fuzz_answer_boxes();
    return true;
}

std::string fuzz_text(const uint8_t* data, size_t size)
{
    // Bytes "ab\0cd" give "ab"; with no NUL the whole input is kept.
    const void* nul = std::memchr(data, 0, size);
    size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    return std::string(reinterpret_cast<const char*>(data), n);
}
