#pragma once

#include <juce_core/juce_core.h>

namespace svx::zavo
{
    // Records, in order, the shutdown steps of the module's services taken on the message thread
    // (tests read it to check the order).
    juce::StringArray& shutdownLog();
    void noteShutdown (const juce::String& step);
}
