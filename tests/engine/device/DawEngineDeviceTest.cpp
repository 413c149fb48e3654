/*
 * Runs the engine's device start, plug-in hosting and audio opening, mostly with a fake device
 * that only reports a rate and a block size. A device start stores those two values, sizes the
 * buffers from them and prepares the instruments, plug-ins and inserts already on the tracks.
 * Plug-ins added later take the stored values, so cases start the device first and then add. A
 * plug-in must also have been scanned, or its file allowed by the user, before it loads. The last
 * case opens real devices on a JACK server of its own, and many checks read the log file in the
 * temporary home.
 */
#include "engine/device/PluginScan.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/JackServer.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/StubAudioDevice.h"

namespace
{
    using ztest::JackServer;
    using ztest::ScopedEnv;
    using ztest::TestPlugins;

    // A device that only reports a name, type, rate and block size.
    struct FakeDevice : ztest::StubAudioDevice
    {
        // The name and type given here are the first two parts of the text describeDevice makes,
        // as in "Fake Out / Test / 44100 Hz / 32 samples".
        FakeDevice (double r, int b) : StubAudioDevice ("Fake Out", "Test", r, b, false) {}
    };

    class DeviceTest : public ztest::EngineTest
    {
    protected:
        // The engine log's messages, without their time stamps.
        juce::StringArray logMessages() const
        {
            // A log that does not exist yet reads as empty text and gives an empty list. Empty
            // lines are dropped before the stamps are cut, so index 0 is the first real message.
            juce::StringArray lines;
            lines.addLines (zdaw::DawEngine::logFile().loadFileAsString());
            lines.removeEmptyStrings();
            for (auto& line : lines)
                line = line.substring (21).trimCharactersAtEnd ("\r");
            return lines;
        }

        juce::File pluginFolder() const { return tempHome.home().getChildFile ("vst3"); }

        // Must run before a test asks for one of the three plug-ins by name. It works on copies in
        // the temporary home, and the count of 3 means one type for each bundle. It returns void
        // because ASSERT_EQ needs that.
        void scanTestPlugins()
        {
            TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
            TestPlugins::copyInto (TestPlugins::synth(), pluginFolder());
            TestPlugins::copyInto (TestPlugins::sidechain(), pluginFolder());
            ASSERT_EQ (engine.scanPlugins (nullptr, { pluginFolder().getFullPathName() }), 3);
        }

        // Names in the order the inserts are held. The track index is not checked, so it must be
        // valid.
        juce::StringArray insertNames (int track) const
        {
            juce::StringArray names;
            for (const auto& insert : engine.tracks[(size_t) track]->inserts)
                names.add (insert->getName());
            return names;
        }
    };
}

TEST_F (DeviceTest, WithoutAnyDeviceTheLogSaysSoAndTheEngineStillRuns)
{
    // The first variable keeps the JACK library from starting a server by itself, and the second
    // points it at a name made from the process id, which no running server should have. Both must
    // be set before startAudio looks for a device.
    const ScopedEnv noStart ("JACK_NO_START_SERVER", "1");
    const ScopedEnv noServer ("JACK_DEFAULT_SERVER", "zavo-no-server-" + juce::String (getpid()));

    EXPECT_EQ (engine.audioDescription(), "GEEN audio-uitgang");
    engine.startAudio (nullptr);
    EXPECT_EQ (engine.audioDescription(), "GEEN audio-uitgang");
    EXPECT_EQ (engine.deviceManager.getCurrentAudioDevice(), nullptr);

    const auto lines = logMessages();
    // At least three lines, because the number between the first two and the last is not fixed.
    // The last message is therefore found from the end of the list.
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "ZavoStudio 0.99.9 start");
    // Only the start and end of this message are compared, since the reason between the brackets
    // comes from the failed open.
    EXPECT_TRUE (lines[1].startsWith ("audio: opgeslagen apparaat werkt niet (")) << lines[1];
    EXPECT_TRUE (lines[1].endsWith ("), standaard-uitgang proberen")) << lines[1];
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("audio: GEEN audio-uitgang")) << lines[lines.size() - 1];
}

