#include "ShellFixture.h"
#include "tests/support/SmallAudio.h"

#include "app/core/Settings.h"
#include "mixing/core/TruePeak.h"
#include "project/DJExport.h"

#include <juce_audio_formats/juce_audio_formats.h>

using ztest::ShellTest;

namespace
{
    using ztest::sineWav;

    // The main component's tick would cover an outcome with its no-audio warning: stopped.
    class ExportCommandsTest : public ShellTest
    {
    protected:
        zdaw::MainComponent& song (int bars = 1)
        {
            auto& m = start();
            m.stopTimer();
            m.engine.clear();
            m.engine.projectName = "Lied";
            m.engine.bpm.store (150.0);
            auto* track = m.engine.addTrack (zdaw::Track::audioKind, "Bas", 2);
            zdaw::Clip clip;
            clip.start = 0;
            clip.len = bars;
            clip.file = sineWav (home().getChildFile ("bas.wav"), 2 * bars).getFullPathName();
            track->clips.push_back (clip);
            m.engine.syncTrack (0);
            return m;
        }

        bool finished (zdaw::MainComponent& m, int timeoutMs = 60000)
        {
            return ztest::pumpUntil ([&m] { return ! m.jobs.busy(); }, timeoutMs);
        }

        juce::File exportFolder() const { return zdaw::Settings::exportFolder(); }
    };
}

// Without clips: the commands that say so say "Er staan nog geen clips in het project", the
// stems and the bounce do nothing; a loop that is off or empty asks for one first.
TEST_F (ExportCommandsTest, ChecksBeforeAnyJob)
{
    auto& m = start();
    m.stopTimer();
    m.engine.clear();
    const char* const empty = "Er staan nog geen clips in het project";
    for (auto command : { &zdaw::MainComponent::exportProject, &zdaw::MainComponent::exportForDJ,
                          &zdaw::MainComponent::exportFlac })
    {
        m.status ("voor");
        (m.*command)();
        EXPECT_EQ (m.statusText, empty);
    }
    m.status ("voor");
    m.exportMastered (-14.0);
    EXPECT_EQ (m.statusText, empty);

    m.status ("voor");
    m.menuItemSelected (107, 0);   // "Stems exporteren"
    m.bounceTrack (0);
    m.bounceTrack (-1);
    EXPECT_EQ (m.statusText, "voor");
    EXPECT_FALSE (m.jobs.busy());

    m.engine.loop.store (false);
    m.exportLoop();
    EXPECT_EQ (m.statusText, "Zet eerst een loop (shift + slepen in de liniaal)");
    m.engine.loop.store (true);
    m.engine.loopStart.store (8);
    m.engine.loopEnd.store (8);
    m.status ("voor");
    m.exportLoop();
    EXPECT_EQ (m.statusText, "Zet eerst een loop (shift + slepen in de liniaal)");
    EXPECT_FALSE (m.jobs.busy());
}

