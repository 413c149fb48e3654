/*
 * Loads the input as a user preset into one processor kept across inputs, and checks it after each
 * load that succeeds.
 */
#include "tests/fuzz/InstrumentChecks.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ZavoVSTProcessor processor;
    juce::String error;
    if (processor.loadUserPreset (zfuzz::asFile ("preset.zvp", data, size), error))
        zfuzz::checkInstrument (processor);
    return 0;
}
