#include "platform/AudioFiles.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// The guarded audio opener; the first byte picks the file's name, and so its reader.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* names[] = { "in.wav", "in.aiff", "in.flac", "in.ogg" };
    const auto file = zfuzz::asFile (names[data[0] % 4], data + 1, size - 1);
    zplat::AudioLimits limits;
    limits.maxSeconds = 20.0;
    zplat::DecodedAudio decoded;
    if (! zplat::decodeAudioFile (file, limits, decoded))
        return 0;
    // Within the limits it was given: the rate, the channels, the length; two channels out.
    ZFUZZ_CHECK (zfuzz::within (decoded.sampleRate, limits.minRate, limits.maxRate), juce::String (decoded.sampleRate));
    ZFUZZ_CHECK (decoded.fileChannels >= 1 && decoded.fileChannels <= limits.maxChannels, juce::String (decoded.fileChannels));
    ZFUZZ_CHECK (decoded.buffer.getNumSamples() <= (int) std::ceil (limits.maxSeconds * decoded.sampleRate) + 1,
                 juce::String (decoded.buffer.getNumSamples()));
    ZFUZZ_CHECK (decoded.buffer.getNumSamples() == 0 || decoded.buffer.getNumChannels() == 2);
    return 0;
}
