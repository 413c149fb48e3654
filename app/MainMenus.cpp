/*
 * Builds the menus of the menu bar and of the project button, and carries out the item that is
 * picked. A menu is built from the current engine, view and settings state each time it is asked
 * for, and the chosen item comes back as a bare integer id, so the builder and its handler have to
 * agree on every number. The two menus use separate id spaces: getMenuForIndex pairs with
 * menuItemSelected, projectMenu with projectMenuSelected. Handlers act on the engine's atomics, on
 * settings and on the arrangement's selected clip, and check indices again where state may have
 * moved on since the menu was built. Hooks such as shellOpen, requestQuit, midiOutputs and
 * chooseFiles may be empty and are tested before use.
 */
#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "editors/core/ArrangeRules.h"
#include "project/MidiFiles.h"
#include "project/Templates.h"

namespace zdaw
{
    namespace
    {
        const char* const version = "ZavoStudio 0.99.9";

        // The position in this list is the language number held in uiLang() and settings.lang, so
        // reordering it would change the meaning of saved settings. The text is UTF-8 and has to
        // go through juce::String::fromUTF8, because some names hold non-ASCII letters.
        const char* const languageNames[] = { "Nederlands", "English", "Deutsch", "Italiano", "Français", "Español" };

        // Bars between markers, indexed by menu id minus 20; the leading 0 means no grid. A
        // seventh entry would also need the id range in projectMenuSelected widened.
        constexpr int cutGrids[] = { 0, 1, 2, 4, 8, 16 };
        // Caps the device ids at 621 to 650, which keeps them below the language ids that start at
        // 660.
        constexpr int maxMidiOutputs = 30;
    }

    juce::File MainComponent::templateFolder()
    {
        return templates::folder();
    }

    juce::File MainComponent::readMeFile()
    {
        // The read-me is looked up beside the running executable, not in the working directory, so
        // it is found however the program was started.
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("LEESMIJ.txt");
    }

    juce::Array<juce::File> MainComponent::templateFiles() const
    {
        return templates::list (templateFolder());
    }

    juce::StringArray MainComponent::getMenuBarNames()
    {
        juce::StringArray names;
        // The order fixes the index that getMenuForIndex receives: "Bestand" is 0 and "Help" is 6.
        // Moving a name means moving its case there too.
        for (const char* n : { "Bestand", "Bewerken", "Spoor", "Transport", "Beeld", "Opties", "Help" })
            names.add (TR (n));
        return names;
    }

