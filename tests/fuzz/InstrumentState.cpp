#include "tests/fuzz/InstrumentChecks.h"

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

    zfuzz::checkInstrument (processor);
    // What the host keeps reads back as the same state.
    juce::MemoryBlock saved, again;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    processor.getStateInformation (again);
    ZFUZZ_CHECK (saved == again, juce::String ((int) saved.getSize()) + " / " + juce::String ((int) again.getSize()));
    return 0;
}
