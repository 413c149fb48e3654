/*
 * Turns a captured snapshot into one line of text and appends it to a file. The live-effects text
 * is picked by mask when the capture happens and handed to format later, which works because the
 * fixed set of texts is built once and shared. Formatting and file access allocate, so they belong
 * off the audio thread.
 */
#include "instrument/services/SoundLogLine.h"
#include "instrument/services/EventLog.h"

#include <array>
#include <cmath>

namespace zavo
{
    namespace
    {
        const char* yesNo (bool b) { return b ? "YES" : "no"; }

        const char* modeName (int32_t mode)
        {
            static const char* const names[] { "KEYS", "SEQ", "ARP" };
            // An out-of-range mode takes the nearest name, so 7 reads as ARP.
            return names[juce::jlimit (0, 2, static_cast<int> (mode))];
        }

        // Whole milliseconds, truncated toward zero; a value that is not a number reads as -1.
        juce::int64 wholeMs (double ms)
        {
            if (! std::isfinite (ms))
                return -1;
            // The clamp keeps the cast within 64 bits; 12.9 gives 12 and -0.7 gives 0.
            return static_cast<juce::int64> (juce::jlimit (-1.0e15, 1.0e15, ms));
        }
    }

    juce::String SoundLogLine::format (juce::Time time, const SoundSnapshot& s, const juce::String& liveFx,
                                       const juce::String& wrapper)
    {
        juce::String line;
        line << EventLog::timeStamp (time)
             << "  sound after silence  peak " << juce::String (s.peak, 3)
             << " | host playing " << yesNo (s.hostPlaying)
             << " | ZavoVST PLAY " << yesNo (s.clockRunning)
             << " | mode " << modeName (s.playMode)
             << " | midi in block " << s.midiEvents
             << " | ms since last midi " << juce::String (wholeMs (s.msSinceMidi))
             << " | seq step " << s.seqStep
             << " | drum step " << s.drumStep
             << " | roll " << s.roll
             << " | drum hits " << s.drumHits
             << " | ppq " << juce::String (s.ppq, 2)
             << " | bpm " << juce::String (s.bpm, 1);

        if (liveFx.isNotEmpty())
            line << " | live fx " << liveFx;

        line << " | wrapper " << wrapper << "\r\n";
        return line;
    }

    const juce::String& SoundLogLine::liveFxText (uint32_t mask) noexcept
    {
        // A function-local static is initialised once even when two threads arrive together; later
        // calls only index the array.
        static const auto texts = []
        {
            static const char* const names[] { "stutter ", "tape ", "gate ", "riser ", "fill " };
            std::array<juce::String, 32> t;
            // Index 5 has bits 0 and 2 set and becomes "stutter gate ".
            for (uint32_t m = 0; m < 32; ++m)
                for (uint32_t bit = 0; bit < 5; ++bit)
                    if ((m & (1u << bit)) != 0)
                        t[m] << names[bit];
            return t;
        }();
        // Higher bits are ignored, so the index stays within the array: 37 gives entry 5.
        return texts[mask & 31u];
    }

    juce::File SoundLogLine::file()
    {
        return EventLog::zavoFolder().getChildFile ("soundlog.txt");
    }

    void SoundLogLine::append (const juce::File& target, const juce::String& line)
    {
        // Needed on a first run, when the folder may not exist yet.
        target.getParentDirectory().createDirectory();
        target.appendText (line, false, false, "\r\n");
    }
}
