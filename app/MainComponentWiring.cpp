/*
 * Connects the buttons, pages, editors and mixers to the actions of the main window, and holds
 * many of those actions: transport, zoom, generating a project, adding samples, deleting tracks
 * and dragging the splitters. The install methods only store callbacks, and the work happens later
 * when a control calls them. Most actions change the engine or the settings first, then refresh
 * the views and lay out the window, and edits finish by scheduling a snapshot. Callbacks that can
 * arrive after the window has closed hold a SafePointer to it, and an open question box remembers
 * a track by pointer rather than by index.
 */
#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "project/MidiFiles.h"
#include "app/ui/Look.h"
#include "platform/Files.h"

namespace zdaw
{
    namespace
    {
        juce::Path svg (const char* data)
        {
            return juce::Drawable::parseSVGPath (data);
        }
    }

    void MainComponent::fillIcons()
    {
        // The arc ends 0.01 beside its start on purpose: an SVG arc whose two end points coincide
        // is not drawn at all, while this one makes a nearly full circle that z closes.
        recordButton.icon = svg ("M9 3.5a4.5 4.5 0 1 0 0.01 0z");
        recordButton.iconFilled = true;
        recordButton.colour = look().pal.red;
        toStartButton.icon = svg ("M3 2v12M15 2L7 8l8 6z");
        playButton.icon = svg ("M5 2l11 6-11 6z");
        playButton.iconFilled = true;
        stopButton.icon = svg ("M3 3h12v10H3z");
        stopButton.iconFilled = true;
        loopButton.icon = svg ("M3 9V7a3 3 0 0 1 3-3h9M12 1l3 3-3 3M15 7v2a3 3 0 0 1-3 3H3M6 15l-3-3 3-3");
        settingsButton.text = {};
        settingsButton.icon = svg ("M8 5.5a2.5 2.5 0 1 0 0.01 0M8 1v2M8 13v2M1 8h2M13 8h2M3 3l1.5 1.5M11.5 11.5L13 13M3 13l1.5-1.5M11.5 4.5L13 3");
        liveButton.colour = look().pal.red;
        exportButton.lit = true;
        for (auto* b : { &arrangeButton, &mixerButton, &livePageButton, &sessionButton, &djButton, &aiButton,
                         &masterButton, &helpButton, &clickButton, &addSynthButton, &addDrumsButton, &zoomInButton,
                         &zoomOutButton, &loopTextButton, &resolveButton, &resolumeButton })
            b->fontSize = 10.5f;
    }

    // Only arms or disarms recording. The transport does not start here; playPressed() looks at
    // the flag when the user presses play.
    void MainComponent::recordPressed()
    {
        const bool armed = ! engine.recording.load();
        engine.recording.store (armed);
        status (armed ? "REC aan: speel op je MIDI-keyboard (geselecteerd spoor), druk PLAY" : "REC uit");
    }

    // One button for start and stop. When recording is armed and the count-in is on, it only sets
    // countInPending and leaves playing as it is, so playback does not begin at once.
    void MainComponent::playPressed()
    {
        if (engine.playing.load())
            engine.playing.store (false);
        else if (engine.recording.load() && engine.countIn.load())
            engine.countInPending.store (true);
        else
            engine.playing.store (true);
    }

    // Rounds first and then moves by one whole beat per minute, so 120.4 goes to 121 or 119. Only
    // the sign of delta counts, and 0 steps up. The floor of 40 is applied on the way down and the
    // ceiling of 300 on the way up.
    void MainComponent::tempoStep (int delta)
    {
        const double rounded = std::round (engine.bpm.load());
        engine.bpm.store (delta < 0 ? juce::jmax (40.0, rounded - 1.0) : juce::jmin (300.0, rounded + 1.0));
        repaint();
    }

    // One step multiplies or divides the bar width by 1.25, held between 4 and 120: from 100,
    // zooming in gives 120 and not 125. The scroll range depends on the width, so it is updated
    // before the repaint.
    void MainComponent::zoom (bool in)
    {
        arrange.barWidth = in ? juce::jmin (120.0f, arrange.barWidth * 1.25f) : juce::jmax (4.0f, arrange.barWidth / 1.25f);
        arrange.updateScroll();
        arrange.repaint();
    }

