#include "instrument/PluginProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A host handing the instrument a saved state: as given, and wrapped the way states are stored.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ZavoVSTProcessor processor;
    processor.setStateInformation (data, (int) size);

    juce::MemoryOutputStream wrapped;
    wrapped.writeInt (0x21324356);
    wrapped.writeInt ((int) size + 1);
    wrapped.write (data, size);
    wrapped.writeByte (0);
    processor.setStateInformation (wrapped.getData(), (int) wrapped.getDataSize());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
