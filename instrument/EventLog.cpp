/*
 * Appends time-stamped lines to text files, creating the folder and halving an oversized file
 * first, all under one lock shared by the process; logEvent sends a message this way to the log in
 * the documents folder.
 */
#include "instrument/EventLog.h"

namespace zavo
{
    namespace
    {
        juce::CriticalSection& logLock()
        {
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
        const juce::ScopedLock sl (logLock());

        file.getParentDirectory().createDirectory();

        // The size is tested before the new line goes in, so the file can exceed the limit until
        // the next append.
        if (file.getSize() > logSizeLimit)
        {
            // The cut may fall inside a line; the rest of that line stays as the first line.
            const auto text = file.loadFileAsString();
            // Keeps the newer half: 1001 characters are cut at 500, leaving the last 501.
            file.replaceWithText (text.substring (text.length() / 2), false, false, "\r\n");
        }

        file.appendText (timeStamp (juce::Time::getCurrentTime()) + "  " + message + "\r\n", false, false, "\r\n");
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