    void MainComponent::installTransportCallbacks()
    {
        recordButton.onClick = [this] { recordPressed(); };
        toStartButton.onClick = [this] {
            // The loop start is counted in units of four position steps: a loop start of 2 puts
            // the position at 8. Without a loop it returns to 0.
            engine.position.store (engine.loop.load() ? engine.loopStart.load() * 4.0 : 0.0);
        };
        playButton.onClick = [this] { playPressed(); };
        stopButton.onClick = [this] { engine.stop(); };
        loopButton.onClick = [this] { engine.loop.store (! engine.loop.load()); repaint(); };
        // This copies the function as it is now, so it must come after the assignment above, and a
        // later change to loopButton's handler would not reach this button.
        loopTextButton.onClick = loopButton.onClick;
        tapButton.onClick = [this] { tapTempo(); };
        tempoDownButton.onClick = [this] { tempoStep (-1); };
        tempoUpButton.onClick = [this] { tempoStep (1); };
        menuButton.onClick = [this] { showMenu(); };
        saveButton.onClick = [this] { saveProject (false); };
        settingsButton.onClick = [this] { showSettingsPage (-1); };
        liveButton.onClick = [this] { setView (view == 2 ? 0 : 2); };
        exportButton.onClick = [this] { exportProject(); };
        arrangeButton.onClick = [this] { setView (0); };
        mixerButton.onClick = [this] { setView (1); };
        livePageButton.onClick = [this] { setView (2); };
        sessionButton.onClick = [this] { setView (3); };
        djButton.onClick = [this] { setView (4); };
        aiButton.onClick = [this] { setView (5); };
        masterButton.onClick = [this] { setView (6); };
        // A second press goes back to the page setView() remembered when help was opened, with the
        // arrangement as the fallback.
        helpButton.onClick = [this] {
            if (view != 7)
                setView (7);
            else
                setView (prevView == 7 ? 0 : prevView);
        };
        clickButton.onClick = [this] {
            const bool on = ! engine.metronome.load();
            engine.metronome.store (on);
            // The button is repainted only when its light really changes, as the metronome flag
            // may already agree with it.
            if (clickButton.lit != on)
            {
                clickButton.lit = on;
                clickButton.repaint();
            }
            status (on ? "Metronoom aan (K)" : "Metronoom uit");
        };
        addSynthButton.onClick = [this] { addInstrumentTrack (false); };
        addDrumsButton.onClick = [this] { addInstrumentTrack (true); };
        zoomInButton.onClick = [this] { zoom (true); };
        zoomOutButton.onClick = [this] { zoom (false); };
        resolveButton.onClick = [this] { sendToResolve(); };
        resolumeButton.onClick = [this] {
            if (resolume == nullptr)
                return;
            // Toggles on the state in the configuration rather than on the button. A test goes out
            // only when switching on, and the status text is read last so it reflects the new
            // state.
            const bool on = ! resolume->getConfig().enabled;
            resolume->setEnabled (on);
            if (on)
                resolume->sendTest();
            status (resolume->statusText());
        };
    }

    // Gives the root as 0 to 11 and the scale as semitones above it. Scale 2 is major, 1 is
    // Phrygian, and any other value falls back to natural minor.
    std::pair<int, std::vector<int>> MainComponent::currentScale() const
    {
        // The double modulo also brings negative keys into range, since % keeps the sign in C++:
        // -1 becomes -1, then 11, and stays 11, while 14 becomes 2.
        const int root = ((ai.spec.key % 12) + 12) % 12;
        switch (ai.spec.scale)
        {
            case 2: return { root, { 0, 2, 4, 5, 7, 9, 11 } };
            case 1: return { root, { 0, 1, 3, 5, 7, 8, 10 } };
            default: return { root, { 0, 2, 3, 5, 7, 8, 10 } };
        }
    }

