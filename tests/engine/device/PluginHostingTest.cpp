/*
 * Exercises plug-in scanning, creation and processing against real test plug-ins inside a
 * throwaway home folder. The usual path is to copy binaries into a folder, let the scan fill the
 * known list, create an instance through the host from an entry of that list, then prepare it
 * before any audio is processed. The host is built on the same format manager and list that the
 * scan works on, so a finished scan counts for the host at once. Files written by one scan, the
 * list and the crash note, are the input of the next load or scan.
 */
#include "engine/DawEngine.h"
#include "engine/device/PluginHost.h"
#include "engine/device/PluginScan.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/TempHome.h"

namespace
{
    using ztest::TestPlugins;

    // The order of the members matters: formats and known come before host, which is built from
    // them, so they are constructed first and destroyed last. Plug-in instances are locals of the
    // tests and so are gone before playHead, which they may still point to.
    class PluginHostingTest : public ztest::TempHomeTest
    {
    protected:
        PluginHostingTest()
        {
            formats.addDefaultFormats();
        }

        // Lies inside the temporary home and is the one folder scan() names, so plug-ins installed
        // on the machine cannot change the counts the tests expect.
        juce::File pluginFolder() const { return tempHome.home().getChildFile ("vst3"); }

        int scan (juce::StringArray* scanned = nullptr)
        {
            // The callback holds the pointer by value and skips a null one, so a test that does
            // not care about the file names can call scan() without arguments.
            return zdaw::PluginScan::scan (formats, known, [scanned] (const juce::String& file)
            {
                if (scanned != nullptr)
                    scanned->add (file);
            }, { pluginFolder().getFullPathName() });
        }

        // Returns a copy, so a test may alter it without touching the list. A missing name marks
        // the test as failed but does not stop it: the caller goes on with an empty description,
        // which the host refuses.
        juce::PluginDescription knownType (const juce::String& name) const
        {
            for (const auto& d : known.getTypes())
                if (d.name == name)
                    return d;
            ADD_FAILURE() << "not in the known list: " << name;
            return {};
        }

        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // reported here and null is still returned. Each caller has to check the pointer itself
        // before using it. The rate and block size given here are replaced when a test calls
        // prepare.
        std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& name)
        {
            juce::String error;
            auto instance = host.create (knownType (name), 48000.0, 256, error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        juce::AudioPluginFormatManager formats;
        juce::KnownPluginList known;
        zdaw::PluginHost host { formats, known };
        ztest::FixedPlayHead playHead;
    };

    // Returns null when no name matches. Names are fetched with a limit of 64 characters, so a
    // longer one would be cut and never match. The processor keeps ownership of the parameter.
    juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        return nullptr;
    }

    std::unique_ptr<juce::XmlElement> ownState (juce::AudioPluginInstance& p) { return TestPlugins::ownState (p); }

    // Runs the scan in a child process with this test's HOME; returns its output.
    juce::String runScanChild (const juce::File& folder, int& exitCode)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { TestPlugins::scanChild(), folder.getFullPathName() }))
        {
            exitCode = -1;
            return {};
        }
        // The output is read to its end before the wait. The other way round, a child that fills
        // its pipe would block on writing while this process waits for it to finish, until the
        // minute is over.
        auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        exitCode = (int) child.getExitCode();
        return output;
    }
}

