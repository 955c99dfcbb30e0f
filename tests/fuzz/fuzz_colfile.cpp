// Character-set files: three tables of 256 bytes and a NUL-ended list of
// capitals, then every comparison and class built on them.
#include "fuzzenv.h"

#include "base/casetab.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    std::string path = fuzz_write("zr/lib/fuzz.col", data, size);
    if (load_colfile(path.c_str()) != 0)
        return 0;
    for (int c = -1; c <= 256; ++c) {
        upcase(c);
        locase(c);
        collate(c);
        isupcase(c);
        islocase(c);
        isalnumc(c);
        isnamechr(c);
        iswildchr(c);
        isfilechr(c);
    }
    // Texts of their own size: a comparison that runs past a terminator is caught.
    const std::string texts[] = {"", "a", "A", "abc", "ABD", "\x81x", "\x9Ax", "Ab"};
    for (const std::string& a : texts)
        for (const std::string& b : texts) {
            ustreq(a.c_str(), b.c_str());
            ustrcmp(a.c_str(), b.c_str());
            ustrncmp(a.c_str(), b.c_str(), 8);
            ucmp(a.c_str(), b.c_str());
            uncmp(a.c_str(), b.c_str(), 3);
            prefix_eqi(a.c_str(), b.c_str());
            word_eqi(a.c_str(), b.c_str());
        }
    char buf[] = "mixed Case \x81\x82";
    upcase_n(buf, sizeof buf - 1);
    return 0;
}