TEST_F (DeviceTest, DeviceStartTakesRateAndBlockAndSizesEveryBuffer)
{
    // The odd rate and the small block each test a rule. The rate is shown as 44100 but kept as
    // 44100.4, and a block of 32 is raised to 64 inside the engine while the description still
    // gives the device's own 32.
    FakeDevice small (44100.4, 32);
    EXPECT_EQ (zdaw::DawEngine::describeDevice (&small), "Fake Out / Test / 44100 Hz / 32 samples");

    auto& audio = appendTrack (2, "AUDIO");
    auto& kick = appendTrack (3, "KICK");
    kick.kick = std::make_unique<zdaw::KickSynth>();
    // Any position other than 0 would do: it shows that the device start sets it back.
    engine.delayWrite = 17;

    engine.audioDeviceAboutToStart (&small);
    EXPECT_EQ (engine.sampleRate.load(), 44100.4);
    EXPECT_EQ (engine.blockSize.load(), 64);
    // 4 x 44100.4 = 176401.6, cut to 176401, plus 8 gives 176409. Cutting the rate to 44100 before
    // multiplying would come out one short.
    EXPECT_EQ (engine.delayL.size(), (size_t) (4 * 44100 + 8 + 1)); // whole part of 4 x 44100.4, plus 8
    EXPECT_EQ (engine.delayR.size(), engine.delayL.size());
    EXPECT_EQ (engine.delayWrite, 0);
    // Two blocks are only 2 x 64 = 128 samples, so the send and duck buffers get their minimum of
    // 1024. The mix and work buffers have no such minimum and are 128 long.
    EXPECT_EQ (engine.sendABufL.size(), 1024u);
    EXPECT_EQ (engine.duckGain.size(), 1024u);
    EXPECT_EQ (engine.mixL.size(), 128u);
    EXPECT_EQ (engine.mixR.size(), 128u);
    EXPECT_EQ (audio.work.getNumChannels(), 2);
    EXPECT_EQ (audio.work.getNumSamples(), 128);

    // The log line is sent to the message thread, never written by the device's thread.
    EXPECT_FALSE (logMessages().contains ("audio start: Fake Out / Test / 44100 Hz / 32 samples"));
    // The message loop has to run before the posted line can reach the file.
    EXPECT_TRUE (ztest::pumpUntil ([this] { return logMessages().contains ("audio start: Fake Out / Test / 44100 Hz / 32 samples"); }));

    // Marks the delay line so the next start, at a new rate, can be seen to clear it and not
    // merely resize it.
    engine.delayL[5] = 1.0f;
    engine.delayWrite = 9;
    FakeDevice large (48000.0, 1024);
    engine.audioDeviceAboutToStart (&large);
    EXPECT_EQ (engine.blockSize.load(), 1024);
    EXPECT_EQ (engine.delayL.size(), (size_t) (4 * 48000 + 8));
    EXPECT_EQ (engine.delayL[5], 0.0f);
    EXPECT_EQ (engine.delayWrite, 0);
    EXPECT_EQ (engine.sendBBufR.size(), 2048u);
    EXPECT_EQ (engine.mixL.size(), 2048u);
    EXPECT_EQ (audio.work.getNumSamples(), 2048);

    // A start at a smaller block keeps the send buffers' size: they never shrink.
    engine.audioDeviceAboutToStart (&small);
    EXPECT_EQ (engine.sendABufL.size(), 2048u);
    EXPECT_EQ (engine.mixL.size(), 128u);
}

// The instrument is in place before the device start, which then sets its rate and block, makes
// the engine its play head and gives the track a work buffer for all of its output channels.
TEST_F (DeviceTest, DeviceStartPreparesTheBuiltInInstrumentAndSizesItsWorkBuffer)
{
    auto& synth = appendTrack (0, "SYNTH");
    synth.instrument = std::make_unique<ZavoVSTProcessor>();
    FakeDevice device (44100.0, 128);
    engine.audioDeviceAboutToStart (&device);

    EXPECT_EQ (synth.instrument->getSampleRate(), 44100.0);
    EXPECT_EQ (synth.instrument->getBlockSize(), 128);
    EXPECT_EQ (synth.instrument->getPlayHead(), &engine);
    // A track's work buffer is at least stereo, even for an instrument with fewer outputs.
    EXPECT_EQ (synth.work.getNumChannels(), std::max (2, synth.instrument->getTotalNumOutputChannels()));
    EXPECT_EQ (synth.instrument->getTotalNumOutputChannels(), 4); // both output pairs enabled
    EXPECT_EQ (synth.work.getNumSamples(), 256);
}

