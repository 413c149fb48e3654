/*
 * Drives the engine's audio callback block by block at 48 kHz and checks what comes out: click
 * audio, transport position, MIDI clock messages, idle silence and memory allocations. A test sets
 * the engine's fields, renders with runBlock or record, then compares the taped samples, the sent
 * messages or the engine's state with worked-out numbers. The transport advances by rendered
 * samples, while the idle guard and live MIDI go by the clock in clockMs, which tests move forward
 * by hand. Settings stay in force from one block to the next, so the order of assignments and
 * renders matters.
 */
#include "tests/engine/CallbackFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/StubProcessor.h"

#include <cmath>
#include <limits>

namespace
{
    using ztest::CallbackTest;

    constexpr int clickLength = 1680;   // 35 ms at 48 kHz

    // The click the engine plays from `onset`: a sine of `hz` with a squared linear decay.
    void expectClick (const std::vector<float>& tape, int64_t onset, double hz, float volume = 0.5f)
    {
        // This also protects the indexing below. A failed ASSERT leaves only this helper, so the
        // calling test carries on with its next statement.
        ASSERT_LE (onset + clickLength, (int64_t) tape.size());
        double phase = 0.0;
        for (int k = 0; k < clickLength; ++k)
        {
            // The envelope falls from 1 at the first sample to 1/1680 at the last. Halfway, at k =
            // 840, e is 0.5, so with the default volume the sine is scaled by 0.6 x 0.5 x 0.25 =
            // 0.075.
            const double e = (double) (clickLength - k) / clickLength;
            const auto expected = (float) (std::sin (phase) * 0.6 * volume * e * e);
            // The phase moves on after the sample is formed, so a click begins with sin 0 = 0 and
            // is first heard on its second sample.
            phase += 6.283185307179586 * hz / 48000.0;
            ASSERT_NEAR (tape[(size_t) (onset + k)], expected, 1.0e-4f) << "click at " << onset << ", sample " << k;
        }
    }

    // The range is half open: an onset can be passed as `to` without its click being included. The
    // caller keeps both ends inside the tape.
    void expectSilent (const std::vector<float>& tape, int64_t from, int64_t to)
    {
        for (int64_t k = from; k < to; ++k)
            ASSERT_NEAR (tape[(size_t) k], 0.0f, 1.0e-6f) << "sample " << k;
    }

    void fillKickTrack (zdaw::DawEngine& engine, int index)
    {
        auto& track = *engine.tracks[(size_t) index];
        zdaw::Clip clip;
        clip.noteClip = true;
        clip.start = 0;
        clip.len = 64;
        // Four beats to a bar, so 256 notes fill the 64 bars of the clip.
        for (int beat = 0; beat < 256; ++beat)
            clip.notes.push_back ({ (double) beat, 0.25, 36, 110 });
        track.clips.push_back (clip);
        // The sync comes last so that it finds the finished clip.
        engine.syncTrack (index);
    }

    // An insert that runs a function while the engine renders, to stand in for another thread
    // that acts in the middle of a device block.
    class ActingInsert : public ztest::StubProcessor<juce::AudioPluginInstance>
    {
    public:
        explicit ActingInsert (std::function<void()> f) : StubProcessor ("Acting", false), action (std::move (f)) {}

        // Runs on the rendering thread from inside runBlock, so the action falls at the same point
        // of the block in each run and the test needs no second thread. The audio passes through
        // untouched.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
        {
            // Calling an empty std::function throws, so an insert without an action has to skip
            // the call.
            if (action)
                action();
        }

        using StubProcessor::processBlock;

        // AudioPluginInstance declares this pure virtual; without a body the class could not be
        // instantiated.
        void fillInPluginDescription (juce::PluginDescription&) const override {}

        std::function<void()> action;
    };

