#include "engine/dj/DJCueFile.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A deck's .zavocue side file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto audio = zfuzz::home().getChildFile ("track.wav");
    zdaw::DJCueFile::fileFor (audio).replaceWithData (data, size);
    (void) zdaw::DJCueFile::read (audio);
    return 0;
}
