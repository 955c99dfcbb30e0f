/*
 * Checks that AbortPoint guards raise abort_armed by one each as they nest. It also checks that an
 * AbortJump thrown past a guard releases that guard while its error code reaches the catch.
 */
#include "base/abortpt.h"

#include <gtest/gtest.h>

namespace {

TEST(AbortPoint, GuardsNestAndAreReleasedByTheJump)
{
    EXPECT_EQ(abort_armed(), 0);
    int caught = 0;
    {
        AbortPoint outer;
        try {
            AbortPoint inner;
            EXPECT_EQ(abort_armed(), 2);
            throw AbortJump{-7};
        } catch (const AbortJump& jump) {
            caught = jump.err;
        }
        EXPECT_EQ(abort_armed(), 1) << "the jump released the inner guard";
    }
    EXPECT_EQ(caught, -7);
    EXPECT_EQ(abort_armed(), 0);
}

} // namespace
