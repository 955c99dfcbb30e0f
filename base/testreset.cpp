/*
 * Resets each base module for a test, error reporting first and breaks last; the xfile reset also
 * clears the file and swap tables.
 */
#include "base/testreset.h"
#include "base/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errreport.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/xfile.h"

void base_reset_for_test()
{
    errreport_reset_for_test();
    xfile_reset_for_test();
    settings_reset_for_test();
    qxprog_reset_for_test();
    casetab_reset_for_test();
    brk_reset_for_test();
}
