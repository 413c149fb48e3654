#include "ShellFixture.h"

#include <unistd.h>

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

// Open: the file loaded, made the last and most recent project, a fresh history; a plain text
// file named ".zavodaw" leaves the project and its history, but the windows close and track 0
// is selected.
TEST_F (ShellTest, OpenLoadsTheFileAndAFileThatIsNoProjectKeepsEverything)
{
    const auto file = writeProject ("Geladen", 133.0);
    auto& m = start();
    m.engine.tracks[0]->name = "EERST";
    m.takeSnapshot (false);
    ASSERT_EQ (m.undoStack.size(), 1u);

    m.openProjectFile (file);
    EXPECT_EQ (m.statusText, "Geopend: Geladen.zavodaw");
    EXPECT_EQ (m.engine.projectName, "Geladen");
    EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 133.0);
    EXPECT_EQ (m.engine.projectFile, file);
    EXPECT_EQ (m.settings.lastProject, file.getFullPathName());
    EXPECT_EQ (m.settings.recent[0], file.getFullPathName());
    EXPECT_TRUE (m.undoStack.empty());
    EXPECT_EQ (m.lastSnapshot, m.projectText());

    // Edits, an open window and another track selected; then a text file that is no project.
    m.engine.tracks[1]->name = "BEWERKT";
    m.takeSnapshot (false);
    m.engine.liveTrack.store (2);
    m.openZavoVST (0);
    ASSERT_EQ (m.edWindows.size(), 1u);
    const auto text = home().getChildFile ("notities.zavodaw");
    ASSERT_TRUE (text.replaceWithText ("boodschappen: melk, brood"));
    m.openProjectFile (text);
    EXPECT_EQ (m.statusText, "Kon notities.zavodaw niet openen");
    EXPECT_EQ (m.engine.projectName, "Geladen");
    EXPECT_EQ (m.engine.tracks[1]->name, "BEWERKT");
    EXPECT_EQ (m.undoStack.size(), 1u);
    EXPECT_TRUE (m.edWindows.empty());
    EXPECT_EQ (m.engine.liveTrack.load(), 0);
    EXPECT_EQ (m.settings.recent.size(), 1);
}

// A recent entry whose file was deleted: "Niet gevonden: " with the path, the entry kept.
TEST_F (ShellTest, ADeletedRecentEntryIsReportedAndKept)
{
    const auto file = writeProject ("Weg", 140.0);
    auto& m = start();
    m.settings.recent.clear();
    m.settings.addRecent (file);
    ASSERT_TRUE (file.deleteFile());
    m.menuItemSelected (150, 0);
    EXPECT_EQ (m.statusText, "Niet gevonden: " + file.getFullPathName());
    EXPECT_EQ (m.settings.recent[0], file.getFullPathName());
    EXPECT_EQ (m.engine.projectName, "Acid Night");
}

// Save as "x.txt" writes "x.zavodaw"; when "x.zavodaw" already exists the dialog opens again on
// it, so its own warning covers the file, and nothing is overwritten unasked. A folder that
// refuses the write says so and keeps the project's file.
TEST_F (ShellTest, SaveAsNeverReplacesAFileTheDialogDidNotWarnAbout)
{
    auto& m = start();
    const auto existing = home().getChildFile ("x.zavodaw");
    ASSERT_TRUE (existing.replaceWithText ("mijn oude project"));
    m.saveProjectAs (home().getChildFile ("x.txt"));
    EXPECT_EQ (existing.loadFileAsString(), "mijn oude project");
    EXPECT_EQ (m.saveProposal, existing);
    EXPECT_NE (m.chooser, nullptr);
    EXPECT_EQ (m.engine.projectFile, juce::File());
    m.chooser.reset();

    // The dialog's answer for the very file (its warning was given): written.
    m.saveProjectAs (existing);
    EXPECT_EQ (m.statusText, "Opgeslagen: x.zavodaw");
    zdaw::DawEngine check;
    EXPECT_TRUE (check.load (existing));

    // A "folder" that is a file takes nothing, for root too; a read-only one for other users.
    const auto notAFolder = home().getChildFile ("geen-map");
    ASSERT_TRUE (notAFolder.replaceWithText ("tekst"));
    m.saveProjectAs (notAFolder.getChildFile ("y.zavodaw"));
    EXPECT_EQ (m.statusText, "Opslaan mislukt");
    EXPECT_EQ (m.engine.projectFile, existing);
    EXPECT_EQ (notAFolder.loadFileAsString(), "tekst");
    if (geteuid() != 0)
    {
        const auto readOnly = home().getChildFile ("alleen-lezen");
        ASSERT_TRUE (readOnly.createDirectory());
        ASSERT_TRUE (readOnly.setReadOnly (true));
        m.saveProjectAs (readOnly.getChildFile ("y.zavodaw"));
        EXPECT_EQ (m.statusText, "Opslaan mislukt");
        EXPECT_FALSE (readOnly.getChildFile ("y.zavodaw").exists());
        readOnly.setReadOnly (false);
    }
}

// The demo and an opened project start a fresh history; "Leeg project" from the menu bar keeps
// it (undo brings the tracks back) and keeps tempo and loop.
TEST_F (ShellTest, FreshHistoryForNewAndOpenButTheEmptyProjectCanBeUndone)
{
    auto& m = start();
    m.engine.bpm.store (174.0);
    m.engine.loop.store (true);
    m.takeSnapshot (false);
    m.menuItemSelected (102, 0);
    EXPECT_TRUE (m.engine.tracks.empty());
    EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 174.0);
    EXPECT_TRUE (m.engine.loop.load());
    m.takeSnapshot (false);
    m.undo();
    EXPECT_EQ (m.engine.tracks.size(), 3u);

    m.menuItemSelected (101, 0);
    EXPECT_TRUE (m.undoStack.empty());
    EXPECT_TRUE (m.redoStack.empty());
    EXPECT_EQ (m.engine.projectName, "Acid Night");
}
