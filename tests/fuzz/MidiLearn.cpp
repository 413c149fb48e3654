#include "assistant/core/AIMemory.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A Standard MIDI File handed to the song assistant to learn motifs from.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = zfuzz::asFile ("x.mid", data, size);
    zdaw::AIMemory memory;
    juce::String report;
    (void) memory.learnMidi (file, "HARD", report);
    return 0;
}