TEST_F (PluginHostingTest, ScanListsEveryPluginAndWritesTheListFile)
{
    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    TestPlugins::copyInto (TestPlugins::synth(), pluginFolder());
    TestPlugins::copyInto (TestPlugins::sidechain(), pluginFolder());

    juce::StringArray scanned;
    EXPECT_EQ (scan (&scanned), 3);
    // The order in which the scan reports files is no part of the test, so the names are sorted
    // before they are compared with an alphabetical list.
    scanned.sort (false);
    EXPECT_EQ (scanned.joinIntoString (","),
               pluginFolder().getChildFile ("ZTestGain.vst3").getFullPathName() + ","
                   + pluginFolder().getChildFile ("ZTestSidechain.vst3").getFullPathName() + ","
                   + pluginFolder().getChildFile ("ZTestSynth.vst3").getFullPathName());

    const auto listFile = tempHome.documents().getChildFile ("ZavoStudio/plugins.xml");
    ASSERT_EQ (zdaw::PluginScan::listFile(), listFile);
    auto xml = juce::parseXML (listFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KNOWNPLUGINS"));
    // Blacklisted files would be written as child elements too, so exactly three children also
    // means that nothing was blacklisted.
    EXPECT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (zdaw::PluginScan::crashFile(), listFile.getSiblingFile ("plugin-scan-crash.txt"));

    EXPECT_TRUE (knownType ("ZTest Multi-Out Synth").isInstrument);
    EXPECT_FALSE (knownType ("ZTest Gain").isInstrument);

    // A separate, empty list, so the three types counted below can have come from nothing but the
    // file.
    juce::KnownPluginList reloaded;
    ASSERT_TRUE (zdaw::PluginScan::load (reloaded));
    EXPECT_EQ (reloaded.getNumTypes(), 3);

    // Read and saved again, as every start does, the list keeps the file's order.
    const auto inFile = xml->toString();
    // Each round compares right after saving, so an order that flips on every save shows in the
    // first round and cannot cancel itself out. Clearing before the load makes the next round
    // start from the file and not from what was in memory. Both sides of the comparison are parsed
    // and printed again, so plain layout differences do not count.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (zdaw::PluginScan::save (reloaded));
        EXPECT_EQ (juce::parseXML (listFile)->toString(), inFile) << "round " << round;
        reloaded.clear();
        ASSERT_TRUE (zdaw::PluginScan::load (reloaded));
    }

    // A second scan finds the same set and leaves the list whole.
    EXPECT_EQ (scan(), 3);
}

TEST_F (PluginHostingTest, DamagedOrMissingListLeavesTheListAsItIs)
{
    // A fresh home has no list file yet. Loading reports this with false and leaves the list
    // empty.
    EXPECT_FALSE (zdaw::PluginScan::load (known));
    EXPECT_EQ (known.getNumTypes(), 0);

    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    ASSERT_EQ (scan(), 1);
    const auto listFile = zdaw::PluginScan::listFile();
    // The text stops inside an attribute, so it cannot be parsed as XML. The one type the scan put
    // in memory has to survive the failed load, which means the list may not be cleared before the
    // file has proved readable.
    ASSERT_TRUE (listFile.replaceWithText ("<KNOWNPLUGINS><PLUGIN name=\"cut off"));

    EXPECT_FALSE (zdaw::PluginScan::load (known));
    EXPECT_EQ (known.getNumTypes(), 1);
}

TEST_F (PluginHostingTest, PluginThatCrashesTheScanIsBlacklistedByTheNextScan)
{
    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    const auto crasher = TestPlugins::copyInto (TestPlugins::crash(), pluginFolder());

    // The scan that meets the crashing plug-in dies; its dead-man's file names the culprit.
    int exitCode = 0;
    // The scan runs in a child because the crash would otherwise take the test program down with
    // it. That the child never gets to print its "types:" line is the sign that it died halfway.
    auto output = runScanChild (pluginFolder(), exitCode);
    EXPECT_FALSE (output.contains ("types:")) << output;
    EXPECT_TRUE (zdaw::PluginScan::crashFile().loadFileAsString().contains (crasher.getFullPathName()));

    // The next scan blacklists it and lists the rest.
    output = runScanChild (pluginFolder(), exitCode);
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("types: 1")) << output;
    EXPECT_TRUE (zdaw::DawEngine::logFile().loadFileAsString().contains ("plugins gescand: 1"));
    // Once the culprit is on the blacklist it must leave the crash file. The blacklist is kept in
    // the list file, which is why the load below brings it into this process, where no scan has
    // run.
    EXPECT_FALSE (zdaw::PluginScan::crashFile().loadFileAsString().contains (crasher.getFullPathName()));

    ASSERT_TRUE (zdaw::PluginScan::load (known));
    EXPECT_EQ (known.getNumTypes(), 1);
    EXPECT_TRUE (known.getBlacklistedFiles().contains (crasher.getFullPathName()));

    // And nothing creates it from a description that names it.
    auto description = knownType ("ZTest Gain");
    // Name and identifiers still match a scanned plug-in; just the path differs. For an ordinary
    // unknown path the host would fall back on the scanned copy, but a blacklisted path is refused
    // outright.
    description.fileOrIdentifier = crasher.getFullPathName();
    juce::String error;
    EXPECT_EQ (host.create (description, 48000.0, 256, error), nullptr);
    EXPECT_EQ (error, zdaw::PluginHost::notTrustedError);
}

