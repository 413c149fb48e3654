#include "instrument/services/ReferenceTrack.h"

#include "platform/AudioFiles.h"

#include <cmath>
#include <new>

namespace zavo
{
    namespace
    {
        // Rates beyond any real audio file; a header claiming one is taken as unreadable rather than
        // asking for a buffer of that many frames per second.
        constexpr double highestRate = 768000.0;
    }

    juce::String ReferenceTrack::decode (const juce::File& file, Decoded& out)
    {
        // Through the guarded opener: a regular file (a FIFO would block for ever), a sane
        // header, and at most six minutes of what the file really holds.
        zplat::AudioLimits limits;
        limits.maxSeconds = 60.0 * 6.0;
        limits.maxRate = highestRate;
        zplat::DecodedAudio decoded;
        if (! zplat::decodeAudioFile (file, limits, decoded))
            return unreadableText;

        const auto rate = decoded.sampleRate;
        const int n = decoded.buffer.getNumSamples();
        if (n < static_cast<juce::int64> (rate))
            return tooShortText;

        auto buffer = std::move (decoded.buffer); // a mono file lands in both channels

        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
            {
                if (! std::isfinite (data[i]))
                    data[i] = 0.0f; // a damaged float file must not reach the outputs
                sum += static_cast<double> (data[i]) * data[i];
            }
        }
        const auto rms = std::sqrt (sum / (2.0 * static_cast<double> (n)));
        if (rms < 0.00001)
            return silentText;

        out.buffer = std::move (buffer);
        out.sampleRate = rate;
        out.rms = static_cast<float> (rms);
        out.name = file.getFileNameWithoutExtension();
        return {};
    }

    float ReferenceTrack::matchingGain (float programMeanSquare, float referenceRms) noexcept
    {
        auto programLevel = std::sqrt (std::max (0.0f, programMeanSquare));
        if (! (programLevel > 0.0001f))
            programLevel = 0.2f;
        const auto referenceLevel = referenceRms > 0.00001f ? referenceRms : 0.00001f;
        return juce::jlimit (0.05f, 4.0f, programLevel / referenceLevel);
    }
}