    //==============================================================================
    TEST_F (CallbackTest, CountInClicksOnEveryBeatThenStartsTheTransportOnTheSampleAfterIt)
    {
        engine.bpm = 150.0;
        engine.countInPending = true;

        // 76800 is no multiple of 500: the count-in ends 300 samples into the last block, so the
        // transport has to start in the middle of a block.
        record (154, 500);   // 77000 samples; the bar of 150 BPM lasts 76800

        expectClick (tapeL, 0, 1600.0);
        expectClick (tapeR, 0, 1600.0);
        for (int64_t onset : { 19200, 38400, 57600 })
        {
            // A click is over 1680 samples after its onset, long before the next beat 19200
            // samples on, so sound just ahead of an onset means a click that came early.
            expectSilent (tapeL, onset - 100, onset);
            expectClick (tapeL, onset, 1050.0);
        }

        EXPECT_TRUE (engine.playing.load());
        EXPECT_EQ (engine.countInLeft, 0);
        // The transport ran for the 200 samples after the count-in.
        EXPECT_NEAR (engine.position.load(), 200 * 150.0 / 60.0 / 48000.0, 1e-12);
    }

    TEST_F (CallbackTest, CountInAtATempoUnderTwentyCountsAsTwenty)
    {
        // NaN compares false with everything, so a limit written as a plain comparison could let
        // it through; it has to end up at the lower bound as well.
        for (const double tempo : { 10.0, std::numeric_limits<double>::quiet_NaN() })
        {
            engine.bpm = tempo;
            // In the second round the first count-in is still running. Asking again restarts it,
            // otherwise 576000 - 1000 samples would be left.
            engine.countInPending = true;
            runBlock (500);
            // At 20 BPM a beat lasts 144000 samples and the bar of four 576000, of which one block
            // has been played.
            EXPECT_EQ (engine.countInLeft, 576000 - 500) << tempo;
            EXPECT_FALSE (engine.playing.load()) << tempo;
        }
    }

    TEST_F (CallbackTest, AStopDuringTheCountInEndsItAndTheTransportStaysStopped)
    {
        for (const bool fromMidi : { false, true })
        {
            engine.bpm = 150.0;
            // The MIDI stop is tried with clock input switched on, the direct stop with it off.
            engine.clockIn = fromMidi;
            engine.countInPending = true;
            tapeL.clear();
            record (10, 512);   // inside the first count-in beat
            ASSERT_GT (engine.countInLeft, 0);

            if (fromMidi)
                sendMidi ({ juce::MidiMessage::midiStop() });
            else
                engine.stop();

            // Drops the first click, which the earlier blocks recorded, so that the silence check
            // sees only what follows the stop.
            tapeL.clear();
            // 5120 of the 76800 samples were counted before the stop. The 81920 rendered here
            // outlast the remaining 71680, so a count-in that had merely gone quiet would start
            // the transport and be noticed.
            record (160, 512);   // past where the count-in would have ended
            EXPECT_FALSE (engine.playing.load()) << fromMidi;
            EXPECT_EQ (engine.countInLeft, 0) << fromMidi;
            expectSilent (tapeL, 0, (int64_t) tapeL.size());
        }
    }

    TEST_F (CallbackTest, MetronomeClicksOnWholeBeatsAccentingTheBar)
    {
        engine.bpm = 150.0;
        engine.metronome = true;
        engine.playing = true;

        record (160, 512);   // 81920 samples: beats 0 to 4

        const struct { int64_t onset; double hz; } clicks[] = {
            { 0, 1600.0 }, { 19200, 1050.0 }, { 38400, 1050.0 }, { 57600, 1050.0 }, { 76800, 1600.0 } };
        for (const auto& c : clicks)
        {
            // The first click has no samples before it; checking there would index the tape below
            // zero.
            if (c.onset > 0)
                expectSilent (tapeL, c.onset - 200, c.onset);
            expectClick (tapeL, c.onset, c.hz);
            expectClick (tapeR, c.onset, c.hz);
        }
    }

    TEST_F (CallbackTest, MetronomeIsSilentWhileStopped)
    {
        engine.metronome = true;
        record (60, 512);
        expectSilent (tapeL, 0, (int64_t) tapeL.size());
    }

    //==============================================================================
    TEST_F (CallbackTest, TempoMapIsAppliedAtTheStartOfTheBlock)
    {
        addSection (0, 4, 120.0, 140.0);
        engine.rebuildTempo();
        // Beat 8 is halfway through the section's four bars (16 beats), so the ramp from 120 to
        // 140 stands at 130.
        engine.position = 8.0;
        engine.playing = true;

        runBlock (512);

        EXPECT_NEAR (engine.bpm.load(), 130.0, 1e-9);
        // The whole block advances at the tempo found at its start, although the ramp goes on
        // rising during those 512 samples.
        EXPECT_NEAR (engine.position.load(), 8.0 + 512 * 130.0 / 60.0 / 48000.0, 1e-12);
    }

