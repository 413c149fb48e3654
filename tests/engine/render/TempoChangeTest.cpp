#include "tests/engine/CallbackFixture.h"
#include "tests/support/StubProcessor.h"

#include <cmath>

// The transport under tempo changes and loops, through the real audio callback: audio clips that
// keep their file position continuous across tempo steps and ramps, the tempo of the sub-block
// after a loop wrap, and launches on section loops shorter than the launch grid.

namespace
{
    using ztest::CallbackTest;

    constexpr double rate = 48000.0;

    // A stereo file at the device rate whose frame f holds the value f on both channels, so a
    // rendered sample reads the file position it was taken from.
    std::shared_ptr<zdaw::Sample> counterSample (int frames)
    {
        auto s = std::make_shared<zdaw::Sample>();
        s->buffer.setSize (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < frames; ++f)
                s->buffer.setSample (c, f, (float) f);
        s->rate = rate;
        s->seconds = frames / rate;
        return s;
    }

    // An insert that keeps what its track rendered, sub-block after sub-block.
    class TapeInsert : public ztest::StubProcessor<juce::AudioPluginInstance>
    {
    public:
        explicit TapeInsert (std::vector<float>& t) : StubProcessor ("Tape", false), tape (t) {}

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            const float* l = buffer.getReadPointer (0);
            tape.insert (tape.end(), l, l + buffer.getNumSamples());
        }

        using StubProcessor::processBlock;

        void fillInPluginDescription (juce::PluginDescription&) const override {}

        std::vector<float>& tape;
    };

    class TempoChange : public CallbackTest
    {
    protected:
        // An audio track with one clip of the counter file from startBeat to endBeat.
        zdaw::Track& clipTrack (double startBeat, double endBeat)
        {
            auto& track = appendTrack (zdaw::Track::audioKind, "AUDIO");
            track.vol = 0.0f;   // the mix is not looked at: the track's own render is
            track.inserts.push_back (std::make_unique<TapeInsert> (tape));
            zdaw::PlayClip clip;
            clip.startBeat = startBeat;
            clip.endBeat = endBeat;
            clip.sample = counterSample ((int) rate * 40);
            track.playClips.push_back (clip);
            return track;
        }

        // Seconds from beat a to beat b at the map's tempo, summed in small steps.
        double secondsThroughTheMap (double a, double b)
        {
            constexpr int steps = 200000;
            const double h = (b - a) / steps;
            double seconds = 0.0;
            for (int i = 0; i < steps; ++i)
                seconds += h * 60.0 / engine.tempoAt (a + (i + 0.5) * h);
            return seconds;
        }

        // Plays `blocks` blocks of n samples; `tape` gets what the clip track rendered.
        void play (int blocks, int n)
        {
            tape.clear();
            tape.reserve ((size_t) (blocks * n));
            for (int b = 0; b < blocks; ++b)
                runBlock (n);
        }

        std::vector<float> tape;
    };
}

TEST_F (TempoChange, AudioClipKeepsItsFilePositionContinuousAcrossTempoStepsAndRamps)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<double, 4>> sections; // start bar, bars, bpm, bpm at the end
        double clipStart;
    };
    const Case cases[] = {
        { "step 120 to 140", { { 0, 4, 120.0, 0.0 }, { 4, 4, 140.0, 0.0 } }, 2.0 },
        { "ramp 120 to 140", { { 0, 8, 120.0, 140.0 } }, 0.0 },
        { "ramp down into a step", { { 0, 2, 140.0, 90.0 }, { 2, 6, 160.0, 0.0 } }, 1.0 },
    };

    for (const bool offline : { false, true })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SCOPED_TRACE (offline ? "offline" : "live");
        engine.tracks.clear();
        engine.sections.clear();
        for (const auto& s : c.sections)
            addSection ((int) s[0], (int) s[1], s[2], s[3]);
        engine.rebuildTempo();

        clipTrack (c.clipStart, 32.0);
        engine.position = 0.0;
        engine.playing = true;

        // About 9.6 s: every case crosses its tempo change under the sounding clip.
        double lastBeat = 0.0;
        if (offline)
        {
            tape.clear();
            int lastChunk = 0;
            engine.renderOffline (0.0, 20.0, 0.0, [&] (const float*, const float*, int m) { lastChunk = m; });
            lastBeat = engine.playheadBeat.load() + (lastChunk - 1) * engine.beatsPerSample.load();
        }
        else
        {
            play (900, 512);
            lastBeat = engine.position.load() - engine.beatsPerSample.load();
        }

        // The clip starts where its first sample lies past its start beat: file frame 0 then.
        size_t first = 0;
        while (first < tape.size() && tape[first] == 0.0f)
            ++first;
        ASSERT_LT (first, tape.size());

        // From the first sample on, past the 4 ms fade from silence, each output sample moves one
        // file frame on: no frame played twice, none skipped, at every block edge and tempo change.
        const size_t settled = first + 200;
        int64_t jumps = 0;
        for (size_t k = settled + 1; k < tape.size(); ++k)
        {
            const double step = (double) tape[k] - (double) tape[k - 1];
            if (std::abs (step - 1.0) > 0.3)
            {
                if (jumps++ < 3)
                    ADD_FAILURE() << "file position moves by " << step << " at sample " << k;
            }
        }
        EXPECT_EQ (jumps, 0);

        // And it is where the time since the clip's start through the tempo map puts it.
        EXPECT_NEAR (tape.back(), secondsThroughTheMap (c.clipStart, lastBeat) * rate, 1.0);
    }
}

