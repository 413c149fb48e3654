/*
 * Appends time-stamped lines to a log file, one writer at a time. logEvent picks the standard file
 * and append does the work, so the same lock covers every file passed in.
 */
#include "instrument/services/EventLog.h"

#include "platform/Files.h"

namespace zavo
{
    namespace
    {
        juce::CriticalSection& logLock()
        {
            // Created on first use, so it is ready whenever the first line is logged.
            static juce::CriticalSection lock;
            return lock;
        }
    }

    juce::File EventLog::zavoFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ZavoVST");
        folder.createDirectory();
        return folder;
    }

    juce::String EventLog::timeStamp (juce::Time time)
    {
        return time.formatted ("%Y-%m-%d %H:%M:%S");
    }

    void EventLog::append (const juce::File& file, const juce::String& message)
    {
        // Taken before the time is read, so a thread that had to wait stamps its line with the
        // moment of writing.
        const juce::ScopedLock sl (logLock());
        zplat::appendToLog (file, timeStamp (juce::Time::getCurrentTime()) + "  " + message + "\r\n", logSizeLimit);
    }

    juce::File logFile()
    {
        return EventLog::zavoFolder().getChildFile ("zavovst-log.txt");
    }

    void logEvent (const juce::String& message)
    {
        EventLog::append (logFile(), message);
    }
}