TEST_F (PluginHostingTest, CreatesOnlyPluginsFromTheScannedListOrChosenByTheUser)
{
    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    ASSERT_EQ (scan(), 1);
    const auto scanned = knownType ("ZTest Gain");
    // A copy of the same binary in a folder that is not scanned, so it differs from the listed
    // entry in nothing but its path.
    const auto unscanned = TestPlugins::copyInto (TestPlugins::gain(), tempHome.home().getChildFile ("elsewhere"));

    // Each case edits a fresh copy of the scanned description. loadedFrom is compared when an
    // instance was made; otherwise the error text is checked, so a refusal for another reason does
    // not pass.
    struct Case
    {
        const char* what;
        std::function<void (juce::PluginDescription&)> change;
        bool created;
        juce::String loadedFrom;
    };
    const Case cases[] = {
        { "the scanned entry", [] (juce::PluginDescription&) {}, true, scanned.fileOrIdentifier },
        // A project naming the same plug-in at another path gets the user's scanned copy.
        { "same plug-in, other binary", [&] (juce::PluginDescription& d) { d.fileOrIdentifier = unscanned.getFullPathName(); },
          true, scanned.fileOrIdentifier },
        { "unknown identifier, other binary", [&] (juce::PluginDescription& d) {
              // The name is left as it was while both identifiers change, so a matching name alone
              // may not lead to the scanned copy. The case after this one is the reverse: it keeps
              // the path of the scanned file, and that is not enough either.
              d.fileOrIdentifier = unscanned.getFullPathName();
              d.uniqueId = 0x1234;
              d.deprecatedUid = 0x5678; }, false, {} },
        { "unknown name and identifier", [] (juce::PluginDescription& d) { d.name = "Other"; d.uniqueId = 1; d.deprecatedUid = 0; },
          false, {} },
        { "empty description", [] (juce::PluginDescription& d) { d = {}; }, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto d = scanned;
        c.change (d);
        juce::String error;
        auto instance = host.create (d, 44100.0, 128, error);
        EXPECT_EQ (instance != nullptr, c.created);
        if (instance != nullptr)
            EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, c.loadedFrom);
        else
            EXPECT_EQ (error, zdaw::PluginHost::notTrustedError);
    }

    // A file the user picked is loaded as it is.
    auto chosen = scanned;
    chosen.fileOrIdentifier = unscanned.getFullPathName();
    // Has to come before create. Without it this description equals the "same plug-in, other
    // binary" case above and would give the scanned copy instead of the chosen file.
    host.allowUserFile (unscanned);
    juce::String error;
    auto instance = host.create (chosen, 44100.0, 128, error);
    EXPECT_EQ (error, "");
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, unscanned.getFullPathName());
}

