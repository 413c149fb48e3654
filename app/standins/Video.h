#pragma once

#include "app/ui/PadButton.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zdaw
{
    // The video decoding thread "ZavoStudio video". Until video tracks play, it only waits.
    class VideoPlayer : public juce::Thread
    {
    public:
        explicit VideoPlayer (DawEngine& engine);
        ~VideoPlayer() override;

        void run() override;

        std::atomic<int> maxWidth { 960 };
        juce::CriticalSection lock;
        juce::Image frame;
        juce::String clipName;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPlayer)
    };

    // The video panel of the bottom area: its ten buttons, whose clicks the main window wires.
    class VideoPanel : public juce::Component
    {
    public:
        VideoPanel (DawEngine& engine, VideoPlayer& player);
        ~VideoPanel() override;

        enum ButtonIndex { add, montage, cut1, cut2, cut4, sound, back, forward, bigScreen, fit, numButtons };
        PadButton& button (int index) { return *buttons[index]; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::OwnedArray<PadButton> buttons;
        DawEngine& engine;
        VideoPlayer& player;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPanel)
    };
}