    juce::PopupMenu MainComponent::getMenuForIndex (int index, const juce::String&)
    {
        juce::PopupMenu m;
        const int n = trackCount();
        // The selected track is read once, so the enabled states and labels below all speak of the
        // same track even if the atomic changes meanwhile.
        const int sel = engine.liveTrack.load();
        const bool hasTrack = sel >= 0 && sel < n;
        // hasTrack comes first in the chain so that the track vector is indexed only with a valid
        // number. The clip index is tested against this track's own clip list, since the selection
        // is kept apart from it.
        const bool hasClip = hasTrack && arrange.selectedClip >= 0
                             && arrange.selectedClip < (int) engine.tracks[(size_t) sel]->clips.size();

        switch (index)
        {
            case 0:
            {
                m.addItem (101, "Nieuw project (demo)   Ctrl+N");
                m.addItem (102, "Leeg project");
                juce::PopupMenu templateMenu;
                const auto styles = builtInTemplates();
                // Built-in styles get 800 plus their index, so the fourth one is 803.
                // menuItemSelected takes the same 800 off again to find the style.
                for (int i = 0; i < styles.size(); ++i)
                    templateMenu.addItem (800 + i, styles[i]);
                const auto own = templateFiles();
                if (! own.isEmpty())
                {
                    templateMenu.addSeparator();
                    templateMenu.addSectionHeader ("Eigen sjablonen");
                    // The user's own templates start at 850, and the list is cut at
                    // templates::maxListed. The handler applies the same limit before it uses an
                    // index.
                    for (int i = 0; i < juce::jmin (templates::maxListed, own.size()); ++i)
                        templateMenu.addItem (850 + i, own[i].getFileNameWithoutExtension());
                }
                templateMenu.addSeparator();
                // 899 lies outside both template ranges that menuItemSelected tests first, so it
                // reaches the switch as an ordinary command.
                templateMenu.addItem (899, "Huidig project opslaan als sjabloon...");
                m.addSubMenu ("Nieuw van sjabloon", templateMenu);
                m.addItem (103, "Openen...   Ctrl+O");
                juce::PopupMenu recent;
                // At most ten entries are shown, which fills exactly the ids 150 to 159 that the
                // handler passes on to openRecent.
                for (int i = 0; i < juce::jmin (10, settings.recent.size()); ++i)
                    recent.addItem (150 + i, juce::File (settings.recent[i]).getFileNameWithoutExtension());
                m.addSubMenu ("Recente projecten", recent, ! settings.recent.isEmpty());
                m.addItem (104, "Opslaan   Ctrl+S");
                m.addItem (105, "Opslaan als...");
                m.addSeparator();
                m.addItem (106, "Exporteren naar WAV   Ctrl+E");
                m.addItem (112, "Master voor YouTube / Spotify (-14 LUFS)");
                m.addItem (113, "Master voor de club (-9 LUFS)");
                m.addItem (114, "YouTube-video maken (MP4, -14 LUFS)...");
                m.addItem (116, "MIDI-bestand importeren...");
                m.addItem (115, "Naar Rekordbox / Engine DJ (club master + cues)");
                // Offered only while the loop is on and has a positive length; a loop whose start
                // equals its end leaves the item greyed out.
                m.addItem (117, "Alleen de loop exporteren (WAV)", engine.loop.load() && engine.loopStart.load() < engine.loopEnd.load());
                m.addSeparator();
                m.addItem (118, "Exporteren als FLAC (verliesloos, kleiner)");
                m.addItem (119, "Hele project als MIDI-bestand (FL Studio, Ableton, Cubase...)");
                m.addItem (120, "Naar andere DAW: DAWproject (Bitwig, Studio One, Cubase) met stems + MIDI");
                m.addItem (107, "Stems exporteren");
                m.addItem (108, "Naar DaVinci Resolve");
                m.addSeparator();
                m.addItem (109, "Projectmap openen");
                m.addItem (110, "Exportmap openen");
                m.addSeparator();
                m.addItem (111, "Afsluiten");
                break;
            }
            case 1:
                // Undo is also enabled while a snapshot is still due or pending, not just when
                // undoStack has entries, so a very recent edit already counts as something to
                // undo.
                m.addItem (201, "Ongedaan maken   Ctrl+Z", snapshotDue > 0.0 || pendingSnapshot != nullptr || ! undoStack.empty());
                m.addItem (202, "Opnieuw   Ctrl+Y", ! redoStack.empty());
                m.addSeparator();
                m.addItem (203, "Clip verwijderen   Delete", hasClip);
                m.addItem (204, "Clip dupliceren (erachter)", hasClip);
                m.addItem (205, "Clip splitsen in het midden", hasClip);
                m.addSeparator();
                m.addItem (206, "Projectnaam wijzigen...");
                break;
            case 2:
            {
                // Without a selected track the kind is -1, and hasTrack keeps that case out of the
                // tests that use it.
                const int kind = hasTrack ? engine.tracks[(size_t) sel]->kind : -1;
                m.addItem (301, "Nieuw synth-spoor (ZavoVST)");
                m.addItem (302, "Nieuw drumspoor (ZavoDrums)");
                m.addItem (303, "Nieuwe ZavoKick");
                m.addItem (304, "Nieuw audiospoor...");
                m.addItem (305, "Nieuw videospoor...");
                m.addItem (306, "VST3-instrument...");
                m.addSeparator();
                m.addItem (307, "Instrument / plugin openen", hasTrack);
                // Up needs a track above and down needs one below: with three tracks, track 0 can
                // only go down and track 2 can only go up.
                m.addItem (308, "Spoor omhoog", hasTrack && sel > 0);
                m.addItem (309, "Spoor omlaag", hasTrack && sel < n - 1);
                m.addItem (311, "Renderen naar audio (bounce)",
                           hasTrack && kind != Track::audioKind && kind != Track::videoKind);
                m.addSeparator();
                // The label names the track that would go, and the conditional reads that name
                // only when a track is selected. The plain text is wrapped in juce::String so that
                // both branches have one type.
                m.addItem (310, hasTrack ? "Spoor verwijderen: " + engine.tracks[(size_t) sel]->name
                                         : juce::String ("Spoor verwijderen"),
                           hasTrack);
                break;
            }
            case 3:
                m.addItem (401, engine.playing.load() ? "Stop   Spatie" : "Play   Spatie");
                m.addItem (402, "Naar het begin   Home");
                m.addItem (403, "Loop aan/uit   L", true, engine.loop.load());
                m.addItem (404, "Opnemen (REC)   R", true, engine.recording.load());
                m.addItem (405, "Tap tempo   T");
                m.addSeparator();
                m.addItem (406, "Metronoom   K", true, engine.metronome.load());
                m.addItem (407, "Aftellen bij opnemen (1 maat)", true, engine.countIn.load());
                break;
            case 4:
                // Ids and view numbers do not run in step: 503 shows view 3 and 504 shows view 2.
                // The tick here and the setView call in menuItemSelected must use the same view
                // number.
                m.addItem (501, "Arrange", true, view == 0);
                m.addItem (502, "Mixer", true, view == 1);
                m.addItem (503, "Session (live)", true, view == 3);
                m.addItem (511, "ZAVO MASTER (AI masteren)", true, view == 6);
                m.addItem (510, "ZAVO AI (track laten maken)", true, view == 5);
                m.addItem (504, "Sorvantix", true, view == 2);
                m.addSeparator();
                m.addItem (505, "Groot videoscherm");
                m.addSeparator();
                m.addItem (506, "Browser: instrumenten", true, browserTab == 0);
                m.addItem (507, "Browser: bestanden", true, browserTab == 1);
                m.addItem (508, "Browser: plugins", true, browserTab == 2);
                break;
            case 5:
            {
                m.addItem (601, "Instellingen...");
                m.addItem (602, "Audio & MIDI...");
                m.addItem (603, "Resolume (LED-schermen)...");
                m.addItem (604, "Samplemap toevoegen...");
                m.addItem (605, "VST3-map toevoegen...");
                m.addItem (606, "VST3-plugins scannen");
                m.addItem (607, "Controller / MIDI learn (Denon, Pioneer ...)...");
                m.addSeparator();
                // An empty name stands for no open output. It ticks "Geen", greys out the
                // clock-sending item and shortens the submenu's title.
                const auto open = engine.midiOutName();
                juce::PopupMenu outs;
                outs.addItem (620, "Geen", true, open.isEmpty());
                // With no midiOutputs hook the list is empty and the submenu offers only "Geen".
                const auto devices = midiOutputs ? midiOutputs() : juce::Array<juce::MidiDeviceInfo>();
                // Device i gets id 621 + i, because 620 is taken by "Geen"; chooseMidiOut undoes
                // the same offset. The tick goes by device name, as that is what the engine
                // reports for the open output.
                for (int i = 0; i < juce::jmin (maxMidiOutputs, devices.size()); ++i)
                    outs.addItem (621 + i, devices[i].name, true, open.isNotEmpty() && devices[i].name == open);
                m.addSubMenu (open.isEmpty() ? juce::String ("MIDI-uit (klok / hardware synth)")
                                             : "MIDI-uit (klok / hardware synth): " + open,
                              outs);
                m.addItem (618, "MIDI-klok sturen (andere DAW / drumcomputer / Prime volgt ZavoStudio)", open.isNotEmpty(),
                           engine.clockOut.load());
                m.addItem (619, "MIDI-klok volgen (ZavoStudio volgt tempo + start/stop van buiten)", true,
                           engine.clockIn.load());
                m.addSeparator();
                m.addItem (617, "Stil als ZavoStudio niet in gebruik is (aanbevolen)", true, engine.idleStop.load());
                m.addItem (616, "ZavoVST-instellingen vergelijken (ZavoStudio en de losse plugin)");
                juce::PopupMenu langs;
                for (int i = 0; i < 6; ++i)
                    langs.addItem (660 + i, juce::String::fromUTF8 (languageNames[i]), true, uiLang() == i);
                m.addSubMenu ("Taal / Language", langs);
                break;
            }
            case 6:
                m.addItem (704, "Handleiding + advies voor dit project   F1", true, view == 7);
                m.addItem (701, "Snelle uitleg (LEESMIJ)");
                m.addItem (702, "Logboek openen");
                m.addItem (703, TR ("Over ZavoStudio") + " 0.99.9");
                break;
            default:
                break;
        }
        return m;
    }

