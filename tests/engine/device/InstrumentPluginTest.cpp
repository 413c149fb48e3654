/*
 * Tests the instrument as its users get it: the built VST3 bundle loaded through the engine's
 * plug-in host, and the stand-alone program run as a process of its own. For the gift edition, one
 * test builds the gift and puts its program file into a copied bundle. It then starts this same
 * test program again with a filter that runs only the child test. The two share nothing but two
 * environment variables, for the bundle folder and the result file, and the child's answer comes
 * back through that file. Without both build paths defined, none of this is compiled.
 */
#include "engine/device/PluginHost.h"
#include "engine/device/PluginScan.h"
#include "instrument/PluginProcessor.h"
#include "instrument/services/Gift.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/TempHome.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. Both child processes get their environment from a
// copy of it.
extern char** environ;

#if defined(ZAVO_INSTRUMENT_VST3_SO) && defined(ZAVO_INSTRUMENT_STANDALONE)

namespace
{
    using ztest::TestPlugins;

    // ZavoVST built as a plug-in of its own, loaded from a copy of its bundle by the engine's host.
    class InstrumentPlugin : public ztest::TempHomeTest
    {
    protected:
        // The formats must be registered before a scan or a load, so this is done before each test
        // body runs.
        InstrumentPlugin() { formats.addDefaultFormats(); }

        juce::File pluginFolder() const { return tempHome.home().getChildFile ("vst3"); }

        juce::AudioPluginFormatManager formats;
        juce::KnownPluginList known;
        // Must stay below formats and known: members are initialised in the order they are
        // declared, and the host is built from those two.
        zdaw::PluginHost host { formats, known };
    };

