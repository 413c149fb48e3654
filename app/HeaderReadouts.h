#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zdaw
{
    // The header's LCD readouts and painted controls as plain functions of engine values, so the
    // paint only formats what it reads and the rules can be checked without a window.
    namespace readouts
    {
        // Bar, beat and sixteenth of a position in beats: "001.1.01".
        juce::String position (double beats);

        // Minutes, seconds and tenths at a tempo (below 20 BPM counted as 20): "0:05.3". The
        // seconds are rounded to tenths first, so 59.96 s reads "1:00.0".
        juce::String time (double beats, double bpm);

        // The tempo with at most two decimals: "150", "128.5".
        juce::String tempo (double bpm);

        // The fourth readout: its label and value. While an offline render runs "EXPORT" with
        // the progress in percent, otherwise "LOOP" with its first and last bar, or "UIT".
        // The label is Dutch; the caller translates it (and "UIT" is translated here).
        struct Fourth
        {
            juce::String label, value;
        };
        Fourth fourth (bool offline, float progress, bool loopOn, int loopStart, int loopEnd);

        // The tempo a vertical LCD drag sets: 0.25 BPM a pixel (up raises), on the 0.25 grid,
        // within 40 .. 300.
        double dragTempo (double tempoAtDown, int yAtDown, int y);

        // The four LCD columns: label and value rectangles, and the value text size.
        struct LcdColumn
        {
            juce::Rectangle<float> label, value;
            float size = 22.0f;
        };
        std::array<LcdColumn, 4> lcdColumns (juce::Rectangle<int> lcd);

        // The master box's "MASTER" label row and its two level meters (left, right). The
        // meters are 8 px high, 3 px under the label and 4 px apart when the box has the room;
        // in a lower box, as the header's own, both share what is left above the box's bottom
        // padding, so the right meter never vanishes.
        struct MasterBox
        {
            juce::Rectangle<int> label;
            std::array<juce::Rectangle<int>, 2> meters;
        };
        MasterBox masterBox (juce::Rectangle<int> box);
    }

    // The instrument cards of the browser's first tab.
    struct InstrumentCard
    {
        const char* name;
        const char* description;
        int colourSlot; // palette slot (Palette::slot)
    };
    const std::array<InstrumentCard, 7>& instrumentCards();
}
