#pragma once

#include "platform/TextInput.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <limits>

// Number reading for text from outside (the memory file, a model's plan, a prompt): a value that
// is no finite number counts as missing, and a huge one saturates instead of overflowing a cast.
namespace zdaw::ainum
{
    // The value as a double; NaN when it holds no number at all or a non-finite one.
    inline double asDouble (const juce::var& v)
    {
        double d = std::numeric_limits<double>::quiet_NaN();
        if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            d = (double) v;
        else if (v.isString())
            d = zplat::numberFromText (v.toString());
        return std::isfinite (d) ? d : std::numeric_limits<double>::quiet_NaN();
    }

    // A double cut toward zero and held within the 32-bit range; `fallback` when not finite.
    inline int32_t saturatingInt (double d, int32_t fallback = 0)
    {
        if (! std::isfinite (d))
            return fallback;
        if (d >= 2147483647.0)
            return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0)
            return std::numeric_limits<int32_t>::min();
        return (int32_t) d;
    }

    // The value as a whole number (an int64 member saturates as well); `fallback` when missing.
    inline int32_t asInt (const juce::var& v, int32_t fallback = 0)
    {
        if (v.isInt64())
        {
            const auto i = (juce::int64) v;
            return (int32_t) juce::jlimit<juce::int64> (std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max(), i);
        }
        if (v.isString())
            return saturatingInt (zplat::numberFromText (v.toString()), fallback);
        return saturatingInt (asDouble (v), fallback);
    }

    // Rounded to the nearest whole number, halves away from zero, held within the 32-bit range.
    inline int32_t roundAway (double d, int32_t fallback = 0)
    {
        return saturatingInt (std::round (d), fallback);
    }
}