TEST_F (PluginHostingTest, GainEffectProcessesABlockAndKeepsItsState)
{
    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    ASSERT_EQ (scan(), 1);
    auto gain = load ("ZTest Gain");
    ASSERT_NE (gain, nullptr);

    zdaw::PluginHost::prepare (*gain, &playHead, 44100.0, 128);
    EXPECT_EQ (gain->getSampleRate(), 44100.0);
    EXPECT_EQ (gain->getBlockSize(), 128);
    EXPECT_EQ (gain->getPlayHead(), &playHead);
    EXPECT_EQ (zdaw::PluginHost::channelNeed (*gain), 2);

    auto* gainParameter = parameterNamed (*gain, "Gain");
    ASSERT_NE (gainParameter, nullptr);
    gainParameter->setValueNotifyingHost (0.25f); // 0.5 of the 0..2 range

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // Refills the buffer before every run because processBlock works in place. Without that a
    // second run would start from the 0.4 left by the first.
    const auto run = [&] (juce::AudioPluginInstance& p)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.8f, 128);
        p.processBlock (buffer, midi);
    };
    run (*gain);
    // The parameter value 0.25 on a range of 0 to 2 is a gain of 0.5, and 0.8 * 0.5 = 0.4.
    EXPECT_NEAR (buffer.getSample (0, 0), 0.4f, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, 127), 0.4f, 1.0e-5f);

    juce::MemoryBlock state;
    gain->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    auto other = load ("ZTest Gain");
    ASSERT_NE (other, nullptr);
    zdaw::PluginHost::prepare (*other, &playHead, 44100.0, 128);
    // The second instance runs once before it receives the state. The unchanged 0.8 proves that it
    // starts at unity gain and shares nothing with the first, so the later 0.4 must come from the
    // restored state.
    run (*other);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.8f, 1.0e-5f);
    other->setStateInformation (state.getData(), (int) state.getSize());
    run (*other);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.4f, 1.0e-5f);
    EXPECT_NEAR (parameterNamed (*other, "Gain")->getValue(), 0.25f, 1.0e-5f);
}

TEST_F (PluginHostingTest, InstrumentPlaysOnAllItsOutputsAndFollowsThePlayHead)
{
    TestPlugins::copyInto (TestPlugins::synth(), pluginFolder());
    ASSERT_EQ (scan(), 1);
    auto synth = load ("ZTest Multi-Out Synth");
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getTotalNumOutputChannels(), 2);

    zdaw::PluginHost::prepare (*synth, &playHead, 48000.0, 256);
    // The instance starts with its main stereo output; prepare enables the other buses, giving 6
    // channels. The buffer passed to processBlock must have at least channelNeed channels.
    EXPECT_EQ (synth->getTotalNumOutputChannels(), 6);
    EXPECT_EQ (zdaw::PluginHost::channelNeed (*synth), 6);

    juce::AudioBuffer<float> buffer (6, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 10);
    synth->processBlock (buffer, midi);

    // The note starts at sample 10, so sample 9 is still silent. Each channel has its own level,
    // 0.1 on the first up to 0.6 on the sixth, so swapped or missing outputs show up.
    for (int c = 0; c < 6; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 9), 0.0f) << c;
        EXPECT_NEAR (buffer.getSample (c, 10), 0.1f * (float) (c + 1), 1.0e-5f) << c;
        EXPECT_NEAR (buffer.getSample (c, 255), 0.1f * (float) (c + 1), 1.0e-5f) << c;
    }

    // The synth writes what it saw while processing into its state, which is how the test can tell
    // that the play head's position, tempo and playing flag reached it.
    auto xml = ownState (*synth);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("noteOns"), 1);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("ppq"), 7.5);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("bpm"), 128.0);
    EXPECT_TRUE (xml->getBoolAttribute ("playing"));
}

TEST_F (PluginHostingTest, SidechainEffectReadsItsSideInputOnceBusesAreEnabled)
{
    TestPlugins::copyInto (TestPlugins::sidechain(), pluginFolder());
    ASSERT_EQ (scan(), 1);
    auto effect = load ("ZTest Sidechain");
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getTotalNumInputChannels(), 2);

    zdaw::PluginHost::prepare (*effect, &playHead, 48000.0, 64);
    EXPECT_EQ (effect->getTotalNumInputChannels(), 4);
    EXPECT_EQ (zdaw::PluginHost::channelNeed (*effect), 4);

    juce::AudioBuffer<float> buffer (4, 64);
    // Channels 0 and 1 are the main input at 1.0, channels 2 and 3 the side input at 0.25. The
    // expected 0.75 is the main level less the side level; a side input that is not connected
    // would leave 1.0.
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), c < 2 ? 1.0f : 0.25f, 64);
    juce::MidiBuffer midi;
    effect->processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.75f, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, 63), 0.75f, 1.0e-5f);
}

