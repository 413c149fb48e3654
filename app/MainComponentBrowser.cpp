/*
 * Runs the file browser from choosing a root folder to placing a file on the timeline. The root
 * box sets the folder for the directory list, which the file tree shows; a selection there drives
 * the preview, and the popup menu or a double click leads to the import. What a file may do
 * depends on browser::kindOf, which is asked again at each step. The sample folders live in the
 * settings and are saved after each change. Imports go through the engine, which hands back the
 * tracks that received the file, and the views follow from those.
 */
#include "app/MainComponent.h"

#include "app/core/BrowserFiles.h"
#include "app/core/Lang.h"
#include "assistant/core/AIMemory.h"
#include "video/core/VideoMF.h"

namespace zdaw
{
    void MainComponent::refreshRoots()
    {
        // Cleared without a notification so that listeners do not react to an empty box. The
        // selection below does notify, and synchronously, so they have run before this method
        // returns.
        rootBox.clear (juce::dontSendNotification);
        const auto entries = browser::rootEntries (settings.sampleFolders, browser::fixedRoots (Settings::folder()),
                                                   [] (const juce::File& f) { return f.isDirectory(); });
        for (const auto& e : entries)
            rootBox.addItem (e.text, e.id);
        if (rootBox.getNumItems() > 0)
            rootBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    }

    void MainComponent::rootChosen()
    {
        // The index is -1 when nothing is selected, as after the box was cleared.
        if (rootBox.getSelectedItemIndex() < 0)
            return;
        const auto folder = browser::folderOfEntry (rootBox.getText());
        // An empty File means the entry's text names no folder; the list then keeps the one it
        // has.
        if (folder == juce::File())
            return;
        // The two flags ask for both subfolders and files.
        dirList.setDirectory (folder, true, true);
        // The tree's root item takes the folder too, so a file in it can be selected by path.
        fileTree.refresh();
    }

