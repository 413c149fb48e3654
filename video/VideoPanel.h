#pragma once

#include "app/ui/PadButton.h"
#include "engine/DawEngine.h"
#include "video/VideoPlayer.h"
#include "video/VideoScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zdaw
{
    // The VIDEO panel of the bottom area: a screen on the player, the ten buttons of the video
    // tools (the main window wires their clicks) and a line of help.
    class VideoPanel : public juce::Component
    {
    public:
        VideoPanel (DawEngine& engine, VideoPlayer& player);
        ~VideoPanel() override;

        enum ButtonIndex { add, montage, cut1, cut2, cut4, sound, back, forward, bigScreen, fit, numButtons };
        PadButton& button (int index) { return *buttons[(size_t) index]; }

        // Where everything goes in bounds of this size: the screen at the left (16:9 of the
        // height, at most half the width), four rows of buttons beside it, the help below them.
        struct Layout
        {
            juce::Rectangle<int> screen;
            std::array<juce::Rectangle<int>, numButtons> buttons;
            juce::Rectangle<int> help;
        };
        static Layout computeLayout (juce::Rectangle<int> bounds);

        void paint (juce::Graphics& g) override;
        void resized() override;

        static const char* const helpText;

    private:
        std::array<std::unique_ptr<PadButton>, numButtons> buttons;
        DawEngine& engine;

    public:
        VideoScreen screen;

    private:
        juce::Rectangle<int> helpArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPanel)
    };
}
