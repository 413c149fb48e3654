#include "instrument/PluginProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// midilearn.xml: read at start, and merged again when a binding is saved.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ZavoVSTProcessor processor;
    const auto file = zfuzz::asFile ("midilearn.xml", data, size);
    for (auto& entry : processor.learnMap)
        entry = -1;
    processor.midiLearn.load (file);
    // Every binding names one of the instrument's parameters; saved and read again, the same map.
    std::vector<int> bound;
    for (const auto& entry : processor.learnMap)
    {
        ZFUZZ_CHECK (entry.load() >= -1 && entry.load() < processor.getParameters().size(), juce::String (entry.load()));
        bound.push_back (entry.load());
    }
    processor.midiLearn.save (file);
    for (auto& entry : processor.learnMap)
        entry = -1;
    processor.midiLearn.load (file);
    for (size_t cc = 0; cc < bound.size(); ++cc)
        ZFUZZ_CHECK (processor.learnMap[cc].load() == bound[cc], "cc " + juce::String ((int) cc));
    return 0;
}
