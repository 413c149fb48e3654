#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ztest
{
    // Paints the component at the given size into an image and returns it. When the environment
    // variable ZAVO_SNAPSHOT_DIR names a folder (scripts/snapshots sets it), the picture is also
    // written there as NAME.png for people to look at; otherwise nothing is written.
    juce::Image saveSnapshot (juce::Component& component, const juce::String& name, int width, int height);

    // The folder snapshots go to, or an empty File when ZAVO_SNAPSHOT_DIR is not set.
    juce::File snapshotFolder();

    // Whether two pictures have the same size and the same pixels, to the bit (their pixel
    // formats compared as colours).
    bool samePixels (const juce::Image& a, const juce::Image& b);
}