    TEST_F (CallbackTest, LoopWrapsAtTheLoopEndInsideTheBlock)
    {
        engine.bpm = 150.0;   // 19200 samples per beat
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = 1;
        // 100 samples before the end of the one-bar loop at beat 4, so 412 of the 512 samples are
        // played after the wrap.
        engine.position = 4.0 - 100.0 / 19200.0;
        engine.playing = true;

        runBlock (512);

        EXPECT_NEAR (engine.position.load(), 412.0 / 19200.0, 1e-9);
    }

    TEST_F (CallbackTest, QueuedSectionStartsAtTheBoundaryKeepingTheOvershoot)
    {
        addSection (10, 2, 0.0);
        engine.bpm = 130.0;
        engine.quantise = 1;
        // With a quantise of 1 the switch waits for the next bar line, beat 8. That is 0.01 beats
        // or about 221.5 samples away, so it falls between two samples of this block.
        engine.position = 7.99;
        engine.playing = true;
        engine.queueSection (0);

        runBlock (512);

        const double d = 130.0 / 60.0 / 48000.0;
        // Bar 10 starts at beat 40. The 0.01 beats before the boundary come off the block's
        // advance of about 0.0231, giving roughly 40.0131. Snapping to a whole sample could be
        // wrong by up to 4.5e-5 beats, which this tolerance catches.
        EXPECT_NEAR (engine.position.load(), 40.0 - 0.01 + 512 * d, 1e-9);
        EXPECT_EQ (engine.loopStart.load(), 10);
        EXPECT_EQ (engine.loopEnd.load(), 12);
        EXPECT_TRUE (engine.loop.load());
        EXPECT_EQ (engine.currentSection.load(), 0);
        EXPECT_EQ (engine.queuedSection.load(), -1);
    }

    TEST_F (CallbackTest, StopAtTheBoundaryHoldsThePositionAndResetsInstruments)
    {
        auto& probe = resetProbe();
        engine.bpm = 130.0;
        engine.position = 7.99;
        engine.playing = true;
        engine.stopAtBoundary = true;

        runBlock (512);

        EXPECT_FALSE (engine.playing.load());
        // The transport halts on the first sample at or past beat 8, hence less than one sample's
        // advance beyond it. The small allowance below 8 is for rounding.
        EXPECT_GE (engine.position.load(), 8.0 - 1e-6);
        EXPECT_LT (engine.position.load(), 8.0 + 130.0 / 60.0 / 48000.0);
        EXPECT_TRUE (probe.resetRequest.load());
        EXPECT_FALSE (engine.stopAtBoundary.load());
    }

    //==============================================================================
    TEST_F (CallbackTest, ClockStartsWithSongPositionAndStartOrContinue)
    {
        // Song Position counts sixteenths, four to a beat, so beat 8 is sent as 32. Only a start
        // from zero is a Start; elsewhere the receiver gets Continue.
        const struct { double from; int sixteenths; bool start; } cases[] = { { 0.0, 0, true }, { 8.0, 32, false } };
        for (const auto& c : cases)
        {
            engine.clockOut = true;
            engine.playing = false;
            // A stopped block lies between the cases so that the next one is a fresh start.
            // Whatever it sends is cleared before recording.
            runBlock (256);
            engine.position = c.from;
            engine.playing = true;
            sent.clear();
            record (1, 256);

            ASSERT_GE (sent.size(), 3u);
            EXPECT_TRUE (sent[0].message.isSongPositionPointer());
            EXPECT_EQ (sent[0].message.getSongPositionPointerMidiBeat(), c.sixteenths);
            EXPECT_EQ (sent[1].message.isMidiStart(), c.start);
            EXPECT_EQ (sent[1].message.isMidiContinue(), ! c.start);
            EXPECT_TRUE (sent[2].message.isMidiClock());
            EXPECT_EQ (sent[0].sample, sent[2].sample);   // the first clock at offset 0
        }
    }

