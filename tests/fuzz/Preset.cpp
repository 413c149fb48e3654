#include "instrument/PluginProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ZavoVSTProcessor processor;
    juce::String error;
    processor.loadUserPreset (zfuzz::asFile ("preset.zvp", data, size), error);
    return 0;
}
