#include "tests/engine/CallbackFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace
{
    using ztest::CallbackTest;

    // A project that reaches every lock the audio callback can meet: a kick track with notes (its
    // play list), a drum track with the built-in instrument (its song), tempo sections, an active
    // DJ mixer, the preview slot and a MIDI output receiving the clock.
    class CallbackLocksTest : public CallbackTest
    {
    protected:
        CallbackLocksTest()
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

    TEST_F (CallbackLocksTest, EveryLockTheCallbackMeetsIsOnlyTried)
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
}
