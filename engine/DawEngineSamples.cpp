#include "engine/DawEngine.h"

#include "platform/AudioFiles.h"
#include "platform/Files.h"

namespace zdaw
{
    std::shared_ptr<Sample> DawEngine::loadSample (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        if (const auto found = sampleCache.find (path); found != sampleCache.end())
            return found->second;

        auto sample = decodeSample (file);
        if (sample == nullptr)
            return {};
        sampleCache[path] = sample;
        if (cachedSampleBytes() > sampleCacheBudget)
            trimSampleCache();   // the new sample is held here, so it stays
        return sample;
    }

    std::shared_ptr<Sample> DawEngine::decodeSample (const juce::File& file)
    {
        // Through the guarded opener: regular files only (a FIFO or device named in a project
        // would block or feed endless data), sane headers, and no more frames than the file
        // really holds, cut at 600 seconds.
        zplat::AudioLimits limits;
        limits.maxSeconds = 600.0;
        limits.maxRate = maxSampleRate;
        zplat::DecodedAudio decoded;
        if (! zplat::decodeAudioFile (file, limits, decoded))
            return {};

        const auto n = decoded.buffer.getNumSamples();
        if (n <= 15)
            return {};

        auto sample = std::make_shared<Sample>();
        sample->path = file.getFullPathName();
        sample->name = file.getFileNameWithoutExtension();
        sample->rate = decoded.sampleRate;
        sample->buffer = std::move (decoded.buffer);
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
        return sample;
    }

    void DawEngine::trimSampleCache()
    {
        // A count of one means only the cache holds the sample. Nothing else can take a new share
        // meanwhile: every share is handed out here on the message thread, and the audio thread
        // only ever lets go of its shares, so the memory is freed here and never there.
        for (auto it = sampleCache.begin(); it != sampleCache.end();)
        {
            if (it->second == nullptr || it->second.use_count() == 1)
                it = sampleCache.erase (it);
            else
                ++it;
        }
    }

    juce::int64 DawEngine::cachedSampleBytes() const
    {
        juce::int64 total = 0;
        for (const auto& entry : sampleCache)
            if (entry.second != nullptr)
                total += (juce::int64) entry.second->buffer.getNumChannels() * entry.second->buffer.getNumSamples()
                             * (juce::int64) sizeof (float)
                         + (juce::int64) (entry.second->peaks.size() * sizeof (float));
        return total;
    }

    Track* DawEngine::addAudioClip (int trackIndex, const juce::File& file, int bar)
    {
        const auto sample = loadSample (file);
        if (sample == nullptr)
            return nullptr;

        Track* track = nullptr;
        int index = trackIndex;
        if (trackIndex >= 0 && trackIndex < (int) tracks.size()
            && tracks[(size_t) trackIndex]->kind == Track::audioKind)
        {
            track = tracks[(size_t) trackIndex].get();
        }
        else
        {
            track = addTrack (Track::audioKind, sample->name.toUpperCase().substring (0, 16), 6);
            index = (int) tracks.size() - 1;
        }

        // The file's length in bars at the current tempo; a file at most 0.02 bar past a whole
        // number of bars gets that number.
        const double barsLong = sample->seconds * bpm.load() / 60.0 * 0.25 - 0.02;
        const double wholeBars = std::isfinite (barsLong) ? std::ceil (juce::jlimit (1.0, 1.0e6, barsLong)) : 1.0;

        Clip clip;
        clip.start = juce::jmax (0, bar);
        clip.len = juce::jmax (1, (int) wholeBars);
        clip.file = sample->path;
        track->clips.push_back (std::move (clip));

        syncTrack (index);
        return track;
    }

    bool DawEngine::canPreview (const juce::File& file)
    {
        return file.hasFileExtension ("wav;aif;aiff;flac;mp3;ogg") && file.getSize() <= previewSizeLimit;
    }

    void DawEngine::previewFile (const juce::File& file)
    {
        playPreview (canPreview (file) ? loadSample (file) : nullptr);
    }

    void DawEngine::playPreview (std::shared_ptr<Sample> sample)
    {
        std::shared_ptr<Sample> previous;
        {
            const juce::SpinLock::ScopedLockType sl (previewLock);
            previous = std::move (preview);
            preview = std::move (sample);
            previewPos = 0.0;
        }
        previous.reset();

        // The files auditioned before are no longer kept unless something else plays them.
        trimSampleCache();
    }

    void DawEngine::stopPreview()
    {
        std::shared_ptr<Sample> previous;
        {
            const juce::SpinLock::ScopedLockType sl (previewLock);
            previous = std::move (preview);
        }
    }
}
