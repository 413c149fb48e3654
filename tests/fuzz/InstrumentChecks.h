#pragma once

#include "instrument/PluginProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

// What every reader that loads into the instrument must leave: each parameter finite and in its
// range, and a state that, saved and restored, saves the same again.
namespace zfuzz
{
    // The same elements and attributes; numbers as near as a float parameter keeps them (a value
    // passes through its range's 0..1 form in float on the way, and may move in its last bits).
    inline bool sameState (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes()
            || a.getNumChildElements() != b.getNumChildElements() || a.getText() != b.getText())
            return false;
        for (int i = 0; i < a.getNumAttributes(); ++i)
        {
            const auto x = a.getAttributeValue (i), y = b.getStringAttribute (a.getAttributeName (i));
            if (x == y && b.hasAttribute (a.getAttributeName (i)))
                continue;
            const double u = x.getDoubleValue(), v = y.getDoubleValue();
            if (! x.containsOnly ("0123456789.-+eE") || ! y.containsOnly ("0123456789.-+eE")
                || std::abs (u - v) > 1.0e-6 * std::max (1.0, std::max (std::abs (u), std::abs (v))))
                return false;
        }
        for (int i = 0; i < a.getNumChildElements(); ++i)
            if (! sameState (*a.getChildElement (i), *b.getChildElement (i)))
                return false;
        return true;
    }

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
        ZFUZZ_CHECK (again != nullptr && sameState (*again, *state), firstDifference (again->toString(), written));
    }
}
