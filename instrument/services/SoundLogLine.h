#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

namespace zavo
{
    // What the block processing captures when the instrument's output becomes audible after more
    // than two seconds of silence; the sound-log timer writes it out on the message thread.
    struct SoundSnapshot
    {
        double peak = 0.0;
        double ppq = 0.0;          // beat position
        double bpm = 0.0;
        bool hostPlaying = false;
        bool clockRunning = false; // the instrument's own clock
        int32_t playMode = 0;      // 0 Keys, 1 Sequencer, 2 Arpeggiator
        int32_t midiEvents = 0;
        int32_t seqStep = -1;
        int32_t drumStep = -1;
        int32_t roll = -1;
        int32_t drumHits = 0;
        double msSinceMidi = 0.0;
    };

    // The diagnostic sound log "soundlog.txt": one line per capture, appended without a size limit.
    struct SoundLogLine
    {
        // The line for a capture, ending in "\r\n". liveFx is the text of the live effects held at
        // the capture (left out when empty); wrapper names the plug-in wrapper the instrument runs in.
        static juce::String format (juce::Time time, const SoundSnapshot& s, const juce::String& liveFx,
                                    const juce::String& wrapper);

        // Bits of the live effects held at a capture, in the order the log names them.
        enum LiveFx : uint32_t { stutter = 1, tape = 2, gate = 4, riser = 8, fill = 16 };

        // The live-effects text of a mask of LiveFx bits: "stutter ", "tape ", "gate ", "riser ",
        // "fill " for each bit set, in that order. The 32 texts are built on the first call and
        // shared afterwards, so the audio thread can assign one without allocating once a message
        // thread call has built them.
        static const juce::String& liveFxText (uint32_t mask) noexcept;

        // Documents/ZavoVST/soundlog.txt.
        static juce::File file();

        // Appends a formatted line to the file; failures are ignored. Message thread.
        static void append (const juce::File& target, const juce::String& line);
    };
}
