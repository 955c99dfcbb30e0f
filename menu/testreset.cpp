/*
 * Resets the command, box and file modules of the menu runner, each through its own hook.
 */
#include "menu/testreset.h"
#include "menu/modreset.h"

#include "menu/menubox.h"
#include "menu/menucmd.h"
#include "menu/menufile.h"

void menu_reset_for_test()
{
    menucmd_reset_for_test();
    menubox_reset_for_test();
    menufile_reset_for_test();
}