    // Replaces the current project with a generated one. If the replacement is refused, nothing
    // has been touched yet. After that the order matters: save pending edits, close the editors,
    // stop playback, build the new tracks, and take a snapshot of the result.
    void MainComponent::generate (const AISpec& request, const juce::var& plan)
    {
        if (projectReplaceRefused())
            return;
        // Edits still waiting for their scheduled snapshot are recorded now; otherwise undo would
        // return to a state from before them.
        if (snapshotDue > 0.0)
            takeSnapshot (false);
        // The editors belong to processors that are about to be replaced, so they have to go
        // first.
        closeEditorWindows();
        engine.playing.store (false);
        AIGenerator::generate (engine, request, plan);
        takeSnapshot (false);

        juce::Component::SafePointer<MainComponent> safe (this);
        const auto style = request.style;
        // Runs 400 ms later, when request may no longer exist, which is why style was copied. The
        // SafePointer covers a window closed in the meantime.
        juce::Timer::callAfterDelay (400, [safe, style] {
            if (safe != nullptr)
                safe->master.autoForGenre (style);
        });

        engine.liveTrack.store (0);
        editorsRefreshed();
        // The old index referred to a clip of the previous project, so the selection is cleared.
        arrange.selectedClip = -1;
        setView (0);
        arrange.updateScroll();
        resized();
        repaint();
        status ((plan.isObject() ? "Claude + ZavoStudio: " : "ZAVO AI: ") + engine.projectName + "  -  "
                + juce::String (engine.tracks.size()) + " sporen, " + juce::String (engine.lastBar())
                + " maten. Druk PLAY (Ctrl+Z = vorige project)");
    }

    // The chooser is a member because JUCE needs the object to live until its asynchronous dialog
    // has finished. The folder of the last sample is the starting point if it still exists, and
    // the user's music folder otherwise.
    void MainComponent::chooseSamples (int track)
    {
        const auto start = sampleDir.isDirectory() ? sampleDir : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        chooser = std::make_unique<juce::FileChooser> ("Sample kiezen", start, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
        // Taken when the dialog opens, so a change of pendingBar while it is open does not move
        // the samples elsewhere.
        const int bar = arrange.pendingBar;
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [this, track, bar] (const juce::FileChooser& fc) { addSamples (track, fc.getResults(), bar); });
    }

    // Places the files one after another on one track. After each success both the track and the
    // bar are carried forward: starting at bar 4, a clip of length 2 puts the next file at bar 6.
    // A file that cannot be read is reported and skipped, and the next one takes its place. An
    // empty list only refreshes the views.
    void MainComponent::addSamples (int track, const juce::Array<juce::File>& files, int bar)
    {
        int t = track;
        int b = bar;
        for (const auto& f : files)
        {
            sampleDir = f.getParentDirectory();
            if (auto* added = engine.addAudioClip (t, f, b))
            {
                // The engine may have put the clip on another track than the one asked for, so the
                // index is looked up from the returned track and used for the remaining files.
                for (size_t i = 0; i < engine.tracks.size(); ++i)
                    if (engine.tracks[i].get() == added)
                        t = (int) i;
                engine.liveTrack.store (t);
                editorsRefreshed();
                // Relies on the engine appending the new clip at the end of the track's list.
                b += added->clips.back().len;
            }
            else
            {
                status (TR ("Kon ") + f.getFileName() + " niet lezen");
            }
        }
        arrange.updateScroll();
        pattern.refresh();
        resized();
        repaint();
    }

    // Does not check the index; the caller must pass a valid track, as exportClipMidi() does after
    // its own range checks.
    juce::File MainComponent::clipMidiFile (int track) const
    {
        return MidiFiles::clipMidiFile (engine.projectName, engine.tracks[(size_t) track]->name);
    }

    // Writes one clip at the current tempo and tells the exporter whether it comes from a drum
    // track. The folder is opened only on success, and only if a shellOpen function has been set.
    void MainComponent::exportClipMidi (int track, int clip)
    {
        if (track < 0 || track >= (int) engine.tracks.size())
            return;
        const auto& t = *engine.tracks[(size_t) track];
        if (clip < 0 || clip >= (int) t.clips.size())
            return;
        const auto file = clipMidiFile (track);
        if (DawEngine::exportMidi (t.clips[(size_t) clip], engine.bpm.load(), t.kind == Track::drumsKind, file))
        {
            status (TR ("MIDI opgeslagen: ") + file.getFileName());
            if (shellOpen)
                shellOpen (file.getParentDirectory().getFullPathName());
        }
        else
        {
            status (TR ("MIDI opslaan mislukt"));
        }
    }

