#include "ShellFixture.h"

#include "mixing/core/MasterProfile.h"
#include "project/Templates.h"

using ztest::ShellTest;

namespace
{
    // Stands in for the song assistant: remembers each request and builds a small song with the
    // track names the assistant gives, each clip holding notes.
    struct RecordingGenerator
    {
        std::vector<zdaw::AISpec> requests;
        std::vector<bool> planWasVoid;

        void operator() (zdaw::DawEngine& e, const zdaw::AISpec& spec, const juce::var& plan)
        {
            requests.push_back (spec);
            planWasVoid.push_back (plan.isVoid());
            e.clear();
            e.projectName = "Gemaakt";
            e.bpm.store (spec.bpm);
            e.sections = { { "INTRO", 0, 8, 3 }, { "DROP", 8, 16, 1 } };
            auto add = [&e] (int kind, const char* name) {
                auto* t = e.addTrack (kind, name, 0);
                zdaw::Clip c;
                c.start = 8;
                c.len = 16;
                c.noteClip = kind != 3;
                c.notes = { { 0.0, 1.0, 57, 100 }, { 4.0, 1.0, 60, 100 } };
                t->clips.push_back (c);
                return t;
            };
            add (3, "KICK");
            add (1, "DRUMS");
            add (0, "ACID");
            add (0, "LEAD");
        }
    };
}

// The request per style (the style's tempo, key A minor, 128 bars, rumble only for the techno
// styles other than ACID TECHNO, no plan), then the shaped song: notes of ACID and LEAD gone with
// their clips kept, the EQ rows, the name, no file, the style's mastering profile, a fresh
// history, the arrangement shown and the status text.
TEST_F (ShellTest, BuiltInTemplatesAskTheGeneratorAndEmptyTheMelodies)
{
    auto& m = start();
    auto generator = std::make_shared<RecordingGenerator>();
    m.templateGenerator = [generator] (zdaw::DawEngine& e, const zdaw::AISpec& s, const juce::var& p) { (*generator) (e, s, p); };
    EXPECT_EQ (zdaw::MainComponent::builtInTemplates(), zdaw::templates::builtInStyles());

    m.engine.projectFile = home().getChildFile ("oud.zavodaw");
    m.engine.playing.store (true);
    m.engine.tracks[0]->name = "VORIG";
    m.takeSnapshot (false);
    m.setView (1);
    m.menuItemSelected (808, 0);   // TECHNO

    ASSERT_EQ (generator->requests.size(), 1u);
    const auto& r = generator->requests[0];
    EXPECT_EQ (r.style, "TECHNO");
    EXPECT_DOUBLE_EQ (r.bpm, 132.0);
    EXPECT_TRUE (r.useRumble);
    EXPECT_EQ (r.key, 9);
    EXPECT_EQ (r.scale, 0);
    EXPECT_EQ (r.length, 128);
    EXPECT_TRUE (r.prompt.isEmpty());
    EXPECT_TRUE (r.useKick && r.useDrums && r.useAcid && r.useLead && r.useBreak && r.useBuild && r.useSidechain
                 && r.useSends);
    EXPECT_EQ (std::vector<int> ({ r.hardness, r.energy, r.acidity, r.complexity, r.darkness }),
               std::vector<int> ({ 4, 4, 3, 3, 4 }));
    EXPECT_EQ (std::vector<int> ({ r.kickTracks, r.drumTracks, r.acidTracks, r.leadTracks, r.bassTracks, r.padTracks,
                                   r.fxTracks }),
               std::vector<int> ({ 1, 1, 1, 1, 0, 0, 0 }));
    EXPECT_EQ (r.seed, 1);
    EXPECT_FALSE (r.smart);
    EXPECT_TRUE (generator->planWasVoid[0]);
    EXPECT_FALSE (m.engine.playing.load());

    ASSERT_EQ (m.engine.tracks.size(), 4u);
    for (const auto* name : { "ACID", "LEAD" })
    {
        const auto& t = *m.engine.tracks[std::string (name) == "ACID" ? 2 : 3];
        ASSERT_EQ (t.clips.size(), 1u) << name;
        EXPECT_TRUE (t.clips[0].notes.empty()) << name;
        EXPECT_EQ (t.clips[0].start, 8);
        EXPECT_EQ (t.clips[0].len, 16);
        EXPECT_FLOAT_EQ (t.strip.lowCut.load(), 150.0f);
    }
    EXPECT_EQ (m.engine.tracks[1]->clips[0].notes.size(), 2u);   // drums keep their notes
    EXPECT_FLOAT_EQ (m.engine.tracks[0]->strip.lowCut.load(), 30.0f);
    EXPECT_FLOAT_EQ (m.engine.tracks[1]->strip.high.load(), 2.5f);

    EXPECT_EQ (m.engine.projectName, "Nieuw techno project");
    EXPECT_EQ (m.engine.projectFile, juce::File());
    const int profile = zdaw::masterProfileForGenre ("TECHNO");
    EXPECT_EQ (m.engine.masterSettings.profile, profile);
    EXPECT_DOUBLE_EQ (m.engine.masterSettings.lufs, zdaw::masterProfileCopy (profile).lufs);
    EXPECT_EQ (m.engine.masterChain.settings.profile, profile);
    EXPECT_TRUE (m.undoStack.empty());
    EXPECT_EQ (m.view, 0);
    EXPECT_EQ (m.engine.liveTrack.load(), 0);
    EXPECT_EQ (m.statusText, "Sjabloon TECHNO: 132 BPM, secties, kick, drums, sidechain en EQ staan klaar. ACID en "
                             "LEAD zijn leeg: teken of laat ZAVO AI ze vullen (rechtsklik)");

    m.menuItemSelected (809, 0);   // ACID TECHNO
    ASSERT_EQ (generator->requests.size(), 2u);
    EXPECT_EQ (generator->requests[1].style, "ACID TECHNO");
    EXPECT_DOUBLE_EQ (generator->requests[1].bpm, 140.0);
    EXPECT_FALSE (generator->requests[1].useRumble);
    EXPECT_TRUE (m.statusText.startsWith ("Sjabloon ACID TECHNO: 140 BPM"));
}

