/*
 * Runs the reset of each value-edit module in turn: type edits, edit patterns, dates, then
 * numbers.
 */
#include "values/testreset.h"
#include "values/modreset.h"

#include "values/dates.h"
#include "values/editpat.h"
#include "values/indexn.h"
#include "values/typedit.h"

void values_reset_for_test()
{
    typedit_reset_for_test();
    editpat_reset_for_test();
    dates_reset_for_test();
    indexn_reset_for_test();
}
