/*
 * Checks what the main component does at its two ends: what it reads when it is built, and what it
 * writes when it is destroyed. Each test puts its files in the temporary home first and then calls
 * start(), because the component reads them as it starts. Where a test needs the shut-down, it
 * calls mc.reset() and looks at the settings on disk, at a counter, or at a second start in the
 * same home. Nothing is shared between the tests except state that belongs to the whole program,
 * such as the look and the language, which the fixture puts back.
 */
#include "ShellFixture.h"

#include "live/SvxMain.h"
#include "engine/DawEngine.h"
#include "tests/support/ThreadNames.h"

using ztest::ShellTest;

namespace
{
    juce::String logText()
    {
        return zdaw::DawEngine::logFile().loadFileAsString();
    }
}

TEST_F (ShellTest, FirstStartWithoutSettingsOpensTheDemoWithTheDefaults)
{
    // The defaults below mean something only without a settings file; the fixture itself stores
    // nothing but the live module's XML.
    ASSERT_FALSE (settingsFolder().getChildFile ("settings.xml").exists());
    auto& m = start();

    EXPECT_EQ (m.settings.theme, 3);
    EXPECT_EQ (m.settings.photoMode, 1);
    EXPECT_EQ (zdaw::look().theme, 3);
    EXPECT_TRUE (m.background.isValid());
    EXPECT_EQ (m.engine.projectName, "Acid Night");
    // An empty File means the demo has no file of its own yet.
    EXPECT_EQ (m.engine.projectFile, juce::File());
    ASSERT_EQ (m.engine.tracks.size(), 3u);
    EXPECT_EQ (m.engine.tracks[0]->name, "ACID 303");
    EXPECT_EQ (m.engine.sections.size(), 6u);
    EXPECT_EQ (m.view, 0);
    EXPECT_TRUE (m.arrange.isVisible());
    EXPECT_TRUE (m.arrangeButton.lit);
    EXPECT_EQ (m.getWidth(), 1600);
    EXPECT_EQ (m.getHeight(), 1000);
    EXPECT_TRUE (m.browserThread.isThreadRunning());
    // "ZavoStudio browser" as far as the kernel keeps a name: a longer one it refuses.
    EXPECT_EQ (m.browserThread.getThreadName(), "ZavoStudio brow");
    // The new thread may not have its name in the kernel at once, so this polls for up to 2000 ms;
    // the name is 15 characters, the most Linux keeps.
    EXPECT_TRUE (ztest::pumpUntil ([] { return ztest::kernelThreadNames().contains ("ZavoStudio brow"); }, 2000))
        << ztest::kernelThreadNames().joinIntoString (", ");
    EXPECT_TRUE (m.undoStack.empty());
    // The history starts with a baseline and no steps: the first edit pushes this text on the undo
    // stack.
    EXPECT_TRUE (m.lastSnapshot.isNotEmpty());
    EXPECT_TRUE (m.isTimerRunning());
    EXPECT_TRUE (m.shownStatus().isEmpty());
    EXPECT_TRUE (m.tabInstr.lit);
    EXPECT_FALSE (m.djButton.isVisible());
    EXPECT_EQ (m.headerPads().size(), 29u);
}

TEST_F (ShellTest, TheLastProjectIsOpenedAndADeletedOneLeavesTheDemoWithoutAMessage)
{
    const auto file = writeProject ("Laatste", 174.0);
    writeSettings ("lastProject=\"" + file.getFullPathName() + "\"");
    {
        auto& m = start();
        EXPECT_EQ (m.engine.projectName, "Laatste");
        EXPECT_EQ (m.engine.projectFile, file);
        EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 174.0);
        // Destroyed by hand, because start() builds the new component before its assignment would
        // release the old one, and the two would overlap.
        mc.reset();
    }

    // Deleted only after the shut-down, so the stored settings still name a project that is no
    // longer there.
    ASSERT_TRUE (file.deleteFile());
    auto& m = start();
    EXPECT_EQ (m.engine.projectName, "Acid Night");
    EXPECT_TRUE (m.shownStatus().isEmpty());
}

TEST_F (ShellTest, AProjectWhoseLoadEndedTheProgramIsNotOpenedAgain)
{
    const auto file = writeProject ("Vastloper", 160.0);
    writeSettings ("lastProject=\"" + file.getFullPathName() + "\"");
    // What a load that never returned leaves behind.
    ASSERT_TRUE (zdaw::MainComponent::loadMarkerFile().replaceWithText (file.getFullPathName()));

    {
        auto& m = start();
        EXPECT_EQ (m.engine.projectName, "Acid Night");
        // The marker is used up by the start that finds it; left in place, it would block the
        // project on later starts too.
        EXPECT_FALSE (zdaw::MainComponent::loadMarkerFile().exists());
        EXPECT_TRUE (logText().contains ("tijdens het laden van " + file.getFullPathName()));
        mc.reset();
    }

    // The next start is an ordinary one again, and a finished load leaves no marker.
    writeSettings ("lastProject=\"" + file.getFullPathName() + "\"");
    // The settings were written anew because quitting with the demo stores an empty last project.
    auto& m = start();
    EXPECT_EQ (m.engine.projectName, "Vastloper");
    EXPECT_FALSE (zdaw::MainComponent::loadMarkerFile().exists());
}