    TEST_F (CallbackTest, ClockRunsEvenlyAcrossBlocksAndLoopWrapsAndStopsOnce)
    {
        // 130 BPM: a loop of one bar lasts 88615.4 samples, a tick 923.1.
        engine.bpm = 130.0;
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = 1;
        engine.clockOut = true;
        engine.playing = true;

        record (1050, 256);   // a little over three loops
        const int64_t stoppedAt = recorded;
        engine.playing = false;
        record (20, 256);

        const auto clocks = samplesOf (&juce::MidiMessage::isMidiClock);
        ASSERT_FALSE (clocks.empty());
        EXPECT_EQ (clocks.front(), 0);
        for (size_t i = 1; i < clocks.size(); ++i)
        {
            // A tick of 923.1 samples lands on whole samples, so gaps vary by a sample or so. A
            // tick lost or doubled at a block edge or loop wrap would fall far outside these
            // limits.
            const auto gap = clocks[i] - clocks[i - 1];
            ASSERT_GE (gap, 922) << "clock " << i << " at sample " << clocks[i];
            ASSERT_LE (gap, 925) << "clock " << i << " at sample " << clocks[i];
        }

        // Three whole loops of 96 ticks, then the ticks of the part loop.
        const double perTick = 48000.0 * 60.0 / 130.0 / 24.0;
        const double loopSamples = 4.0 * 48000.0 * 60.0 / 130.0;
        // 1050 blocks are 268800 samples. Taking off three loops of 88616 leaves 2952, or 3.2
        // ticks; the tick at offset 0 counts too, so this rounds up to 4 and about 292 clocks are
        // expected.
        const auto partTicks = (size_t) std::ceil ((stoppedAt - 3.0 * std::ceil (loopSamples)) / perTick);
        EXPECT_NEAR ((double) clocks.size(), (double) (3 * 96 + partTicks), 1.0);
        EXPECT_LT (clocks.back(), stoppedAt);

        const auto stops = samplesOf (&juce::MidiMessage::isMidiStop);
        ASSERT_EQ (stops.size(), 1u);
        // The stop belongs to the first sample of the first block rendered after playing was
        // cleared.
        EXPECT_EQ (stops.front(), stoppedAt);
    }

    TEST_F (CallbackTest, SwitchingClockOutOffAndOnWhilePlayingStopsAndResumesTheReceiver)
    {
        engine.bpm = 120.0;
        engine.clockOut = true;
        engine.playing = true;
        record (10, 256);

        engine.clockOut = false;
        sent.clear();
        record (10, 256);
        // Exactly one message: the stop goes out and no clocks follow, although the transport
        // itself keeps running.
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_TRUE (sent[0].message.isMidiStop());

        engine.clockOut = true;
        sent.clear();
        // 1280 samples, enough to hold at least one tick after the song position and the continue.
        record (5, 256);   // a tick lasts 1000 samples
        ASSERT_GE (sent.size(), 3u);
        EXPECT_TRUE (sent[0].message.isSongPositionPointer());
        EXPECT_TRUE (sent[1].message.isMidiContinue());
        EXPECT_TRUE (sent[2].message.isMidiClock());
    }

    TEST_F (CallbackTest, ClockKeepsItsPaceThroughASectionSwitch)
    {
        addSection (10, 2, 0.0);
        engine.bpm = 130.0;
        engine.quantise = 1;
        engine.position = 6.0;
        engine.clockOut = true;
        engine.playing = true;
        engine.queueSection (0);

        // 51200 samples are about 2.3 beats, so the jump from beat 8 to beat 40 comes near sample
        // 44308 and ticks follow on both sides of it.
        record (200, 256);

        EXPECT_EQ (engine.currentSection.load(), 0);
        const auto clocks = samplesOf (&juce::MidiMessage::isMidiClock);
        for (size_t i = 1; i < clocks.size(); ++i)
        {
            const auto gap = clocks[i] - clocks[i - 1];
            ASSERT_GE (gap, 922) << "clock " << i;
            ASSERT_LE (gap, 925) << "clock " << i;
        }
    }