TEST_F (DeviceTest, FxBuffersGrowToTheLargestNeedAndAtLeast1024)
{
    struct Case
    {
        int block;
        int samples;
        size_t expected;
    };
    // The rows run in order on one engine, and the size is the largest of 1024, two blocks and the
    // samples asked for. The third row needs 5000 because 2 x 64 is far less. The last needs only
    // 1024 but stays at 5000, since the buffers do not shrink.
    const Case cases[] = { { 512, 100, 1024 }, { 1024, 100, 2048 }, { 64, 5000, 5000 }, { 64, 10, 5000 } };
    // ensureFxBuffers takes the length of the delay lines from the stored rate, so it is set here
    // without a device.
    engine.sampleRate.store (48000.0);
    for (const auto& c : cases)
    {
        engine.blockSize.store (c.block);
        engine.ensureFxBuffers (c.samples);
        EXPECT_EQ (engine.sendABufL.size(), c.expected) << c.block << " " << c.samples;
        EXPECT_EQ (engine.sendBBufL.size(), c.expected);
        EXPECT_EQ (engine.duckGain.size(), c.expected);
        EXPECT_EQ (engine.delayL.size(), (size_t) (4 * 48000 + 8));
    }

    // Delay lines of the right length are left as they are.
    engine.delayL[3] = 0.5f;
    // The rate is unchanged, so the length is still 192008 and both the sample and the write
    // position must survive. Clearing them here would cut off a sounding echo.
    engine.delayWrite = 11;
    engine.ensureFxBuffers (10);
    EXPECT_EQ (engine.delayL[3], 0.5f);
    EXPECT_EQ (engine.delayWrite, 11);
}

TEST_F (DeviceTest, ScanSavesTheListAndTheEngineLoadsItAtConstruction)
{
    scanTestPlugins();
    EXPECT_TRUE (logMessages().contains ("plugins gescand: 3"));
    EXPECT_EQ (zdaw::DawEngine::pluginListFile(), tempHome.documents().getChildFile ("ZavoStudio/plugins.xml"));

    // This engine never scans, so the three types can only come from the list that the first one
    // saved.
    zdaw::DawEngine second;
    EXPECT_EQ (second.knownPlugins.getNumTypes(), 3);
}

TEST_F (DeviceTest, PluginTrackIsNamedPreparedAndPlaysThroughTheEnginePlayHead)
{
    scanTestPlugins();
    // The rate and block must be stored before the plug-in is added, because addPluginTrack
    // prepares it with them. That is where the 44100, the 128 and the 2 x 128 = 256 work samples
    // below come from.
    FakeDevice device (44100.0, 128);
    engine.audioDeviceAboutToStart (&device);

    juce::String error;
    auto* track = engine.addPluginTrack (scanned ("ZTest Multi-Out Synth"), error);
    ASSERT_NE (track, nullptr) << error;
    ASSERT_EQ (engine.tracks.size(), 1u);
    EXPECT_EQ (engine.tracks[0].get(), track);
    EXPECT_EQ (track->kind, 4);
    // The track name is the plug-in's name in capitals, cut to 16 characters, and here the
    // sixteenth is the space before "Synth". The full name is kept in pluginName.
    EXPECT_EQ (track->name, "ZTEST MULTI-OUT ");
    EXPECT_EQ (track->colour, 2);
    EXPECT_EQ (track->pluginName, "ZTest Multi-Out Synth");
    EXPECT_EQ (track->work.getNumChannels(), 6);
    EXPECT_EQ (track->work.getNumSamples(), 256);
    EXPECT_EQ (track->plugin->getSampleRate(), 44100.0);
    EXPECT_EQ (track->plugin->getBlockSize(), 128);
    EXPECT_EQ (track->plugin->getPlayHead(), &engine);
    EXPECT_TRUE (logMessages().contains ("plugin geladen: ZTest Multi-Out Synth"));

    auto* gainTrack = engine.addPluginTrack (scanned ("ZTest Gain"), error);
    ASSERT_NE (gainTrack, nullptr);
    EXPECT_EQ (gainTrack->name, "ZTEST GAIN");

    // The instrument sees the chunk position the engine reports.
    engine.playheadBeat.store (9.0);
    engine.bpm.store (140.0);
    engine.playheadPlaying.store (true);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), 0);
    // This buffer owns no samples: it points into the track's work buffer and covers 128 of its
    // 256. The plug-in's output can therefore be read from track->work afterwards, at channel 5,
    // the last of the six.
    juce::AudioBuffer<float> block (track->work.getArrayOfWritePointers(), 6, 128);
    track->plugin->processBlock (block, midi);
    EXPECT_NEAR (track->work.getSample (5, 100), 0.6f, 1.0e-5f);

    // The host wraps the plug-in's state in XML with the real chunk as base64 under IComponent. It
    // is unpacked in two steps to reach the ppq and bpm that the plug-in noted while processing
    // the block.
    juce::MemoryBlock state;
    track->plugin->getStateInformation (state);
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (wrapper, nullptr);
    juce::MemoryBlock own;
    own.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("ppq"), 9.0);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("bpm"), 140.0);
}

