#pragma once

#include <juce_core/juce_core.h>

// Stand-in for the interface translation until the text table lands: the same declarations,
// and every text comes back in Dutch as it stands. The translation replaces this header's
// declarations and TranslateStandIn.cpp.
namespace zdaw
{
    juce::String TR (const juce::String& text);
    juce::String TR (const char* text);
}
