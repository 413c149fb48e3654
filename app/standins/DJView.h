#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zdaw
{
    // The DJ decks page: built with the engine and never shown; the controller actions drive
    // the decks through button, hotCue and jog.
    class DJView : public juce::Component
    {
    public:
        explicit DJView (DawEngine& engine);
        ~DJView() override;

        std::function<juce::File()> browserFile;
        std::function<void (const juce::String&)> onStatus;

        // code 0 play/pause, 1 cue, 2 sync, 3 loop 4 beats, 4 loop 8 beats, 5 loop off, 6 load.
        void button (int deck, int code);
        void hotCue (int deck, int index, bool clear);
        void jog (int deck, int steps);

        void paint (juce::Graphics& g) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DJView)
    };
}
