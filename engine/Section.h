#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zdaw
{
    // An arrangement section: a named bar range with a colour and, optionally, a tempo of its own
    // that may ramp to an end tempo over the section.
    struct Section
    {
        juce::String name;
        int32_t start = 0;     // first bar
        int32_t len = 0;       // bars
        int32_t colour = 0;    // colour index
        double bpm = 0.0;      // 0 or less: no tempo of its own
        double bpmEnd = 0.0;   // 0 or less: constant tempo bpm
    };
}
