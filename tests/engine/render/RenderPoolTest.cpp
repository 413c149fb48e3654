/*
 * Checks that rendering on worker threads gives the same samples and MIDI as rendering on one
 * thread, live and offline, and that the pool runs its items exactly once without allocating.
 * CountingJob drives the pool directly. For the engine tests buildVariedProject fills an engine,
 * PooledEngine prepares it and plays device blocks into a Render, and two such results are
 * compared bit for bit. zdsp::skipSilence and RenderPool::workerObserver are shared by the whole
 * process, so a test that changes one has to put it back before it ends.
 */
#include "engine/DawEngine.h"
#include "engine/dsp/SilenceSkip.h"
#include "engine/render/RenderPool.h"
#include "tests/engine/JackServer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FileOpenCounter.h"
#include "tests/support/SampleCompare.h"
#include "tests/support/StubAudioDevice.h"
#include "tests/support/StubProcessor.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    using ztest::firstDifference;

    constexpr double rate = 48000.0;

    //==============================================================================
    // The pool itself: every item of every job runs once, whoever takes it.
    struct CountingJob
    {
        // One counter per item. The vector gets its size once, in the constructor, because atomics
        // cannot be moved when a vector grows.
        std::vector<std::atomic<int>> runs;
        // Counts items run with a thread index above 0; index 0 is the thread that started the
        // job.
        std::atomic<int> onWorkers { 0 };

        explicit CountingJob (int n) : runs ((size_t) n) {}

        // The pool takes a plain function and a context pointer, so the job travels as void* and
        // is cast back here. Several threads can be in this function at once for one job, hence
        // the atomic counters.
        static void render (void* context, int item, int thread) noexcept
        {
            auto& job = *static_cast<CountingJob*> (context);
            job.runs[(size_t) item].fetch_add (1);
            if (thread > 0)
                job.onWorkers.fetch_add (1);
            // Enough work that a worker can take part before the caller has taken everything.
            volatile double x = 0.0;
            // x is volatile so that the compiler cannot drop the loop, whose result nobody reads.
            for (int i = 0; i < 2000; ++i)
                x = x + std::sqrt ((double) (i + item));
        }
    };

    TEST (RenderPool, EveryItemOfEveryJobRunsExactlyOnceWithAnyNumberOfWorkers)
    {
        // Workers that sleep between jobs, and workers that stay awake and so may still be
        // looking at a job that has just finished when the next one starts.
        for (const int spin : { 0, 5000 })
            for (const int workers : { 0, 1, 3, zdaw::RenderPool::maxWorkers })
            {
                // One pool serves all 300 rounds, so its workers go from job to job and a leftover
                // from one round would show in the next.
                zdaw::RenderPool pool (workers);
                pool.setSpinWindow (spin);
                EXPECT_EQ (pool.workers(), workers);
                int workerRuns = 0;
                for (int round = 0; round < 300; ++round)
                {
                    // Item counts cycle through 1 to 40, so some jobs have fewer items than there
                    // are workers to take them.
                    const int count = 1 + round % 40;
                    // The job lives on the stack for one round. finish() therefore may not return
                    // while a worker can still touch it.
                    CountingJob job (count);
                    pool.start (&CountingJob::render, &job, count);
                    // waitFor promises one item, here the last. The others may still be running,
                    // which is why their counters are checked after finish().
                    pool.waitFor (count - 1);
                    ASSERT_EQ (job.runs[(size_t) count - 1].load(), 1) << "waitFor returned before its item was rendered";
                    pool.finish();
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ (job.runs[(size_t) i].load(), 1) << workers << " workers, spin " << spin << ", round "
                                                                   << round << ", item " << i;
                    workerRuns += job.onWorkers.load();
                }
                // The opposite is not asserted: with workers present, the scheduler decides
                // whether one wakes early enough to get an item.
                if (workers == 0)
                {
                    EXPECT_EQ (workerRuns, 0);
                }
            }
    }

    // One core gives 0 workers, 8 cores give 7 and 32 cores give 16, since the calling thread
    // renders too.
    TEST (RenderPool, AutomaticSizeIsTheCoresLessOneAtMostSixteen)
    {
        EXPECT_EQ (zdaw::RenderPool::automaticWorkers(),
                   juce::jlimit (0, 16, juce::SystemStats::getNumCpus() - 1));
        // An explicit size is clamped and not refused: 99 becomes maxWorkers and -3 becomes 0.
        EXPECT_EQ (zdaw::RenderPool (99).workers(), zdaw::RenderPool::maxWorkers);
        EXPECT_EQ (zdaw::RenderPool (-3).workers(), 0);
    }

    //==============================================================================
    // An insert with memory (a one-pole low-pass and a gain), so a track rendered out of step
    // or twice would show in the output.
    class SmoothingInsert : public ztest::StubProcessor<juce::AudioPluginInstance>
    {
    public:
        SmoothingInsert() : StubProcessor ("Smooth", false) {}

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            // Works on channels 0 and 1 without asking how many there are, so the buffer needs at
            // least two.
            for (int c = 0; c < 2; ++c)
            {
                auto* data = buffer.getWritePointer (c);
                for (int k = 0; k < buffer.getNumSamples(); ++k)
                {
                    // Each output depends on all samples before it. From silence, a constant input
                    // of 1 moves the state to 0.2, 0.36, 0.488 and the output to 0.26, 0.468,
                    // 0.634. Block size does not matter, but a block skipped, repeated or swapped
                    // does.
                    state[c] += 0.2f * (data[k] - state[c]);
                    data[k] = 1.3f * state[c];
                }
            }
        }

        using StubProcessor::processBlock;
        void fillInPluginDescription (juce::PluginDescription&) const override {}
        // Clears the memory of both channels, so that a render can start from silence.
        void reset() override { state[0] = state[1] = 0.0f; }

        float state[2] = { 0.0f, 0.0f };
    };

    // Builds a stereo sample in memory: noise within 0.2 on the left and a sine of 0.3 on the
    // right. The seed is fixed because each engine under comparison builds its own copy, and the
    // copies must be equal.
    std::shared_ptr<zdaw::Sample> rampSample (int frames, double sampleRate)
    {
        auto sample = std::make_shared<zdaw::Sample>();
        sample->buffer.setSize (2, frames);
        juce::Random random (11);
        for (int i = 0; i < frames; ++i)
        {
            sample->buffer.setSample (0, i, random.nextFloat() * 0.4f - 0.2f);
            sample->buffer.setSample (1, i, std::sin ((float) i * 0.01f) * 0.3f);
        }
        // The caller passes 44100 while the device runs at 48000, so the clips cannot be played by
        // copying frames one to one. 90000 frames last about 2.04 s.
        sample->rate = sampleRate;
        sample->seconds = frames / sampleRate;
        return sample;
    }

    // A project with a track of every kind: synth tracks playing gated step patterns (one on
    // each send, one with an insert and the channel strip), a drum track, a kick track keying
    // the ducking, audio tracks with clips that start and end inside blocks (looped, faded,
    // stretched to a tempo, with an insert), a track that plays notes on the external channel,
    // an empty instrument track and a video track; a tempo section ramps under the clips.
    void buildVariedProject (zdaw::DawEngine& engine)
    {
        const int bars = 8;
        for (int i = 0; i < 4; ++i)
        {
            const bool drums = i == 3;
            auto* track = engine.addTrack (drums ? zdaw::Track::drumsKind : zdaw::Track::instrumentKind,
                                           "S" + juce::String (i), i);
            zdaw::Clip clip;
            clip.start = 0;
            clip.len = bars;
            clip.slot = i % 8;
            if (! drums)
            {
                juce::String steps;
                // Even steps hold a number and odd steps a dot, the gaps. For i = 0 the text
                // begins "0 . 10 . 8 .", from 0, 10 and 20 % 12.
                for (int s = 0; s < 16; ++s)
                    steps << (s % 2 == 1 ? juce::String (".") : juce::String ((s * 5 + i) % 12)) << " ";
                track->instrument->slots.seqSlots[(size_t) clip.slot] = steps + "L16";
            }
            track->clips.push_back (clip);
            track->vol = 0.4f;
            // Spreads the four tracks over -0.6, -0.2, 0.2 and 0.6, so left and right differ and
            // both are worth comparing.
            track->pan = -0.6f + 0.4f * (float) i;
            track->sendA = i == 0 ? 0.5f : 0.0f;
            track->sendB = i == 1 ? 0.4f : 0.0f;
            track->duck = i < 2;
            // Comes after the clip and its pattern are in place, and takes the index of the track
            // just added, the last one.
            engine.syncTrack ((int) engine.tracks.size() - 1);
        }
        engine.tracks[2]->inserts.push_back (std::make_unique<SmoothingInsert>());
        engine.tracks[2]->strip.eq = true;
        engine.tracks[2]->strip.comp = true;

        auto* kick = engine.addTrack (zdaw::Track::kickKind, "KICK", 5);
        zdaw::Clip kickClip;
        kickClip.noteClip = true;
        kickClip.start = 0;
        kickClip.len = bars;
        // The extra 0, 0.013 or 0.026 beats moves hits off the exact beat, and velocities run from
        // 100 to 119, so a misplaced or swapped note is visible in the MIDI comparison.
        for (int beat = 0; beat < bars * 4; ++beat)
            kickClip.notes.push_back ({ beat + 0.013 * (beat % 3), 0.25, 36, 100 + beat % 20 });
        kick->clips.push_back (kickClip);
        kick->extCh = 3;
        engine.syncTrack ((int) engine.tracks.size() - 1);

        const auto sample = rampSample (90000, 44100.0);
        for (int i = 0; i < 3; ++i)
        {
            auto* audio = engine.addTrack (zdaw::Track::audioKind, "A" + juce::String (i), 6);
            audio->duck = i != 1;
            audio->sendA = 0.2f * (float) i;
            zdaw::PlayClip clip;
            clip.sample = sample;
            // The starts are 1.3731, 4.0831 and 6.7931, and the last clip ends at 15.9161, just
            // inside the 16 beats that the tests loop over.
            clip.startBeat = 1.3731 + i * 2.71;   // inside a block
            clip.endBeat = clip.startBeat + 9.123;
            // The third clip does not loop. Its 2.04 s of sample run out well before its 9.123
            // beats do, while the other two have to wrap.
            clip.loop = i != 2;
            clip.fadeIn = 0.5;
            clip.fadeOut = 0.75;
            clip.gain = 0.8;
            clip.offset = 0.01 * i;
            clip.srcBpm = i == 1 ? 100.0 : 0.0;
            // Clips go straight into the play list, under the lock that guards it, because the
            // sample exists in memory and has no file to load.
            const juce::SpinLock::ScopedLockType sl (audio->playLock);
            audio->playClips.push_back (clip);
        }
        // back() is still the third audio track here; adding the empty and video tracks first
        // would put the insert elsewhere.
        engine.tracks.back()->inserts.push_back (std::make_unique<SmoothingInsert>());

        engine.addTrack (zdaw::Track::instrumentKind, "EMPTY", 7);
        engine.addTrack (zdaw::Track::videoKind, "VIDEO", 7);

        // The ramp covers bars 2 to 6, so a loop over the first four bars plays its first half and
        // then jumps back to the start.
        zdaw::Section section;
        section.start = 2;
        section.len = 4;
        section.bpm = 124.0;
        section.bpmEnd = 131.0;
        engine.sections.push_back (section);
        // Has to follow the push, since the new section is meant to be part of the rebuilt tempo.
        engine.rebuildTempo();
    }

    struct Render
    {
        std::vector<float> left, right;
        // The int is a sample position counted from the start of the play call, not from the start
        // of a block.
        std::vector<std::pair<int, juce::MidiMessage>> midiOut;
    };

    // An engine with the varied project, ready to play bars 0 to 4 in a loop. Two of them built
    // with the same block size differ in their worker count alone, which is what makes their
    // outputs comparable.
    class PooledEngine
    {
    public:
        PooledEngine (int workers, int block)
        {
            engine.setRenderThreads (workers);
            buildVariedProject (engine);
            // The stub device is needed for its rate and block size during the next call and ends
            // with the constructor; play then calls the device callback itself.
            ztest::StubAudioDevice device ("Fake", "Test", rate, block);
            engine.audioDeviceAboutToStart (&device);
            // A clock that stands still, so nothing that reads the time can differ between two
            // engines.
            engine.nowMs = [] { return 1000.0; };
            engine.idleStop = false;
            engine.countIn = false;
            engine.bpm = 128.0;
            engine.loop = true;
            engine.loopStart = 0;
            engine.loopEnd = 4;
            engine.position = 0.0;
            engine.playing = true;
        }

        // Device blocks of n samples until `samples` have been rendered; `edit` runs between
        // blocks with the index of the block about to run.
        Render play (int n, int samples, const std::function<void (zdaw::DawEngine&, int)>& edit = {})
        {
            Render r;
            std::vector<float> l ((size_t) n), rr ((size_t) n);
            float* outs[] = { l.data(), rr.data() };
            for (int block = 0, done = 0; done < samples; ++block, done += n)
            {
                // The edit runs on the thread that makes the callbacks, so it falls between two
                // blocks and at the same block in each engine.
                if (edit)
                    edit (engine, block);
                engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, n, {});
                r.left.insert (r.left.end(), l.begin(), l.end());
                r.right.insert (r.right.end(), rr.begin(), rr.end());
                // The buffer belongs to the block just rendered and has to be copied out before
                // the next callback.
                for (const auto meta : engine.midiOutBuffer)
                    r.midiOut.push_back ({ done + meta.samplePosition, meta.getMessage() });
            }
            return r;
        }

        zdaw::DawEngine engine;
    };

    // Guards the comparisons: two silent renders would match as well and prove nothing.
    float loudest (const std::vector<float>& a)
    {
        float peak = 0.0f;
        for (const float v : a)
            peak = std::max (peak, std::abs (v));
        return peak;
    }

    void expectSameMidi (const Render& a, const Render& b)
    {
        // The sizes must agree before the loop, which indexes b by a's length. This ASSERT leaves
        // the helper alone, not the calling test.
        ASSERT_EQ (a.midiOut.size(), b.midiOut.size());
        for (size_t i = 0; i < a.midiOut.size(); ++i)
        {
            EXPECT_EQ (a.midiOut[i].first, b.midiOut[i].first) << "event " << i;
            EXPECT_EQ (a.midiOut[i].second.getDescription(), b.midiOut[i].second.getDescription()) << "event " << i;
        }
    }

    class RenderPoolEngineTest : public ztest::TempHomeTest
    {
    };

    TEST_F (RenderPoolEngineTest, PooledCallbackMatchesOneThreadToTheBitAtEveryBlockSize)
    {
        // Three seconds of a 4-bar loop: it wraps, the ramp runs, clips start and loop.
        const int samples = 3 * (int) rate;
        // 1000 is no power of two, and 2048 is long enough for more starts, ends and tempo changes
        // to fall inside one block.
        for (const int block : { 64, 256, 1000, 2048 })
        {
            PooledEngine single (0, block), pooled (4, block);
            // Without four workers the test would compare one thread with one thread.
            ASSERT_EQ (pooled.engine.renderWorkers(), 4);
            const auto a = single.play (block, samples);
            const auto b = pooled.play (block, samples);
            EXPECT_GT (loudest (a.left), 0.01f) << block;
            // -1 means that no sample differs.
            EXPECT_EQ (firstDifference (a.left, b.left), -1) << "block " << block;
            EXPECT_EQ (firstDifference (a.right, b.right), -1) << "block " << block;
            EXPECT_FALSE (a.midiOut.empty());
            expectSameMidi (a, b);
        }
    }

    TEST_F (RenderPoolEngineTest, SkippingSilenceChangesNoSampleOneThreadOrPooled)
    {
        // The reference renders every stage of every instrument on one thread; the other skips
        // the silence its stages prove silent (the empty instrument track, the gaps of the gated
        // patterns, the instruments' unused halves) and renders on the pool.
        const int samples = 3 * (int) rate;
        for (const int block : { 64, 1000 })
        {
            // The switch acts on all engines, so the reference has to finish playing before it is
            // turned on again; the two cannot take turns.
            zdsp::skipSilence = false;
            PooledEngine reference (0, block);
            const auto a = reference.play (block, samples);
            zdsp::skipSilence = true;
            PooledEngine skipping (4, block);
            const auto b = skipping.play (block, samples);
            EXPECT_GT (loudest (a.left), 0.01f) << block;
            EXPECT_EQ (firstDifference (a.left, b.left), -1) << "block " << block;
            EXPECT_EQ (firstDifference (a.right, b.right), -1) << "block " << block;
            expectSameMidi (a, b);
        }
    }

    TEST_F (RenderPoolEngineTest, TracksAddedAndRemovedWhilePlayingRenderTheSameOnThePool)
    {
        const auto edit = [] (zdaw::DawEngine& e, int block)
        {
            // The new track goes to the end of the list, which leaves the indices of the removals
            // below unchanged.
            if (block == 40)
            {
                auto* t = e.addTrack (zdaw::Track::instrumentKind, "NEW", 1);
                zdaw::Clip clip;
                clip.start = 0;
                clip.len = 8;
                clip.slot = 2;
                t->clips.push_back (clip);
                e.syncTrack ((int) e.tracks.size() - 1);
            }
            if (block == 90)
                e.removeTrack (1);
            // After the removal at block 90 the kick has moved from index 4 to 3. Changing the
            // order of these edits would remove another track.
            if (block == 130)
                e.removeTrack (3);   // the kick: the ducking key moves on
        };

        PooledEngine single (0, 256), pooled (zdaw::RenderPool::maxWorkers, 256);
        const auto a = single.play (256, 256 * 200, edit);
        const auto b = pooled.play (256, 256 * 200, edit);
        EXPECT_EQ (firstDifference (a.left, b.left), -1);
        EXPECT_EQ (firstDifference (a.right, b.right), -1);
        expectSameMidi (a, b);
    }

    TEST_F (RenderPoolEngineTest, OfflineRenderOnThePoolMatchesOneThread)
    {
        // Each render on a fresh engine, with its own worker count.
        const auto renderOn = [] (int workers)
        {
            // Built without workers; the count under test is set below, on an engine that has
            // already been prepared for a device.
            PooledEngine engine (0, 512);
            engine.engine.playing = false;
            // The constructor set bpm after the project had built its tempo, so it is built again
            // before the render.
            engine.engine.rebuildTempo();   // the play lists stay as built
            engine.engine.setRenderThreads (workers);
            EXPECT_EQ (engine.engine.renderWorkers(), workers);
            std::vector<float> out;
            engine.engine.renderOffline (0.0, 16.0, 2.0, [&out] (const float* l, const float* r, int n)
            {
                // Interleaves left and right, so one comparison covers both channels.
                for (int k = 0; k < n; ++k)
                {
                    out.push_back (l[k]);
                    out.push_back (r[k]);
                }
            });
            return out;
        };

        const auto single = renderOn (0);
        const auto pooled = renderOn (6);
        EXPECT_GT (loudest (single), 0.01f);
        EXPECT_EQ (firstDifference (single, pooled), -1);
    }

    TEST_F (RenderPoolEngineTest, OfflineRenderStartsInsertsAndStripsFromSilence)
    {
        // Two renders of a project of audio tracks through a stateful insert and the strip match.
        PooledEngine engine (0, 512);
        engine.engine.playing = false;
        // Goes from the end, because a removal shifts the tracks behind it. The three audio tracks
        // remain, and the last of them already has an insert.
        for (int i = (int) engine.engine.tracks.size() - 1; i >= 0; --i)
            if (engine.engine.tracks[(size_t) i]->kind != zdaw::Track::audioKind)
                engine.engine.removeTrack (i);
        engine.engine.tracks[0]->inserts.push_back (std::make_unique<SmoothingInsert>());
        engine.engine.tracks[0]->strip.comp = true;
        engine.engine.tracks[1]->strip.eq = true;
        engine.engine.tracks[1]->strip.low = 6.0f;
        engine.engine.rebuildTempo();

        const auto renderOnce = [&engine]
        {
            std::vector<float> out;
            engine.engine.renderOffline (0.0, 16.0, 0.0, [&out] (const float* l, const float*, int n)
            {
                out.insert (out.end(), l, l + n);
            });
            return out;
        };
        const auto first = renderOnce();
        // Starts with whatever the first render left in the inserts and strips, so it matches only
        // if that memory is cleared at the start.
        const auto second = renderOnce();
        EXPECT_GT (loudest (first), 0.01f);
        EXPECT_EQ (firstDifference (first, second), -1);
    }

    TEST_F (RenderPoolEngineTest, TwoOfflineRendersOfSynthTracksOnOneEngineMatch)
    {
        // The built-in instrument's oscillators, LFOs, drift, glide and clocks start every render
        // from one state, whatever a render or live play before left them in.
        PooledEngine engine (0, 512);
        // 37 blocks are 18944 samples, about 0.84 beats at 128 BPM, so play stops between beats.
        engine.play (512, 512 * 37);   // live play leaves the voices mid-note, mid-cycle
        engine.engine.playing = false;
        engine.engine.rebuildTempo();

        const auto renderOnce = [&engine]
        {
            std::vector<float> out;
            engine.engine.renderOffline (0.0, 8.0, 1.0, [&out] (const float* l, const float* r, int n)
            {
                for (int k = 0; k < n; ++k)
                {
                    out.push_back (l[k]);
                    out.push_back (r[k]);
                }
            });
            return out;
        };
        const auto first = renderOnce();
        // Callbacks run between the first two renders and none between the last two, so an
        // interrupted repeat and a direct one must both match.
        engine.play (512, 512 * 11);
        engine.engine.playing = false;
        const auto second = renderOnce();
        const auto third = renderOnce();
        EXPECT_GT (loudest (first), 0.01f);
        EXPECT_EQ (firstDifference (first, second), -1);
        EXPECT_EQ (firstDifference (first, third), -1);
    }

    //==============================================================================
    // Each worker counts its allocations and opens over the items it takes of a job.
    std::atomic<int> workerAllocations { 0 }, workerOpens { 0 }, workerJobs { 0 };
    // One pair per thread, so workers that are busy at the same time do not share a counter; the
    // totals go into the atomics above.
    thread_local std::unique_ptr<ztest::AllocationCounter> workerAllocationCounter;
    thread_local std::unique_ptr<ztest::FileOpenCounter> workerOpenCounter;

    // Called on the worker with true before it takes items and with false after. The second call
    // reads the counters that the first one made, so the calls must come in pairs on one thread.
    void countOnWorker (bool begins) noexcept
    {
        if (begins)
        {
            // The open counter first, so that the allocation counter does not count its making.
            workerOpenCounter = std::make_unique<ztest::FileOpenCounter>();
            workerAllocationCounter = std::make_unique<ztest::AllocationCounter>();
            return;
        }
        // The counts have to be read before the resets below, which destroy the counters.
        workerAllocations += workerAllocationCounter->count();
        workerOpens += workerOpenCounter->count();
        ++workerJobs;
        workerAllocationCounter.reset();
        workerOpenCounter.reset();
    }

    TEST_F (RenderPoolEngineTest, PooledCallbackAllocatesNothingAndOpensNoFileOnAnyThread)
    {
        PooledEngine pooled (zdaw::RenderPool::maxWorkers, 256);
        // These 50 blocks also run before the observer is set, so their allocations do not reach
        // the worker totals.
        pooled.play (256, 256 * 50);   // past the first blocks' growth

        workerAllocations = workerOpens = workerJobs = 0;
        // Set while no callback is running, after the totals are back at zero.
        zdaw::RenderPool::workerObserver = &countOnWorker;

        // The output buffers are made here, outside the counted stretch.
        std::vector<float> l (256), r (256);
        float* outs[] = { l.data(), r.data() };
        int callbackAllocations = 0, callbackOpens = 0;
        float peak = 0.0f;
        for (int block = 0; block < 400; ++block)
        {
            // New counters for each callback, read right after it, keep the test's own work out of
            // the counts.
            ztest::AllocationCounter allocations;
            ztest::FileOpenCounter opens;
            pooled.engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, 256, {});
            callbackAllocations += allocations.count();
            callbackOpens += opens.count();
            peak = std::max ({ peak, loudest (l), loudest (r) });
        }
        zdaw::RenderPool::workerObserver = nullptr;

        EXPECT_EQ (callbackAllocations, 0);
        EXPECT_EQ (callbackOpens, 0);
        EXPECT_EQ (workerAllocations.load(), 0);
        EXPECT_EQ (workerOpens.load(), 0);
        // If no worker had taken an item, its zero counts would say nothing about the pool.
        EXPECT_GT (workerJobs.load(), 0);   // the workers took part
        EXPECT_GT (peak, 0.01f);
    }
}