TEST_F (TempoChange, AudioClipAtAConstantTempoPlaysAsBefore)
{
    // One tempo section over the whole clip: the file position is the time since the clip's
    // start at that tempo, as without a tempo map.
    addSection (0, 16, 100.0);
    engine.rebuildTempo();
    clipTrack (1.0, 64.0);
    engine.position = 0.0;
    engine.playing = true;

    play (100, 480);
    const double samplesPerBeat = 60.0 / 100.0 * rate;
    const auto first = (size_t) std::ceil (samplesPerBeat);   // the first sample at or past beat 1
    for (size_t k = first + 200; k < tape.size(); ++k)
        ASSERT_NEAR (tape[k], (double) k - samplesPerBeat, 0.05) << k;
}

TEST_F (TempoChange, SubBlockAfterALoopWrapRunsAtTheTempoOfTheLoopStart)
{
    // A 120 BPM section looped in a 150 BPM project.
    addSection (0, 1, 120.0);
    engine.bpm = 150.0;
    engine.rebuildTempo();
    engine.loop = true;
    engine.loopStart = 0;
    engine.loopEnd = 1;
    engine.playing = true;

    const double d120 = 120.0 / 60.0 / rate;
    for (const int before : { 100, 0 })   // the loop end inside the block, and on its first sample
    {
        SCOPED_TRACE (before);
        engine.position = 4.0 - before * d120;
        runBlock (512);

        EXPECT_DOUBLE_EQ (engine.bpm.load(), 120.0);
        EXPECT_NEAR (engine.position.load(), (512 - before) * d120, 2.0 * d120);
    }

    // Over many wraps the transport keeps the section's tempo: 24 loops of 2 s, each at most a
    // sample longer (the sample that reaches the loop end).
    engine.position = 0.0;
    for (int b = 0; b < 24 * 2 * 48000 / 512; ++b)
    {
        runBlock (512);
        ASSERT_DOUBLE_EQ (engine.bpm.load(), 120.0) << "block " << b;
    }
    EXPECT_LE (engine.position.load(), 4.0);
    EXPECT_GE (engine.position.load(), 4.0 - 25.0 * d120);
}

TEST_F (TempoChange, ASectionLoopShorterThanTheLaunchGridStillReachesItsBoundary)
{
    addSection (0, 4, 0.0);   // the looping section: 4 bars
    addSection (8, 4, 0.0);
    engine.bpm = 150.0;       // 16 beats = 6.4 s = 600 blocks of 512
    engine.quantise = 8;      // "8 MATEN"

    // A queued section switches at the loop's end.
    engine.queueSection (0);
    for (int b = 0; b < 100; ++b)
        runBlock (512);
    engine.queueSection (1);
    for (int b = 0; b < 620 && engine.currentSection.load() != 1; ++b)
        runBlock (512);
    EXPECT_EQ (engine.currentSection.load(), 1);
    EXPECT_EQ (engine.loopStart.load(), 8);
    EXPECT_EQ (engine.loopEnd.load(), 12);
    EXPECT_GE (engine.position.load(), 32.0);
    EXPECT_LT (engine.position.load(), 32.0 + 0.1);

    // A stop at the boundary stops there.
    engine.stop();
    engine.stop();
    engine.queueSection (0);
    for (int b = 0; b < 100; ++b)
        runBlock (512);
    engine.stopAtBoundary = true;
    for (int b = 0; b < 620 && engine.playing.load(); ++b)
        runBlock (512);
    EXPECT_FALSE (engine.playing.load());
    EXPECT_NEAR (engine.position.load(), 16.0, 0.01);
}

TEST_F (TempoChange, LaunchBoundaryInsideALoopCountsTheGridFromTheLoopStart)
{
    struct Case { int quantise; int loopStart; int loopEnd; double p; double boundary; };
    const Case cases[] = {
        { 8, 0, 4, 5.0, 16.0 },     // grid line beyond the loop: the loop's end
        { 8, 2, 6, 23.9, 24.0 },
        { 4, 2, 10, 9.0, 24.0 },    // bar 6, four bars from the loop start
        { 4, 2, 10, 24.0, 40.0 },   // on a grid line: the next one, which is the loop's end
        { 1, 0, 4, 5.5, 8.0 },      // a loop longer than the grid: the grid as before
        { 2, 0, 8, 7.9999999999, 16.0 },
    };
    engine.loop = true;
    for (const auto& c : cases)
    {
        engine.quantise = c.quantise;
        engine.loopStart = c.loopStart;
        engine.loopEnd = c.loopEnd;
        EXPECT_DOUBLE_EQ (engine.nextLaunchBoundary (c.p), c.boundary) << c.quantise << " " << c.loopStart << " " << c.p;
    }

    // Outside the loop or with the loop off, the grid counts from beat 0.
    engine.quantise = 8;
    engine.loopStart = 0;
    engine.loopEnd = 4;
    EXPECT_DOUBLE_EQ (engine.nextLaunchBoundary (20.0), 32.0);
    engine.loop = false;
    EXPECT_DOUBLE_EQ (engine.nextLaunchBoundary (5.0), 32.0);
}
