/*
 * Swaps the process-wide HOME on construction and puts it back on destruction, and lets a waiting
 * test run the message loop in short slices.
 */
#include "TempHome.h"

#include <cstdlib>
#include <juce_events/juce_events.h>

namespace ztest
{
    TempHome::TempHome()
    {
        if (const char* old = std::getenv ("HOME"))
        {
            previousHome = old;
            hadHome = true;
        }
        // createTempFile() just picks an unused name; the folder exists only after
        // createDirectory().
        folder = juce::File::createTempFile ("zavo-home");
        folder.createDirectory();
        folder.getChildFile ("Documents").createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    TempHome::~TempHome()
    {
        if (hadHome)
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    bool pumpUntil (std::function<bool()> condition, int timeoutMs)
    {
        // The condition is asked before the clock, so it gets at least one try even with a timeout
        // of zero.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }
}
