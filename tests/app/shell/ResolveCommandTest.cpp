#include "ShellFixture.h"
#include "tests/support/SmallAudio.h"

#include "app/core/Settings.h"
#include "project/ResolveExport.h"
#include "resources/BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/mount.h>
#include <unistd.h>

using ztest::ShellTest;

namespace
{
    using ztest::sineWav;

    // A folder nothing can be written into: read-only for an ordinary user; for root (whom
    // permissions do not stop) a read-only file system mounted there, or, where this process
    // may not mount, a file in the folder's place.
    class ClosedFolder
    {
    public:
        explicit ClosedFolder (const juce::File& f) : folder (f)
        {
            folder.createDirectory();
            if (::geteuid() != 0)
            {
                madeReadOnly = folder.setReadOnly (true);
                return;
            }
            mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            if (! mounted)
            {
                folder.deleteRecursively();
                folder.replaceWithText ("geen map");
            }
        }

        ~ClosedFolder()
        {
            if (mounted)
                ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
            if (madeReadOnly)
                folder.setReadOnly (false);
        }

    private:
        juce::File folder;
        bool mounted = false, madeReadOnly = false;
    };

    // The tick would cover an outcome with its no-audio warning: stopped.
    class ResolveCommandTest : public ShellTest
    {
    protected:
        // "Lied" at 150 BPM: Bas (audio) and Lead (audio) around a video track with two clips,
        // a second video track with one, three sections; the video files exist for the script.
        zdaw::MainComponent& song()
        {
            auto& m = start();
            m.stopTimer();
            auto& e = m.engine;
            e.clear();
            e.projectName = "Lied";
            e.bpm.store (150.0);
            e.baseBpm.store (150.0);
            audioTrack (e, "Bas", 0, 4);
            videoTrack (e, { { 0, 2, 0.0, "film.mp4" }, { 2, 2, 2.5, "film.mp4" } });
            audioTrack (e, "Lead", 1, 3);
            videoTrack (e, { { 1, 1, 0.5, "ander.mp4" } });
            e.sections = { { "Intro", 0, 1, 9, 0.0, 0.0 }, { "Drop", 1, 2, 3, 0.0, 0.0 }, { "Outro", 3, 1, 5, 0.0, 0.0 } };
            return m;
        }

        void audioTrack (zdaw::DawEngine& e, const juce::String& name, int start, int len)
        {
            auto* track = e.addTrack (zdaw::Track::audioKind, name, 2);
            zdaw::Clip clip;
            clip.start = start;
            clip.len = len;
            clip.file = sineWav (home().getChildFile (name + ".wav"), 8).getFullPathName();
            track->clips.push_back (clip);
            e.syncTrack ((int) e.tracks.size() - 1);
        }

        struct VideoClip
        {
            int start, len;
            double offset;
            const char* file;
        };

        void videoTrack (zdaw::DawEngine& e, std::initializer_list<VideoClip> clips)
        {
            auto* track = e.addTrack (zdaw::Track::videoKind, "Video", 3);
            for (const auto& v : clips)
            {
                zdaw::Clip clip;
                clip.start = v.start;
                clip.len = v.len;
                clip.offset = v.offset;
                const auto file = home().getChildFile (v.file);
                file.replaceWithText ("geen echte video");
                clip.file = file.getFullPathName();
                track->clips.push_back (clip);
            }
        }

        bool finished (zdaw::MainComponent& m) { return ztest::pumpUntil ([&m] { return ! m.jobs.busy(); }, 60000); }

        juce::File scriptFolder() const { return home().getChildFile (".local/share/DaVinciResolve/Fusion/Scripts/Edit"); }
        juce::File resolveRoot() const { return settingsFolder().getChildFile ("Resolve"); }
        juce::File jobFile() const { return settingsFolder().getChildFile ("resolve.json"); }

        juce::AlertWindow* box()
        {
            if (! ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }))
                return nullptr;
            return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        }

        void closeBox (juce::AlertWindow* b)
        {
            b->exitModalState (0);
            ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        }

        // The installed script run by python3 against the fake Resolve on the job this HOME
        // holds; what the fake recorded, as JSON.
        juce::var runInstalledScript()
        {
            juce::ChildProcess python;
            const juce::StringArray command { ZTEST_PYTHON, ZTEST_RESOLVE_RUNNER,
                                              scriptFolder().getChildFile ("ZavoStudio_Naar_Resolve.py").getFullPathName() };
            if (! python.start (command, juce::ChildProcess::wantStdOut))
                return {};
            const auto output = python.readAllProcessOutput();
            python.waitForProcessToFinish (30000);
            EXPECT_EQ (python.getExitCode(), 0u) << output;
            return juce::JSON::parse (output);
        }
    };
}

