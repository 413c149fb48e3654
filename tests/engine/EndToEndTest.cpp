#include "tests/engine/CallbackFixture.h"

using zdaw::Clip;
using zdaw::Track;

namespace
{
    constexpr int block = 256;
    constexpr double tempo = 120.0;
    constexpr int samplesPerBar = 96000; // four beats at 120 BPM and 48 kHz

    Clip patternClip (int start, int len, int slot)
    {
        Clip clip;
        clip.start = start;
        clip.len = len;
        clip.slot = slot;
        return clip;
    }

    Clip beatNotes (int start, int len, int pitch, double length)
    {
        auto clip = patternClip (start, len, 0);
        clip.noteClip = true;
        for (double beat = 0.0; beat < len * 4.0; beat += 1.0)
            clip.notes.push_back ({ beat, length, pitch, 110 });
        return clip;
    }

    // A song of four instrument-played tracks and an audio track: a synth pattern clip and a
    // synth note clip, a drum pattern clip, a kick on every beat and a noise file. Every clip
    // ends by bar 2 and the audio clip cuts its four-second file at bar 1.
    class EndToEnd : public ztest::CallbackTest
    {
    protected:
        void SetUp() override
        {
            start (block);
            engine.bpm = tempo;

            auto& synth = *engine.addTrack (Track::instrumentKind, "SYNTH", 1);
            synth.instrument->slots.seqSlots[1] = "0 . 3 . 7 . 12 . 0 . 3 . 7 . 12 . L16";
            synth.clips = { patternClip (0, 1, 1), beatNotes (1, 1, 48, 0.5) };

            auto& drums = *engine.addTrack (Track::drumsKind, "DRUMS", 2);
            drums.clips = { patternClip (0, 2, 0) };

            auto& kick = *engine.addTrack (Track::kickKind, "KICK", 3);
            kick.clips = { beatNotes (0, 2, 36, 0.25) };

            const auto file = tempHome.home().getChildFile ("noise.wav");
            writeNoise (file, 4.0);
            auto& audio = *engine.addTrack (Track::audioKind, "AUDIO", 4);
            Clip clip;
            clip.start = 0;
            clip.len = 1;
            clip.file = file.getFullPathName();
            audio.clips = { clip };

            for (int i = 0; i < static_cast<int> (engine.tracks.size()); ++i)
                engine.syncTrack (i);
        }

        static void writeNoise (const juce::File& file, double seconds)
        {
            juce::AudioBuffer<float> noise (2, static_cast<int> (rate * seconds));
            juce::Random random (11);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample (c, i, 0.4f * (random.nextFloat() - 0.5f));
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
        }

        // Plays bars 0..3 from the start through the real-time callback.
        void play()
        {
            tapeL.clear();
            tapeR.clear();
            engine.position = 0.0;
            engine.playing = true;
            record (4 * samplesPerBar / block, block);
        }

        // The RMS of both channels over the samples from..to of the tape.
        double rms (int64_t from, int64_t to) const
        {
            double sum = 0.0;
            for (auto i = from; i < to; ++i)
                sum += double (tapeL[(size_t) i]) * tapeL[(size_t) i] + double (tapeR[(size_t) i]) * tapeR[(size_t) i];
            return std::sqrt (sum / double (2 * (to - from)));
        }

        double rmsOfBeat (double beat) const
        {
            const auto from = static_cast<int64_t> (beat * samplesPerBar / 4);
            return rms (from, from + samplesPerBar / 4);
        }

        void solo (int index)
        {
            for (size_t i = 0; i < engine.tracks.size(); ++i)
                engine.tracks[i]->solo = (static_cast<int> (i) == index);
        }
    };
}

// Every track alone, then the whole song: sound on every beat of its clips, and after its last
// clip only a tail that fades (no note, hit or sample starts again) and is gone within two bars.
TEST_F (EndToEnd, ArrangementPlaysThroughTheCallbackAndEndsWithItsClips)
{
    const struct
    {
        int track; // -1: all tracks
        int endBar;
        double level; // the least RMS of every beat inside the clips
    } cases[] = {
        { 0, 2, 0.03 }, // synth: pattern clip, then a note clip whose first note falls on the bar line
        { 1, 2, 0.05 }, // drums: pattern clip
        { 2, 2, 0.1 },  // kick: note clip
        { 3, 1, 0.05 }, // audio: the clip cuts its file
        { -1, 2, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        solo (c.track);
        play();

        for (int beat = 0; beat < 4 * c.endBar; ++beat)
            EXPECT_GT (rmsOfBeat (beat), c.level) << "beat " << beat;

        if (c.track >= 0)
        {
            const int64_t window = samplesPerBar / 64;
            const int64_t end = c.endBar * samplesPerBar;
            double previous = rms (end - window, end);
            for (auto from = end; from + window <= 4 * samplesPerBar; from += window)
            {
                const double now = rms (from, from + window);
                EXPECT_LE (now, previous * 1.05 + 1.0e-6) << "sound starts again at beat " << from * 4.0 / samplesPerBar;
                previous = now;
            }
        }
        EXPECT_LT (rmsOfBeat (15), 1.0e-3);
    }
}

// The same song rendered offline sounds like the live play: each beat within a few percent.
TEST_F (EndToEnd, OfflineRenderMatchesTheLivePlay)
{
    solo (-1);
    play();
    std::vector<double> live;
    for (int beat = 0; beat < 12; ++beat)
        live.push_back (rmsOfBeat (beat));

    engine.prepareOfflineRender();
    tapeL.clear();
    tapeR.clear();
    engine.renderOffline (0.0, 8.0, 8.0, [this] (const float* l, const float* r, int n)
    {
        tapeL.insert (tapeL.end(), l, l + n);
        tapeR.insert (tapeR.end(), r, r + n);
    });
    ASSERT_GE (tapeL.size(), (size_t) 4 * samplesPerBar - block);
    tapeL.resize ((size_t) 4 * samplesPerBar);
    tapeR.resize ((size_t) 4 * samplesPerBar);

    for (int beat = 0; beat < 12; ++beat)
        EXPECT_NEAR (rmsOfBeat (beat), live[(size_t) beat], 0.05 * live[(size_t) beat] + 1.0e-4) << "beat " << beat;
}
