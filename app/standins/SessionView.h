#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zdaw
{
    // The section launcher page in its first form.
    class SessionView : public juce::Component
    {
    public:
        explicit SessionView (DawEngine& engine);
        ~SessionView() override;

        // The extra text shown on a section's pad (the Resolume target), by section index.
        std::function<juce::String (int)> sectionTag;
        // The effect pad "RESOLUME LEEG" was pressed.
        std::function<void()> onBlackout;

        void paint (juce::Graphics& g) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionView)
    };
}
