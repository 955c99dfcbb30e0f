// Screen markup: translated in both modes, written to the memory console,
// its buttons placed.
#include "fuzzenv.h"

#include "terminal/markup.h"
#include "terminal/scrtext.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    std::string text = fuzz_text(data, size);
    key_msg(text.c_str());
    msgbuttons_recorded();
    sendbuttons(3, 4);
    key_msg_onlybuttons(text.c_str());
    flushbuttons(24, 79);
    showmsg(text.c_str(), 0, 0);
    showmsg(text.c_str(), 24, 70);
    centermsg(text.c_str(), 12);
    rightbtn(text.c_str(), 23, 79);
    revmsgn(text.c_str(), 40, 5, 60);
    msglen(text.c_str());
    msgbutton();
    int value = 0;
    gethex(text.c_str(), &value, 4);
    return 0;
}
