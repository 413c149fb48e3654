#include "project/MidiFiles.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A MIDI file as the import reads it, and its parts turned into notes.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zdaw::MidiFiles::FileContents contents;
    if (! zdaw::MidiFiles::parse (data, size, "Fuzz", contents))
        return 0;
    ZFUZZ_CHECK (zfuzz::finite (contents.tempo) && contents.tempo >= 0.0 && zfuzz::finite (contents.ticksPerSecond));
    for (const auto& part : contents.parts)
    {
        ZFUZZ_CHECK (part.channel >= 1 && part.channel <= 16, juce::String (part.channel));
        for (const auto& n : part.notes)
            ZFUZZ_CHECK (n.on >= 0 && n.on <= 0x7fffffff && (n.off == -1 || (n.off >= n.on && n.off <= 0x7fffffff)) && n.pitch >= 0
                             && n.pitch <= 127 && n.vel >= 0 && n.vel <= 127,
                         juce::String (n.on) + " " + juce::String (n.off) + " " + juce::String (n.pitch) + " " + juce::String (n.vel));
        // In beats: finite, none before the start, none shorter than the shortest.
        for (const auto& n : zdaw::MidiFiles::partNotes (part, contents, 120.0))
            ZFUZZ_CHECK (zfuzz::within (n.start, 0.0, 1.0e12) && zfuzz::within (n.len, 0.02 - 1.0e-9, 1.0e12),
                         juce::String (n.start) + " " + juce::String (n.len));
    }
    return 0;
}