TEST_F (ShellTest, MasterXmlIsReadIntoTheEngineAndTheChainAndADamagedOneLeavesTheDefaults)
{
    settingsFolder().createDirectory();
    const auto masterFile = settingsFolder().getChildFile ("master.xml");
    // Taken from a fresh object, so the test follows the default when it changes.
    const double defaultLufs = zdaw::MasterSettings().lufs;

    ASSERT_TRUE (masterFile.replaceWithText ("<ZAVOMASTER lufs=\"-9\" ceiling=\"-1.5\"/>"));
    {
        auto& m = start();
        EXPECT_DOUBLE_EQ (m.engine.masterSettings.lufs, -9.0);
        // The engine and its chain each hold a copy of the settings, so both are checked.
        EXPECT_DOUBLE_EQ (m.engine.masterChain.settings.lufs, -9.0);
        EXPECT_DOUBLE_EQ (m.master.targetSlider.getValue(), -9.0);   // the page shows what was read
        mc.reset();
    }

    // Cut off inside the second attribute: the -9 before it is still legible, yet nothing of the
    // file may be applied.
    ASSERT_TRUE (masterFile.replaceWithText ("<ZAVOMASTER lufs=\"-9\" ceil"));
    auto& m = start();
    EXPECT_DOUBLE_EQ (m.engine.masterSettings.lufs, defaultLufs);
    EXPECT_DOUBLE_EQ (m.engine.masterChain.settings.lufs, defaultLufs);
}

// A fresh home folder and no device: the shut-down adds no device state to the settings.
TEST_F (ShellTest, AStartWithoutADeviceAddsNoDeviceState)
{
    auto& m = start();
    // A precondition: with an open device the shut-down would have a state to store.
    ASSERT_EQ (m.engine.deviceManager.getCurrentAudioDevice(), nullptr);
    mc.reset();

    zdaw::Settings after;
    ASSERT_TRUE (after.load());
    EXPECT_EQ (after.deviceSetup, nullptr);
    EXPECT_FALSE (zdaw::Settings::file().loadFileAsString().contains ("DEVICESETUP"));
}

TEST_F (ShellTest, ShutDownStoresTheLastProjectAndKeepsTheDeviceStateWhenThereIsNone)
{
    const auto file = writeProject ("Opgeslagen", 140.0);
    settingsFolder().createDirectory();
    // Written in full, since writeSettings() makes an element with attributes only and this one
    // needs a child.
    ASSERT_TRUE (settingsFolder().getChildFile ("settings.xml").replaceWithText (
        "<?xml version=\"1.0\"?>\n<ZavoStudioSettings lastProject=\"" + file.getFullPathName()
        + "\"><DEVICESETUP deviceType=\"Eigen\" marker=\"7\"/></ZavoStudioSettings>"));

    // No sound card and no JACK server here: no device opens, as on a machine whose USB
    // interface is not plugged in.
    auto& m = start();
    ASSERT_EQ (m.engine.deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_FALSE (m.engine.audioDeviceEverStarted());
    mc.reset();

    // The stored choice stays for the next start, unchanged.
    zdaw::Settings after;
    after.load();
    EXPECT_EQ (after.lastProject, file.getFullPathName());
    ASSERT_NE (after.deviceSetup, nullptr);
    EXPECT_EQ (after.deviceSetup->getTagName(), "DEVICESETUP");
    // Exactly the two attributes written above, so nothing was added or dropped.
    EXPECT_EQ (after.deviceSetup->getNumAttributes(), 2);
    EXPECT_EQ (after.deviceSetup->getStringAttribute ("deviceType"), "Eigen");
    EXPECT_EQ (after.deviceSetup->getStringAttribute ("marker"), "7");

    // Quitting with the demo project stores an empty last project.
    start().newProject();
    mc.reset();
    zdaw::Settings demo;
    demo.load();
    EXPECT_TRUE (demo.lastProject.isEmpty());
}

TEST_F (ShellTest, TheLiveModuleIsSavedAtShutDownOnlyWhenItWasOpened)
{
    // The count belongs to the program, not to the component, so only the difference is compared.
    const int savedBefore = zdaw::sorvantixSaved();
    start();
    mc.reset();
    EXPECT_EQ (zdaw::sorvantixSaved(), savedBefore);

    start().setView (2);
    mc.reset();
    EXPECT_EQ (zdaw::sorvantixSaved(), savedBefore + 1);
}

TEST_F (ShellTest, TheActivityListenerStampsTheEngineOnEveryPress)
{
    auto& m = start();
    // Set to zero first, so that a value above zero can only come from the press.
    m.engine.lastActivityMs.store (0.0);
    ASSERT_NE (m.activity, nullptr);
    // Made by hand and passed straight to the listener, so the component needs no window on the
    // desktop.
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &m, &m, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    m.activity->mouseDown (e);
    EXPECT_GT (m.engine.lastActivityMs.load(), 0.0);
}
