#include "tests/engine/CallbackFixture.h"
#include "tests/support/FileOpenCounter.h"

#include <chrono>
#include <functional>
#include <thread>

namespace
{
    using ztest::CallbackTest;

    // A project that reaches every lock the audio callback can meet: a kick track with notes (its
    // play list), a drum track with the built-in instrument (its song), tempo sections, an active
    // DJ mixer, the preview slot and a MIDI output receiving the clock.
    class CallbackRealTimeTest : public CallbackTest
    {
    protected:
        CallbackRealTimeTest()
        {
            engine.addTrack (3, "KICK", 0);
            auto& kick = *engine.tracks[0];
            zdaw::Clip clip;
            clip.noteClip = true;
            clip.start = 0;
            clip.len = 16;
            for (int beat = 0; beat < 64; ++beat)
                clip.notes.push_back ({ (double) beat, 0.25, 36, 110 });
            kick.clips.push_back (clip);
            engine.syncTrack (0);

            engine.addTrack (1, "DRUMS", 0);
            addSection (0, 4, 120.0, 160.0);
            engine.rebuildTempo();
            engine.dj.active = true;
            engine.swapMidiOut (std::make_unique<zdaw::MidiOutSender> ("Test", [] (const juce::MidiMessage&) {},
                                                                      [this] { return clockMs.load(); }));
            engine.clockOut = true;
            engine.metronome = true;
            engine.playing = true;
        }

        // Holds `lock` on this thread while a second thread, standing in for the device, runs four
        // blocks. True when those blocks finished while the lock was still held; the lock is let go
        // after at most two seconds either way, so a blocking acquire fails the test, not the run.
        bool blocksRunPast (juce::SpinLock& lock)
        {
            std::atomic<bool> done { false };
            lock.enter();
            std::thread device ([this, &done]
            {
                for (int i = 0; i < 4; ++i)
                    runBlock (512);
                done = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
            while (! done.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            const bool finishedWhileHeld = done.load();
            lock.exit();
            device.join();
            return finishedWhileHeld;
        }
    };

    TEST_F (CallbackRealTimeTest, EveryLockTheCallbackMeetsIsOnlyTried)
    {
        ASSERT_NE (engine.tracks[1]->instrument, nullptr);

        for (int i = 0; i < 8; ++i)
            runBlock (512);   // warm up: first sizing, the instrument's first blocks
        ASSERT_TRUE (engine.playing.load());

        struct Case { const char* name; std::function<juce::SpinLock&()> lock; };
        const Case cases[] {
            { "engine lock",                [this]() -> juce::SpinLock& { return engine.lock; } },
            { "tempo map lock",             [this]() -> juce::SpinLock& { return engine.tempoLock; } },
            { "DJ lock",                    [this]() -> juce::SpinLock& { return engine.djLock; } },
            { "preview lock",               [this]() -> juce::SpinLock& { return engine.previewLock; } },
            { "MIDI output lock",           [this]() -> juce::SpinLock& { return engine.midiOutLock; } },
            { "kick track's play list",     [this]() -> juce::SpinLock& { return engine.tracks[0]->playLock; } },
            { "drum track's play list",     [this]() -> juce::SpinLock& { return engine.tracks[1]->playLock; } },
            { "drum instrument's song",     [this]() -> juce::SpinLock& { return engine.tracks[1]->instrument->song.lock; } },
        };

        for (const auto& c : cases)
        {
            EXPECT_TRUE (blocksRunPast (c.lock())) << c.name << " held elsewhere stalls the audio callback";
            runBlock (512);
        }
        EXPECT_TRUE (engine.playing.load());
    }

    TEST_F (CallbackRealTimeTest, TheCallbackOpensNoFile)
    {
        // A count-in, the clock, a section launch, live notes and busy blocks: every path that
        // has something to report leaves it to the message thread.
        addSection (4, 2, 0.0);
        engine.rebuildTempo();
        engine.playing = false;
        engine.countInPending = true;
        engine.bpm = 400.0;
        engine.liveTrack = 1;

        int opens = 0;
        {
            const ztest::FileOpenCounter counter;
            for (int i = 0; i < 300; ++i)
            {
                if (i == 120)
                    engine.queueSection (1);
                if (i % 9 == 0)
                {
                    engine.midiCollector.addMessageToQueue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), clockMs.load());
                    engine.midiCollector.addMessageToQueue (juce::MidiMessage::noteOff (1, 60), clockMs.load());
                }
                const bool busy = i % 13 == 0;
                if (busy)
                    engine.lock.enter();
                runBlock (512);
                if (busy)
                    engine.lock.exit();
                clockMs = clockMs.load() + 10.7;
            }
            opens = counter.count();
        }
        EXPECT_TRUE (engine.playing.load());
        EXPECT_EQ (opens, 0);

        // The counter sees what the engine's own file work does on this thread.
        {
            const ztest::FileOpenCounter counter;
            zdaw::DawEngine::log ("probe");
            EXPECT_GT (counter.count(), 0);
        }
    }
}
