#include "AudioFiles.h"

namespace zplat
{
    juce::int64 framesInFile (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto& format = reader.getFormatName();
        if (format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
            return reader.lengthInSamples;

        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * reader.bitsPerSample / 8;
        if (bytesPerFrame <= 0)
            return reader.lengthInSamples;
        return juce::jmin (reader.lengthInSamples, file.getSize() / bytesPerFrame);
    }
}
