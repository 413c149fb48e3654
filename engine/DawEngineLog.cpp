/*
 * Appends timestamped messages to one text file, creating its folder on demand and starting afresh
 * once the size limit is passed.
 */
#include "DawEngine.h"

#include "platform/Files.h"

namespace zdaw
{
    juce::File DawEngine::logFile()
    {
        return zplat::documentsFolder().getChildFile ("ZavoStudio").getChildFile ("zavostudio-log.txt");
    }

    void DawEngine::log (const juce::String& message)
    {
        // Static, so threads logging at once share it and cannot interleave size check, deletion
        // and append.
        static juce::CriticalSection logLock;
        const juce::ScopedLock sl (logLock);

        const auto file = logFile();
        file.getParentDirectory().createDirectory();
        if (file.getSize() > logSizeLimit)
            file.deleteFile();

        // Every line ending of the message becomes CR LF.
        const auto body = message.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
        const auto line = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S") + "  " + body + "\r\n";

        // Opens positioned at the end of an existing file; if opening fails, the message is
        // dropped.
        juce::FileOutputStream out (file);
        if (out.openedOk())
            out.writeText (line, false, false, nullptr);
    }
}
