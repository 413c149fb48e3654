/*
 * Compares zdaw::loopRemainder with std::fmod by bit pattern, over positions on, beside and
 * between whole multiples of several loop spans.
 */
#include "engine/render/LoopRemainder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
    bool sameBits (double a, double b)
    {
        // Unlike ==, comparing bytes tells 0.0 from -0.0.
        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }

    // A looped clip's position: the remainder must be fmod's to the bit, also where the
    // quotient's division rounds onto or off a whole number.
    TEST (LoopRemainder, EqualsFmodToTheBitAtWholeLoopsAndBetween)
    {
        // The fixed seed repeats the same positions on every run, so a failure can be reproduced.
        juce::Random random (17);
        const double spans[] { 2.0, 3.0, 7.25, 88199.0, 88199.0 - 0.01 * 44100.0, 44099.5, 12345.678901, 191999.0 };
        int checked = 0;
        for (const double y : spans)
        {
            for (int m = 0; m < 400; ++m)
            {
                const double whole = m * y;
                // The neighbouring doubles sit on either side of the wrap: for y = 2 and m = 1,
                // 2.0 leaves 0, but the double just below it leaves almost 2.
                for (const double x : { whole, std::nextafter (whole, 0.0), std::nextafter (whole, 1.0e300),
                                        whole + random.nextDouble() * y, random.nextDouble() * 1.0e8 })
                {
                    if (! (x >= 0.0))
                        continue;
                    ASSERT_TRUE (sameBits (zdaw::loopRemainder (x, y), std::fmod (x, y)))
                        << "x " << x << " y " << y << ": " << zdaw::loopRemainder (x, y) << " against " << std::fmod (x, y);
                    ++checked;
                }
            }
        }
        // 8 spans * 400 multiples * 5 positions give 16000 checks, so this fails if the skip above
        // drops too many.
        EXPECT_GT (checked, 10000);
        EXPECT_TRUE (std::isnan (zdaw::loopRemainder (std::numeric_limits<double>::infinity(), 3.0)));
    }
}