// No clips: the Part's text, no job, nothing installed. While another export runs (or the
// engine renders) the command does nothing at all.
TEST_F (ResolveCommandTest, RefusedWithoutClipsAndWhileAnExportRuns)
{
    auto& m = start();
    m.stopTimer();
    m.engine.clear();
    m.sendToResolve();
    EXPECT_EQ (m.statusText, "Er staan nog geen clips in het project");
    EXPECT_FALSE (m.jobs.busy());
    EXPECT_FALSE (scriptFolder().exists());

    mc.reset();
    auto& s = song();
    s.exportProject();
    ASSERT_TRUE (s.jobs.busy());
    s.status ("tussendoor");
    s.sendToResolve();
    EXPECT_EQ (s.statusText, "tussendoor");
    ASSERT_TRUE (finished (s));
    s.engine.offline = true;
    s.status ("voor");
    s.sendToResolve();
    s.engine.offline = false;
    EXPECT_EQ (s.statusText, "voor");
    EXPECT_FALSE (resolveRoot().exists());
    EXPECT_FALSE (jobFile().exists());
}

// "NAAR RESOLVE": the start text, the job's busy flag holding every other export off from the
// launch to the completion (the mix and the stems render one after the other), the script
// written byte for byte with the former one gone, the completion's status line and box; then
// the installed script, run against the fake Resolve on the resolve.json written here, builds
// the timeline both halves agree on.
TEST_F (ResolveCommandTest, HandOffInstallsTheScriptAndTheScriptReadsTheJob)
{
    auto& m = song();
    m.setVisible (true);
    m.addToDesktop (0);
    ASSERT_TRUE (scriptFolder().createDirectory().wasOk());
    ASSERT_TRUE (scriptFolder().getChildFile ("ZavoDAW_Naar_Resolve.py").replaceWithText ("oud"));

    m.resolveButton.onClick();
    EXPECT_EQ (m.statusText, "Klaarzetten voor Resolve: mix + stems...");
    bool othersWaited = true;
    m.engine.sections[0].name = "Later";   // the job took its copy at the launch
    while (m.jobs.busy())
    {
        m.status ("tussendoor");
        for (auto command : { &zdaw::MainComponent::exportProject, &zdaw::MainComponent::exportStems,
                              &zdaw::MainComponent::sendToResolve, &zdaw::MainComponent::exportFlac })
            (m.*command)();
        othersWaited = othersWaited && m.statusText == "tussendoor";
        ztest::pumpUntil ([] { return false; }, 5);
    }
    EXPECT_TRUE (othersWaited);
    EXPECT_EQ (m.statusText, "Klaar. In Resolve: Workspace > Scripts > Edit > ZavoStudio_Naar_Resolve");
    auto* b = box();
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getName(), "ZavoStudio naar DaVinci Resolve");
    const auto folder = resolveRoot().getChildFile ("Lied x01");
    EXPECT_EQ (zdaw::ResolveHandOff::completionMessage (folder),
               "De mix en de stems staan klaar in:\n" + folder.getFullPathName()
                   + "\n\nIn Resolve (project open): Workspace > Scripts > Edit > ZavoStudio_Naar_Resolve.\nJe krijgt "
                     "een nieuwe tijdlijn met de mix op A1, de stems op A2.. (uit) en markers voor elke sectie.\nEr "
                     "wordt nooit iets overschreven.");
    closeBox (b);
    m.removeFromDesktop();

    juce::MemoryBlock installed;
    ASSERT_TRUE (scriptFolder().getChildFile ("ZavoStudio_Naar_Resolve.py").loadFileAsData (installed));
    EXPECT_EQ (installed, juce::MemoryBlock (BinaryData::ZavoStudio_Naar_Resolve_py,
                                             (size_t) BinaryData::ZavoStudio_Naar_Resolve_pySize));
    EXPECT_FALSE (scriptFolder().getChildFile ("ZavoDAW_Naar_Resolve.py").exists());
    EXPECT_TRUE (folder.getChildFile ("Lied mix.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("stems/01 Bas.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("stems/03 Lead.wav").existsAsFile());

    // 150 BPM at 25 fps: 40 frames a bar.
    const auto report = runInstalledScript();
    const auto result = report["result"];
    EXPECT_EQ (result["timeline"].toString(), "Lied ZavoStudio") << juce::JSON::toString (report);
    EXPECT_EQ ((int) result["stems"], 2);
    EXPECT_EQ ((int) result["video"], 3);
    EXPECT_DOUBLE_EQ ((double) result["bpm"], 150.0);
    EXPECT_EQ (juce::JSON::toString (report["stems"], true),
               juce::JSON::toString (juce::JSON::parse ("[[2, \"01 Bas.wav\", \"01 Bas\"], [3, \"03 Lead.wav\", \"03 Lead\"]]"), true));
    // Video: V1 twice (the second clip 2.5 s in: source frame 62), V2 once.
    EXPECT_EQ (juce::JSON::toString (report["video"], true),
               juce::JSON::toString (juce::JSON::parse ("[[1, 0, 79, 86400], [1, 62, 141, 86480], [2, 12, 51, 86440]]"), true));
    // Sections at bars 0, 1 and 3; the grid of 4 bars has no bar below the song's 4.
    EXPECT_EQ (juce::JSON::toString (report["markers"], true),
               juce::JSON::toString (juce::JSON::parse ("[[0, \"Green\", \"Intro\", \"ZavoStudio sectie, 1 maten\", 40],"
                                                        " [40, \"Yellow\", \"Drop\", \"ZavoStudio sectie, 2 maten\", 80],"
                                                        " [120, \"Purple\", \"Outro\", \"ZavoStudio sectie, 1 maten\", 40]]"),
                                    true));
    EXPECT_TRUE (report["printed"].toString().contains ("3 markers (secties)\n"));
}

