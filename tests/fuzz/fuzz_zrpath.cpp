// "/zrpath": the three directory lines taken when the environment names none.
#include "fuzzenv.h"

#include "base/qxprog.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fuzz_tree runs before the variables are cleared. Its setup, done only on the first call,
    // would otherwise set them again.
    std::string tree = fuzz_tree();
    fuzz_write("zrpath", data, size);
    for (const char* name : {"QXPROG", "QXDATA", "QXDIR"})
        unsetenv(name);
    fuzz_screen();
    load_paths();
    progdir();
    datadir();
    dirdir();
    datadir_dir();
    tempdir();
    // Puts back the variables as fuzz_tree first set them, so later inputs in the process see the
    // tree again.
    setenv("QXPROG", (tree + "/").c_str(), 1);
    setenv("QXDATA", (tree + "/").c_str(), 1);
    setenv("QXDIR", "", 1);
    return 0;
}
