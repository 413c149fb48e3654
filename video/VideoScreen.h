#pragma once

#include "video/VideoPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    // Paints the player's latest frame 30 times a second: on the VIDEO panel with rounded corners,
    // a frame border and a caption with the clip's name and time, in the big-screen window edge to
    // edge. Without a frame it says so.
    class VideoScreen : public juce::Component, private juce::Timer
    {
    public:
        VideoScreen (VideoPlayer* player, bool bigScreen);
        ~VideoScreen() override;

        void paint (juce::Graphics& g) override;
        // Sets the player's decode width to this width, 320 .. 1920.
        void resized() override;

        // The caption's time: minutes, then the seconds with two decimals padded to "05.25".
        static juce::String timeText (double seconds);

        const bool bigScreen;
        VideoPlayer* const player;

        static constexpr int minDecodeWidth = 320;
        static constexpr int maxDecodeWidth = 1920;

    private:
        void timerCallback() override { repaint(); }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoScreen)
    };
}
