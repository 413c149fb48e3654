#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zdaw
{
    class DawEngine;

    // What the MP4 export's still picture is drawn from: copied from the project, the look and
    // the window's photo on the message thread before the job starts, so the job reads nothing
    // of them.
    struct YouTubeStill
    {
        struct Band
        {
            juce::String name;
            int start = 0;
            int len = 0;
            juce::Colour colour;
        };

        juce::String title;
        double tempo = 120.0;
        int lastBar = 1;
        std::vector<Band> sections;
        juce::Colour accent;   // the palette's main accent: tempo line and played waveform
        juce::Image photo;     // a private copy; null draws the embedded default photo

        // The copy of the project's part (message thread); the caller adds accent and photo.
        static YouTubeStill fromProject (const DawEngine& engine);
    };

    // The picture of the MP4 export: a still made once (photo, title, tempo line, section strip,
    // dim waveform), and per frame the played waveform, the play head and the running time.
    namespace youtube
    {
        constexpr int width = 1920;
        constexpr int height = 1080;
        constexpr int fps = 25;
        constexpr int maxPeakSamples = 65536;   // of each waveform column's stretch, the first ones
        constexpr int maxSiblingNumber = 999;

        // The waveform band: 6 % in from the left, 70 % down, 88 % wide, 16 % high.
        juce::Rectangle<float> waveArea (int w, int h);

        // The still for a picture of w x h; peaks gets one value per pixel column of the
        // waveform band (the largest absolute sample of its stretch of the WAV; zeros when the
        // WAV does not open).
        juce::Image drawStill (const YouTubeStill& still, int w, int h, const juce::File& wav, std::vector<float>& peaks);

        // The frame at t seconds of a song of duration seconds: a copy of the still with the
        // waveform played so far, the play head and "m:ss  /  M:SS".
        juce::Image drawFrame (const juce::Image& still, double t, double duration, const std::vector<float>& peaks,
                               juce::Colour played);

        juce::String timeText (double t, double duration);

        // The MP4's name in the export folder: the first free "<name> YouTube x01" name with
        // ".mp4", then " (2)" .. " (999)" after it, then a unique name beside them. Never an
        // existing file, nor one that another export of this process is still writing (the name
        // stays claimed until release).
        juce::File destination (const juce::String& projectName);
        void release (const juce::File& mp4);
    }
}