TEST_F (DeviceTest, PluginTrackFromAnUnscannedBinaryIsRefused)
{
    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    ASSERT_EQ (engine.scanPlugins (nullptr, { pluginFolder().getFullPathName() }), 1);

    // A true description of a binary the user never scanned, as a project file could carry.
    const auto stray = TestPlugins::copyInto (TestPlugins::synth(), tempHome.home().getChildFile ("downloads"));
    juce::OwnedArray<juce::PluginDescription> found;
    // The format is asked directly, so the description is real and complete but does not enter the
    // engine's list of known plug-ins.
    juce::VST3PluginFormat().findAllTypesForFile (found, stray.getFullPathName());
    ASSERT_EQ (found.size(), 1);
    const auto description = *found[0];

    juce::String error;
    EXPECT_EQ (engine.addPluginTrack (description, error), nullptr);
    EXPECT_EQ (error, zdaw::PluginHost::notTrustedError);
    EXPECT_TRUE (engine.tracks.empty());
    EXPECT_TRUE (logMessages().contains ("plugin laden mislukt: ZTest Multi-Out Synth (" + error + ")"));

    // Cleared so that the next check cannot pass on the message left by the call before.
    // createPlugin has to refuse by itself, not only through addPluginTrack.
    error = {};
    EXPECT_EQ (engine.createPlugin (description, error), nullptr);
    EXPECT_EQ (error, zdaw::PluginHost::notTrustedError);

    // Once the user picks that file, it loads.
    engine.pluginHost.allowUserFile (stray);
    EXPECT_NE (engine.addPluginTrack (description, error), nullptr) << error;
}

