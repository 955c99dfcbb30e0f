// Print-code dictionaries: loaded with their header, then every code sent
// to a job in a file of the tree, every byte put through the dictionary,
// and the input's own bytes sent as a download file.
#include "fuzzenv.h"

#include "base/abortpt.h"
#include "print/prtcodes.h"
#include "print/prtjob.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    const std::string& tree = fuzz_tree();
    static const char desc[] = "1:Bold on\n2:Bold off\n12:Reset\n40:Line\n";
    fuzz_write("zr/lib/prtdesc", reinterpret_cast<const uint8_t*>(desc), sizeof desc - 1);
    fuzz_write("zr/lib/fuzz.prt", data, size);
    fuzz_write("dl/fuzz.bin", data, size);
    setenv("QXDLDIR", (tree + "/dl").c_str(), 1);
    try {
        // Enter for each message box that a malformed code or a missing
        // download file puts up.
        if (!fuzz_print_open("fuzz"))
            return 0;
        for (int code = -1; code < prtCodeCount() + 1 && code < 400; ++code) {
            prtCode(code);
            fuzz_answer_boxes();
        }
        for (int c = 0; c < 256; ++c) {
            prtPutc(static_cast<unsigned char>(c));
            fuzz_answer_boxes();
        }
        prtDownload("fuzz.bin");
        prtCur->eject = 0;
        prtClose();
    } catch (const FuzzNoMoreKeys&) {
    } catch (const AbortJump&) {
    }
    return 0;
}
