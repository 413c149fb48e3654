#include "engine/DawEngine.h"

#include "platform/Files.h"

namespace zdaw
{
    std::shared_ptr<Sample> DawEngine::loadSample (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        if (const auto found = sampleCache.find (path); found != sampleCache.end())
            return found->second;

        // Only existing regular files are opened: a FIFO or device named in a project would block
        // or feed endless data.
        if (! zplat::isRegularFile (file))
            return {};

        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (file));
        if (reader == nullptr || ! std::isfinite (reader->sampleRate) || reader->sampleRate <= 0.0
            || reader->numChannels < 1)
            return {};

        const auto n = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 600.0));
        if (n <= 15)
            return {};

        auto sample = std::make_shared<Sample>();
        sample->path = path;
        sample->name = file.getFileNameWithoutExtension();
        sample->rate = reader->sampleRate;
        sample->buffer.setSize (2, n);
        sample->buffer.clear();
        if (! reader->read (&sample->buffer, 0, n, 0, true, reader->numChannels > 1))
            return {};
        if (reader->numChannels == 1)
            sample->buffer.copyFrom (1, 0, sample->buffer, 0, 0, n);
        sample->seconds = n / sample->rate;

        sample->peaks.assign ((size_t) samplePeakCount, 0.0f);
        if (! sample->buffer.hasBeenCleared())
        {
            for (int i = 0; i < samplePeakCount; ++i)
            {
                const auto a = (int) ((juce::int64) i * n / samplePeakCount);
                auto b = (int) ((juce::int64) (i + 1) * n / samplePeakCount);
                if (b <= a)
                    b = a + 1;
                float peak = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    peak = juce::jmax (peak, sample->buffer.getMagnitude (ch, a, b - a));
                sample->peaks[(size_t) i] = peak;
            }
        }

        sampleCache[path] = sample;
        return sample;
    }
}
