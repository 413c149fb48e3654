#include "ShellFixture.h"

using ztest::ShellTest;

TEST_F (ShellTest, APlainSaveWritesTheProjectFileAndLeavesTheRecentListAlone)
{
    const auto file = writeProject ("Bewaard", 150.0);
    writeSettings ("lastProject=\"" + file.getFullPathName() + "\"");
    auto& m = start();
    m.settings.recent.clear();
    m.engine.bpm.store (133.0);
    m.saveButton.onClick();
    EXPECT_EQ (m.statusText, "Opgeslagen: Bewaard.zavodaw");
    EXPECT_TRUE (m.settings.recent.isEmpty());

    zdaw::DawEngine check;
    ASSERT_TRUE (check.load (file));
    EXPECT_DOUBLE_EQ (check.bpm.load(), 133.0);

    // A file that cannot be written: the status says so and nothing is taken for saved.
    const auto blocked = home().getChildFile ("geen-map");
    ASSERT_TRUE (blocked.replaceWithText ("een bestand, geen map"));
    m.engine.projectFile = blocked.getChildFile ("Bewaard.zavodaw");
    m.saveProject (false);
    EXPECT_EQ (m.statusText, "Opslaan mislukt");
    EXPECT_EQ (blocked.loadFileAsString(), "een bestand, geen map");
}

TEST_F (ShellTest, SaveAsGivesTheFileItsExtensionAndMakesItTheLastProject)
{
    auto& m = start();
    m.engine.projectName = "Acid: Night/2";
    EXPECT_EQ (m.proposedProjectFile().getParentDirectory(), zdaw::Settings::projectFolder());
    EXPECT_EQ (m.proposedProjectFile().getFileName(), juce::File::createLegalFileName ("Acid: Night/2") + ".zavodaw");
    EXPECT_FALSE (m.proposedProjectFile().getFileName().containsAnyOf (":/"));

    const auto chosen = home().getChildFile ("mijn track.txt");
    m.saveProjectAs (chosen);
    const auto written = home().getChildFile ("mijn track.zavodaw");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (m.engine.projectFile, written);
    EXPECT_EQ (m.settings.lastProject, written.getFullPathName());
    EXPECT_EQ (m.settings.recent[0], written.getFullPathName());
    EXPECT_EQ (m.statusText, "Opgeslagen: mijn track.zavodaw");

    // The next plain save writes there without a dialog.
    m.saveProject (false);
    EXPECT_EQ (m.chooser, nullptr);
    EXPECT_EQ (m.statusText, "Opgeslagen: mijn track.zavodaw");
}

TEST_F (ShellTest, NewProjectBringsTheDemoBackWithAFreshHistory)
{
    auto& m = start();
    m.engine.playing.store (true);
    m.engine.tracks[0]->name = "ANDERS";
    m.takeSnapshot (false);
    ASSERT_EQ (m.undoStack.size(), 1u);
    m.newProject();
    EXPECT_FALSE (m.engine.playing.load());
    EXPECT_EQ (m.engine.tracks[0]->name, "ACID 303");
    EXPECT_TRUE (m.undoStack.empty());
}

// The real confirmation box: its texts, and its answer deleting the track it asked about.
TEST_F (ShellTest, TheDeletionBoxAsksAboutTheTrackAndItsAnswerCounts)
{
    auto& m = start();
    m.setVisible (true);
    m.addToDesktop (0);
    auto answerBox = [] (int result) {
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        if (box == nullptr)
            return juce::String();
        auto text = box->getName();
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                text << "|" << button->getButtonText();
        box->exitModalState (result);
        return text;
    };

    m.mixerSmall.onRemove (2);
    EXPECT_EQ (answerBox (0), "Spoor verwijderen|Verwijderen|Annuleren");
    ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (m.engine.tracks.size(), 3u);

    m.mixerBig.onRemove (2);
    m.engine.moveTrack (1, 1);   // the list changes while the box is open
    EXPECT_TRUE (answerBox (1).isNotEmpty());
    EXPECT_TRUE (ztest::pumpUntil ([&m] { return m.engine.tracks.size() == 2; }));
    EXPECT_EQ (m.engine.tracks[0]->name, "ACID 303");
    EXPECT_EQ (m.engine.tracks[1]->name, "ACID LEAD");

    m.mixerSmall.onRemove (7);   // no such track: no box
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    m.removeFromDesktop();
}
