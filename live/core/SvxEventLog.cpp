#include "live/core/SvxEventLog.h"

#include "platform/Files.h"

namespace svx::zavo
{
    juce::File logFile()
    {
        return zplat::documentsFolder().getChildFile ("Sorvantix").getChildFile ("sorvantix-log.txt");
    }

    void logEvent (const juce::String& text)
    {
        // The module's own lock: the instrument's log has its own file and lock.
        static juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
        zplat::appendToLog (logFile(), juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S") + "  " + text + "\r\n",
                            logSizeLimit);
    }
}
