#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ztest
{
    // Whether condition holds within ms milliseconds, asked every 20 ms from this thread (for
    // services on threads of their own; pumpUntil serves the message thread).
    inline bool waitFor (const std::function<bool()>& condition, int ms)
    {
        for (int waited = 0; waited < ms; waited += 20)
        {
            if (condition())
                return true;
            juce::Thread::sleep (20);
        }
        return condition();
    }
}
