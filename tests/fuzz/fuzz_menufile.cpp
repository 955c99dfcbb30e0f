// Menu files: loaded with their password asked (three wrong answers
// typed), then the title, tag and items shown in the menu box, which waits
// for a key that never comes.
#include "fuzzenv.h"

#include "menu/menufile.h"
#include "menu/menuloop.h"
#include "terminal/keystr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    fuzz_write("zr/menus/fuzz", data, size);
    try {
        keystr_parse("a\rb\rc\r", -1);
        if (!menuload("fuzz", 1))
            return 0;
        keystr_parse(nullptr, 0);
        // The terminators that the menu loop writes into the rows before it shows them.
        for (int i = 0; i < MENU_ROWS; ++i) {
            menu_row(i)[MENU_ROWLEN - 1] = '\0';
            menu_row(i)[MENU_TEXT + MENU_TEXTLEN] = '\0';
        }
        menu_descr_strings(menu_row(0) + MENU_TAG, menu_row(0) + MENU_TEXT);
        menu_centercol();
        menu_choose();
    } catch (const FuzzNoMoreKeys&) {
    }
    return 0;
}
