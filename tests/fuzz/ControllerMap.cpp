#include "app/core/MidiMap.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static zdaw::MidiMap map;
    const auto file = zdaw::MidiMap::folder().getChildFile ("Fuzz.xml");
    file.replaceWithData (data, size);
    map.load ("Fuzz");
    // Saved under its name and loaded again: the same bindings, in the same order, and nothing
    // written outside the map folder.
    const auto bindings = map.getBindings();
    const zfuzz::WrittenFiles written;
    ZFUZZ_CHECK (map.save());
    ZFUZZ_CHECK (map.load ("Fuzz"));
    ZFUZZ_CHECK (map.getBindings() == bindings, juce::String ((int) map.getBindings().size()) + " / " + juce::String ((int) bindings.size()));
    const auto stray = written.outside ({ zdaw::MidiMap::folder() });
    ZFUZZ_CHECK (stray.isEmpty(), stray);
    return 0;
}