TEST_F (PluginHostingTest, ChunksLongerThanTheBlockSizeReachPluginsInPieces)
{
    TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
    TestPlugins::copyInto (TestPlugins::synth(), pluginFolder());
    ASSERT_EQ (scan(), 2);
    auto gain = load ("ZTest Gain");
    auto synth = load ("ZTest Multi-Out Synth");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (synth, nullptr);
    zdaw::PluginHost::prepare (*gain, &playHead, 48000.0, 128);
    zdaw::PluginHost::prepare (*synth, &playHead, 48000.0, 128);
    parameterNamed (*gain, "Gain")->setValueNotifyingHost (0.25f);

    juce::MidiBuffer scratch;
    // Room is reserved up front for the events of each piece, which are handed over through this
    // buffer.
    scratch.ensureSize (4096);
    juce::MidiBuffer none;
    juce::AudioBuffer<float> buffer (6, 1000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 1000);
    // A view on the first two channels that copies no audio: the gain needs two channels while the
    // buffer has six for the synth. Results are therefore read from buffer itself.
    juce::AudioBuffer<float> stereo (buffer.getArrayOfWritePointers(), 2, 1000);
    zdaw::PluginHost::processInBlocks (*gain, stereo, none, scratch);
    // With blocks of 128, the 1000 samples make seven full pieces and one of 104. The samples
    // checked are both ends of the first piece, the start of the second and the very last one.
    for (int i : { 0, 127, 128, 999 })
        EXPECT_NEAR (buffer.getSample (1, i), 0.5f, 1.0e-5f) << i;

    buffer.clear();
    juce::MidiBuffer midi;
    // Sample 300 lies in the third piece, which starts at 256, so the event has to be moved to
    // offset 44 there. Unmoved it would sound at the wrong time, and repeated per piece it would
    // raise the noteOns count above 1.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 300);
    zdaw::PluginHost::processInBlocks (*synth, buffer, midi, scratch);
    EXPECT_EQ (buffer.getSample (0, 299), 0.0f);
    EXPECT_NEAR (buffer.getSample (0, 300), 0.1f, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (5, 999), 0.6f, 1.0e-5f);
    EXPECT_EQ (ownState (*synth)->getIntAttribute ("noteOns"), 1);
}

TEST_F (PluginHostingTest, OnlyVst3IsHostedAndItsLinuxFoldersAreScannedByDefault)
{
    ASSERT_EQ (formats.getNumFormats(), 1);
    auto* vst3 = formats.getFormat (0);
    EXPECT_EQ (vst3->getName(), "VST3");

    const auto home = tempHome.home();
    const auto path = vst3->getDefaultLocationsToSearch();
    juce::StringArray folders;
    for (int i = 0; i < path.getNumPaths(); ++i)
        folders.add (path[i].getFullPathName());
    for (const auto& folder : { home.getChildFile (".vst3"), juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3") })
        EXPECT_TRUE (folders.contains (folder.getFullPathName())) << folder.getFullPathName() << " is not in " << path.toString();

    // A plug-in in the user's own folder is found by a scan that names no folder of its own.
    TestPlugins::copyInto (TestPlugins::gain(), home.getChildFile (".vst3"));
    zdaw::PluginScan::scan (formats, known, {}, {});
    bool found = false;
    // The default folders include those of the system, which may hold other plug-ins, so the test
    // looks for its own by name and path and does not count types.
    for (const auto& d : known.getTypes())
        found = found || (d.name == "ZTest Gain" && d.fileOrIdentifier.startsWith (home.getChildFile (".vst3").getFullPathName()));
    EXPECT_TRUE (found);
}
