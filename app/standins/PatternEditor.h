#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace zdaw
{
    // The step-pattern editor of the bottom area in its first form: it shows the selected track
    // and offers the refresh and callbacks the main window wires.
    class PatternEditor : public juce::Component
    {
    public:
        explicit PatternEditor (DawEngine& engine);
        ~PatternEditor() override;

        std::function<void (int)> onOpenInstrument;
        std::function<int()> currentClip;
        std::function<void (int)> onPickSample;
        std::function<void()> onChange;

        // Re-reads the engine's selected track and its clip.
        void refresh();
        int refreshes = 0;

        void paint (juce::Graphics& g) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditor)
    };
}
