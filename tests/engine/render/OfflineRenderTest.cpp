#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;

    class OfflineRender : public ztest::EngineTest
    {
    protected:
        void SetUp() override
        {
            engine.sampleRate = rate;
            engine.bpm = 120.0;
            engine.blockSize = 256;

            // An audio track with a one-bar clip of a 2 s noise file, on both sends.
            const auto file = tempHome.home().getChildFile ("noise.wav");
            juce::AudioBuffer<float> noise (2, (int) rate * 2);
            juce::Random random (3);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample (c, i, random.nextFloat() - 0.5f);
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
                ASSERT_NE (writer, nullptr);
                writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
            }

            auto* track = engine.addTrack (zdaw::Track::audioKind, "NOISE", 6);
            ASSERT_NE (track, nullptr);
            zdaw::Clip clip;
            clip.start = 0;
            clip.len = 1;
            clip.file = file.getFullPathName();
            track->clips.push_back (clip);
            track->sendA = 0.3f;
            track->sendB = 0.3f;
        }

        // Renders bar 0 with a one-beat tail on a job thread and returns the left channel.
        std::vector<float> renderJob()
        {
            std::vector<float> out;
            std::thread job ([&]
            {
                engine.renderOffline (0.0, 4.0, 1.0, [&] (const float* l, const float*, int n)
                {
                    out.insert (out.end(), l, l + n);
                });
            });
            job.join();
            return out;
        }
    };
}

TEST_F (OfflineRender, JobOwnsTheEngineAndRestoresTheTransport)
{
    engine.prepareOfflineRender();
    engine.position = 33.0;
    engine.playing = true;

    int blocks = 0, playingBlocks = 0;
    bool lockFree = false, offlineSeen = true;
    std::vector<float> progress;
    engine.renderOffline (0.0, 4.0, 2.0,
        [&] (const float*, const float*, int n)
        {
            EXPECT_EQ (n, 256);
            ++blocks;
            playingBlocks += engine.playheadPlaying.load() ? 1 : 0;
            offlineSeen = offlineSeen && engine.offline.load();
            if (engine.lock.tryEnter())
            {
                engine.lock.exit();
                lockFree = true;
            }
        },
        [&] (float p) { progress.push_back (p); });

    // 6 beats at 120 BPM = 3 s = 562.5 blocks of 256, rounded up; 4 beats of them playing.
    EXPECT_EQ (blocks, 563);
    EXPECT_EQ (playingBlocks, 375);
    EXPECT_FALSE (lockFree);
    EXPECT_TRUE (offlineSeen);
    EXPECT_FALSE (engine.offline.load());
    EXPECT_DOUBLE_EQ (engine.position.load(), 33.0);
    EXPECT_TRUE (engine.playing.load());
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 120.0);
    EXPECT_FLOAT_EQ (engine.offlineProgress.load(), 1.0f);
    ASSERT_FALSE (progress.empty());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_TRUE (engine.lock.tryEnter());
    engine.lock.exit();
}

TEST_F (OfflineRender, RendersAreRepeatableAndIgnoreWhatARenderBeforeLeftBehind)
{
    engine.prepareOfflineRender();
    const auto first = renderJob();

    // A live chunk in between fills the reverb, the delay and the master bus.
    std::vector<float> l (512), r (512);
    juce::MidiBuffer none;
    engine.playheadBeat = 1.0;
    engine.playheadPlaying = true;
    engine.renderChunk (l.data(), r.data(), 512, true, none);

    const auto second = renderJob();
    ASSERT_EQ (first.size(), second.size());
    EXPECT_EQ (first, second);

    float peak = 0.0f;
    for (const float x : first)
        peak = juce::jmax (peak, std::abs (x));
    EXPECT_GT (peak, 0.1f);
}

TEST_F (OfflineRender, TheJobPlaysThePreparedListsAndNeverRebuildsThem)
{
    // Without the message-thread preparation the track has no play list: the job renders silence
    // rather than decoding files or rebuilding lists itself.
    for (const float x : renderJob())
        ASSERT_EQ (x, 0.0f);

    engine.prepareOfflineRender();
    const auto prepared = renderJob();
    engine.tracks[0]->clips.clear(); // an edit the job must not pick up
    EXPECT_EQ (renderJob(), prepared);
}

TEST_F (OfflineRender, FollowsTheTempoMapAndPutsTheTempoBack)
{
    addSection (0, 1, 60.0);  // bar 0 at 60 BPM
    engine.prepareOfflineRender();
    engine.bpm = 140.0;

    std::vector<double> tempi;
    engine.renderOffline (0.0, 4.0, 0.0, [&] (const float*, const float*, int) { tempi.push_back (engine.bpm.load()); });
    ASSERT_FALSE (tempi.empty());
    EXPECT_DOUBLE_EQ (tempi.front(), 60.0);
    EXPECT_EQ (tempi.size(), 750u); // 4 s at 60 BPM in blocks of 256
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 140.0);
}