namespace
{
    std::atomic<int> pacedWorkerJobs { 0 };

    void countPacedJob (bool begins) noexcept
    {
        // Counting the end call alone gives one per worker and job. It is a bare atomic increment,
        // because it runs while a real-time callback waits for the workers.
        if (! begins)
            ++pacedWorkerJobs;
    }

    // The pool behind a real, paced device: JACK's dummy back-end calls the engine every
    // 5.33 ms from its own real-time thread while the workers help.
    TEST_F (RenderPoolEngineTest, PacedJackDeviceKeepsTimeWithThePoolOn)
    {
        // The process id keeps test runs that go on at the same time from sharing a server.
        const auto name = "zavo-pool-" + juce::String (getpid());
        // JACK clients read both variables: this one stops them from starting a server themselves,
        // the next names the server to join. They are set before the server object and, destroyed
        // in reverse order, outlast it.
        const ztest::ScopedEnv noStart ("JACK_NO_START_SERVER", "1");
        const ztest::ScopedEnv server ("JACK_DEFAULT_SERVER", name);
        const auto serverLog = tempHome.home().getChildFile ("jackd.log");
        ztest::JackServer jack (name, serverLog);
        // A server that fails to run fails the test, while a machine without jackd skips it.
        ASSERT_TRUE (jack.failure().isEmpty()) << jack.failure();
        if (! jack.started())
            GTEST_SKIP() << "jackd is not installed";
        ASSERT_TRUE (ztest::JackServer::waitUntilReady()) << serverLog.loadFileAsString();

        zdaw::DawEngine engine;
        buildVariedProject (engine);
        engine.idleStop = false;
        engine.countIn = false;
        engine.bpm = 128.0;
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = 4;
        // Set as a plain field before startAudio, which is where the workers appear; the count is
        // checked right after it.
        engine.renderThreads = 4;

        // The setup as JUCE's device manager stores it. 256 frames at 48000 Hz make the 5.33 ms
        // period.
        const auto stored = juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                            "audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/>");
        engine.startAudio (stored.get());
        EXPECT_EQ (engine.renderWorkers(), 4);
        auto* device = engine.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getTypeName(), "JACK");
        ASSERT_TRUE (ztest::pumpUntil ([device] { return device->isPlaying(); }));

        pacedWorkerJobs = 0;
        zdaw::RenderPool::workerObserver = &countPacedJob;
        engine.position = 0.0;
        engine.playing = true;

        // Two seconds of play: 4.27 beats at 128 BPM, wrapping the 4-bar loop never.
        float peak = 0.0f;
        const double started = juce::Time::getMillisecondCounterHiRes();
        // This thread merely watches. JACK's thread does the rendering, and the peak is sampled
        // every 5 ms.
        while (juce::Time::getMillisecondCounterHiRes() - started < 2000.0)
        {
            peak = std::max (peak, engine.masterPeakL.load());
            juce::Thread::sleep (5);
        }
        // Read before the transport stops and the device closes.
        const double beats = engine.position.load();
        engine.playing = false;
        // The device closes before the observer is removed, so no callback can be running when the
        // pointer changes.
        engine.deviceManager.closeAudioDevice();
        zdaw::RenderPool::workerObserver = nullptr;

        // On time the position would be near 4.27; the limit of 3.0 leaves about 0.6 s for a slow
        // start or a loaded machine.
        EXPECT_GT (beats, 3.0) << "the paced callback fell behind";
        EXPECT_GT (peak, 0.01f);
        EXPECT_GT (pacedWorkerJobs.load(), 0);
    }
}
