/*
 * Appends steps to one process-wide list, dropping calls made off the message thread or without a
 * MessageManager.
 */
#include "live/core/SvxShutdownLog.h"

#include <juce_events/juce_events.h>

namespace svx::zavo
{
    juce::StringArray& shutdownLog()
    {
        static juce::StringArray log;
        return log;
    }

    void noteShutdown (const juce::String& step)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            shutdownLog().add (step);
    }
}
