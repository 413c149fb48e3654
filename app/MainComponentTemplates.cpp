// New projects from templates: the built-in styles (an arrangement from the song assistant with
// its melodic parts emptied) and the user's own template files, and saving the project as one.

#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "mixing/core/MasterProfile.h"
#include "project/Templates.h"

namespace zdaw
{
    juce::StringArray MainComponent::builtInTemplates()
    {
        return templates::builtInStyles();
    }

    // Only the style, tempo and rumble depend on the argument; the rest, the seed included, is
    // constant, so a style gives the same request each time.
    AISpec MainComponent::templateRequest (const juce::String& style)
    {
        AISpec r;
        r.prompt = {};
        r.title = {};
        r.style = style;
        r.bpm = AISpec::defaultBpm (style);
        r.key = 9;
        r.scale = 0;
        r.length = 128;
        r.useKick = r.useDrums = r.useAcid = r.useLead = true;
        r.useBreak = r.useBuild = true;
        r.useRumble = templates::rumbleFor (style);
        r.useSidechain = true;
        r.useSends = true;
        r.hardness = 4;
        r.energy = 4;
        r.acidity = 3;
        r.complexity = 3;
        r.darkness = 4;
        r.shape = NoteShape();
        // One track each for kick, drums, acid and lead, and none for bass, pads and effects.
        r.kickTracks = 1;
        r.drumTracks = 1;
        r.acidTracks = 1;
        r.leadTracks = 1;
        r.bassTracks = 0;
        r.padTracks = 0;
        r.fxTracks = 0;
        r.seed = 1;
        r.smart = false;
        return r;
    }

    // Call this once the engine holds the new project: the snapshot taken here becomes the start
    // of its history.
    void MainComponent::freshProjectShown()
    {
        // A snapshot still being made belongs to the previous project. It is waited for first;
        // stored after the clearing, it would become the first state of the new history.
        settleSnapshot();
        undoStack.clear();
        redoStack.clear();
        // Has to be empty before takeSnapshot: storeStep pushes a non-empty lastSnapshot on the
        // undo stack, which would let undo bring back the replaced project.
        lastSnapshot.clear();
        takeSnapshot (false);
        selectTrack (0);
        arrange.selectedClip = -1;
        resized();
        repaint();
        setView (0);
        arrange.updateScroll();
        resized();
        repaint();
    }

    void MainComponent::newFromTemplate (const juce::String& style)
    {
        if (projectReplaceRefused())
            return;
        closeEditorWindows();
        const auto request = templateRequest (style);
        // Playback stops before the generator rebuilds the tracks.
        engine.playing.store (false);
        if (templateGenerator)
            templateGenerator (engine, request, juce::var());

        templates::shapeTracks (engine);
        engine.projectName = templates::projectNameFor (style);
        // With no file, the next save goes through the dialog and can't overwrite the project that
        // was open before.
        engine.projectFile = juce::File();
        // The tracks are synced after shapeTracks has changed them, one index at a time.
        for (int i = 0; i < trackCount(); ++i)
            engine.syncTrack (i);
        engine.rebuildTempo();

        // The style's mastering profile, with its loudness, into the settings and the chain.
        const int profiles = juce::jmin ((int) masterProfiles().size(), numBuiltInMasterProfiles);
        // Keeps the index within the built-in profiles: with 6 of them, 9 becomes 5 and -1 becomes
        // 0. The inner jmax keeps the upper limit at 0 when the list is empty.
        const int profile = juce::jlimit (0, juce::jmax (0, profiles - 1), masterProfileForGenre (style));
        engine.masterSettings.profile = profile;
        // The loudness is a setting of its own beside the profile index, so it is copied along;
        // publish then hands both to the chain.
        engine.masterSettings.lufs = masterProfileCopy (profile).lufs;
        engine.masterChain.publish (engine.masterSettings);
        master.refresh();

        freshProjectShown();
        status (TR ("Sjabloon ") + style + ": " + numText (engine.bpm.load(), 2)
                + " BPM, secties, kick, drums, sidechain en EQ staan klaar. ACID en LEAD zijn leeg: teken of laat "
                  "ZAVO AI ze vullen (rechtsklik)");
    }

    void MainComponent::newFromTemplateFile (const juce::File& file)
    {
        if (projectReplaceRefused())
            return;
        closeEditorWindows();
        // The regular-file test comes first, so load never runs on a folder or a missing path. On
        // failure the name, file and history keep their values; only the editor windows have
        // closed.
        if (! zplat::isRegularFile (file) || ! engine.load (file))
        {
            status (TR ("Kon het sjabloon niet openen"));
            return;
        }
        const auto name = file.getFileNameWithoutExtension();
        // Set after load, so the project carries a new name instead of the template's: "Rave"
        // gives "Nieuw project (Rave)". The autosave file is named after it too.
        engine.projectName = "Nieuw project (" + name + ")";
        engine.projectFile = juce::File();   // a save asks for a file and never replaces the template
        freshProjectShown();
        status (TR ("Nieuw project van sjabloon ") + name);
    }

    void MainComponent::saveAsTemplate()
    {
        // A raw pointer on purpose: the last argument of enterModalState makes JUCE delete the box
        // after it is dismissed. The callback runs before that deletion and may still read its
        // fields.
        auto* box = new juce::AlertWindow ("Opslaan als sjabloon",
                                           "Naam van het sjabloon. Kies of de clips mee moeten (anders alleen sporen, "
                                           "klanken, mixer, effecten en secties).",
                                           juce::MessageBoxIconType::NoIcon);
        box->addTextEditor ("name", engine.projectName);
        box->addComboBox ("clips", { "zonder clips", "met clips" });
        // Without clips is the default. The order of the items matters, since the callback takes
        // index 1 as "with clips".
        if (auto* clips = box->getComboBoxComponent ("clips"))
            clips->setSelectedItemIndex (0, juce::dontSendNotification);
        box->addButton ("Opslaan", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Annuleren", 0);
        juce::Component::SafePointer<MainComponent> safe (this);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([safe, box] (int result) {
                                  // Only the save button returns 1; cancelling gives 0.
                                  if (safe == nullptr || result != 1)
                                      return;
                                  const auto* clips = box->getComboBoxComponent ("clips");
                                  safe->saveTemplateAs (box->getTextEditorContents ("name"),
                                                        clips != nullptr && clips->getSelectedItemIndex() == 1);
                              }),
                              true);
    }

    void MainComponent::saveTemplateAs (const juce::String& name, bool withClips)
    {
        // Filled by templates::save, so the message shows the name of the file and not the text
        // that was typed.
        juce::File written;
        if (templates::save (engine, templates::folder(), name, withClips, written))
            status ("Sjabloon opgeslagen: " + written.getFileNameWithoutExtension() + " (Bestand > Nieuw van sjabloon)");
        else
            status ("Opslaan mislukt");
    }
}
