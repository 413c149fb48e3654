#include "app/core/MidiMap.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static zdaw::MidiMap map;
    const auto file = zdaw::MidiMap::folder().getChildFile ("Fuzz.xml");
    file.replaceWithData (data, size);
    map.load ("Fuzz");
    return 0;
}
