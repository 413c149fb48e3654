/*
 * Lists the known plugins, loads a chosen one as a new track or as an insert on an existing track,
 * and runs the scan that renews the list. Menu ids are positions in a list of descriptions, so the
 * handler keeps the same list the menu was built from. A scan goes from scanPlugins through a
 * posted message to runScan, and its end reaches scanEnded, which reloads engine.knownPlugins and
 * refreshes the browser. A failed load ends in a status message and leaves the live track as it
 * was.
 */
#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "mixing/plugins/PluginLists.h"

namespace zdaw
{
    //==============================================================================
    void MainComponent::PlugModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
    {
        // The row may lie beyond the list, for instance when the list has shrunk, so it is checked
        // before getReference.
        if (row < 0 || row >= types.size())
            return;
        juce::ignoreUnused (height);
        const auto& pal = look().pal;
        const auto& type = types.getReference (row);
        if (selected)
        {
            g.setColour (pal.slot (7).withAlpha (0.18f));
            g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f, 5.0f);
        }
        g.setColour (pal.slot (3));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (type.name, 8, 2, width - 12, 16, juce::Justification::centredLeft, true);
        g.setColour (type.isInstrument ? pal.slot (7) : pal.slot (4));
        g.setFont (juce::Font (9.0f));
        g.drawText (PluginLists::kindLine (type), 8, 17, width - 12, 13, juce::Justification::centredLeft, true);
    }

    void MainComponent::PlugModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
    {
        // types[row] gives a copy, so the description stays valid during the load even if the list
        // is replaced meanwhile.
        if (row >= 0 && row < types.size())
            owner.addListedPlugin (types[row]);
    }

    void MainComponent::refreshPlugins()
    {
        // The model gets the new order first; updateContent then reads the new row count, and the
        // repaint redraws rows whose text changed while the count did not.
        plugModel.types = PluginLists::listOrder (engine.knownPlugins.getTypes());
        plugList.updateContent();
        plugList.repaint();
    }

    // An instrument becomes a track of its own, so it needs no selection. Any other plugin goes as
    // an insert on the live track and is refused when there is none.
    void MainComponent::addListedPlugin (const juce::PluginDescription& type)
    {
        juce::String error;
        if (type.isInstrument)
        {
            // On failure the engine's error text goes to the status line, and the return comes
            // before the selection or the editors are touched.
            if (engine.addPluginTrack (type, error) == nullptr)
            {
                status (TR ("Kon ") + type.name + " niet laden: " + error);
                return;
            }
            // The added track is taken to be the last one. It becomes the live track before the
            // editors and the layout are renewed, and its window opens after that.
            engine.liveTrack.store (juce::jmax (0, trackCount() - 1));
            editorsRefreshed();
            arrange.updateScroll();
            resized();
            repaint();
            openZavoVST (trackCount() - 1);
            scheduleSnapshot();
            return;
        }

        // Read once, so the check, the insert, the message and the strip all concern the same
        // track.
        const int selected = engine.liveTrack.load();
        if (selected < 0 || selected >= trackCount())
        {
            status (TR ("Kon ") + type.name + " niet laden: ");
            return;
        }
        if (! engine.addInsert (selected, type, error))
        {
            status (TR ("Kon ") + type.name + " niet laden: " + error);
            return;
        }
        status (type.name + " op " + engine.tracks[(size_t) selected]->name + " (rechtsklik op het spoor > Kanaal om het te openen)");
        scheduleSnapshot();
        // Opened after the insert is added, so the strip can show it straight away.
        openStrip (selected);
    }

    //==============================================================================
    juce::Array<juce::PluginDescription> MainComponent::pluginMenuTypes() const
    {
        // Sorted by name, and that order defines the menu ids: the array passed to buildPluginMenu
        // must also be the one passed to pluginChosen.
        return PluginLists::nameOrder (engine.knownPlugins.getTypes());
    }

    juce::PopupMenu MainComponent::buildPluginMenu (const juce::Array<juce::PluginDescription>& types)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("VST3-INSTRUMENTEN");
        // The position counts in the whole list, effects included, so ids may have gaps:
        // instruments at positions 0 and 3 get 100 and 103. Starting at 100 keeps them clear of
        // the fixed ids 1 and 2.
        for (int i = 0; i < types.size(); ++i)
            if (types[i].isInstrument)
                menu.addItem (100 + i, types[i].name + "   (" + types[i].manufacturerName + ")");
        // Disabled, so it informs without ever being chosen.
        if (types.isEmpty())
            menu.addItem (1, "Nog geen plugins gevonden: eerst scannen", false);
        menu.addSeparator();
        menu.addItem (2, TR ("VST3-plugins scannen") + " (" + PluginLists::userVst3Folder().getFullPathName() + ")");
        return menu;
    }

    void MainComponent::pluginChosen (int id, const juce::Array<juce::PluginDescription>& types)
    {
        if (id == 2)
        {
            scanPlugins();
            return;
        }
        // Stops a dismissed menu, which gives 0, and ids past the list: with 6 types, 100 to 105
        // pass.
        if (id < 100 || id - 100 >= types.size())
            return;
        const auto& description = types.getReference (id - 100);
        status (TR ("Laden: ") + description.name + "...");
        juce::String error;
        if (engine.addPluginTrack (description, error) == nullptr)
        {
            status (TR ("Kon ") + description.name + " niet laden: " + error);
            return;
        }
        // The same order as in addListedPlugin: select the last track, renew editors and layout,
        // then open the plugin for that index.
        engine.liveTrack.store (juce::jmax (0, trackCount() - 1));
        editorsRefreshed();
        arrange.updateScroll();
        resized();
        repaint();
        openZavoVST (trackCount() - 1);
        status (description.name + " geladen. Notenclip: rechtsklik in het spoor, of REC + MIDI-keyboard");
    }

    void MainComponent::pluginMenu()
    {
        // The handler keeps the list the menu was built from: a scan ending meanwhile does not
        // change what an id means.
        juce::Component::SafePointer<MainComponent> safe (this);
        const auto types = pluginMenuTypes();
        buildPluginMenu (types).showMenuAsync (juce::PopupMenu::Options(), [safe, types] (int id) {
            if (safe != nullptr)
                safe->pluginChosen (id, types);
        });
    }

    //==============================================================================
    juce::PopupMenu MainComponent::buildEffectMenu (const juce::Array<juce::PluginDescription>& types)
    {
        juce::PopupMenu menu;
        const auto groups = PluginLists::effectGroups (types);
        for (const auto& [group, positions] : groups)
        {
            juce::PopupMenu sub;
            // Shifted by one because id 0 means a dismissed menu. The position refers to types,
            // not to the group: the plugin at position 4 has id 5 in whichever submenu it stands.
            for (int i : positions)
                sub.addItem (i + 1, types[i].name);
            menu.addSubMenu (group, sub);
        }
        if (groups.empty())
            menu.addItem (-1, "Nog geen effecten gevonden: Opties > VST3-plugins scannen", false);
        return menu;
    }

    void MainComponent::effectChosen (uint64_t trackUid, int id, const juce::Array<juce::PluginDescription>& types)
    {
        // The counterpart of the shift in buildEffectMenu: 1 up to the list's size is valid, and
        // id 1 means position 0.
        if (id < 1 || id > types.size())
            return;
        // The track found again by identity: the list may have changed while the menu was open.
        const int track = trackIndexOf (trackUid);
        const auto& type = types.getReference (id - 1);
        // A track removed in the meantime gets its own error text. The test for it comes first
        // below, so addInsert is not called with a negative index.
        juce::String error = track < 0 ? juce::String ("geen spoor") : juce::String();
        if (track < 0 || ! engine.addInsert (track, type, error))
        {
            status (TR ("Kon ") + type.name + " niet laden: " + error);
            return;
        }
        status (type.name + " toegevoegd");
        scheduleSnapshot();
        // A strip that is already open would otherwise keep showing the inserts from before.
        if (stripEditor != nullptr)
            stripEditor->refresh();
        // The new insert is taken to be the last: with three inserts, index 2 is opened.
        openInsert (track, (int) engine.tracks[(size_t) track]->inserts.size() - 1);
    }

    void MainComponent::effectMenu (int track)
    {
        if (track < 0 || track >= trackCount())
            return;
        juce::Component::SafePointer<MainComponent> safe (this);
        // Unsorted is fine here, since the groups hold positions in this same list. It is a copy,
        // so a scan that ends while the menu is open does not shift the ids.
        const auto types = engine.knownPlugins.getTypes();
        const auto uid = engine.tracks[(size_t) track]->uid;
        buildEffectMenu (types).showMenuAsync (juce::PopupMenu::Options(), [safe, uid, types] (int id) {
            if (safe != nullptr)
                safe->effectChosen (uid, id, types);
        });
    }

    //==============================================================================
    void MainComponent::scanPlugins()
    {
        status (TR ("VST3-plugins scannen... (even geduld)"));
        repaint();
        // Posted, so the status line is painted before the scan starts.
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->runScan();
        });
    }

    void MainComponent::runScan()
    {
        // A second request during a scan is dropped, so the running scan keeps its callbacks.
        if (pluginScan.isRunning())
            return;
        // Both callbacks are set before the start, so early reports are not missed. They capture
        // this without a guard, so the scan must not call them once the component is gone.
        pluginScan.onFile = [this] (const juce::String& file) {
            statusText = TR ("Scannen: ") + file;
            // Moved forward with every file, so the line stays up as long as files keep coming in
            // time.
            statusUntil = now() + 4000.0;
        };
        pluginScan.onDone = [this] (const juce::StringArray& failed, bool complete) { scanEnded (failed, complete); };
        // The folders from settings go along here, so one added later counts from the next scan.
        // When the start fails, the message names the scanner's path.
        if (! pluginScan.start (settings.pluginFolders))
        {
            status ("Kon de plugin-scan niet starten: " + PluginScanRun::program().getFullPathName());
            repaint();
        }
    }

    void MainComponent::scanEnded (const juce::StringArray& failed, bool complete)
    {
        // The scanner kept its results in "plugins.xml", crashes and all.
        engine.loadPluginList();
        // Counted after the reload, so the numbers describe the stored list as a whole and not
        // just what this scan added.
        const int found = engine.knownPlugins.getNumTypes();
        int instruments = 0;
        for (const auto& type : engine.knownPlugins.getTypes())
            instruments += type.isInstrument ? 1 : 0;
        refreshPlugins();

        juce::String text = juce::String (found) + " plugins gevonden, waarvan " + juce::String (instruments)
                            + " instrumenten. Klik VST3 plugin om er een te laden";
        if (! failed.isEmpty())
        {
            juce::StringArray names;
            // An entry need not be a path, and juce::File expects an absolute one, so other text
            // is kept as it is. The status shows short file names, while the log below gets the
            // entries in full.
            for (const auto& file : failed)
                names.add (juce::File::isAbsolutePath (file) ? juce::File (file).getFileName() : file);
            text << ". Vastgelopen bij het scannen, overgeslagen: " << names.joinIntoString (", ");
            DawEngine::log ("plugin-scan vastgelopen: " + failed.joinIntoString (", "));
        }
        // Independent of the failures above: a scan may skip files and still finish, or stop early
        // without any.
        if (! complete)
            text << ". De scan is niet afgemaakt";
        status (text);
        repaint();
    }

    void MainComponent::addPluginFolder (const juce::File& folder)
    {
        // Stores the folder without scanning it; its plugins appear after the next scan.
        PluginLists::addFolder (settings.pluginFolders, folder.getFullPathName());
        settings.save();
        status (TR ("VST3-map toegevoegd: ") + folder.getFullPathName() + ". Druk SCAN.");
        repaint();
    }

    void MainComponent::chooseVstFolder()
    {
        // Kept as a member because launchAsync returns at once and the chooser must live until its
        // callback runs; a local one would be destroyed while the dialog is open.
        chooser = std::make_unique<juce::FileChooser> (TR ("Extra VST3-map"), PluginLists::userVst3Folder());
        juce::Component::SafePointer<MainComponent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [safe] (const juce::FileChooser& fc) {
                                  // Cancelling gives an empty result, which is not a directory, so
                                  // nothing is added.
                                  if (safe != nullptr && fc.getResult().isDirectory())
                                      safe->addPluginFolder (fc.getResult());
                              });
    }
}
