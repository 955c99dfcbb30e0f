// The error-message file: sections after "##NNN", "$$NNN" and "^^NNN"
// markers, looked up by number and class and by a marker of the input.
#include "fuzzenv.h"

#include "base/errreport.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    std::string path = fuzz_write("zr/lib/errmsg", data, size);
    std::string out = fuzz_tree() + "/errout";
    FILE* target = std::fopen(out.c_str(), "w");
    if (!target)
        return 0;
    for (int num : {-1, 1, 7, 72, 999})
        for (int cls : {0, 1})
            errmsgtext(target, num, cls);
    std::string marker = fuzz_text(data, size).substr(0, 5);
    PRMESSG(target, marker.c_str(), path.c_str());
    std::fclose(target);
    return 0;
}
