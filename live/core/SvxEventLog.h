#pragma once

#include <juce_core/juce_core.h>

namespace svx::zavo
{
    static constexpr juce::int64 logSizeLimit = 204800;

    // Documents/Sorvantix/sorvantix-log.txt (nothing is created).
    juce::File logFile();

    // Appends "<local time>  <text>\r\n" to the module's event log under its own process-wide
    // lock, first halving a log of more than logSizeLimit bytes. Any thread; a log that cannot be
    // written is skipped without notice. Texts never hold secrets.
    void logEvent (const juce::String& text);
}
