/*
 * Loads decoded files into two decks, mixes the playing decks into the output and aligns one deck
 * with the other. A load gathers everything slow first and holds the lock just for the swap, so
 * rendering is barely held up. Positions, cue points and loops are kept in seconds of the file and
 * become frames only inside renderDeck. Page and renderer meet in the decks' atomics, and
 * rendering replaces values that are not finite before using them.
 */
#include "engine/dj/DJMixer.h"
#include "editors/core/TempoDetect.h"
#include "engine/dj/DJCueFile.h"

namespace zdaw
{
    DJMixer::DJMixer()
        : detectTempo (&zdaw::detectBpm)
    {
    }

    DJMixer::~DJMixer()
    {
        for (auto& d : decks)
        {
            d.sample.reset();
            d.name.clear();
            d.cueNames.clear();
            d.peaks.clear();
        }
    }

    std::vector<float> DJMixer::computePeaks (const juce::AudioBuffer<float>& buffer)
    {
        std::vector<float> peaks ((size_t) DJDeck::numPeaks, 0.0f);
        const auto frames = (juce::int64) buffer.getNumSamples();
        if (frames <= 0 || buffer.getNumChannels() < 1)
            return peaks;

        const float* data = buffer.getReadPointer (0);
        for (int i = 0; i < DJDeck::numPeaks; ++i)
        {
            // The product needs 64 bits: 2000 times the 10 million frames of a four-minute file
            // overflows an int. Each range ends where the next begins, so no frame is skipped.
            // With 1000 frames every other range is empty and its peak stays 0.
            const auto from = (int) ((juce::int64) i * frames / DJDeck::numPeaks);
            const auto to = (int) ((juce::int64) (i + 1) * frames / DJDeck::numPeaks);
            float peak = 0.0f;
            for (int f = from; f < to; ++f)
                peak = juce::jmax (peak, std::abs (data[f]));
            peaks[(size_t) i] = peak;
        }
        return peaks;
    }

    DJMixer::DeckContents DJMixer::readContents (std::shared_ptr<Sample> sample, const juce::File& file) const
    {
        DeckContents c;
        const auto cue = DJCueFile::read (file);

        if (cue.valid)
        {
            c.bpm = cue.bpm;
            c.firstBeat = cue.firstBeat;
            c.cues = cue.cues;
            c.cueNames = cue.cueNames;
        }

        // Also reached by a valid side file without a tempo: its cues are kept, but its first beat
        // gives way to the detected one, so that beat and tempo come from the same source.
        if (! cue.hasTempo())
        {
            double first = 0.0;
            const double detected = detectTempo != nullptr ? detectTempo (sample->buffer, sample->rate, first) : 0.0;
            c.bpm = std::isfinite (detected) && detected > 0.0 ? detected : 0.0;
            c.firstBeat = std::isfinite (first) && first > 0.0 ? first : 0.0;
        }

        c.peaks = computePeaks (sample->buffer);
        c.name = file.getFileNameWithoutExtension();
        // Moved last, since detection and peaks still read the buffer through it.
        c.sample = std::move (sample);
        return c;
    }

    bool DJMixer::load (int deckIndex, std::shared_ptr<Sample> sample, const juce::File& file,
                        juce::SpinLock& djLock, juce::String& logLine)
    {
        if (deckIndex < 0 || deckIndex > 1 || sample == nullptr)
            return false;

        auto& deck = decks[(size_t) deckIndex];
        // Stopped before the slow reading, so the old track does not play on while the new one is
        // prepared.
        deck.playing = false;

        auto contents = readContents (std::move (sample), file);
        logLine = juce::String ("DJ deck ") + (deckIndex == 0 ? "A" : "B") + ": " + file.getFileName()
                  + "  " + juce::String (contents.bpm, 2) + " BPM";

        {
            const juce::SpinLock::ScopedLockType sl (djLock);
            // Swapping only exchanges pointers, so no large buffer is copied or freed while the
            // lock is held.
            std::swap (deck.sample, contents.sample);
            std::swap (deck.name, contents.name);
            std::swap (deck.cueNames, contents.cueNames);
            std::swap (deck.peaks, contents.peaks);
            deck.bpm = contents.bpm;
            deck.firstBeat = contents.firstBeat;
            deck.cues = contents.cues;
            // The deck starts parked on its first beat, without a loop and at its original speed;
            // the pitch range, EQ and volume keep their settings.
            deck.position = contents.firstBeat;
            deck.cuePoint = contents.firstBeat;
            deck.loopStart = -1.0;
            deck.loopEnd = -1.0;
            deck.pitch = 0.0f;
            active = true;
        }

        // The previous contents (now in `contents`) are released here, outside the lock.
        return true;
    }

    float DJMixer::gainA (float x) noexcept
    {
        // The scale puts both decks at about 1.0 in the centre and one deck at 1.41 at its own
        // end. The squares of the two gains add up to 2 at every position.
        return std::cos (juce::MathConstants<float>::halfPi * x) * 1.41421f;
    }

    float DJMixer::gainB (float x) noexcept
    {
        return std::sin (juce::MathConstants<float>::halfPi * x) * 1.41421f;
    }

    void DJMixer::renderDecks (float* left, float* right, int n, double sampleRate) noexcept
    {
        const float x = juce::jlimit (0.0f, 1.0f, crossfader.load());
        renderDeck (decks[0], left, right, n, sampleRate, gainA (x));
        renderDeck (decks[1], left, right, n, sampleRate, gainB (x));
    }