    //==============================================================================
    TEST_F (CallbackTest, IdleGuardSilencesAfterFourQuietSecondsOnce)
    {
        auto& quiet = appendTrack (2, "A");
        auto& loud = appendTrack (2, "B");
        auto& probe = resetProbe();
        engine.idleStop = true;
        engine.lastActivityMs = clockMs.load();

        // Just under four seconds: the block plays and the meters decay as usual.
        clockMs = clockMs.load() + 3999.0;
        engine.masterPeakL = 1.0f;
        runBlock (256);
        // A decay to 0.9 of the old value shows that the block was rendered normally; a silenced
        // block sets the meter to 0 instead.
        EXPECT_NEAR (engine.masterPeakL.load(), 0.9f, 1e-6f);
        EXPECT_FALSE (engine.idleDone);

        // Now 4001 ms have passed since the last activity.
        clockMs = clockMs.load() + 2.0;
        engine.masterPeakL = 1.0f;
        engine.masterPeakR = 1.0f;
        quiet.meterL = 0.3f;
        loud.meterR = 0.5f;
        runBlock (256);
        EXPECT_EQ (engine.masterPeakL.load(), 0.0f);
        EXPECT_EQ (engine.masterPeakR.load(), 0.0f);
        expectSilent (left, 0, 256);
        EXPECT_EQ (engine.idleLoudestTrack.load(), 1);
        // The louder track is found on its right channel, and its 0.5 has decayed once: 0.5 x 0.9
        // = 0.45.
        EXPECT_NEAR (engine.idleLoudestLevel.load(), 0.45f, 1e-6f);
        EXPECT_TRUE (probe.resetRequest.load());

        // The one-time resets are not repeated while the silence lasts.
        probe.resetRequest = false;
        // Both marks are wiped by hand, so a second run of the resets would show up in them.
        engine.idleLoudestTrack = -1;
        runBlock (256);
        EXPECT_FALSE (probe.resetRequest.load());
        EXPECT_EQ (engine.idleLoudestTrack.load(), -1);

        // A note on the MIDI input ends the silence in the next block.
        sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
        engine.masterPeakL = 1.0f;
        runBlock (256);
        EXPECT_FALSE (engine.idleDone);
        EXPECT_EQ (engine.heldNotes, 1);
        EXPECT_EQ (engine.lastActivityMs.load(), clockMs.load());
        EXPECT_NEAR (engine.masterPeakL.load(), 0.9f, 1e-6f);
    }

    TEST_F (CallbackTest, IdleGuardWaitsWhileSomethingSounds)
    {
        engine.idleStop = true;
        engine.lastActivityMs = 0.0;
        engine.playing = true;
        runBlock (256);
        EXPECT_FALSE (engine.idleDone);
        // Playing counts as activity: the stamp moves from 0 to the current time, and the quiet
        // period starts over from there.
        EXPECT_EQ (engine.lastActivityMs.load(), clockMs.load());

        // Off: never silenced.
        engine.playing = false;
        engine.idleStop = false;
        clockMs = clockMs.load() + 10000.0;
        runBlock (256);
        EXPECT_FALSE (engine.idleDone);
    }

    //==============================================================================
    TEST_F (CallbackTest, BusyEngineOfflineRenderOrOversizedBlockGiveSilenceAndHoldTheTransport)
    {
        engine.playing = true;
        // At position 0 the metronome would click at once, so silence in these cases is not just
        // an engine with nothing to play.
        engine.metronome = true;

        struct Case { const char* name; std::function<void()> arrange, undo; int n; };
        const Case cases[] = {
            { "engine lock busy", [this] { engine.lock.enter(); }, [this] { engine.lock.exit(); }, 512 },
            { "offline render", [this] { engine.offline = true; }, [this] { engine.offline = false; }, 512 },
            { "block larger than the mix buffers", [] {}, [] {}, 1025 },
        };

        for (const auto& c : cases)
        {
            engine.position = 0.0;
            c.arrange();
            runBlock (c.n);
            c.undo();
            EXPECT_EQ (engine.position.load(), 0.0) << c.name;
            expectSilent (left, 0, c.n);
        }

        // With the obstacles gone the transport moves again, so none of the cases leaves the
        // engine stuck.
        runBlock (512);
        EXPECT_GT (engine.position.load(), 0.0);
    }

    TEST_F (CallbackTest, OneOutputChannelGetsTheLeftMix)
    {
        engine.bpm = 150.0;
        engine.metronome = true;
        engine.playing = true;
        std::vector<float> mono (512, 0.5f);
        float* outs[] = { mono.data() };
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 1, 512, {});
        // Sample 1 is read because a click's sample 0 is zero.
        EXPECT_NE (mono[1], 0.0f);

