#include "tests/engine/CallbackFixture.h"
#include "tests/engine/TestClips.h"
#include "tests/engine/JackServer.h"

using zdaw::Clip;
using zdaw::Track;

namespace
{
    constexpr int block = 256;
    constexpr double tempo = 120.0;
    constexpr int samplesPerBar = 96000; // four beats at 120 BPM and 48 kHz

    using ztest::patternClip;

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

//==============================================================================
// The same song once through a real, paced device: JACK on a private server with the dummy back-end.
TEST_F (EndToEnd, PlaysThroughARealDevice)
{
    const auto name = "zavo-song-" + juce::String (getpid());
    const ztest::ScopedEnv noStart ("JACK_NO_START_SERVER", "1");
    const ztest::ScopedEnv server ("JACK_DEFAULT_SERVER", name);
    const auto serverLog = tempHome.home().getChildFile ("jackd.log");
    ztest::JackServer jack (name, serverLog);
    ASSERT_TRUE (jack.failure().isEmpty()) << jack.failure();
    if (! jack.started())
        GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE (ztest::JackServer::waitUntilReady()) << serverLog.loadFileAsString();

    // Twice the tempo, so the song and its tails pass in four seconds.
    engine.bpm = 2.0 * tempo;
    engine.position = 0.0;
    solo (-1);

    const auto stored = juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                        "audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/>");
    engine.startAudio (stored.get());
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getTypeName(), "JACK");
    ASSERT_TRUE (ztest::pumpUntil ([device] { return device->isPlaying(); }));

    // The loudest meter reading of every track in each beat, polled while the song plays.
    constexpr int beats = 16;
    const auto count = engine.tracks.size();
    std::vector<std::array<float, beats>> loudest (count);
    std::array<float, beats> master {};
    for (auto& row : loudest)
        row.fill (0.0f);

    engine.playing = true;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    while (engine.position.load() < beats && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const int beat = juce::jlimit (0, beats - 1, static_cast<int> (engine.position.load()));
        for (size_t t = 0; t < count; ++t)
            loudest[t][(size_t) beat] = std::max (loudest[t][(size_t) beat], engine.tracks[t]->meterL.load());
        master[(size_t) beat] = std::max (master[(size_t) beat], engine.masterPeakL.load());
        juce::Thread::sleep (2);
    }
    engine.playing = false;
    engine.deviceManager.closeAudioDevice();
    ASSERT_GE (engine.position.load(), beats) << "the device callback did not keep pace";

    const struct
    {
        const char* track;
        int endBeat;
        bool sharpEnd; // no tail to speak of after the last clip
    } expected[] = { { "SYNTH", 8, true }, { "DRUMS", 8, false }, { "KICK", 8, false }, { "AUDIO", 4, true } };

    for (size_t t = 0; t < count; ++t)
    {
        const auto& e = expected[t];
        SCOPED_TRACE (e.track);
        const auto& row = loudest[t];
        for (int beat = 0; beat < e.endBeat; ++beat)
            EXPECT_GT (row[(size_t) beat], 0.02f) << "beat " << beat;
        if (e.sharpEnd)
        {
            // Meters fall by 0.9 every chunk: two beats at this tempo take them below 1e-4.
            for (int beat = e.endBeat + 2; beat < beats; ++beat)
                EXPECT_LT (row[(size_t) beat], 1.0e-4f) << "beat " << beat;
        }
        EXPECT_LT (row[beats - 1], 0.25f * row[(size_t) e.endBeat - 1]);
    }

    for (int beat = 0; beat < 8; ++beat)
        EXPECT_GT (master[(size_t) beat], 0.05f) << "master, beat " << beat;
    EXPECT_LT (master[beats - 1], 0.25f * master[7]);
}
