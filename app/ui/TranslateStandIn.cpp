#include "app/ui/Translate.h"

namespace zdaw
{
    juce::String TR (const juce::String& text) { return text; }
    juce::String TR (const char* text) { return juce::String::fromUTF8 (text); }
}
