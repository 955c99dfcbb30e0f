/*
 * Resets the printing modules prtstack, prtjob and prtcodes, in that order, between tests.
 */
#include "print/testreset.h"
#include "print/modreset.h"

#include "print/prtcodes.h"
#include "print/prtjob.h"
#include "print/prtstack.h"

void print_reset_for_test()
{
    prtstack_reset_for_test();
    prtjob_reset_for_test();
    prtcodes_reset_for_test();
}
