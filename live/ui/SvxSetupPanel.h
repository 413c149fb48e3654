#pragma once

#include "live/ui/SvxCtx.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace svx
{
    // The strip under the SWITCHER page that prepares the switcher for recording and streaming:
    // video mode, stream quality, destination (Streaming Bridge, this PC's relay, an own RTMP
    // server) and the recording file name. Every edit is kept in the switcher settings at once;
    // "NAAR ATEM STUREN" sends the choices, and every 500 ms a status line shows what the
    // switcher reports.
    class AtemSetupPanel : public juce::Component, public juce::Timer
    {
    public:
        explicit AtemSetupPanel (Ctx& c);
        ~AtemSetupPanel() override;

        // The stream qualities offered, in Mbit/s.
        static juce::Array<int> qualities();

        // A Streaming Bridge address as the RTMP URL the switcher streams to.
        static juce::String bridgeUrl (juce::String address);

        // Shows the chosen destination's URL and key in the editors (read-only for this PC).
        void loadDest();
        // Keeps the controls in the switcher settings (nothing while loadDest fills them).
        void store();
        // Sends the stored choices to the switcher and writes the outcome into resultLabel.
        void apply();

        // What the switcher currently reports, as the status line shows it.
        juce::String statusText() const;

        void resized() override;
        // Where the rows would leave the fields too narrow for their hints, three rows instead
        // of two; the height the panel needs at a width.
        static bool inThreeRows (int width);
        static int neededHeight (int width);
        void timerCallback() override;

        static constexpr int statusIntervalMs = 500;

        Ctx& ctx;
        juce::ComboBox videoModeBox;
        juce::ComboBox qualityBox;
        juce::ComboBox destBox;
        juce::TextEditor recNameEditor;
        juce::TextEditor urlEditor;
        juce::TextEditor keyEditor;
        juce::TextButton applyButton { "NAAR ATEM STUREN" };
        juce::Label statusLabel;
        juce::Label resultLabel;
        bool loading = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtemSetupPanel)
    };
}
