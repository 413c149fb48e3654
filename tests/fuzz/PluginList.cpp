/*
 * Checks that a plugin list the scan can load survives a save and a second load.
 */
#include "engine/device/PluginScan.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // load takes no path, so the input has to stand in the scan's own list file first.
    zdaw::PluginScan::listFile().replaceWithData (data, size);
    juce::KnownPluginList list;
    if (! zdaw::PluginScan::load (list))
        return 0;
    // What was read, saved and read again, is the same list.
    ZFUZZ_CHECK (zdaw::PluginScan::save (list));
    juce::KnownPluginList again;
    ZFUZZ_CHECK (zdaw::PluginScan::load (again));
    const auto written = list.createXml()->toString(), read = again.createXml()->toString();
    ZFUZZ_CHECK (read == written, zfuzz::firstDifference (read, written));
    return 0;
}
