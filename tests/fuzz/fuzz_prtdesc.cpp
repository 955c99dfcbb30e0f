// The printer's code-name list (zr/lib/prtdesc), read by the printer setup
// when it loads the dictionary: its names go to the codes that the
// dictionary leaves unnamed, and its highest number sizes the code table.
#include "fuzzenv.h"

#include "base/abortpt.h"
#include "print/prtcodes.h"
#include "print/prtjob.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    static const char dict[] = "#Fuzz printer\nL:66\n1:0:#27E\n2:0:#27F:\n12:1:$0C:Form feed\n40:1:-\n";
    fuzz_write("zr/lib/prtdesc", data, size);
    fuzz_write("zr/lib/fuzz.prt", reinterpret_cast<const uint8_t*>(dict), sizeof dict - 1);
    try {
        if (!fuzz_print_open("fuzz"))
            return 0;
        for (const prtCodeEnt& e : prtCodes)
            if (e.name.size() > 80)
                std::abort(); // longer than a name of the list can be
        for (int code = 0; code < prtCodeCount() && code < 400; ++code) {
            prtCode(code);
            fuzz_answer_boxes();
        }
        prtCur->eject = 0;
        prtClose();
    } catch (const FuzzNoMoreKeys&) {
    } catch (const AbortJump&) {
    }
    return 0;
}