// Own templates: saved "zonder clips" and "met clips" through the box's apply function, listed in
// the menu, and opened again as a new project without a file whose first save asks for one; two
// saves under one name give the plain file and " x02". A template that is gone or no project
// leaves the project as it was.
TEST_F (ShellTest, OwnTemplatesAreSavedListedAndOpenedAsNewProjects)
{
    auto& m = start();
    m.engine.projectFile = home().getChildFile ("demo.zavodaw");
    m.saveTemplateAs ("Mijn acid", false);
    EXPECT_EQ (m.statusText, "Sjabloon opgeslagen: Mijn acid (Bestand > Nieuw van sjabloon)");
    m.saveTemplateAs ("Mijn acid", true);
    EXPECT_EQ (m.statusText, "Sjabloon opgeslagen: Mijn acid x02 (Bestand > Nieuw van sjabloon)");
    m.saveTemplateAs ("", false);
    EXPECT_EQ (m.statusText, "Sjabloon opgeslagen: Mijn sjabloon (Bestand > Nieuw van sjabloon)");
    EXPECT_EQ (m.engine.projectFile, home().getChildFile ("demo.zavodaw"));
    EXPECT_EQ (m.engine.projectName, "Acid Night");

    const auto own = m.templateFiles();
    ASSERT_EQ (own.size(), 3);
    const int bare = own.indexOf (zdaw::templates::folder().getChildFile ("Mijn acid.zavodaw"));
    ASSERT_GE (bare, 0);

    m.engine.tracks[0]->name = "BEWERKT";
    m.takeSnapshot (false);
    m.menuItemSelected (850 + bare, 0);
    EXPECT_EQ (m.statusText, "Nieuw project van sjabloon Mijn acid");
    EXPECT_EQ (m.engine.projectName, "Nieuw project (Mijn acid)");
    EXPECT_EQ (m.engine.projectFile, juce::File());
    ASSERT_EQ (m.engine.tracks.size(), 3u);
    EXPECT_EQ (m.engine.tracks[0]->name, "ACID 303");
    for (const auto& t : m.engine.tracks)
        EXPECT_TRUE (t->clips.empty());
    EXPECT_EQ (m.engine.sections.size(), 6u);
    EXPECT_TRUE (m.undoStack.empty());

    m.newFromTemplateFile (zdaw::templates::folder().getChildFile ("Mijn acid x02.zavodaw"));
    EXPECT_EQ (m.engine.tracks[0]->clips.size(), 4u);

    m.saveProject (false);   // no file: the dialog asks
    EXPECT_NE (m.chooser, nullptr);
    m.chooser.reset();

    const auto broken = zdaw::templates::folder().getChildFile ("kapot.zavodaw");
    ASSERT_TRUE (broken.replaceWithText ("<niet/>"));
    m.newFromTemplateFile (broken);
    EXPECT_EQ (m.statusText, "Kon het sjabloon niet openen");
    EXPECT_EQ (m.engine.projectName, "Nieuw project (Mijn acid x02)");
    m.menuItemSelected (889, 0);   // beyond the listing: nothing
    EXPECT_EQ (m.engine.projectName, "Nieuw project (Mijn acid x02)");
}

// The box collects the name and the clips choice; "Opslaan" saves through the apply function,
// "Annuleren" writes nothing.
TEST_F (ShellTest, TheTemplateBoxCollectsNameAndClips)
{
    auto& m = start();
    m.setVisible (true);
    m.addToDesktop (0);
    auto openBox = [&m] {
        m.menuItemSelected (899, 0);
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    };

    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Opslaan als sjabloon");
    EXPECT_EQ (box->getTextEditorContents ("name"), "Acid Night");
    ASSERT_NE (box->getComboBoxComponent ("clips"), nullptr);
    EXPECT_EQ (box->getComboBoxComponent ("clips")->getText(), "zonder clips");
    box->exitModalState (0);
    ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_FALSE (zdaw::templates::folder().exists());

    box = openBox();
    ASSERT_NE (box, nullptr);
    box->getTextEditor ("name")->setText ("Met alles");
    box->getComboBoxComponent ("clips")->setSelectedItemIndex (1);
    box->exitModalState (1);
    ASSERT_TRUE (ztest::pumpUntil ([] { return zdaw::templates::folder().getChildFile ("Met alles.zavodaw").existsAsFile(); }));
    zdaw::DawEngine check;
    ASSERT_TRUE (check.load (zdaw::templates::folder().getChildFile ("Met alles.zavodaw")));
    EXPECT_EQ (check.tracks[0]->clips.size(), 4u);
    m.removeFromDesktop();
}
