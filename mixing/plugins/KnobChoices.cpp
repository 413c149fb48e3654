/*
 * Turns a track's instrument into a list of parameters a knob can be mapped to, and reads or
 * writes one knob's mapping by its position in that list. The caller owns both mapping stores, and
 * builtIn decides which of them is used. A built-in instrument takes precedence over a plug-in on
 * the same track.
 */
#include "mixing/plugins/KnobChoices.h"

namespace zdaw
{
    KnobChoices KnobChoices::of (const Track& track)
    {
        KnobChoices out;
        if (track.instrument != nullptr)
        {
            out.available = out.builtIn = true;
            for (auto* parameter : track.instrument->getParameters())
            {
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                {
                    out.ids.add (withId->getParameterID());
                    out.names.add (withId->getName (40));
                }
            }
        }
        else if (track.plugin != nullptr)
        {
            out.available = true;
            const auto& parameters = track.plugin->getParameters();
            for (int i = 0; i < juce::jmin (parameters.size(), maxPluginParameters); ++i)
            {
                // No parameter is skipped, so a position in the list is also the plug-in's
                // parameter index, which choose stores as it is.
                out.ids.add (juce::String (i));
                out.names.add (parameters[i]->getName (40));
            }
        }
        return out;
    }

    int KnobChoices::current (int knob, const juce::StringArray& knobs, const std::array<int, 8>& plugKnobs) const
    {
        if (knob < 0 || knob >= knobCount)
            return -1;
        if (builtIn)
            return knob < knobs.size() ? ids.indexOf (knobs[knob]) : -1;
        const int index = plugKnobs[(size_t) knob];
        return index >= 0 && index < ids.size() ? index : -1;
    }

    bool KnobChoices::choose (int knob, int j, juce::StringArray& knobs, std::array<int, 8>& plugKnobs) const
    {
        if (knob < 0 || knob >= knobCount || j < 0 || j >= ids.size())
            return false;
        if (builtIn)
        {
            // Filled up to eight entries first, because set on an index past the end appends: knob
            // 5 in an empty array would land at 0.
            while (knobs.size() < knobCount)
                knobs.add ({});
            knobs.set (knob, ids[j]);
        }
        else
        {
            plugKnobs[(size_t) knob] = j;
        }
        return true;
    }
}
