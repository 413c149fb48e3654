#include "instrument/services/Gift.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A program file carrying the input as its gift payload.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto program = zfuzz::home().getChildFile ("program.bin");
    if (! program.existsAsFile())
        program.replaceWithText ("a program's own bytes");
    const auto gift = zfuzz::home().getChildFile ("gift.bin");
    ZFUZZ_CHECK (zavo::gift::writeWithPayload (program, gift, juce::MemoryBlock (data, size)));
    // The program's bytes come back whole, and the payload as long as it was (an empty one
    // leaves a trailer that says nothing).
    juce::int64 length = 0;
    const auto clean = zavo::gift::cleanSize (gift, &length);
    ZFUZZ_CHECK (size == 0 || (clean == program.getSize() && length == (juce::int64) size), juce::String (clean) + " " + juce::String (length));
    const auto info = zavo::gift::read (gift);
    ZFUZZ_CHECK (! info.background.isValid() || (info.background.getWidth() <= 16384 && info.background.getHeight() <= 16384));
    return 0;
}