// Ctrl+E's export: the start text, the file, "Klaar: <file> (map Export)" and its folder shown.
// While it runs every other export does nothing and shows nothing, the engine's offline render
// also counts as busy, and a command that would replace the project says why it waits.
TEST_F (ExportCommandsTest, OneExportAtATimeAndTheProjectStaysWhileItRuns)
{
    auto& m = song (8);
    const juce::KeyPress ctrlE ('e', juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_TRUE (m.keyPressed (ctrlE));
    EXPECT_EQ (m.statusText, "Exporteren naar Lied x01.wav...");
    EXPECT_TRUE (m.jobs.busy());

    m.status ("tussendoor");
    m.keyPressed (ctrlE);
    for (auto command : { &zdaw::MainComponent::exportProject, &zdaw::MainComponent::exportStems,
                          &zdaw::MainComponent::exportFlac, &zdaw::MainComponent::exportForDJ,
                          &zdaw::MainComponent::exportDawProject })
        (m.*command)();
    m.exportMastered (-9.0);
    m.bounceTrack (0);
    m.master.analyse();    // the mastering page's render waits too
    m.master.doExport();
    EXPECT_FALSE (m.master.busy);
    EXPECT_EQ (m.statusText, "tussendoor");

    m.newProject();
    EXPECT_EQ (m.statusText, "Even geduld: eerst moet de export klaar zijn");
    EXPECT_EQ (m.engine.projectName, "Lied");
    for (const int id : { 101, 102, 808 })
        m.menuItemSelected (id, 0);
    m.ai.onGenerate (zdaw::AISpec(), juce::var());
    m.openProjectFile (writeProject ("Anders", 120.0));
    EXPECT_EQ (m.engine.projectName, "Lied");
    EXPECT_EQ (m.engine.tracks.size(), 1u);

    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Klaar: Lied x01.wav (map Export)");
    EXPECT_TRUE (exportFolder().getChildFile ("Lied x01.wav").existsAsFile());
    EXPECT_EQ (exportFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (opened.contains (exportFolder().getFullPathName()));

    // The engine busy on its own (the mastering page's analysis renders too).
    m.engine.offline = true;
    m.status ("voor");
    m.exportProject();
    EXPECT_EQ (m.statusText, "voor");
    m.newProject();
    EXPECT_EQ (m.statusText, "Even geduld: eerst moet de export klaar zijn");
    m.engine.offline = false;

    // A job of the mastering page keeps the exports waiting as well.
    m.master.busy = true;
    m.status ("voor");
    m.exportStems();
    m.exportProject();
    EXPECT_EQ (m.statusText, "voor");
    m.master.busy = false;
    m.newProject();
    EXPECT_EQ (m.engine.projectName, "Acid Night");
}

// The WAV export goes through the mastering chain only while it is live, compare is off and the
// settings are analysed; the master commands name their target and both loudness values.
TEST_F (ExportCommandsTest, MasteredAndLoudnessTargetedExports)
{
    auto& m = song (2);
    m.engine.masterLive.store (true);
    m.engine.masterCompare.store (true);
    m.engine.masterSettings.analysed = true;
    m.exportProject();
    EXPECT_EQ (m.statusText, "Exporteren naar Lied x01.wav...");
    ASSERT_TRUE (finished (m));

    m.engine.masterCompare.store (false);
    m.exportProject();
    EXPECT_EQ (m.statusText, "Exporteren met ZAVO MASTER (staat live aan)...");
    m.engine.masterSettings.lufs = -3.0;   // a later change does not reach the running job
    ASSERT_TRUE (finished (m));
    EXPECT_TRUE (m.statusText.startsWith ("Klaar (gemasterd, ")) << m.statusText;
    EXPECT_TRUE (m.statusText.contains (" LUFS): Lied ZAVO MASTER "));
    EXPECT_FALSE (m.statusText.contains ("-3.0 LUFS"));
    EXPECT_TRUE (m.statusText.endsWith (". Origineel? Zet VOOR / NA op VOOR en exporteer opnieuw"));

    m.menuItemSelected (112, 0);
    EXPECT_EQ (m.statusText, "Masteren naar -14 LUFS...");
    ASSERT_TRUE (finished (m));
    EXPECT_TRUE (m.statusText.startsWith ("Klaar: Lied master -14 LUFS x01.wav  (")) << m.statusText;
    // The peak the status gives is the file's true peak, under the -1 dB ceiling.
    const auto master = exportFolder().getChildFile ("Lied master -14 LUFS x01.wav");
    ASSERT_TRUE (master.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (master.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> written ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&written, 0, written.getNumSamples(), 0, true, true);
    const double truePeak = zdaw::truepeak::db (written);
    EXPECT_LE (truePeak, -0.9);
    EXPECT_TRUE (m.statusText.endsWith (" LUFS, pieken max " + juce::String (truePeak, 1) + " dB)")) << m.statusText;
}

// Loop, FLAC and stems: their start texts, their files and their results.
TEST_F (ExportCommandsTest, LoopFlacAndStems)
{
    auto& m = song (8);
    m.engine.loop.store (true);
    m.engine.loopStart.store (4);
    m.engine.loopEnd.store (8);
    m.menuItemSelected (117, 0);
    EXPECT_EQ (m.statusText, "Loop exporteren: maat 5-8...");
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Klaar: Lied maat 5-8 x01.wav");

    m.menuItemSelected (118, 0);
    EXPECT_EQ (m.statusText, "FLAC exporteren...");
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Klaar: Lied x01.flac");
    EXPECT_TRUE (exportFolder().getChildFile ("Lied x01.flac").existsAsFile());

    m.menuItemSelected (107, 0);
    EXPECT_EQ (m.statusText, "Stems exporteren...");
    m.engine.tracks[0]->name = "Hernoemd";   // the job took its names before it started
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Stems klaar: Lied stems x01");
    EXPECT_TRUE (exportFolder().getChildFile ("Lied stems x01/01 Bas.wav").existsAsFile());
    EXPECT_TRUE (opened.contains (exportFolder().getChildFile ("Lied stems x01").getFullPathName()));

    m.menuItemSelected (110, 0);   // "Exportmap openen"
    EXPECT_EQ (opened[opened.size() - 1], exportFolder().getFullPathName());
}

// A failed render reports failure: with a file where the Export folder should be nothing can be
// written, and the WAV, the FLAC and the stems say so.
TEST_F (ExportCommandsTest, AFailedJobReportsFailure)
{
    auto& m = song (1);
    const auto folder = exportFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("geen map"));

    m.exportProject();
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Export mislukt");
    m.exportFlac();
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "FLAC-export mislukt");
    m.exportStems();
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Export mislukt");
    m.exportMastered (-9.0);
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Masteren mislukt");
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (folder.loadFileAsString(), "geen map");
}

// The bounce: an audio track is refused with the engine's text; an instrument track becomes a
// new selected audio track, the source muted, the snapshot due.
TEST_F (ExportCommandsTest, BounceAddsTheAudioTrack)
{
    auto& m = song (1);
    m.bounceTrack (0);
    EXPECT_EQ (m.statusText, "Renderen naar audio: Bas...");
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Kies een instrumentspoor");

    auto* synth = m.engine.addTrack (zdaw::Track::instrumentKind, "SYNTH", 0);
    zdaw::Clip clip;
    clip.start = 0;
    clip.len = 1;
    synth->clips.push_back (clip);
    m.engine.syncTrack (1);
    m.snapshotDue = 0.0;
    m.selectTrack (1);
    m.menuItemSelected (311, 0);   // the selected track
    ASSERT_TRUE (finished (m));
    ASSERT_EQ (m.engine.tracks.size(), 3u);
    EXPECT_EQ (m.engine.tracks[2]->name, "SYNTH AUDIO");
    EXPECT_TRUE (synth->mute.load());
    EXPECT_EQ (m.engine.liveTrack.load(), 2);
    EXPECT_GT (m.snapshotDue, 0.0);
    EXPECT_TRUE (m.statusText.startsWith ("Gerenderd: Lied SYNTH x01.wav. Het origineel staat op mute")) << m.statusText;
}

// The DJ export: a message box with its title and text, the DJ file shown.
TEST_F (ExportCommandsTest, DjExportShowsItsMessageBox)
{
    auto& m = song (2);
    m.setVisible (true);
    m.addToDesktop (0);
    m.menuItemSelected (115, 0);
    EXPECT_EQ (m.statusText, "Club master (-9 LUFS) + rekordbox.xml maken...");
    ASSERT_TRUE (finished (m));
    ASSERT_TRUE (ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Naar Rekordbox / Engine DJ");
    const auto dj = zdaw::djexport::folder();
    const auto collection = dj.getChildFile ("rekordbox.xml");
    EXPECT_TRUE (collection.existsAsFile());
    EXPECT_TRUE (opened.contains (dj.getFullPathName()));
    EXPECT_EQ (zdaw::MainComponent::djExportMessage (dj.getChildFile ("Lied master -9 LUFS x01.wav"),
                                                     collection.getFullPathName())
                   .upToFirstOccurrenceOf ("\n", false, false),
               "Klaar: Lied master -9 LUFS x01.wav");
    box->exitModalState (0);
    ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    m.removeFromDesktop();
}

// Closing the main window during a render waits for it: the file is complete and nothing shows.
TEST_F (ExportCommandsTest, ClosingDuringARenderKeepsTheFileAndShowsNothing)
{
    auto& m = song (16);
    m.exportProject();
    mc.reset();
    const auto file = exportFolder().getChildFile ("Lied x01.wav");
    ASSERT_TRUE (file.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, (juce::int64) (16 * 1.6 * 48000 * 0.9));
    ztest::pumpUntil ([] { return false; }, 200);
    EXPECT_TRUE (opened.isEmpty());
}
