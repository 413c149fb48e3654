#pragma once

#include "live/ui/SvxPage.h"

namespace svx
{
    // The MIDI tab: the MIDI inputs to open and the lamp output, the last message and the MIDI
    // clock's tempo, and one row per action to learn or clear its trigger.
    class MidiPage : public Page
    {
    public:
        struct Row
        {
            Row();
            juce::Label name, binding;
            juce::TextButton learnButton { "LEER" }, clearButton { "WIS" };
        };

        explicit MidiPage (Ctx& c);
        ~MidiPage() override;

        void resized() override;
        int minimumHeight (int width) const override;
        void refresh() override;
        void rebuildDevices();

        static juce::String helpText();

        juce::TextButton rescanButton { "OPNIEUW ZOEKEN" };
        juce::OwnedArray<juce::ToggleButton> inputToggles;
        juce::StringArray toggleIds;
        juce::StringArray outputIds;
        juce::ComboBox outputBox;
        juce::Label lastLabel, clockLabel, helpLabel, outputLabel;
        juce::Viewport viewport;
        juce::Component rowHolder;
        juce::OwnedArray<Row> rows;

        static constexpr double clockFreshMs = 1000.0;

    private:
        void outputChosen();
    };
}