    void DJMixer::renderDeck (DJDeck& deck, float* left, float* right, int n, double sampleRate, float gain) noexcept
    {
        const auto sample = deck.sample; // keeps the sample alive for the call
        if (sample == nullptr || ! deck.playing.load())
        {
            // A stopped deck's meter falls by a tenth per call instead of dropping to zero at
            // once.
            deck.meter = deck.meter.load() * 0.9f;
            return;
        }

        deck.updateFilters (sampleRate);

        const auto& buffer = sample->buffer;
        const int frames = buffer.getNumSamples();
        // Interpolation reads a frame and the one after it, so at least two are needed.
        if (frames < 2 || buffer.getNumChannels() < 1 || sampleRate <= 0.0 || sample->rate <= 0.0)
            return;

        const double fr = sample->rate;
        const float* ch0 = buffer.getReadPointer (0);
        const float* ch1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : ch0;

        // Values the page wrote that are not numbers play as their defaults.
        auto finiteOr = [] (auto v, decltype (v) fallback) { return std::isfinite (v) ? v : fallback; };
        double p = deck.position.load() * fr;
        // Source frames per output sample. Pitch 0.5 with range 0.08 gives speed 1.04; a 44100 Hz
        // file in a 48000 Hz output then advances 1.04 * 0.91875, about 0.956 frames.
        const double step = ((double) finiteOr (deck.pitch.load(), 0.0f) * finiteOr (deck.pitchRange.load(), 0.08f) + 1.0
                             + finiteOr (deck.nudge.load(), 0.0))
                            * fr / sampleRate;
        const float vol = finiteOr (deck.volume.load(), 0.85f);
        // Trim spans -12 to +12 dB around 0.5, so 0.75 gives +6 dB, about twice the level. Volume
        // is squared: 0.85 gives about 0.72.
        const double level = finiteOr (gain, 0.0f) * std::pow (10.0, (finiteOr (deck.trim.load(), 0.5f) - 0.5) * 24.0 / 20.0) * vol * vol;
        const double loopStart = deck.loopStart.load(), loopEnd = deck.loopEnd.load();
        const bool looping = loopStart >= 0.0 && loopStart < loopEnd;
        const double loopEndFrame = loopEnd * fr, loopLength = (loopEnd - loopStart) * fr;

        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // Subtracting the length rather than jumping to the start keeps the overshoot: in a
            // loop from 2 s to 4 s, 4.01 s becomes 2.01 s.
            if (looping && p >= loopEndFrame)
                p -= loopLength;

            // Must come before the cast to an index: a negative speed can run past the start, and
            // a position that is not finite has no valid index.
            if (! std::isfinite (p) || p < 0.0)
                p = 0.0;

            // The last frame has no successor to interpolate towards, so the deck stops there and
            // leaves the rest of the block as it was.
            if (p >= frames - 1)
            {
                deck.playing = false;
                break;
            }

            const auto i0 = (int) p;
            const double t = p - i0;
            const double l = ch0[i0] + (ch0[i0 + 1] - ch0[i0]) * t;
            const double r = ch1[i0] + (ch1[i0 + 1] - ch1[i0]) * t;
            const auto outL = (float) (level * deck.processStages (0, l));
            const auto outR = (float) (level * deck.processStages (1, r));
            left[i] += outL;
            right[i] += outR;
            peak = juce::jmax (peak, std::abs (outL), std::abs (outR));
            p += step;
        }

        deck.resetStagesIfBroken();
        // Stored in seconds, so the position does not depend on the output's sample rate.
        deck.position = p / fr;
        deck.meter = juce::jmax (0.9f * deck.meter.load(), peak);
    }

    void DJMixer::sync (int d)
    {
        if (d < 0 || d > 1)
            return;

        auto& deck = decks[(size_t) d];
        auto& other = decks[(size_t) (1 - d)];
        if (deck.bpm <= 0.0 || other.bpm <= 0.0)
            return;

        // The tempo the other deck is heard at, including its pitch and nudge.
        double t = other.bpm * ((double) other.pitch.load() * other.pitchRange.load() + 1.0 + other.nudge.load());
        // Prefers half or double time to an extreme pitch: against a deck at 85 BPM, 170 is
        // matched as 85.
        if (t / deck.bpm > 1.5)
            t /= 2.0;
        else if (deck.bpm / t > 1.5)
            t *= 2.0;

        const double range = deck.pitchRange.load();
        // Inverts the speed formula in renderDeck: a 125 BPM deck following 128 needs 1.024, which
        // is pitch 0.3 at range 0.08.
        if (range > 0.0)
            deck.pitch = (float) juce::jlimit (-1.0, 1.0, (t / deck.bpm - 1.0) / range);

        // Beat lengths use the files' own tempos without pitch, because positions count file time.
        const double bo = 60.0 / other.bpm, bd = 60.0 / deck.bpm;
        double x = std::fmod (other.position.load() - other.firstBeat, bo) / bo
                   - std::fmod (deck.position.load() - deck.firstBeat, bd) / bd;
        // Takes the shorter way round: with the other deck at 0.9 of a beat and this one at 0.1,
        // the difference 0.8 becomes -0.2, a move of 0.1 s back at 120 BPM.
        if (x > 0.5)
            x -= 1.0;
        else if (x < -0.5)
            x += 1.0;

        const double moved = deck.position.load() + x * bd;
        deck.position = moved > 0.0 ? moved : 0.0;
    }
}
