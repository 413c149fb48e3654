#include "instrument/services/EventLog.h"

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

        if (file.getSize() > logSizeLimit)
        {
            // The older half goes, cut in bytes so a damaged log (text that is not UTF-8) is
            // never read as a string; the cut may fall inside a line, whose rest stays first.
            juce::MemoryBlock bytes;
            if (file.loadFileAsData (bytes))
            {
                const auto half = bytes.getSize() / 2;
                juce::TemporaryFile temp (file);
                if (temp.getFile().replaceWithData (static_cast<const char*> (bytes.getData()) + half, bytes.getSize() - half))
                    temp.overwriteTargetFileWithTemporary();
            }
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