// The menu bar's item 108 and the project menu's item 11 reach the command too; each hand-off
// makes the next folder, and the grid marker choice goes into the job.
TEST_F (ResolveCommandTest, MenusReachTheCommandAndEachHandOffIsNew)
{
    auto& m = song();
    m.setVisible (true);
    m.addToDesktop (0);
    m.projectMenuSelected (20);   // "Geen knip-raster"
    m.menuItemSelected (108, 0);
    EXPECT_EQ (m.statusText, "Klaarzetten voor Resolve: mix + stems...");
    ASSERT_TRUE (finished (m));
    m.projectMenuSelected (24);   // every 8 bars
    m.projectMenuSelected (11);
    ASSERT_TRUE (finished (m));
    EXPECT_TRUE (resolveRoot().getChildFile ("Lied x01").isDirectory());
    EXPECT_TRUE (resolveRoot().getChildFile ("Lied x02").isDirectory());
    const auto parsed = juce::JSON::parse (jobFile().loadFileAsString());
    EXPECT_EQ (parsed["folder"].toString(), resolveRoot().getChildFile ("Lied x02").getFullPathName());
    EXPECT_EQ ((int) parsed["markerEveryBars"], 8);
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (ztest::pumpUntil ([modal] { return modal->getNumModalComponents() == 2; }));
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        modal->getModalComponent (i)->exitModalState (0);
    ztest::pumpUntil ([modal] { return modal->getNumModalComponents() == 0; });
    m.removeFromDesktop();
}

// A script folder that takes no file: the hand-off still runs, the status line says the script
// could not be placed, and the box still appears.
TEST_F (ResolveCommandTest, AClosedScriptFolderStillHandsOff)
{
    auto& m = song();
    m.setVisible (true);
    m.addToDesktop (0);
    {
        ClosedFolder closed (scriptFolder());
        EXPECT_FALSE (m.installResolveScript());
        m.sendToResolve();
        ASSERT_TRUE (finished (m));
        EXPECT_EQ (m.statusText, "Klaar, maar het script kon niet in de Resolve-map worden gezet");
        auto* b = box();
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getName(), "ZavoStudio naar DaVinci Resolve");
        closeBox (b);
    }
    m.removeFromDesktop();
    EXPECT_TRUE (jobFile().existsAsFile());
}

// A hand-off that cannot render its mix (a file where the Resolve folder should be) reports the
// failure, shows no box and leaves the previous resolve.json as it was.
TEST_F (ResolveCommandTest, AFailedMixKeepsThePreviousJob)
{
    auto& m = song();
    ASSERT_TRUE (jobFile().replaceWithText ("{\"folder\": \"vorige\"}"));
    ASSERT_TRUE (resolveRoot().replaceWithText ("geen map"));
    m.sendToResolve();
    ASSERT_TRUE (finished (m));
    EXPECT_EQ (m.statusText, "Naar Resolve mislukt (export)");
    EXPECT_EQ (jobFile().loadFileAsString(), "{\"folder\": \"vorige\"}");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
