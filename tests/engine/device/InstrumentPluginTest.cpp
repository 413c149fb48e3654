#include "engine/device/PluginHost.h"
#include "engine/device/PluginScan.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/TempHome.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

#if defined(ZAVO_INSTRUMENT_VST3_SO) && defined(ZAVO_INSTRUMENT_STANDALONE)

namespace
{
    using ztest::TestPlugins;

    // ZavoVST built as a plug-in of its own, loaded from a copy of its bundle by the engine's host.
    class InstrumentPlugin : public ztest::TempHomeTest
    {
    protected:
        InstrumentPlugin() { formats.addDefaultFormats(); }

        juce::File pluginFolder() const { return tempHome.home().getChildFile ("vst3"); }

        juce::AudioPluginFormatManager formats;
        juce::KnownPluginList known;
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
        editor.reset();
        instance->releaseResources();
    }

    TEST_F (InstrumentPlugin, StandaloneRunsUntilItIsStopped)
    {
        const auto home = tempHome.home().getChildFile ("standalone-home");
        ASSERT_TRUE (home.createDirectory());

        std::vector<std::string> env {"HOME=" + home.getFullPathName().toStdString()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env.emplace_back (*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        std::string program = ZAVO_INSTRUMENT_STANDALONE;
        char* argv[] = {program.data(), nullptr};

        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        // It makes its documents folder as it starts.
        const bool started = ztest::pumpUntil (
            [&] { return home.getChildFile ("Documents/ZavoVST").isDirectory(); }, 20000);
        // Its window with the editor is up and running 1.5 s later (no crash on the way).
        juce::Thread::sleep (1500);
        int status = 0;
        const bool stillRunning = waitpid (pid, &status, WNOHANG) == 0;
        EXPECT_TRUE (started);
        EXPECT_TRUE (stillRunning);
        if (stillRunning)
        {
            kill (pid, SIGTERM);
            for (int i = 0; i < 100 && waitpid (pid, &status, WNOHANG) == 0; ++i)
                juce::Thread::sleep (50);
            if (waitpid (pid, &status, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
            }
        }
    }
} // namespace

#endif
