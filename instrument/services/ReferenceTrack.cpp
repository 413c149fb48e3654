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
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->numChannels < 1 || ! (reader->sampleRate > 0.0)
            || reader->sampleRate > highestRate || reader->lengthInSamples < 0)
            return unreadableText;

        const auto rate = reader->sampleRate;
        const auto limit = static_cast<juce::int64> (rate * 60.0 * 6.0);
        const auto frames = std::min (zplat::framesInFile (*reader, file), limit);
        if (frames < static_cast<juce::int64> (rate))
            return tooShortText;

        const int n = static_cast<int> (frames);
        juce::AudioBuffer<float> buffer;
        try
        {
            buffer.setSize (2, n);
        }
        catch (const std::bad_alloc&)
        {
            return unreadableText;
        }
        buffer.clear();
        if (! reader->read (&buffer, 0, n, 0, true, true)) // a mono file lands in both channels
            return unreadableText;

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