    TEST_F (InstrumentPlugin, BundleLoadsPlaysANoteAndOpensItsEditor)
    {
        TestPlugins::copyInto (ZAVO_INSTRUMENT_VST3_SO, pluginFolder());
        ASSERT_EQ (zdaw::PluginScan::scan (formats, known, {}, {pluginFolder().getFullPathName()}), 1);
        const auto type = known.getTypes()[0];
        EXPECT_EQ (type.name, "ZavoVST");
        EXPECT_TRUE (type.isInstrument);

        juce::String error;
        auto instance = host.create (type, 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        zdaw::PluginHost::prepare (*instance, nullptr, 48000.0, 256);

        juce::AudioBuffer<float> buffer (zdaw::PluginHost::channelNeed (*instance), 256);
        juce::MidiBuffer midi, scratch;
        float peak = 0.0f;
        // Forty blocks of 256 samples are 10240, about 0.21 s at 48000 Hz. The note starts in the
        // first block and is never released, and the highest level over all blocks is kept, so a
        // slow attack still counts as sound.
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            midi.clear();
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 110), 0);
            zdaw::PluginHost::processInBlocks (*instance, buffer, midi, scratch);
            peak = std::max (peak, buffer.getMagnitude (0, 0, 256));
        }
        EXPECT_GT (peak, 0.01f);

        // No settings file in the fresh HOME: the editor opens at 0.86 of its design size.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1272);
        EXPECT_EQ (editor->getHeight(), 939);
        // An editor refers to its processor, so it must be deleted while the instance still
        // exists.
        editor.reset();
        instance->releaseResources();
    }

    // Starts a stand-alone program with HOME at a fresh folder; true when it made its documents
    // folder and still ran 1.5 s later (its window with the editor up, no crash on the way).
    // It is stopped afterwards.
    bool runsUntilStopped (const juce::File& executable, const juce::File& home)
    {
        if (! home.createDirectory())
            return false;
        // The new HOME goes in first and the inherited one is left out below, so the child sees
        // exactly one value.
        std::vector<std::string> env {"HOME=" + home.getFullPathName().toStdString()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env.emplace_back (*e);
        // These pointers refer to the text inside env, so env must not change from here until the
        // child has been started. The list has to end with a null pointer.
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        std::string program = executable.getFullPathName().toStdString();
        char* argv[] = {program.data(), nullptr};

        pid_t pid = 0;
        if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return false;
        // It makes its documents folder as it starts.
        const bool started = ztest::pumpUntil (
            [&] { return home.getChildFile ("Documents/ZavoVST").isDirectory(); }, 20000);
        juce::Thread::sleep (1500);
        int status = 0;
        // With WNOHANG the result is 0 while the child still runs. A child that has already ended
        // is collected by this call, and there is nothing left to stop.
        const bool stillRunning = waitpid (pid, &status, WNOHANG) == 0;
        if (stillRunning)
        {
            kill (pid, SIGTERM);
            // Asks the program to end and gives it up to 100 x 50 ms = 5 s.
            for (int i = 0; i < 100 && waitpid (pid, &status, WNOHANG) == 0; ++i)
                juce::Thread::sleep (50);
            // If the loop already collected the child, this call returns -1 and not 0, so the kill
            // is skipped. Only a program that ignored the request gets here, and the blocking wait
            // then collects it.
            if (waitpid (pid, &status, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
            }
        }
        return started && stillRunning;
    }

    TEST_F (InstrumentPlugin, StandaloneRunsUntilItIsStopped)
    {
        EXPECT_TRUE (runsUntilStopped (juce::File (ZAVO_INSTRUMENT_STANDALONE), tempHome.home().getChildFile ("standalone-home")));
    }

    // The instrument's own state inside a hosted VST3 instance's state: the component's chunk
    // is the plug-in's state block.
    std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instance)
    {
        // Gives null when the state has no wrapper or no component chunk, so callers must check
        // the result before using it.
        juce::MemoryBlock outer;
        instance.getStateInformation (outer);
        const auto vst3 = juce::AudioProcessor::getXmlFromBinary (outer.getData(), (int) outer.getSize());
        if (vst3 == nullptr || vst3->getChildByName ("IComponent") == nullptr)
            return {};
        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (vst3->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    // Run in a child process by the test below: loads the bundle folder named by
    // ZAVO_TEST_GIFT_BUNDLE and writes the preset name and master level of the new instance's
    // state to the file named by ZAVO_TEST_GIFT_RESULT.
    TEST_F (InstrumentPlugin, GiftChildReportsTheStartingState)
    {
        const char* bundleFolder = std::getenv ("ZAVO_TEST_GIFT_BUNDLE");
        const char* resultFile = std::getenv ("ZAVO_TEST_GIFT_RESULT");
        // In a normal run neither variable is set and this test skips itself.
        if (bundleFolder == nullptr || resultFile == nullptr)
            GTEST_SKIP() << "run by GiftEditionOfTheBundleStartsWithTheGiftsSound";
        ASSERT_EQ (zdaw::PluginScan::scan (formats, known, {}, {juce::String (bundleFolder)}), 1);
        juce::String error;
        auto instance = host.create (known.getTypes()[0], 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        const auto state = instrumentState (*instance);
        ASSERT_NE (state, nullptr);
        // Stays empty if the state has no such parameter, and the parent's comparison with 0.123
        // then fails.
        juce::String master;
        for (auto* p : state->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == "master")
                master = p->getStringAttribute ("value");
        // Two lines, the preset name first and the level second. The parent reads them by that
        // position.
        juce::File (juce::String (resultFile)).replaceWithText (state->getStringAttribute ("presetName") + "\n" + master);
    }

    // A gift edition of the built bundle: its program file carries the payload, and a host
    // loading it in a fresh process starts with the gift's sound.
    TEST_F (InstrumentPlugin, GiftEditionOfTheBundleStartsWithTheGiftsSound)
    {
        // The variable is set only for the child process, which must not build a gift and start a
        // child of its own.
        if (std::getenv ("ZAVO_TEST_GIFT_BUNDLE") != nullptr)
            GTEST_SKIP();
        ZavoVSTProcessor sound;
        sound.getParameters(); // the tree exists
        auto* master = sound.apvts.getParameter ("master");
        ASSERT_NE (master, nullptr);
        // The host-side setter takes a value from 0 to 1, so the real level is converted first.
        // The same 0.123 is expected back from the child.
        master->setValueNotifyingHost (master->convertTo0to1 (0.123f));

        juce::Image image (juce::Image::RGB, 320, 200, true);
        image.clear (image.getBounds(), juce::Colours::teal);
        const auto photo = tempHome.home().getChildFile ("photo.png");
        {
            // The inner block closes the stream, so the picture is complete on disk before the
            // gift is built from it.
            juce::FileOutputStream out (photo);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        zavo::gift::Request request;
        request.to = "Anna";
        request.photo = photo;
        request.state = sound.createStateXml();
        request.state->setAttribute ("presetName", "Anna's Acid");
        juce::File zip;
        const auto none = tempHome.home().getChildFile ("none");
        const auto made = zavo::gift::build (request, juce::File (ZAVO_INSTRUMENT_VST3_SO),
                                             juce::File (ZAVO_INSTRUMENT_STANDALONE), none, zip);
        ASSERT_TRUE (made.wasOk()) << made.getErrorMessage();

        // The bundle beside its gifted program file.
        const auto bundle = TestPlugins::copyInto (ZAVO_INSTRUMENT_VST3_SO, pluginFolder());
        const auto unpacked = tempHome.home().getChildFile ("unpacked");
        ASSERT_TRUE (juce::ZipFile (zip).uncompressTo (unpacked).wasOk());
        const auto gifted = unpacked.getChildFile ("ZavoVST voor Anna/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so");
        ASSERT_TRUE (gifted.existsAsFile());
        // Only the program file is replaced, and the rest of the bundle stays as it was built. The
        // gift's sound can therefore only come from that file.
        ASSERT_TRUE (gifted.copyFileTo (bundle.getChildFile ("Contents/x86_64-linux/ZavoVST.so")));
        EXPECT_EQ (zavo::gift::read (bundle.getChildFile ("Contents/x86_64-linux/ZavoVST.so")).to, "Anna");

        const auto result = tempHome.home().getChildFile ("result.txt");
        std::vector<std::string> env {"ZAVO_TEST_GIFT_BUNDLE=" + pluginFolder().getFullPathName().toStdString(),
                                      "ZAVO_TEST_GIFT_RESULT=" + result.getFullPathName().toStdString()};
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back (*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        // The child is this same test program, and the filter below limits it to the one test that
        // reports.
        std::string program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        std::string filter = "--gtest_filter=InstrumentPlugin.GiftChildReportsTheStartingState";
        char* argv[] = {program.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        // Waits for the child to end. A test program exits with 0 when nothing failed, but also
        // when the test was skipped, so the result file is checked as well.
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

        const auto lines = juce::StringArray::fromLines (result.loadFileAsString());
        // A child that skipped or stopped early wrote no file, which gives no lines and ends the
        // test here.
        ASSERT_EQ (lines.size(), 2) << result.loadFileAsString();
        EXPECT_EQ (lines[0], "Anna's Acid");
        EXPECT_NEAR (lines[1].getFloatValue(), 0.123f, 1e-3f);

        // The gifted stand-alone program carries the same payload and still runs.
        const auto app = unpacked.getChildFile ("ZavoVST voor Anna/ZavoVST");
        ASSERT_TRUE (app.existsAsFile());
        // The size without the payload must be that of the program as built, which shows that the
        // gift was added and the original part kept its length.
        EXPECT_EQ (zavo::gift::cleanSize (app), juce::File (ZAVO_INSTRUMENT_STANDALONE).getSize());
        EXPECT_EQ (zavo::gift::read (app).to, "Anna");
        // The file comes out of a zip and may lack the execute bit, without which it cannot be
        // started.
        ASSERT_TRUE (app.setExecutePermission (true));
        EXPECT_TRUE (runsUntilStopped (app, tempHome.home().getChildFile ("gift-home")));
    }
} // namespace

#endif
