#include "terminal/testreset.h"
#include "terminal/modreset.h"

#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keymap.h"
#include "terminal/keystr.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"

void terminal_reset_for_test()
{
    initprog_reset_for_test();
    keyinput_reset_for_test();
    keystr_reset_for_test();
    markup_reset_for_test();
    colors_reset_for_test();
    keymap_reset_for_test();
    // The console backend goes last, after the image that is drawn on it.
    scrimage_reset_for_test();
    conlayer_reset_for_test();
}
