#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zdaw
{
    // One chapter of the built-in manual. The body is, character for character, the key of a
    // row of the interface text table, so that it is translated as a whole when shown.
    struct HelpChapter
    {
        juce::String title;
        juce::String body;
    };

    // The sixteen chapters in their fixed order ("SNEL STARTEN" to "SNELTOETSEN"), built once on
    // first use from the text table. Message thread only.
    const std::vector<HelpChapter>& helpChapters();
}
