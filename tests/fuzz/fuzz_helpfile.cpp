// Help files: a section found by its topic (the geometry of its header
// taken), loaded into the viewer on the memory console and paged through.
#include "fuzzenv.h"

#include "dialogs/helpview.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"

#include <initializer_list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    std::string path = fuzz_write("zr/lib/fuzz.hlp", data, size);
    for (const char* topic : {"TOPIC", "Main", static_cast<const char*>(nullptr)}) {
        try {
            if (helpload(path.c_str(), topic) == 0) {
                for (int key : std::initializer_list<int>{K_CDWN, ' ', K_CRGT, K_RTAB, K_DTAB, K_DTAB, K_CLFT, K_LTAB, K_UTAB, K_CRUP, K_HOME}) {
                    helpkey(key);
                    helppage();
                }
                // The search list ends by itself when no key is left.
                set_input_lost_handler(nullptr);
                helpkey(K_GRAF);
            }
        } catch (const FuzzNoMoreKeys&) {
        }
        helpclose();
    }
    return 0;
}
