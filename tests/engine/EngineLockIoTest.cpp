/*
 * Runs a series of engine operations in order on one engine and looks at the locks each time a
 * file is opened. opensOf wraps one operation in a FileOpenCounter whose callback probes four spin
 * locks, and returns both the total number of opens and the number made under a lock. The
 * operations build on each other: inserts go on the track added first, and the later move and
 * removal use indexes that exist only once the earlier tracks are there.
 */
#include "engine/dj/DJCueFile.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/FileOpenCounter.h"

#include <functional>

namespace
{
    using ztest::TestPlugins;

    // Project and plug-in operations that take the engine's locks, each checked at every file it
    // opens: the audio callback only tries those locks, so a disk access made while one is held
    // would silence the output for as long as the disk takes.
    class EngineLockIoTest : public ztest::EngineTest
    {
    protected:
        // Writes one second of a stereo square wave, 50 samples up and 50 down. The writer owns
        // the stream and completes the WAV file when it is destroyed on return, so callers get a
        // finished file.
        juce::File writeWav (const juce::String& name)
        {
            const auto file = tempHome.home().getChildFile ("Muziek").getChildFile (name);
            file.getParentDirectory().createDirectory();
            juce::AudioBuffer<float> audio (2, 44100);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (0, i, (i % 100) < 50 ? 0.4f : -0.4f);
            audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            return file;
        }

        // Runs op, counting the files it opens and those opened while a lock the audio callback
        // tries is held (a spin lock is not re-entrant, so a try on this thread fails then).
        struct Opens { int all = 0, underLock = 0; };
        Opens opensOf (const std::function<void()>& op)
        {
            int underLock = 0;
            int all = 0;
            {
                const ztest::FileOpenCounter counter ([this, &underLock]
                {
                    for (auto* lock : { &engine.lock, &engine.djLock, &engine.previewLock, &engine.tempoLock })
                    {
                        // A lock that is free is taken and given back at once, so the operation
                        // can still take it afterwards. The first held lock ends the probe, so one
                        // open counts once even when two locks are held.
                        if (! lock->tryEnter())
                        {
                            ++underLock;
                            return;
                        }
                        lock->exit();
                    }
                });
                op();
                // Read while the counter still exists; its scope ends before the result is
                // returned.
                all = counter.count();
            }
            return { all, underLock };
        }
    };

    TEST_F (EngineLockIoTest, NoFileIsOpenedWhileALockTheCallbackTriesIsHeld)
    {
        const auto folder = tempHome.home().getChildFile ("vst3");
        TestPlugins::copyInto (TestPlugins::gain(), folder);
        TestPlugins::copyInto (TestPlugins::synth(), folder);
        // The scan has to come first: scanned() looks up the plug-ins by name in the list it
        // fills.
        ASSERT_EQ (engine.scanPlugins (nullptr, { folder.getFullPathName() }), 2);
        const auto song = writeWav ("set opener.wav");
        // Written before the cases run, so a cue file for the song is already there when the deck
        // loads it.
        ASSERT_TRUE (zdaw::DJCueFile::fileFor (song).replaceWithText (R"({"bpm": 128, "firstBeat": 0.2})"));

        engine.addTrack (2, "AUDIO", 0);
        juce::String error;

        struct Case { const char* name; std::function<void()> op; bool opensFiles; };
        // opensFiles set to false makes no demand on the number of opens; it only leaves out the
        // check that there were some.
        const Case cases[] {
            { "plug-in track",      [&] { EXPECT_NE (engine.addPluginTrack (scanned ("ZTest Multi-Out Synth"), error), nullptr) << error; }, true },
            { "insert added",       [&] { EXPECT_TRUE (engine.addInsert (0, scanned ("ZTest Gain"), error)) << error; }, true },
            { "second insert",      [&] { EXPECT_TRUE (engine.addInsert (0, scanned ("ZTest Gain"), error)) << error; }, true },
            { "insert moved",       [&] { engine.moveInsert (0, 0, 1); }, false },
            { "insert removed",     [&] { engine.removeInsert (0, 1); }, false },
            { "DJ deck loaded",     [&] { EXPECT_TRUE (engine.loadDeck (0, song)); }, true },
            { "preview started",    [&] { engine.previewFile (song); }, false },
            { "track added",        [&] { engine.addTrack (3, "KICK", 0); }, false },
            { "track moved",        [&] { engine.moveTrack (2, -1); }, false },
            { "track removed",      [&] { engine.removeTrack (1); }, false },
            { "project cleared",    [&] { engine.clear(); }, false },
        };

        for (const auto& c : cases)
        {
            const auto opens = opensOf (c.op);
            EXPECT_EQ (opens.underLock, 0) << c.name;
            if (c.opensFiles)
            {
                // Zero opens under a lock would also be the result if the counter saw nothing, so
                // operations known to read files must show at least one.
                EXPECT_GT (opens.all, 0) << c.name << ": the check saw no file at all";
            }
        }
        // The log outlives the cleared project, and shows that an insert on the audio track got as
        // far as its log entry.
        EXPECT_TRUE (zdaw::DawEngine::logFile().loadFileAsString().contains ("effect op AUDIO: ZTest Gain"));
    }
}
