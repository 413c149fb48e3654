#pragma once

#include "instrument/PluginProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

// What every reader that loads into the instrument must leave: each parameter finite and in its
// range, and a state that, saved and restored, saves the same again.
namespace zfuzz
{
    inline void checkInstrument (ZavoVSTProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            ZFUZZ_CHECK (within (value, 0.0, 1.0), parameter->getName (64) + " " + juce::String (value));
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto& range = ranged->getNormalisableRange();
                const auto plain = ranged->convertFrom0to1 (value);
                ZFUZZ_CHECK (within (plain, juce::jmin (range.start, range.end), juce::jmax (range.start, range.end)),
                             ranged->paramID + " " + juce::String (plain));
            }
        }

        const auto state = processor.createStateXml();
        ZFUZZ_CHECK (state != nullptr);
        const auto written = state->toString();
        ZFUZZ_CHECK (processor.applyStateXml (*state));
        const auto again = processor.createStateXml();
        ZFUZZ_CHECK (again != nullptr && again->toString() == written, firstDifference (again->toString(), written));
    }
}
