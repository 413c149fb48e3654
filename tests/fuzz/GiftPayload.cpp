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
    zavo::gift::writeWithPayload (program, gift, juce::MemoryBlock (data, size));
    (void) zavo::gift::read (gift);
    return 0;
}
