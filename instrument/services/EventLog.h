#pragma once

#include <juce_core/juce_core.h>

namespace zavo
{
    // The instrument's event log "zavovst-log.txt", shared by every instance in the process and by
    // the switcher client and restreamer threads. Each line is the local time, two blanks and the
    // message; a log that has grown past logSizeLimit bytes is cut to its second half first.
    struct EventLog
    {
        static constexpr juce::int64 logSizeLimit = 204800;

        // Documents/ZavoVST of the current user, after trying to create it.
        static juce::File zavoFolder();

        // Appends one line to the given file under the process-wide log lock. Any thread;
        // failures are ignored.
        static void append (const juce::File& file, const juce::String& message);

        // "%Y-%m-%d %H:%M:%S" of the given local time, the format every log line starts with.
        static juce::String timeStamp (juce::Time time);
    };

    // Documents/ZavoVST/zavovst-log.txt.
    juce::File logFile();

    // Appends one line to the event log; callable from any thread except the audio thread.
    void logEvent (const juce::String& message);
}