        // A device may pass null for a channel it does not use; the callback must get through the
        // block without writing there.
        float* none[] = { nullptr, nullptr };
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, none, 2, 512, {});
        EXPECT_GT (engine.position.load(), 0.0);
    }

    //==============================================================================
    TEST_F (CallbackTest, CallbackAllocatesNothing)
    {
        for (int i = 0; i < 4; ++i)
        {
            engine.addTrack (3, "KICK " + juce::String (i), 0);
            fillKickTrack (engine, i);
        }
        engine.addTrack (0, "SYNTH", 0);
        engine.addTrack (1, "DRUMS", 0);
        // Tracks 0 to 3 are the kicks, so 4 is the synth.
        engine.liveTrack = 4;
        engine.tracks[0]->extCh = 2;
        addSection (4, 2, 140.0, 160.0);
        addSection (8, 2, 0.0);
        engine.rebuildTempo();

        std::atomic<int> received { 0 };
        engine.swapMidiOut (std::make_unique<zdaw::MidiOutSender> ("Test", [&] (const juce::MidiMessage&) { ++received; },
                                                                  [this] { return clockMs.load(); }));
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = 6;
        engine.metronome = true;
        engine.clockOut = true;
        engine.masterLive = true;
        engine.countInPending = true;
        engine.playing = false;
        // A beat at 400 BPM is 7200 samples and the count-in 28800, well inside the 40960 samples
        // of warm-up.
        engine.bpm = 400.0;   // a short count-in

        for (int i = 0; i < 80; ++i)
            runBlock (512);   // warm up: count-in, first sizing
        ASSERT_TRUE (engine.playing.load());

        // The count is kept outside the counter's scope, so the checks that follow cannot add
        // allocations of their own to it.
        int allocations = 0;
        {
            const ztest::AllocationCounter counter;
            for (int i = 0; i < 400; ++i)
            {
                if (i % 50 == 0)
                    engine.queueSection (1);
                // Blocks 0, 77, 154 and so on are multiples of both 7 and 11, so some notes and
                // releases arrive just when the engine is busy.
                if (i % 7 == 0)
                {
                    engine.midiCollector.addMessageToQueue (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), clockMs.load());
                    engine.midiCollector.addMessageToQueue (juce::MidiMessage::noteOff (1, 64), clockMs.load());
                }
                const bool busy = i % 11 == 0;   // releases kept for the next block
                if (busy)
                    engine.lock.enter();
                runBlock (512);
                if (busy)
                    engine.lock.exit();
                clockMs = clockMs.load() + 10.0;
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0);
        // Some MIDI must have gone out, otherwise a count of zero would say little about the
        // output path.
        EXPECT_GT (engine.midiOutBuffer.getNumEvents() + received.load(), 0);
        EXPECT_GT (engine.cpuLoad.load(), 0.0f);
        EXPECT_LE (engine.cpuLoad.load(), 1.0f);
    }

    TEST_F (CallbackTest, AnAbsurdTempoCannotFloodTheMidiOutput)
    {
        // This tempo calls for about 8333 clock ticks per sample, over four million in a block of
        // 512.
        engine.bpm = 1.0e9;
        engine.clockOut = true;
        engine.playing = true;
        runBlock (512);   // first block: the start

        int allocations = 0;
        {
            const ztest::AllocationCounter counter;
            runBlock (512);
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (engine.midiOutBuffer.getNumEvents(), 0);
        // The events are bounded by the bytes they take in the buffer, so it never has to grow
        // beyond its reserve.
        EXPECT_LE (engine.midiOutBuffer.data.size(), zdaw::DawEngine::midiReserveBytes);
    }

    TEST_F (CallbackTest, APositionSetWhileTheBlockRendersIsNotOverwritten)
    {
        // A MIDI Song Position, and a stop pressed twice (the rewind), while a block renders.
        engine.clockIn = true;
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = 4;
        engine.position = 3.0;
        engine.playing = true;

        // The insert keeps a reference to this local, so blocks may be rendered only while the
        // test body is running. Reassigning it changes what the next block does.
        std::function<void()> act;
        appendTrack (2, "FX").inserts.push_back (std::make_unique<ActingInsert> ([&] { if (act) act(); }));

        // 40 sixteenths are beat 10, which lies inside the loop of 16 beats, so no wrap disturbs
        // the result.
        act = [&] { engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::songPositionPointer (40)); };
        runBlock (512);
        // Exactly 10, without the block's own advance: the position computed from beat 3 must give
        // way to the one set meanwhile.
        EXPECT_EQ (engine.position.load(), 10.0);

        act = {};
        runBlock (512);
        EXPECT_NEAR (engine.position.load(), 10.0 + 512 * 150.0 / 60.0 / 48000.0, 1e-12);

        // The first stop halts the transport, the second rewinds it to 0.
        act = [&] { engine.stop(); engine.stop(); };
        runBlock (512);
        EXPECT_FALSE (engine.playing.load());
        EXPECT_EQ (engine.position.load(), 0.0);
    }

    TEST_F (CallbackTest, ReleasesOfLiveInputInBlocksThatAreNotPlayedComeInTheNextOne)
    {
        enum Cause { busy, offline, countIn };
        auto& live = appendTrack (0, "LIVE");
        live.extCh = 1;   // the track's MIDI is mirrored to the output, where the test reads it
        engine.liveTrack = (int) engine.tracks.size() - 1;

        for (const auto cause : { busy, offline, countIn })
        {
            sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
            runBlock (512);
            ASSERT_EQ (engine.midiOutBuffer.getNumEvents(), 1) << cause;

            if (cause == busy)
                engine.lock.enter();
            if (cause == offline)
                engine.offline = true;
            if (cause == countIn)
                engine.countInPending = true;

            // Losing either of these would leave a note sounding or the pedal down, so they must
            // outlive a block that is not played.
            sendMidi ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::controllerEvent (1, 64, 0) });
            runBlock (512);

            if (cause == busy)
                engine.lock.exit();
            engine.offline = false;
            // Until the count-in is over the releases stay held back. At 150 BPM its 76800 samples
            // are exactly 150 blocks of 512, so the transport does not start partway through a
            // block and the next block is the first one played.
            while (engine.countInLeft > 0)
                runBlock (512);   // the count-in ends with a block
            runBlock (512);

            std::vector<juce::MidiMessage> out;
            for (const auto meta : engine.midiOutBuffer)
                out.push_back (meta.getMessage());
            // The two releases keep the order in which they came in.
            ASSERT_EQ (out.size(), 2u) << cause;
            EXPECT_TRUE (out[0].isNoteOff() && out[0].getNoteNumber() == 60) << cause;
            EXPECT_TRUE (out[1].isSustainPedalOff()) << cause;

            runBlock (512);
            EXPECT_TRUE (engine.midiOutBuffer.isEmpty()) << cause;   // once only
            engine.playing = false;
        }
    }

    TEST_F (CallbackTest, LiveNotesKeepTheirSampleWhenTheBlockIsCut)
    {
        engine.addTrack (3, "KICK", 0);
        engine.liveTrack = 0;
        engine.bpm = 150.0;   // 19200 samples per beat
        engine.loopStart = 0;
        engine.loopEnd = 1;
        engine.playing = true;

        // The first sample of the block that is not silent, for a live kick arriving so that it
        // lands on sample 300.
        const auto onsetOfLiveKick = [this]
        {
            // 211.5 samples before the present, counted back from the end of a 512-sample block,
            // is 300.5; the half keeps the result clear of a rounding step.
            const double arrival = clockMs.load() - 211.5 / 48.0;
            engine.midiCollector.addMessageToQueue (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 120), arrival);
            runBlock (512);
            for (size_t k = 0; k < left.size(); ++k)
                if (left[k] != 0.0f)
                    return (int) k;
            return -1;
        };

        engine.loop = false;
        engine.position = 0.0;
        const int whole = onsetOfLiveKick();
        // The kick's own first sample may be zero, so the onset can lie a little after 300. That
        // is why the cut block is compared with this measured value and not with 300.
        ASSERT_GE (whole, 300);

        // 204800 samples, over four seconds. The search looks for the first sample that is not
        // exactly 0, so a leftover tail would be taken for the new onset.
        for (int i = 0; i < 400; ++i)
            runBlock (512);   // the kick dies away

        // The loop end falls on sample 100: the note is in the second sub-block.
        engine.loop = true;
        engine.position = 4.0 - 100.0 / 19200.0;
        // The note lies 200 samples into the second part. Taking its 300 as an offset from that
        // part's start would sound it at 400.
        EXPECT_EQ (onsetOfLiveKick(), whole);
    }
}
