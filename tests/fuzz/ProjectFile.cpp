#include "engine/DawEngine.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A project file opened by the engine.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static zdaw::DawEngine engine;
    engine.load (zfuzz::asFile ("song.zavodaw", data, size));
    return 0;
}
