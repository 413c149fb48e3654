/*
 * Declares a component that draws from the engine it is given and leaves its hooks to its owner as
 * public std::function members.
 */
#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace zdaw
{
    // The piano roll of the bottom area in its first form.
    class PianoRoll : public juce::Component
    {
    public:
        explicit PianoRoll (DawEngine& engine);
        ~PianoRoll() override;

        std::function<int()> currentClip;
        std::function<void()> onChanged;
        std::function<void (int)> onOpenInstrument;
        std::function<std::pair<int, std::vector<int>>()> currentScale;

        void refresh();
        // Goes up by one on each refresh() call.
        int refreshes = 0;

        void paint (juce::Graphics& g) override;

    private:
        // Held by reference, so the engine must outlive this component.
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
    };
}
