#pragma once

#include "app/standins/Assistant.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zdaw
{
    // The song assistant page in its first form: the request, its key and scale choice, the
    // masked key field and the four functions the main window wires.
    class AIView : public juce::Component
    {
    public:
        explicit AIView (DawEngine& engine);
        ~AIView() override;

        std::function<void (const AISpec&, const juce::var&)> onGenerate;
        std::function<void (const juce::String&)> onStatus;
        std::function<void (const juce::String&)> onKeyChanged;
        std::function<juce::String()> getKey;
        AISpec spec;

        juce::TextEditor keyBox;
        juce::ComboBox keyChoice;
        juce::ComboBox scaleChoice;

        // Brings the controls in line with `spec` without change notifications.
        void refresh();

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AIView)
    };
}
