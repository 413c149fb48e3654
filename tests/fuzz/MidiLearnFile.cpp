#include "instrument/PluginProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// midilearn.xml: read at start, and merged again when a binding is saved.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ZavoVSTProcessor processor;
    const auto file = zfuzz::asFile ("midilearn.xml", data, size);
    processor.midiLearn.load (file);
    processor.midiLearn.save (file);
    return 0;
}
