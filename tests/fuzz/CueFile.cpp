#include "engine/dj/DJCueFile.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A deck's .zavocue side file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto audio = zfuzz::home().getChildFile ("track.wav");
    zdaw::DJCueFile::fileFor (audio).replaceWithData (data, size);
    const auto cue = zdaw::DJCueFile::read (audio);
    // What is not finite or out of range counts as not given.
    ZFUZZ_CHECK (zfuzz::within (cue.bpm, 0.0, zdaw::DJCueFile::maxBpm) && zfuzz::within (cue.firstBeat, 0.0, DBL_MAX),
                 juce::String (cue.bpm) + " " + juce::String (cue.firstBeat));
    ZFUZZ_CHECK (cue.numCues >= 0 && cue.numCues <= (int) cue.cues.size(), juce::String (cue.numCues));
    for (const double sec : cue.cues)
        ZFUZZ_CHECK (sec == -1.0 || zfuzz::within (sec, 0.0, DBL_MAX), juce::String (sec));
    return 0;
}
