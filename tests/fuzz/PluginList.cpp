#include "engine/device/PluginScan.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zdaw::PluginScan::listFile().replaceWithData (data, size);
    juce::KnownPluginList list;
    zdaw::PluginScan::load (list);
    return 0;
}