    void MainComponent::menuItemSelected (int id, int)
    {
        // Ids that carry an index are taken out by range before the switch. The ranges must not
        // overlap each other or any single command id, or the earlier test would swallow the later
        // item.
        if (id >= 800 && id <= 810)
        {
            newFromTemplate (builtInTemplates()[id - 800]);
            return;
        }
        if (id >= 850 && id <= 889)
        {
            // The folder is listed again here instead of reusing the menu's list, so the index is
            // checked against the present count: a template deleted in between makes the last id
            // do nothing.
            const auto own = templateFiles();
            if (id - 850 < juce::jmin (templates::maxListed, own.size()))
                newFromTemplateFile (own[id - 850]);
            return;
        }
        if (id >= 150 && id <= 159)
        {
            openRecent (id - 150);
            return;
        }
        // 620 is "Geen" and the ids after it are devices; chooseMidiOut gets the whole id and
        // tells the two apart itself.
        if (id >= 620 && id <= 659)
        {
            chooseMidiOut (id);
            return;
        }
        if (id >= 660 && id <= 665)
        {
            setLanguage (id - 660);
            return;
        }

        // Read again at the moment of choosing. The track moves and the bounce below therefore
        // repeat the range checks that had already greyed out their items.
        const int sel = engine.liveTrack.load();
        switch (id)
        {
            case 101: newProject(); break;
            // True marks the menu bar as the caller, which makes emptyProject refresh through
            // selectTrack and schedule a snapshot.
            case 102: emptyProject (true); break;
            case 899: saveAsTemplate(); break;
            case 103: openProject(); break;
            case 104: saveProject (false); break;
            case 105: saveProject (true); break;
            case 106: exportProject(); break;
            // The argument is the LUFS figure printed in the menu item, here -14 and in the next
            // case -9, so the label and the number have to change together.
            case 112: exportMastered (-14.0); break;
            case 113: exportMastered (-9.0); break;
            case 114: exportYouTube(); break;
            case 116: importMidiDialog(); break;
            case 115: exportForDJ(); break;
            case 117: exportLoop(); break;
            case 118: exportFlac(); break;
            case 119: exportProjectMidi(); break;
            case 120: exportDawProject(); break;
            case 107: exportStems(); break;
            case 108: sendToResolve(); break;
            case 109:
                if (shellOpen)
                    shellOpen (Settings::projectFolder().getFullPathName());
                break;
            case 110:
                if (shellOpen)
                    shellOpen (Settings::exportFolder().getFullPathName());
                break;
            case 111:
                // The requestQuit hook takes precedence. Without it the JUCE application object is
                // asked to quit, and the pointer is tested because getInstance returns null when
                // no such object exists.
                if (requestQuit)
                    requestQuit();
                else if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
                break;

            case 201: undo(); break;
            case 202: redo(); break;
            case 203: deleteSelection(); break;
            case 204: duplicateSelectedClip(); break;
            case 205: splitSelectedClip(); break;
            case 206: showMenu(); break;

            case 301:
                addInstrumentTrack (false);
                scheduleSnapshot();
                break;
            case 302:
                addInstrumentTrack (true);
                scheduleSnapshot();
                break;
            case 303:
                addKickTrack();
                scheduleSnapshot();
                break;
            case 304: newAudioTrack(); break;
            case 305: newVideoTrack(); break;
            case 306: pluginMenu(); break;
            case 307: openZavoVST (sel); break;
            case 308:
                if (sel > 0 && sel < trackCount())
                {
                    engine.moveTrack (sel, -1);
                    // The selection follows the moved track to its new place; left at sel it would
                    // point at the neighbour that changed places with it.
                    selectTrack (sel - 1);
                    scheduleSnapshot();
                }
                break;
            case 309:
                if (sel >= 0 && sel < trackCount() - 1)
                {
                    engine.moveTrack (sel, 1);
                    selectTrack (sel + 1);
                    scheduleSnapshot();
                }
                break;
            case 311:
                if (sel >= 0 && sel < trackCount())
                    bounceTrack (sel);
                break;
            case 310:
                // Item 203 calls the same deleteSelection with a clip selected. Clearing the clip
                // selection first is what makes this item concern the track instead.
                arrange.selectedClip = -1;
                deleteSelection();
                break;

            case 401:
                // One item for three cases: a running transport stops, an armed recording with
                // count-in on only raises countInPending, and anything else starts playing at
                // once. Playing is tested first, so a stop never turns into a count-in.
                if (engine.playing.load())
                    engine.stop();
                else if (engine.recording.load() && engine.countIn.load())
                    engine.countInPending.store (true);
                else
                    engine.playing.store (true);
                break;
            // With the loop on, the start is the loop's start times four, otherwise zero: a
            // loopStart of 8 puts the position at 32.0.
            case 402: engine.position.store (engine.loop.load() ? engine.loopStart.load() * 4.0 : 0.0); break;
            case 403: engine.loop.store (! engine.loop.load()); break;
            case 404: recordPressed(); break;
            case 405: tapTempo(); break;
            case 406:
                engine.metronome.store (! engine.metronome.load());
                // The button keeps its own lit flag, so it is brought into line with the metronome
                // here and repainted only when the two differ.
                if (clickButton.lit != engine.metronome.load())
                {
                    clickButton.lit = engine.metronome.load();
                    clickButton.repaint();
                }
                break;
            case 407: engine.countIn.store (! engine.countIn.load()); break;

            case 501: setView (0); break;
            case 502: setView (1); break;
            case 503: setView (3); break;
            case 504: setView (2); break;
            case 509: setView (4); break;
            case 510: setView (5); break;
            case 511: setView (6); break;
            case 505: showVideoWindow(); break;
            case 506: setBrowserTab (0); break;
            case 507: setBrowserTab (1); break;
            case 508: setBrowserTab (2); break;

            case 601: showSettingsPage (-1); break;
            case 602: showSettingsPage (0); break;
            case 603: showSettingsPage (4); break;
            case 604:
                setBrowserTab (1);
                // Reuses the button's own handler, so menu and button do the same thing. The test
                // matters because calling an empty std::function throws.
                if (addRootButton.onClick)
                    addRootButton.onClick();
                break;
            case 605:
                setBrowserTab (2);
                if (addVstFolderButton.onClick)
                    addVstFolderButton.onClick();
                break;
            case 606:
                setBrowserTab (2);
                scanPlugins();
                break;
            case 607: showSettingsPage (5); break;
            case 618: toggleClockOut(); break;
            case 619: toggleClockIn(); break;
            case 617: toggleIdleSilent(); break;
            case 616: showVstParity(); break;

            case 704: setView (7); break;
            case 701:
            {
                const auto readMe = readMeFile();
                if (readMe.existsAsFile())
                {
                    if (shellOpen)
                        shellOpen (readMe.getFullPathName());
                }
                else
                {
                    status (TR ("LEESMIJ.txt staat naast ZavoStudio.exe in de zip"));
                }
                break;
            }
            case 702:
                if (shellOpen)
                    shellOpen (Settings::folder().getChildFile ("zavostudio-log.txt").getFullPathName());
                break;
            case 703:
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, version, aboutMessage(),
                                                        {}, this);
                break;
            default:
                break;
        }
    }

    juce::String MainComponent::aboutMessage() const
    {
        return "ZavoStudio - de DAW rond ZavoVST.\n"
               "Met het ingebouwde instrument ZavoVST en de live-module Sorvantix.\n"
               "Projecten: "
               + Settings::projectFolder().getFullPathName();
    }

    //==============================================================================
    void MainComponent::emptyProject (bool fromMenuBar)
    {
        // Asked before anything is touched, so a refusal leaves the current project, its file and
        // its windows as they were.
        if (projectReplaceRefused())
            return;
        // Editor windows close first, so none is left open on a track while engine.clear() empties
        // the project.
        closeEditorWindows();
        engine.clear();
        engine.projectName = "Nieuw project";
        // An empty file cuts the link with the file of the previous project.
        engine.projectFile = juce::File();
        if (fromMenuBar)
        {
            // The menu bar route goes through selectTrack and a new layout, and schedules a
            // snapshot. The other route, from the project button's menu, sets the track index
            // directly, refreshes the editors and schedules none here.
            selectTrack (0);
            resized();
            repaint();
            scheduleSnapshot();
        }
        else
        {
            engine.liveTrack.store (0);
            editorsRefreshed();
            repaint();
        }
    }

    void MainComponent::openRecent (int index)
    {
        // The index is tested before projectReplaceRefused, so an entry that is no longer in the
        // list returns without that question being put.
        if (index < 0 || index >= settings.recent.size() || projectReplaceRefused())
            return;
        // juce::File expects an absolute path; any other stored text is replaced by an empty path,
        // which then ends in the "Niet gevonden" message. The file is a copy, independent of later
        // changes to the recent list.
        const juce::File file (juce::File::isAbsolutePath (settings.recent[index]) ? settings.recent[index] : juce::String());
        closeEditorWindows();
        // The regular-file test runs first, so engine.load is not tried on a missing path or a
        // folder.
        if (zplat::isRegularFile (file) && engine.load (file))
        {
            projectOpened (file);
        }
        else
        {
            status (TR ("Niet gevonden: ") + settings.recent[index]);
        }
        // Runs after success and failure alike, so the selection, scroll range and layout match
        // whatever the engine holds now.
        selectTrack (0);
        arrange.updateScroll();
        resized();
        repaint();
    }

    namespace
    {
        // The arrangement's selected clip on the engine's selected track, or nullptr; `track`
        // gets that track's index.
        Clip* selectedClipOf (DawEngine& engine, int selectedClip, int& track)
        {
            // The index is written before any check, so on a nullptr result it may still be out of
            // range; callers look at the pointer first.
            track = engine.liveTrack.load();
            if (track < 0 || track >= (int) engine.tracks.size())
                return nullptr;
            auto& clips = engine.tracks[(size_t) track]->clips;
            if (selectedClip < 0 || selectedClip >= (int) clips.size())
                return nullptr;
            // Points into the vector's own storage, so it holds only until the clip list grows or
            // shrinks. Callers copy what they need before they add a clip.
            return &clips[(size_t) selectedClip];
        }
    }

    void MainComponent::duplicateSelectedClip()
    {
        int sel = -1;
        const auto* clip = selectedClipOf (engine, arrange.selectedClip, sel);
        if (clip == nullptr)
            return;
        // A full copy is made before push_back, which may move the vector's storage and leave clip
        // dangling.
        Clip copy = *clip;
        // The copy begins where the original ends: a clip at 4 with length 4 gives a copy at 8. It
        // is added at the end of the list, so existing indices, the selected one included, stay
        // valid.
        copy.start = clip->start + clip->len;
        engine.tracks[(size_t) sel]->clips.push_back (std::move (copy));
        engine.syncTrack (sel);
        arrange.updateScroll();
        arrange.repaint();
        scheduleSnapshot();
    }

    void MainComponent::splitSelectedClip()
    {
        int sel = -1;
        auto* selected = selectedClipOf (engine, arrange.selectedClip, sel);
        if (selected == nullptr)
            return;
        auto& clips = engine.tracks[(size_t) sel]->clips;
        // The pointer is turned into an index, since an index survives the push_back below and a
        // pointer might not.
        const auto c = (size_t) (selected - clips.data());
        // A copy of the whole clip, because its slot is overwritten with the first half before the
        // second half is cut from it.
        const Clip clip = *selected;
        const int s = clip.start;
        const int n = clip.len;
        // A length of 1 cannot be halved in whole units, so such a clip stays as it is.
        if (n < 2)
            return;
        // Integer division gives the odd unit to the second half: start 4 and length 5 make h = 2,
        // so the parts run from 4 to 6 and from 6 to 9.
        const int h = n / 2;
        clips[c] = trimClip (clip, s, s + h, 0.0);
        // Only this half starts later than the original did, so it is the one given the file's
        // seconds per bar, worked out from the clip's source tempo and the project's; the first
        // half passes 0.0.
        clips.push_back (trimClip (clip, s + h, s + n, arrange::fileSecondsPerBar (clip.srcBpm, engine.bpm.load())));
        engine.syncTrack (sel);
        arrange.updateScroll();
        arrange.repaint();
        scheduleSnapshot();
    }

    void MainComponent::newAudioTrack()
    {
        // A null result means that no track was added, and nothing else may run: the code below
        // takes the last track to be the new one.
        if (engine.addTrack (Track::audioKind, "AUDIO " + juce::String (trackCount() + 1), 5) == nullptr)
            return;
        const int last = trackCount() - 1;
        selectTrack (last);
        // Set before onPickSample is called, so the callback finds bar 0 and not a bar left from
        // an earlier pick.
        arrange.pendingBar = 0;
        if (arrange.onPickSample)
            arrange.onPickSample (last);
    }

    void MainComponent::newVideoTrack()
    {
        if (engine.addTrack (Track::videoKind, "VIDEO", 1) == nullptr)
            return;
        const int last = trackCount() - 1;
        selectTrack (last);
        arrange.updateScroll();
        loadVideo (last);
    }

    void MainComponent::chooseMidiOut (int id)
    {
        // Stays empty for "Geen" and also for a device that has dropped off the list since the
        // menu was shown; both then take the path without an output.
        juce::String identifier;
        if (id > 620)
        {
            const auto devices = midiOutputs ? midiOutputs() : juce::Array<juce::MidiDeviceInfo>();
            if (id - 621 < devices.size())
                identifier = devices[id - 621].identifier;
        }
        // The output is opened before the status line is made, because that line shows the name
        // the engine reports. Settings keep the identifier, not the name.
        engine.openMidiOut (identifier);
        settings.midiOut = identifier;
        settings.save();
        status (identifier.isEmpty() ? juce::String ("MIDI-uit: geen") : "MIDI-uit: " + engine.midiOutName());
    }

    void MainComponent::toggleClockOut()
    {
        // The new value is worked out once and goes to the engine, the settings file and the
        // message, so the three cannot disagree. toggleClockIn and toggleIdleSilent follow the
        // same pattern.
        const bool on = ! engine.clockOut.load();
        engine.clockOut.store (on);
        settings.clockOut = on;
        settings.save();
        status (on ? "MIDI-klok gaat naar " + engine.midiOutName() : juce::String ("MIDI-klok uit"));
    }

    void MainComponent::toggleClockIn()
    {
        const bool on = ! engine.clockIn.load();
        engine.clockIn.store (on);
        settings.clockIn = on;
        settings.save();
        status (on ? "ZavoStudio volgt de MIDI-klok van buiten (tempo, start, stop)" : "MIDI-klok volgen uit");
    }

    void MainComponent::toggleIdleSilent()
    {
        const bool on = ! engine.idleStop.load();
        engine.idleStop.store (on);
        settings.idleSilent = on;
        settings.save();
        status (on ? "ZavoStudio is stil zodra er een paar seconden niets gebeurt" : "Stil-als-niet-in-gebruik staat uit");
    }

    void MainComponent::setLanguage (int lang)
    {
        if (lang < 0 || lang > 5)
            return;
        // uiLang() returns a reference, so this assignment switches the language. It has to come
        // before the menu names, the layout and the status text, which are all made again below.
        uiLang() = lang;
        settings.lang = lang;
        settings.save();
        // The bar takes its names now, not on the next turn of the message loop: it is laid out
        // and painted in the new language below.
        menuItemsChanged();
        // MenuBarComponent ignores a setModel call with the model it already has; going through
        // nullptr makes it fetch the names again.
        menuBar.setModel (nullptr);
        menuBar.setModel (this);
        sendLookAndFeelChange();
        resized();
        repaint();
        for (auto* child : getChildren())
            child->repaint();
        status (TR ("Taal") + ": " + juce::String::fromUTF8 (languageNames[lang]) + "  -  "
                + TR ("sommige vensters veranderen pas na opnieuw openen"));
    }

    //==============================================================================
    juce::PopupMenu MainComponent::projectMenu()
    {
        // These ids (1 to 12 and 20 to 25) belong to projectMenuSelected alone and mean nothing to
        // menuItemSelected.
        juce::PopupMenu m;
        m.addSectionHeader (version);
        m.addItem (1, "Nieuw project (demo)");
        m.addItem (2, "Openen...   Ctrl+O");
        m.addItem (3, "Opslaan   Ctrl+S");
        m.addItem (4, "Opslaan als...");
        m.addSeparator();
        m.addItem (5, "Exporteren naar WAV");
        m.addItem (10, "Stems exporteren (elk spoor apart)");
        m.addItem (11, "Naar DaVinci Resolve (mix + stems + markers)");
        m.addItem (12, "Resolume (LED-schermen) instellen...");
        juce::PopupMenu grid;
        const int current = engine.markerEveryBars.load();
        grid.addItem (20, "Geen knip-raster", true, current == 0);
        // Starts at 1 because entry 0 has its own wording above. The id is 20 plus the index, so
        // id 24 reads "Marker elke 8 maten".
        for (int i = 1; i < (int) std::size (cutGrids); ++i)
            grid.addItem (20 + i, "Marker elke " + juce::String (cutGrids[i]) + (cutGrids[i] == 1 ? " maat" : " maten"),
                          true, current == cutGrids[i]);
        m.addSubMenu ("Resolve: knip-raster", grid);
        m.addItem (6, "Projectnaam wijzigen...");
        m.addItem (7, "Leeg project");
        m.addSeparator();
        m.addItem (8, "Instellingen...");
        m.addItem (9, "Exportmap openen");
        return m;
    }

    void MainComponent::showMenu()
    {
        // The menu outlives this call, and the window may be gone by the time an item is picked;
        // the safe pointer is null then. Id 0 means the menu was dismissed without a choice.
        juce::Component::SafePointer<MainComponent> safe (this);
        projectMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton), [safe] (int id) {
            if (safe != nullptr && id != 0)
                safe->projectMenuSelected (id);
        });
    }

    void MainComponent::projectMenuSelected (int id)
    {
        if (id >= 20 && id <= 25)
        {
            // The id maps straight back into cutGrids: 23 stores 4, and 20 stores 0 for no grid.
            engine.markerEveryBars.store (cutGrids[id - 20]);
            return;
        }
        switch (id)
        {
            case 1: newProject(); break;
            case 2: openProject(); break;
            case 3: saveProject (false); break;
            case 4: saveProject (true); break;
            case 5: exportProject(); break;
            case 10: exportStems(); break;
            case 11: sendToResolve(); break;
            case 12: showSettingsPage (4); break;
            case 6:
            {
                // Created with new and not deleted here, because the last argument of
                // enterModalState makes JUCE delete the box once it is dismissed. That happens
                // after the callback, so reading the text editor there is still valid.
                auto* box = new juce::AlertWindow ("Projectnaam", {}, juce::MessageBoxIconType::NoIcon);
                box->addTextEditor ("n", engine.projectName);
                box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
                box->addButton ("Annuleren", 0);
                juce::Component::SafePointer<MainComponent> safe (this);
                box->enterModalState (true, juce::ModalCallbackFunction::create ([safe, box] (int result) {
                                          if (safe == nullptr)
                                              return;
                                          // Only OK returns 1. Cancelling keeps the old name and
                                          // just repaints.
                                          if (result == 1)
                                              safe->renameProject (box->getTextEditorContents ("n"));
                                          safe->repaint();
                                      }),
                                      true);
                break;
            }
            case 7: emptyProject (false); break;
            case 8: showSettingsPage (-1); break;
            case 9:
                if (shellOpen)
                    shellOpen (Settings::exportFolder().getFullPathName());
                break;
            default:
                break;
        }
    }

    void MainComponent::renameProject (const juce::String& name)
    {
        engine.projectName = name.trim();
        repaint();
    }

    //==============================================================================
    // MIDI files: the import dialog and the whole project as one type-1 file.
    void MainComponent::launchChooser (const FileRequest& request, FilesChosen chosen)
    {
        // The chooser is a member because a juce::FileChooser has to stay alive while its
        // asynchronous dialog is open. Starting another one replaces the previous object.
        chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.filters);
        // The callback is moved into the lambda, since this function returns long before the user
        // answers. A cancelled dialog gives an empty list.
        chooser->launchAsync (request.flags, [chosen = std::move (chosen)] (const juce::FileChooser& fc) {
            chosen (fc.getResults());
        });
    }

    void MainComponent::importMidiDialog()
    {
        const FileRequest request { "MIDI-bestand importeren",
                                    juce::File::getSpecialLocation (juce::File::userMusicDirectory), "*.mid;*.midi",
                                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::canSelectMultipleItems };
        // The answer may arrive after the window has closed, so the callback holds a safe pointer
        // and not this.
        juce::Component::SafePointer<MainComponent> safe (this);
        FilesChosen chosen = [safe] (const juce::Array<juce::File>& files) {
            if (safe != nullptr)
                safe->importMidiFiles (files);
        };
        // A chooseFiles hook takes the place of the system dialog and receives the same request
        // and callback, so importMidiFiles runs the same way on either route.
        if (chooseFiles)
            chooseFiles (request, std::move (chosen));
        else
            launchChooser (request, std::move (chosen));
    }

    void MainComponent::importMidiFiles (const juce::Array<juce::File>& files)
    {
        // An empty list, as after a cancelled dialog, adds nothing and shows no message.
        for (const auto& file : files)
            addFileToProject (file);
    }

    void MainComponent::exportProjectMidi()
    {
        const auto result = MidiFiles::exportProject (engine);
        // The status is shown for success and failure alike; the file is revealed only if it was
        // really written.
        status (result.status);
        if (result.written)
            showInShell (result.file);
    }
}
