#include "engine/DawEngine.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A project file opened by the engine: a finite tempo map, and a project that, written out and
// read again, writes out the same.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static zdaw::DawEngine engine;
    if (! engine.load (zfuzz::asFile ("song.zavodaw", data, size)))
        return 0;
    ZFUZZ_CHECK (zfuzz::within (engine.bpm.load(), 1.0, 1000.0), juce::String (engine.bpm.load()));
    for (const double beat : { 0.0, 1.0, 64.0, 4096.0 })
    {
        ZFUZZ_CHECK (zfuzz::within (engine.tempoAt (beat), 1.0, 1000.0), juce::String (engine.tempoAt (beat)));
        ZFUZZ_CHECK (zfuzz::within (engine.secondsBetween (0.0, beat), 0.0, 1.0e9), juce::String (engine.secondsBetween (0.0, beat)));
    }
    const auto written = engine.toXml();
    ZFUZZ_CHECK (written != nullptr && engine.fromXml (*written));
    const auto again = engine.toXml();
    ZFUZZ_CHECK (again->toString() == written->toString(), zfuzz::firstDifference (again->toString(), written->toString()));
    return 0;
}