    // The index must be valid; askToDeleteTrack() checks it before asking.
    juce::String MainComponent::deleteQuestion (int index) const
    {
        return "\"" + engine.tracks[(size_t) index]->name + TR ("\" en al zijn clips verwijderen?");
    }

    // Returns at once, before the user has answered. The answer arrives in deleteTrackConfirmed(),
    // where a result of 0 means cancelled.
    void MainComponent::askToDeleteTrack (int index)
    {
        if (index < 0 || index >= (int) engine.tracks.size())
            return;
        // The answer names the track by identity: the list may change while the box is open.
        const Track* asked = engine.tracks[(size_t) index].get();
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, TR ("Spoor verwijderen"),
                                            deleteQuestion (index), TR ("Verwijderen"), TR ("Annuleren"), this,
                                            juce::ModalCallbackFunction::create ([safe, asked] (int result) {
                                                if (safe != nullptr)
                                                    safe->deleteTrackConfirmed (asked, result != 0);
                                            }));
    }

    // The pointer is only compared with the tracks in the list and not dereferenced, so a track
    // that disappeared while the question was open simply leads to no action. The index is looked
    // up afresh because other tracks may have moved.
    void MainComponent::deleteTrackConfirmed (const Track* asked, bool confirmed)
    {
        if (! confirmed)
            return;
        int index = -1;
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i].get() == asked)
                index = (int) i;
        if (index < 0)
            return;
        // The track's editors must be closed before the engine removes the track and its
        // processors.
        closeEditorWindows();
        engine.removeTrack (index);
        const int n = (int) engine.tracks.size();
        // Selects the neighbour before the removed track: removing index 4 of five tracks selects
        // 3, now the last one, while removing index 0 or 1 selects 0. With no tracks left the
        // value is 0.
        engine.liveTrack.store (n == 0 ? 0 : juce::jlimit (0, n - 1, index < 2 ? 0 : index - 1));
        editorsRefreshed();
        arrange.updateScroll();
        resized();
        repaint();
        scheduleSnapshot();
    }

    // A closed browser counts as width 0, so dragging it open starts from the edge and not from
    // the width it had before.
    void MainComponent::browserSplitDown()
    {
        browserDragBase = settings.browserOpen ? settings.browserW : 0;
    }

    // d is the distance from where the drag began, added to the fixed base, so steps do not
    // accumulate. From a base of 240, -100 gives 140, which keeps the browser open at its minimum
    // of 180, and -160 gives 80, which closes it.
    void MainComponent::browserSplitDrag (int d)
    {
        const int c = browserDragBase + d;
        settings.browserOpen = c > 90;
        // A closed browser keeps its last width in the settings. The upper limit is a third of the
        // window but not less than 180, so a window 1500 wide allows 500 and a very narrow one
        // still gets the minimum.
        if (settings.browserOpen)
            settings.browserW = c < 180 ? 180 : juce::jmin (c, juce::jmax (180, getWidth() / 3));
        resized();
        repaint();
    }

    void MainComponent::dockSplitDown()
    {
        dockDragBase = settings.dockOpen ? settings.dockH : 0;
    }

    // The distance is subtracted because the dock grows as the splitter moves up. At 70 or less
    // the dock closes and keeps its stored height; from 71 to 149 it opens at 150.
    void MainComponent::dockSplitDrag (int d)
    {
        const int h = dockDragBase - d;
        settings.dockOpen = h > 70;
        // The upper limit leaves 288 for the rest of the window: a height of 900 allows 612. Below
        // 439 that sum would fall to 150 or less, so the limit stays at 150 and cannot drop under
        // the minimum.
        if (settings.dockOpen)
            settings.dockH = h < 150 ? 150 : juce::jmin (h, getHeight() < 439 ? 150 : getHeight() - 288);
        resized();
        repaint();
    }

    // The drag methods change the settings in memory on each movement; writing them waits until
    // the drag has ended.
    void MainComponent::splitDone()
    {
        settings.save();
    }

    void MainComponent::installPageCallbacks()
    {
        // The assistant, mastering and session pages lay their fill over the window's backdrop
        // themselves, opaque, and so does the dock's pattern editor with its grid.
        const std::pair<juce::Component*, PageBase*> bases[] = { { &ai, &ai.base }, { &master, &master.base },
                                                                 { &session, &session.base }, { &pattern, &pattern.base } };
        // The page is captured under a new name because C++17 does not let a lambda capture a
        // structured binding directly. The captured pointer refers to a member of this window.
        for (const auto& [page, base] : bases)
            base->setSource ([this, shown = page] { return underlayOf (*shown); });
        ai.getKey = [this] { return settings.aiKey; };
        ai.onKeyChanged = [this] (const juce::String& key) {
            // The key must be stored and saved before the notice is fetched, as the notice tells
            // how that saving went.
            settings.aiKey = key;
            settings.save();
            // Said once, when the key cannot be kept beyond this session (no keyring).
            const auto notice = Settings::takeSecretNotice();
            if (notice.isNotEmpty())
                status (notice);
        };
        ai.onStatus = [this] (const juce::String& t) { status (t); };
        ai.onGenerate = [this] (const AISpec& request, const juce::var& plan) { generate (request, plan); };
        help.adviceProvider = [this] { return buildAdvice(); };

        master.onStatus = [this] (const juce::String& t) { status (t); };
        master.onChange = [this] { saveMaster(); };
        // Lets the mastering page find out whether a job of the main window is running.
        master.otherJobBusy = [this] { return jobs.busy(); };
        dj.browserFile = [this] {
            auto f = fileTree.getSelectedFile (0);
            return f;
        };
        dj.onStatus = [this] (const juce::String& t) { status (t); };
        // The controller map calls this on the MIDI input thread: the action runs on the message
        // thread, and not at all once the window is gone.
        juce::Component::SafePointer<MainComponent> safe (this);
        engine.midiMap.actionCallback = [safe] (int id, float value, bool pressed, int steps) {
            juce::MessageManager::callAsync ([safe, id, value, pressed, steps] {
                if (safe != nullptr)
                    safe->midiAction (id, value, pressed, steps);
            });
        };

        // Does nothing unless the connection exists and is enabled, so the session page can call
        // it without checking.
        session.onBlackout = [this] {
            if (resolume != nullptr && resolume->getConfig().enabled)
                resolume->blackout();
        };
        // Gives a session section its label for the connected program, or an empty string when
        // there is no connection or it is off. Sections count from 0 and are shifted by
        // firstColumn: with a firstColumn of 1, section 2 is shown as 3.
        session.sectionTag = [this] (int i) -> juce::String {
            if (resolume == nullptr)
                return {};
            const auto config = resolume->getConfig();
            if (! config.enabled)
                return {};
            return (config.mode == 0 ? "> kolom " : "> clip ") + juce::String (i + config.firstColumn);
        };
    }

    // Links the arrangement, the pattern, piano and kick editors, the engine and the video panel.
    // Track and clip numbers are handed on as they come, so range checks are left to the methods
    // that receive them.
    void MainComponent::installEditorCallbacks()
    {
        // The arrangement puts its rows over the window's backdrop itself (see setUnderlay).
        arrange.setUnderlay ([this] { return underlayOf (arrange); });
        arrange.onBounceTrack = [this] (int t) { bounceTrack (t); };
        arrange.onOpenStrip = [this] (int t) { openStrip (t); };
        arrange.onKnobMenu = [this] (int t) { knobMenu (t); };
        arrange.onEffectMenu = [this] (int t) { effectMenu (t); };
        arrange.onSelectTrack = [this] (int t) { selectTrack (t); };
        arrange.onOpenInstrument = [this] (int t) { openZavoVST (t); };
        // An edit in the arrangement can change what the other editors show, so they are refreshed
        // before the layout runs. The snapshot is only scheduled here, not taken.
        arrange.onChanged = [this] {
            repaint();
            pattern.refresh();
            piano.refresh();
            resized();
            scheduleSnapshot();
        };
        arrange.onPickSample = [this] (int t) { chooseSamples (t); };
        arrange.browserFiles = [this] { return selectedBrowserFiles(); };
        arrange.onPickVideo = [this] (int t) { loadVideo (t); };
        arrange.onExportClipMidi = [this] (int t, int c) { exportClipMidi (t, c); };
        arrange.currentScale = [this] { return currentScale(); };
        arrange.onStatus = [this] (const juce::String& t) { status (t); };
        arrange.onRateClip = [this] (int t, int c, int rating) { rateClip (t, c, rating); };
        arrange.onRegenerateTrack = [this] (int t) { aiRegenerateTrack (t); };
        // The thumbnail source must already exist when this runs, because the callback is not
        // attached later. It repaints the arrangement once new pictures are ready.
        if (arrange.thumbs != nullptr)
            arrange.thumbs->onReady = [this] { arrange.repaint(); };

        pattern.onOpenInstrument = [this] (int t) { openZavoVST (t); };
        pattern.onPickSample = [this] (int t) { chooseSamples (t); };
        pattern.currentClip = [this] { return arrange.selectedClip; };
        // Edits in the pattern editor repaint the arrangement, which shows the same clips, and
        // schedule a snapshot. The piano and kick editors below receive copies of this function,
        // so it has to be assigned before them.
        pattern.onChange = [this] {
            arrange.repaint();
            scheduleSnapshot();
        };
        piano.currentClip = [this] { return arrange.selectedClip; };
        piano.onChanged = pattern.onChange;
        piano.onOpenInstrument = [this] (int t) { openZavoVST (t); };
        piano.currentScale = [this] { return currentScale(); };
        kick.onChange = pattern.onChange;

        // trackRemoved() reads the track's inserts, so the engine has to make this call while the
        // track still exists.
        engine.onTrackRemoved = [this] (Track* t) { trackRemoved (t); };
        // Closes the effect's window by its processor pointer; erasing a key that has no window
        // does nothing.
        engine.onInsertRemoved = [this] (juce::AudioProcessor* p) { fxWindows.erase (p); };

        using B = VideoPanel::ButtonIndex;
        // The live track is read when the button is clicked, so the video goes to whichever track
        // is selected then.
        video.button (B::add).onClick = [this] { loadVideo (engine.liveTrack.load()); };
        video.button (B::montage).onClick = [this] { videoMontage(); };
        video.button (B::cut1).onClick = [this] { cutVideo (1); };
        video.button (B::cut2).onClick = [this] { cutVideo (2); };
        video.button (B::cut4).onClick = [this] { cutVideo (4); };
        video.button (B::sound).onClick = [this] { videoSound(); };
        video.button (B::bigScreen).onClick = [this] { showVideoWindow(); };
        video.button (B::back).onClick = [this] { videoNudge (-1); };
        video.button (B::forward).onClick = [this] { videoNudge (1); };
        video.button (B::fit).onClick = [this] { fitVideo(); };
    }

    void MainComponent::installBrowserCallbacks()
    {
        // Shared folder dialog. It replaces the same chooser member the sample dialog uses, which
        // keeps the object alive while its dialog is open.
        auto chooseFolder = [this] (const juce::String& title, const juce::File& start,
                                    std::function<void (const juce::File&)> use) {
            chooser = std::make_unique<juce::FileChooser> (title, start);
            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                  [use] (const juce::FileChooser& fc) {
                                      // A cancelled dialog yields no directory, so use is called
                                      // only with a folder that exists.
                                      if (fc.getResult().isDirectory())
                                          use (fc.getResult());
                                  });
        };
        // chooseFolder is a local variable, so the handler must hold a copy of it: the click comes
        // long after this method has returned.
        addRootButton.onClick = [this, chooseFolder] {
            chooseFolder (TR ("Kies je samplemap"), juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                          [this] (const juce::File& f) { addSampleFolder (f); });
        };
        addVstFolderButton.onClick = [this] { chooseVstFolder(); };
        scanButton.onClick = [this] { scanPlugins(); };
    }

    // Takes the mixer as a parameter so that more than one mixer view can get the same behaviour.
    // Removal goes through the confirmation question, renaming is left to the arrangement, and the
    // master strip opens page 6.
    void MainComponent::installMixerCallbacks (MixerView& mixer)
    {
        mixer.onSelect = [this] (int t) { selectTrack (t); };
        mixer.onOpenInstrument = [this] (int t) { openZavoVST (t); };
        mixer.onRemove = [this] (int t) { askToDeleteTrack (t); };
        mixer.onRename = [this] (int t) { arrange.renameTrack (t); };
        mixer.onOpenStrip = [this] (int t) { openStrip (t); };
        mixer.onAddEffect = [this] (int t) { effectMenu (t); };
        mixer.onOpenMaster = [this] { setView (6); };
    }
}