TEST_F (DeviceTest, InsertsAreAddedMovedAndRemovedWithTheirWorkBuffer)
{
    scanTestPlugins();
    FakeDevice device (48000.0, 256);
    engine.audioDeviceAboutToStart (&device);
    auto& track = appendTrack (2, "BAS");
    // The track was added after the device start, so that start could not size its buffer and it
    // is done by hand here.
    engine.sizeWorkBuffer (track);
    ASSERT_EQ (track.work.getNumChannels(), 2);

    juce::String error;
    // With one track, index 1 is just past the end and -1 just before the start. Both must fail
    // with a message and not touch a track.
    EXPECT_FALSE (engine.addInsert (1, scanned ("ZTest Gain"), error));
    EXPECT_EQ (error, "geen spoor");
    EXPECT_FALSE (engine.addInsert (-1, scanned ("ZTest Gain"), error));
    EXPECT_EQ (error, "geen spoor");

    // Made by hand and never scanned. The expected error is the one for an untrusted plug-in, so
    // the refusal does not depend on trying to load the path.
    juce::PluginDescription stray;
    stray.name = "Stray";
    stray.pluginFormatName = "VST3";
    stray.fileOrIdentifier = "/tmp/stray.vst3";
    EXPECT_FALSE (engine.addInsert (0, stray, error));
    EXPECT_EQ (error, zdaw::PluginHost::notTrustedError);

    ASSERT_TRUE (engine.addInsert (0, scanned ("ZTest Gain"), error)) << error;
    EXPECT_TRUE (logMessages().contains ("effect op BAS: ZTest Gain"));
    EXPECT_EQ (track.work.getNumChannels(), 2);
    EXPECT_EQ (track.inserts[0]->getPlayHead(), &engine);
    EXPECT_EQ (track.inserts[0]->getBlockSize(), 256);

    // A side input widens the work buffer, keeping what it holds.
    track.work.setSample (1, 7, 0.25f);
    ASSERT_TRUE (engine.addInsert (0, scanned ("ZTest Sidechain"), error)) << error;
    EXPECT_EQ (track.work.getNumChannels(), 4);
    EXPECT_EQ (track.work.getNumSamples(), 512);
    EXPECT_EQ (track.work.getSample (1, 7), 0.25f);
    EXPECT_EQ (track.work.getSample (3, 7), 0.0f);
    ASSERT_TRUE (engine.addInsert (0, scanned ("ZTest Gain"), error));
    EXPECT_EQ (insertNames (0).joinIntoString (","), "ZTest Gain,ZTest Sidechain,ZTest Gain");

    // One call to moveInsert and the chain expected after it, with delta counted in places from
    // index.
    struct Move
    {
        int index, delta;
        const char* after;
    };
    // The moves build on each other. The first two would land at -1 and 3, outside the chain of
    // three, and change nothing. The third would land at 1, but there is no insert 5 to move. The
    // fourth puts the side-chain plug-in first, and the fifth takes it from there to the end.
    const Move moves[] = {
        { 0, -1, "ZTest Gain,ZTest Sidechain,ZTest Gain" },
        { 2, 1, "ZTest Gain,ZTest Sidechain,ZTest Gain" },
        { 5, -4, "ZTest Gain,ZTest Sidechain,ZTest Gain" },
        { 0, 1, "ZTest Sidechain,ZTest Gain,ZTest Gain" },
        { 0, 2, "ZTest Gain,ZTest Gain,ZTest Sidechain" },
    };
    for (const auto& m : moves)
    {
        engine.moveInsert (0, m.index, m.delta);
        EXPECT_EQ (insertNames (0).joinIntoString (","), m.after) << m.index << " " << m.delta;
    }
    // There is no track 3, and the call must simply do nothing.
    engine.moveInsert (3, 0, 1);

    // None of these three names an existing insert: 3 is just past the end of the chain, -1 is
    // before it, and track 4 does not exist. The chain must still hold three.
    engine.removeInsert (0, 3);
    engine.removeInsert (0, -1);
    engine.removeInsert (4, 0);
    EXPECT_EQ (track.inserts.size(), 3u);
    engine.removeInsert (0, 0);
    EXPECT_EQ (insertNames (0).joinIntoString (","), "ZTest Gain,ZTest Sidechain");

    // A device restart keeps room for the side input, so the render does not skip that insert.
    engine.audioDeviceAboutToStart (&device);
    EXPECT_EQ (track.inserts[1]->getTotalNumInputChannels(), 4);
    EXPECT_EQ (track.work.getNumChannels(), 4);
    EXPECT_EQ (track.work.getNumSamples(), 512);

    // Without it the buffer follows the track's own source again.
    engine.removeInsert (0, 1);
    // The work buffer gets its new width at this start: the remaining gain insert needs no side
    // input, so stereo is enough again.
    engine.audioDeviceAboutToStart (&device);
    EXPECT_EQ (track.work.getNumChannels(), 2);
}

TEST_F (DeviceTest, DeviceStartPreparesPluginTracksAndInsertsAgain)
{
    scanTestPlugins();
    FakeDevice first (48000.0, 256);
    engine.audioDeviceAboutToStart (&first);
    juce::String error;
    auto* track = engine.addPluginTrack (scanned ("ZTest Multi-Out Synth"), error);
    ASSERT_NE (track, nullptr);
    ASSERT_TRUE (engine.addInsert (0, scanned ("ZTest Sidechain"), error));

    FakeDevice second (96000.0, 480);
    // Everything was prepared for 48000 Hz and blocks of 256. This start must bring both the
    // track's plug-in and its insert to the new values, or they would run at the old rate.
    engine.audioDeviceAboutToStart (&second);
    EXPECT_EQ (track->plugin->getSampleRate(), 96000.0);
    EXPECT_EQ (track->plugin->getBlockSize(), 480);
    EXPECT_EQ (track->inserts[0]->getSampleRate(), 96000.0);
    EXPECT_EQ (track->inserts[0]->getBlockSize(), 480);
    // The synth's six channels exceed the four that the side-chain insert needs, so the wider of
    // the two sets the buffer. Its length is 2 x 480 = 960.
    EXPECT_EQ (track->work.getNumChannels(), 6);
    EXPECT_EQ (track->work.getNumSamples(), 960);

    juce::String newError;
    auto fresh = engine.createPlugin (scanned ("ZTest Gain"), newError);
    ASSERT_NE (fresh, nullptr) << newError;
    // A plug-in made by createPlugin is prepared in a step of its own, which uses the engine's
    // current rate and block.
    engine.preparePlug (*fresh);
    EXPECT_EQ (fresh->getSampleRate(), 96000.0);
    EXPECT_EQ (fresh->getBlockSize(), 480);
}

