/*
 * Checks that lufsTargetValue gives choices 0 to 8 fixed targets and returns the custom value for
 * -1 and 9.
 */
#include "engine/dsp/MasterParams.h"

#include <gtest/gtest.h>

TEST (LufsTarget, ServiceChoicesAndCustom)
{
    const float expected[] = { -14, -14, -16, -14, -15, -14, -10, -8, -23 };

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (zavo::lufsTargetValue (i, -99.0f), expected[i]) << i;

    EXPECT_EQ (zavo::lufsTargetValue (9, -12.0f), -12.0f);
    EXPECT_EQ (zavo::lufsTargetValue (-1, -11.0f), -11.0f);
}