    // Adds the folder to the settings and then opens it. The box must be rebuilt before the
    // search, since the new entry is not in it earlier. The rebuild selects the first root, and
    // the loop then moves on to the added folder; if that did not make it into the entries, the
    // first root stays selected.
    void MainComponent::addSampleFolder (const juce::File& folder)
    {
        browser::addRoot (settings.sampleFolders, folder.getFullPathName());
        settings.save();
        refreshRoots();
        for (int i = 0; i < rootBox.getNumItems(); ++i)
            if (browser::folderOfEntry (rootBox.getItemText (i)) == folder)
                rootBox.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    // Returns full paths of the whole selection, or an empty array when nothing is selected.
    juce::StringArray MainComponent::selectedBrowserFiles() const
    {
        juce::StringArray paths;
        for (int i = 0; i < fileTree.getNumSelectedFiles(); ++i)
            paths.add (fileTree.getSelectedFile (i).getFullPathName());
        return paths;
    }

    void MainComponent::previewBrowserFile (const juce::File& file)
    {
        preview.play (file);
        status (TR ("Beluisteren: ") + file.getFileName());
    }

    // Audio starts playing at once. Each other kind stops the preview, so a sound does not play on
    // while a different file is selected.
    void MainComponent::browserFileSelected (const juce::File& file)
    {
        switch (browser::kindOf (file))
        {
            case browser::Kind::audio:
                previewBrowserFile (file);
                break;
            case browser::Kind::midi:
                preview.stop();
                status (file.getFileName() + ": dubbelklik of sleep naar de tijdlijn");
                break;
            case browser::Kind::folder:
            case browser::Kind::video:
            case browser::Kind::other:
                preview.stop();
                break;
        }
    }

    void MainComponent::selectionChanged()
    {
        // With several files selected only the first is previewed. An empty selection leaves a
        // running preview alone.
        if (fileTree.getNumSelectedFiles() > 0)
            browserFileSelected (fileTree.getSelectedFile (0));
    }

    juce::PopupMenu MainComponent::fileMenu (const juce::File& file) const
    {
        juce::PopupMenu m;
        for (const int id : browser::menuItems (browser::kindOf (file)))
        {
            // Id 0 marks a separator. JUCE also reports 0 when a menu is dismissed, so it cannot
            // serve as a command.
            if (id == 0)
                m.addSeparator();
            else
                m.addItem (id, browser::menuItemText (id));
        }
        return m;
    }

    void MainComponent::fileClicked (const juce::File& file, const juce::MouseEvent& e)
    {
        if (! e.mods.isPopupMenu())
            return;
        // The menu is asynchronous: this method returns while it is still open, and the window may
        // close before a choice is made. The safe pointer then turns null and the choice is
        // dropped. The file is captured by value because the reference may no longer be valid by
        // then.
        juce::Component::SafePointer<MainComponent> safe (this);
        fileMenu (file).showMenuAsync (juce::PopupMenu::Options(), [safe, file] (int id) {
            if (safe != nullptr)
                safe->fileMenuChosen (id, file);
        });
    }

    void MainComponent::fileMenuChosen (int id, const juce::File& file)
    {
        switch (id)
        {
            case browser::menuPreview:
                previewBrowserFile (file);
                break;
            case browser::menuAddToProject:
                addFileToProject (file);
                break;
            case browser::menuLearn:
            {
                auto& memory = aiMemory();
                juce::String report;
                // Learned under the style family now set in the assistant, as in rateClip. When
                // the count is below 1, the report filled in by learnMidi is shown instead of the
                // count.
                const int learned = memory.learnMidi (file, AIMemory::family (ai.spec.style), report);
                memory.save();
                status (learned < 1 ? report
                                    : "ZAVO AI heeft " + juce::String (learned) + " stukjes geleerd uit " + file.getFileName());
                break;
            }
            case browser::menuReference:
                // The settings are filled in completely before they are published, so the master
                // chain gets the path and the switch together. The panel and the stored settings
                // follow after that.
                engine.masterSettings.ref = file.getFullPathName();
                engine.masterSettings.useRef = true;
                engine.masterChain.publish (engine.masterSettings);
                master.refresh();
                saveMaster();
                status (TR ("Referentie voor ZAVO MASTER: ") + file.getFileName() + ". Druk daar ANALYSEER");
                break;
            case browser::menuShow:
                // Through the platform's opener (an argument list, no shell): the folder holding it.
                shellOpen (file.getParentDirectory().getFullPathName());
                break;
            case browser::menuAddRoot:
                // Only the settings change here. The box keeps its entries and the browser stays
                // in its folder until refreshRoots runs.
                browser::addRoot (settings.sampleFolders, file.getFullPathName());
                settings.save();
                status (TR ("Samplemap toegevoegd: ") + file.getFileName());
                break;
            case browser::menuStopPreview:
                preview.stop();
                break;
            default:
                break;
        }
    }

    void MainComponent::fileDoubleClicked (const juce::File& file)
    {
        // Double-clicking a folder adds nothing to the project.
        if (! file.isDirectory())
            addFileToProject (file);
    }

    // Places a file at the bar taken from the play position, offering the engine the live track as
    // target. MIDI may be spread over several tracks and has its own branch; audio and video yield
    // one track. Other kinds return without a message, though the preview has been stopped by
    // then.
    void MainComponent::addFileToProject (const juce::File& file)
    {
        preview.stop();
        // Bars count from 0, so bar 4 appears as 5 in the message at the end.
        const int bar = browser::targetBar (engine.position.load());
        const int target = engine.liveTrack.load();

        // The engine answers with track pointers, while selectTrack and syncTrack take an index.
        // The result is -1 when no track matches, and callers must test for that before using it.
        auto indexOf = [this] (const Track* t) {
            for (size_t i = 0; i < engine.tracks.size(); ++i)
                if (engine.tracks[i].get() == t)
                    return (int) i;
            return -1;
        };
        // The track that received the file becomes the selected one, with its last clip.
        auto show = [this] (int index) {
            // Needs a valid index, since the track is looked up without a check. With three clips
            // the selected one is index 2; with none it is -1.
            selectTrack (index);
            const auto& clips = engine.tracks[(size_t) index]->clips;
            arrange.selectedClip = clips.empty() ? -1 : (int) clips.size() - 1;
            arrange.updateScroll();
            resized();
            repaint();
            scheduleSnapshot();
        };

        const auto kind = browser::kindOf (file);
        if (kind == browser::Kind::midi)
        {
            // Whether the project is empty is determined before the call, so tracks made by the
            // import itself do not affect it.
            const auto received = engine.importMidi (file, bar, target, engine.tracks.empty());
            if (received.empty())
            {
                status (TR ("Geen noten in ") + file.getFileName());
                return;
            }
            // Only the first receiving track is selected, but the message reports how many there
            // were.
            const int index = indexOf (received.front());
            if (index >= 0)
                show (index);
            status (browser::midiImportStatus (file.getFileName(), (int) received.size(), bar));
            return;
        }

        Track* track = nullptr;
        if (kind == browser::Kind::video)
            track = engine.addVideoClip (target, file, bar);
        else if (kind == browser::Kind::audio)
            track = engine.addAudioClip (target, file, bar);
        else
            return;

        const int index = indexOf (track);
        if (index < 0)
        {
            // The file could not be read (damaged, not what its name says, or gone).
            status (TR ("Kon ") + file.getFileName() + TR (" niet openen"));
            return;
        }
        // The engine is brought up to date with the new clip before show redraws the window and
        // schedules the snapshot.
        engine.syncTrack (index);
        show (index);
        // A video that does not read still gets its clip of 8 bars, as the video panel adds it.
        if (kind == browser::Kind::video && DawEngine::videoDuration (file) <= 0.0)
            status (TR ("Kon de video niet lezen: ") + VideoReader::lastError());
        else
            status (file.getFileName() + " op maat " + juce::String (bar + 1));
    }
}
