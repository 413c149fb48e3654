#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    class DawEngine;
}

namespace zdaw::standin
{
    // What every page that is not built yet draws: the page's panel in the theme's colours with
    // its name, so the window is complete and each page can be told apart.
    void paintPage (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                    const juce::String& detail = {});

    // The name of the engine's selected track, or empty.
    juce::String selectedTrackName (const DawEngine& engine);
}