// JACK client names are fixed, so every case that opens the server runs here, one engine at a time.
TEST_F (DeviceTest, OpensAPrivateJackServerByDefaultFromStoredStateAndByFallback)
{
    // The process id in the name keeps this server apart from one the user runs and from other
    // test runs.
    const auto name = "zavo-test-" + juce::String (getpid());
    const ScopedEnv noStart ("JACK_NO_START_SERVER", "1");
    const ScopedEnv server ("JACK_DEFAULT_SERVER", name);
    const auto serverLog = tempHome.home().getChildFile ("jackd.log");
    // Declared after the two variables, so it is destroyed before them, while they are still in
    // force.
    JackServer jack (name, serverLog);
    ASSERT_TRUE (jack.failure().isEmpty()) << jack.failure();
    // A server that failed has already ended the test above. What is left here is a machine
    // without jackd, which is a skip and not a failure.
    if (! jack.started())
        GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE (JackServer::waitUntilReady()) << serverLog.loadFileAsString();

    // The same text is expected in all three parts, since each way of starting has to end at this
    // one server.
    const juce::String expected = "system / JACK / 48000 Hz / 256 samples";

    // The device manager's state as the main window stores it for a chosen device.
    auto stored = juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                  "audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/>");
    ASSERT_NE (stored, nullptr);

    {
        SCOPED_TRACE ("no stored state: the default output");
        zdaw::DawEngine first;
        first.startAudio (nullptr);
        EXPECT_EQ (first.audioDescription(), expected);
        EXPECT_EQ (first.sampleRate.load(), 48000.0);
        EXPECT_EQ (first.blockSize.load(), 256);
        EXPECT_EQ (first.mixL.size(), 512u);
        EXPECT_EQ (first.delayL.size(), (size_t) (4 * 48000 + 8));
        auto* device = first.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (ztest::pumpUntil ([device] { return device->isPlaying(); }));

        const auto lines = logMessages();
        EXPECT_EQ (lines.joinIntoString ("|"), "ZavoStudio 0.99.9 start|audio: " + expected);
        EXPECT_TRUE (ztest::pumpUntil ([this, &expected] { return logMessages().contains ("audio start: " + expected); }));

        first.deviceManager.closeAudioDevice();
    }
    // Each part compares the log from its first line, so the messages of the engine before must be
    // gone.
    zdaw::DawEngine::logFile().deleteFile();

    {
        SCOPED_TRACE ("the stored device opens as it is");
        zdaw::DawEngine second;
        second.startAudio (stored.get());
        EXPECT_EQ (second.audioDescription(), expected);
        // Compared without running the message loop first, so the list holds only the two lines
        // written directly and not the posted "audio start" one.
        EXPECT_EQ (logMessages().joinIntoString ("|"), "ZavoStudio 0.99.9 start|audio: " + expected);
        second.deviceManager.closeAudioDevice();
    }
    zdaw::DawEngine::logFile().deleteFile();

    {
        SCOPED_TRACE ("a stored device that is gone: the default output instead");
        // A copy, so the stored state itself stays as it was. Only the type and the output name
        // change, to a device that does not exist.
        auto gone = std::make_unique<juce::XmlElement> (*stored);
        gone->setAttribute ("deviceType", "ALSA");
        gone->setAttribute ("audioOutputDeviceName", "Verdwenen kaart");
        zdaw::DawEngine third;
        third.startAudio (gone.get());
        EXPECT_EQ (third.audioDescription(), expected);
        const auto lines = logMessages();
        // What is logged between the first and last line is left open, as it depends on how the
        // stored device fails.
        ASSERT_GE (lines.size(), 2);
        EXPECT_EQ (lines[0], "ZavoStudio 0.99.9 start");
        EXPECT_TRUE (lines[lines.size() - 1].startsWith ("audio: " + expected)) << lines.joinIntoString ("|");
        third.deviceManager.closeAudioDevice();
    }
}
