// The arrangement's track, clip and empty-area menus, the track dialogs and the clip commands
// only these menus use.

#include "editors/ArrangeView.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "editors/NoteMenus.h"
#include "editors/core/ArrangeRules.h"
#include "editors/core/PatternPreview.h"
#include "editors/core/TempoDetect.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Caps the preset submenu and also bounds the id range that applyTrackMenu accepts as a
        // preset choice, so both sides must use this same constant. A larger value needs as many
        // free ids after tmProgramBase.
        constexpr int maxPrograms = 120;
        // Characters kept when a track is renamed; the cut comes before the upper-casing.
        constexpr int maxNameLength = 24;
        // Menu entry i has id cmVolumeBase + i and is looked up here again when chosen. The menu
        // loop and the range test in applyClipMenu both use a literal 5, so adding a level means
        // changing those too.
        const float volumeDb[] = { -6.0f, -3.0f, 0.0f, 3.0f, 6.0f };
        // Fade lengths in beats, with four beats to a bar: 4.0 is one bar and 16.0 is four. The
        // order must match fadeTexts, since one index picks both the label and the length.
        const double fadeBeats[] = { 0.0, 1.0, 4.0, 8.0, 16.0 };
        const char* const fadeTexts[] = { "geen", "1 tel", "1 maat/maten", "2 maat/maten", "4 maat/maten" };

        // True for tracks that play files. The menus use it to leave out what needs notes: new
        // note clips, bounce and the MIDI output.
        bool isMediaKind (int kind) { return kind == Track::audioKind || kind == Track::videoKind; }

        // Tests the track's name, not its kind, and is case-sensitive. Renaming stores names in
        // upper case, so a track renamed to "lead 2" becomes "LEAD 2" and gains the AI entry.
        bool writesNotesForAI (const Track& t) { return t.name.startsWith ("LEAD") || t.name.startsWith ("ACID"); }

        // Converts linear gain to decibels: 1.0 gives 0 dB and 0.5 gives about -6.02 dB. Zero or
        // negative gain has no usable logarithm, so it yields the floor of -100 dB, which matches
        // none of the menu's levels.
        float clipLevelDb (float gain) { return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f; }

        // The bar under a clip-menu click: the nearest whole bar, -1 left of the timeline.
        int menuBar (double bar) { return bar >= 0.0 ? (int) std::lround (bar) : -1; }

        // Bar o must lie strictly inside the clip, so that both halves get at least one bar. A
        // clip on bars 4 to 8 can split at 5, 6 or 7, but not at 4 or 8. The -1 from menuBar fails
        // for a clip starting at bar 0 or later.
        bool splitsAt (const Clip& c, int o) { return c.start < o && o < c.start + c.len; }

        void toggle (std::atomic<bool>& flag) { flag.exchange (! flag.load()); }
    }

    // Turns a track's lasting uid into its present index, or -1 when the track is gone. Menus and
    // dialogs answer later, when tracks may have been moved or deleted, so their callbacks keep
    // the uid and come here before touching the list.
    int ArrangeView::indexOfTrack (uint64_t uid) const
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i]->uid == uid)
                return (int) i;
        return -1;
    }

    //==============================================================================
    // Track menu
    juce::PopupMenu ArrangeView::buildTrackMenu (int track) const
    {
        // Only builds the menu, with ticks and greyed entries taken from the current state;
        // trackMenu shows it and applyTrackMenu carries out the choice. A track index out of range
        // gives an empty menu.
        juce::PopupMenu menu;
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return menu;
        auto& t = *engine.tracks[(size_t) track];
        auto* instrument = t.instrument.get();
        const bool media = isMediaKind (t.kind);

        // The first entry depends on whether the track has a built-in instrument; a plug-in track
        // without one also gets the sample entry.
        if (instrument != nullptr)
            menu.addItem (tmOpenInstrument, "ZavoVST openen (klank en presets)");
        else
            menu.addItem (tmAddSample, "Sample toevoegen...");
        menu.addItem (tmRename, "Naam wijzigen...");

        juce::PopupMenu colours;
        // Labels count from 1 while ids and the stored colour count from 0, so "Kleur 3" has id
        // tmColourBase + 2 and stores 2. A stored colour outside 0 to 7 ticks nothing.
        for (int n = 1; n <= 8; ++n)
            colours.addColouredItem (tmColourBase + n - 1, "Kleur " + juce::String (n), trackColour (n - 1), true,
                                     t.colour == n - 1);
        menu.addSubMenu ("Kleur", colours);

        // Only an instrument supplies lane names. Other tracks get an empty list here, which greys
        // out the submenu below instead of removing it.
        const auto lanes = instrument != nullptr ? instrument->songLaneNames() : juce::StringArray();
        juce::PopupMenu laneMenu;
        const int shownLane = laneFor (t);
        for (int i = 0; i < lanes.size(); ++i)
            laneMenu.addItem (tmLaneBase + i, lanes[i], true, i == shownLane);
        menu.addSubMenu ("Automation-lane tonen", laneMenu, ! lanes.isEmpty());
        menu.addItem (tmToggleLane, t.showLane ? "Automation verbergen" : "Automation tonen");
        menu.addSeparator();

        juce::PopupMenu mixer;
        mixer.addItem (tmMute, "Mute", true, t.mute.load());
        mixer.addItem (tmSolo, "Solo", true, t.solo.load());
        mixer.addItem (tmDuck, "Sidechain (duikt weg op de kick)", true, t.duck.load());
        mixer.addItem (tmVolReset, "Volume terug naar 0 dB");
        mixer.addItem (tmPanCentre, "Pan midden");
        menu.addSubMenu ("Mixer", mixer);

        juce::PopupMenu sends;
        sends.addItem (tmRevNone, "Geen reverb");
        sends.addItem (tmRev25, "Reverb 25 %");
        sends.addItem (tmRev50, "Reverb 50 %");
        sends.addSeparator();
        sends.addItem (tmDelayNone, "Geen delay");
        sends.addItem (tmDelay20, "Delay 20 %");
        menu.addSubMenu ("Effecten (sends)", sends);

        if (instrument != nullptr)
        {
            juce::PopupMenu programs;
            // Presets past the cap are left out, because applyTrackMenu would not take their ids
            // for preset choices.
            const int count = juce::jmin (maxPrograms, instrument->getNumPrograms());
            const int current = instrument->getCurrentProgram();
            for (int p = 0; p < count; ++p)
                programs.addItem (tmProgramBase + p, instrument->getProgramName (p), true, p == current);
            menu.addSubMenu ("ZavoVST preset", programs, count > 0);
        }
        if (! media)
            menu.addItem (tmNewNoteClip, "Nieuwe notenclip op de afspeelpositie");
        // A negative clipboardKind means that nothing has been copied yet, so the entry is greyed.
        menu.addItem (tmPaste, "Plakken op de afspeelpositie", clipboardKind >= 0);
        if (writesNotesForAI (t))
            menu.addItem (tmRegenerate, "ZAVO AI: nieuwe noten voor dit spoor");
        if (! media)
            menu.addItem (tmBounce, "Renderen naar audio (bounce)");
        menu.addSeparator();

        if (t.kind != Track::videoKind)
        {
            // The "(aan)" suffix appears as soon as the EQ or the compressor is on or the track
            // has at least one insert effect.
            const bool stripOn = t.strip.eq.load() || t.strip.comp.load() || ! t.inserts.empty();
            menu.addItem (tmStrip, juce::String ("Kanaal: EQ, compressor en effecten...") + (stripOn ? "  (aan)" : ""));
            menu.addItem (tmEffect, "VST3-effect toevoegen...");
        }
        if (instrument != nullptr || t.plugin != nullptr)
            menu.addItem (tmKnobs, "Controller-knoppen koppelen (Denon / Pioneer)...");
        if (! media)
        {
            juce::PopupMenu out;
            // Channel 0 stands for off and 1 to 16 for the MIDI channels, so the id's distance
            // from tmMidiOutBase is exactly the value stored in extCh.
            const int channel = t.extCh.load();
            out.addItem (tmMidiOutBase, "Uit", true, channel == 0);
            for (int n = 1; n <= 16; ++n)
                out.addItem (tmMidiOutBase + n, "Kanaal " + juce::String (n), true, channel == n);
            menu.addSubMenu ("Noten ook naar MIDI-uit (hardware synth)", out);
        }
        // The first track cannot go up and the last cannot go down; applyTrackMenu checks the same
        // limits again before it moves anything.
        menu.addItem (tmUp, "Omhoog", track > 0);
        menu.addItem (tmDown, "Omlaag", track < (int) engine.tracks.size() - 1);
        menu.addItem (tmDuplicate, "Dupliceren");
        menu.addSeparator();
        menu.addItem (tmDelete, "Spoor verwijderen");
        return menu;
    }

    // Shows the menu without blocking, so the choice arrives after this method has returned. By
    // then the view may have been destroyed, hence the SafePointer, and the index may belong to
    // another track, hence the uid.
    void ArrangeView::trackMenu (int track)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        const auto uid = engine.tracks[(size_t) track]->uid;
        juce::Component::SafePointer<ArrangeView> safe (this);
        buildTrackMenu (track).showMenuAsync (juce::PopupMenu::Options(),
                                              [safe, uid] (int id)
                                              {
                                                  if (safe != nullptr)
                                                      safe->trackMenuChosen (uid, id);
                                              });
    }

    // Looks up where the track is now and drops the choice if the track has gone. JUCE reports a
    // menu closed without a choice as id 0.
    void ArrangeView::trackMenuChosen (uint64_t uid, int id)
    {
        const int now = indexOfTrack (uid);
        if (now >= 0 && id != 0)
            applyTrackMenu (now, id);
    }

    // Carries out one entry. Cases that break go on to the shared ending, which updates the scroll
    // range, reports the change and repaints; cases that return skip it because they changed
    // nothing here or leave the rest to a callback or dialog.
    void ArrangeView::applyTrackMenu (int track, int id)
    {
        if (id == 0 || ! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        auto& t = *engine.tracks[(size_t) track];
        // The position counts beats and clips count bars, four beats to a bar. Position 9.5 gives
        // 2.375, so new and pasted clips start at bar 2, the bar being played, and not at the
        // nearest bar line.
        const int playBar = (int) std::floor (engine.position.load() * 0.25);

        switch (id)
        {
            case tmOpenInstrument:
                if (onOpenInstrument)
                    onOpenInstrument (track);
                break;
            case tmAddSample:
                // Set before the callback, which receives only the track and not the bar.
                pendingBar = engine.lastBar();
                if (onPickSample)
                    onPickSample (track);
                break;
            case tmRename: renameTrack (track); break;
            case tmToggleLane: t.showLane = ! t.showLane; break;
            case tmMute: toggle (t.mute); break;
            case tmSolo: toggle (t.solo); break;
            case tmDuck: toggle (t.duck); break;
            // The level the menu calls 0 dB is 0.8 in vol, not 1.0.
            case tmVolReset: t.vol.store (0.8f); break;
            case tmPanCentre: t.pan.store (0.0f); break;
            // sendA is the reverb amount and sendB the delay amount, both stored as fractions: 25
            // % becomes 0.25.
            case tmRevNone: t.sendA.store (0.0f); break;
            case tmRev25: t.sendA.store (0.25f); break;
            case tmRev50: t.sendA.store (0.5f); break;
            case tmDelayNone: t.sendB.store (0.0f); break;
            case tmDelay20: t.sendB.store (0.2f); break;
            case tmNewNoteClip: addNoteClip (track, playBar, 4); break;
            case tmPaste: paste (track, playBar); break;
            case tmRegenerate:
                if (onRegenerateTrack)
                    onRegenerateTrack (track);
                break;
            case tmBounce:
                // Bounce, strip, effect and knob entries are handed to their callbacks and return
                // at once, so no change is reported from here.
                if (onBounceTrack)
                    onBounceTrack (track);
                return;
            case tmStrip:
                if (onOpenStrip)
                    onOpenStrip (track);
                return;
            case tmEffect:
                if (onEffectMenu)
                    onEffectMenu (track);
                return;
            case tmKnobs:
                if (onKnobMenu)
                    onKnobMenu (track);
                return;
            case tmUp:
            case tmDown:
            {
                // Moving track 2 up gives a delta of -1, so it ends at index 1 and that index is
                // selected. The target is checked first, because the first track has no place
                // above it and the last none below.
                const int delta = id == tmUp ? -1 : 1;
                if (! juce::isPositiveAndBelow (track + delta, (int) engine.tracks.size()))
                    return;
                engine.moveTrack (track, delta);
                selection.clear();
                select (track + delta);
                break;
            }
            case tmDuplicate: duplicateTrack (track); break;
            // Returns because nothing has been deleted yet; applyDeleteTrack reports the change if
            // the user confirms.
            case tmDelete: confirmDeleteTrack (track); return;
            // Entries made in loops are recognised by id range. The MIDI range includes its upper
            // end because it holds 17 values, off plus 16 channels. The lane range runs up to
            // tmProgramBase, so the lane ids must stay below the preset ids. An id outside these
            // ranges returns without reporting a change.
            default:
                if (id >= tmColourBase && id < tmColourBase + 8)
                    t.colour = id - tmColourBase;
                else if (id >= tmMidiOutBase && id <= tmMidiOutBase + 16)
                    t.extCh.store (id - tmMidiOutBase);
                else if (id >= tmProgramBase && id < tmProgramBase + maxPrograms && t.instrument != nullptr)
                {
                    const int p = id - tmProgramBase;
                    // The id range allows up to maxPrograms presets, but this instrument may have
                    // fewer, so the number is checked against its real count.
                    if (p >= t.instrument->getNumPrograms())
                        return;
                    t.instrument->setCurrentProgram (p);
                    if (onStatus)
                        onStatus (t.name + ": " + t.instrument->getProgramName (p));
                }
                else if (id >= tmLaneBase && id < tmProgramBase && t.instrument != nullptr)
                {
                    // The choice is stored per track object and not per index. The lane is also
                    // switched on, so that picking one while automation is hidden makes it
                    // visible.
                    laneChoice[&t] = id - tmLaneBase;
                    t.showLane = true;
                }
                else
                    return;
                break;
        }
        // Reached by the cases that break, after their change has been made.
        updateScroll();
        if (onChanged)
            onChanged();
        repaint();
    }

    // Adds a track with the source's sound, clips, volume and pan, named after it with " 2" added.
    // A plug-in track first tries to load a second instance of its plug-in; every other case,
    // including a failed load, uses a plain track of the same kind. Returns false for a bad index
    // or when the engine gives no track.
    bool ArrangeView::duplicateTrack (int track)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return false;
        // This refers to the track object and not to its slot in the list, so it stays usable when
        // adding the copy makes the list grow.
        auto& source = *engine.tracks[(size_t) track];
        // Stays null for a track without an instrument, which is how the restore step below knows
        // to do nothing.
        std::unique_ptr<juce::XmlElement> state;
        if (source.instrument != nullptr)
            state = source.instrument->createStateXml();

        Track* copy = nullptr;
        if (source.kind == Track::pluginKind && source.plugin != nullptr)
        {
            // A new instance of the same plug-in through the engine's trusted path, with the
            // source's state; without one the copy would stay silent.
            juce::String error;
            // The description identifies the plug-in to load and also supplies its name for the
            // message if loading fails.
            const auto description = source.plugin->getPluginDescription();
            copy = engine.addPluginTrack (description, error);
            if (copy != nullptr)
            {
                // The plug-in's settings travel as an opaque block of bytes, written by the source
                // instance and read by the new one.
                juce::MemoryBlock data;
                source.plugin->getStateInformation (data);
                copy->plugin->setStateInformation (data.getData(), (int) data.getSize());
                copy->name = source.name + " 2";
                copy->colour = source.colour + 1;
            }
            else if (onStatus)
                onStatus (TR ("Kon ") + description.name + TR (" niet laden: ") + error);
        }
        // Still null here for a track of another kind, a plug-in track with no plug-in loaded, or
        // a plug-in that failed to load. The clips can then still be copied to an ordinary new
        // track.
        if (copy == nullptr)
            copy = engine.addTrack (source.kind, source.name + " 2", source.colour + 1);
        if (copy == nullptr)
            return false;

        // Both sides are needed: a saved state, and an instrument on the new track to receive it.
        if (state != nullptr && copy->instrument != nullptr)
            copy->instrument->applyStateXml (*state);
        copy->clips = source.clips;
        copy->vol.store (source.vol.load());
        copy->pan.store (source.pan.load());
        // When the copy has no plug-in of its own, it still takes over the recorded plug-in name
        // from the source.
        if (copy->kind == Track::pluginKind && copy->plugin == nullptr)
            copy->pluginName = source.pluginName;
        selection.clear();
        // Relies on the new track being the last in the list, and runs after the clips and levels
        // have been filled in.
        engine.syncTrack ((int) engine.tracks.size() - 1);
        return true;
    }

    // Opens a dialog with the current name filled in. The answer comes back later through
    // applyRenameTrack, which finds the track again by uid.
    void ArrangeView::renameTrack (int track)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        const auto uid = engine.tracks[(size_t) track]->uid;
        juce::Component::SafePointer<ArrangeView> safe (this);
        showDialog ("Naam van het spoor", {}, { { "name", engine.tracks[(size_t) track]->name } },
                    [safe, uid] (const juce::StringArray& v)
                    {
                        if (safe != nullptr)
                            safe->applyRenameTrack (uid, v[0]);
                    });
    }

    // Stores at most 24 characters of the name, in upper case. Returns false if the track was
    // deleted while the dialog was open.
    bool ArrangeView::applyRenameTrack (uint64_t uid, const juce::String& name)
    {
        const int track = indexOfTrack (uid);
        // In JUCE this only marks the view for redrawing, and painting happens later on the same
        // message thread. Calling it before the name is changed therefore still shows the new
        // name.
        repaint();
        if (track < 0)
            return false;
        engine.tracks[(size_t) track]->name = name.substring (0, maxNameLength).toUpperCase();
        return true;
    }

    // Asks first and deletes nothing itself. The box returns immediately, and the reference t must
    // not be used in its callback, so only the uid is captured.
    void ArrangeView::confirmDeleteTrack (int track)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        const auto& t = *engine.tracks[(size_t) track];
        const auto uid = t.uid;
        juce::Component::SafePointer<ArrangeView> safe (this);
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, TR ("Spoor verwijderen"),
            "\"" + t.name + "\"" + TR (" en al zijn clips verwijderen? Dit kan niet ongedaan worden gemaakt."),
            TR ("Verwijderen"), TR ("Annuleren"), nullptr,
            juce::ModalCallbackFunction::create (
                [safe, uid] (int result)
                {
                    // JUCE passes 1 for the OK button and 0 for cancel.
                    if (safe != nullptr && result == 1)
                        safe->applyDeleteTrack (uid);
                }));
    }

    // Removes the track wherever it now stands in the list and returns false if it is already
    // gone, so a late confirmation cannot remove another track that took over its index.
    bool ArrangeView::applyDeleteTrack (uint64_t uid)
    {
        const int track = indexOfTrack (uid);
        if (track < 0)
            return false;
        engine.removeTrack (track);
        selection.clear();
        // selectedClip is an index into the live track's clips and has no meaning without that
        // track. The variable track still holds the index from before the removal.
        if (selectedClip >= 0 && engine.liveTrack.load() == track)
            selectedClip = -1;
        if (onChanged)
            onChanged();
        repaint();
        return true;
    }

    // Adds an empty note clip, makes it the selected one and settles overlaps with its neighbours.
    // A bar before the timeline becomes 0 and a length under one becomes 1. Both the track menu
    // and the empty-area menu come here, with a length of four bars.
    void ArrangeView::addNoteClip (int track, int bar, int len)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        select (track);
        auto& clips = engine.tracks[(size_t) track]->clips;
        Clip clip;
        clip.start = juce::jmax (0, bar);
        clip.len = juce::jmax (1, len);
        clip.noteClip = true;
        clips.push_back (clip);
        selectedClip = (int) clips.size() - 1;
        resolveOverlaps (track);
        // Settling overlaps can change the clip list, so the index set above may no longer be
        // right. The new clip is found again by its kind and start bar, searching from the end;
        // the local clip still holds that start whatever happened to the list.
        for (int i = (int) clips.size(); --i >= 0;)
            if (clips[(size_t) i].noteClip && clips[(size_t) i].start == clip.start)
            {
                selectedClip = i;
                break;
            }
        if (onChanged)
            onChanged();
        repaint();
    }

    //==============================================================================
    // Clip menu
    juce::PopupMenu ArrangeView::buildClipMenu (int track, int clip, double bar) const
    {
        // Builds the menu from up to two parts: entries for the clip's type, then those shared by
        // all clips. Audio clips get sample settings, note clips get note tools, and the remaining
        // non-video clips get pattern slots. A video clip has only the shared part.
        juce::PopupMenu menu;
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return menu;
        const auto& t = *engine.tracks[(size_t) track];
        if (! juce::isPositiveAndBelow (clip, (int) t.clips.size()))
            return menu;
        const auto& c = t.clips[(size_t) clip];
        // The clicked bar is used only for the split entry, and applyClipMenu rounds it in the
        // same way, so the label and the action agree.
        const int o = menuBar (bar);

        if (t.kind == Track::audioKind)
        {
            menu.addItem (cmLoop, "Loop (herhalen als de sample korter is)", true, c.loop);
            menu.addItem (cmFit, "Fit (sample precies over de clip, snelheid past zich aan)", true, c.fit);
            menu.addItem (cmLengthOfSample, "Lengte = lengte van de sample");
            juce::PopupMenu volume;
            const float level = clipLevelDb (c.gain);
            for (int i = 0; i < 5; ++i)
            {
                const float db = volumeDb[i];
                // An entry is ticked when the clip is within half a decibel of it, so rounding
                // does not matter: a gain of 0.5 is -6.02 dB and ticks "-6 dB". A level between
                // the entries, such as 1.5 dB, ticks none.
                volume.addItem (cmVolumeBase + i, (db > 0.0f ? "+" : "") + juce::String ((int) db) + " dB", true,
                                std::abs (level - db) < 0.5f);
            }
            menu.addSubMenu ("Volume van de clip", volume);
            juce::PopupMenu fadeIn, fadeOut;
            for (int i = 0; i < 5; ++i)
            {
                // Shows the stored fade, which may be shorter than the one picked because
                // applyClipMenu limits it to the clip. Choosing 8 beats on a one-bar clip stores
                // 4.0, so the menu next ticks "1 maat/maten".
                fadeIn.addItem (cmFadeInBase + i, fadeTexts[i], true, std::abs (c.fadeIn - fadeBeats[i]) < 0.01);
                fadeOut.addItem (cmFadeOutBase + i, fadeTexts[i], true, std::abs (c.fadeOut - fadeBeats[i]) < 0.01);
            }
            menu.addSubMenu ("Fade in", fadeIn);
            menu.addSubMenu ("Fade uit", fadeOut);
            // A srcBpm above zero means that the clip follows the project tempo. The same entry
            // then switches that off, and its label shows the measured tempo.
            menu.addItem (cmTempo, c.srcBpm > 0.0 ? "Volgt het tempo (sample " + numText (c.srcBpm, 2) + " BPM) - uitzetten"
                                                  : juce::String ("Tempo volgen (BPM van de sample meten)"));
            menu.addSeparator();
        }
        else if (t.kind != Track::videoKind && c.noteClip)
        {
            // These ids lie above cliptools::menuBase, which is how applyClipMenu tells them from
            // the cm entries. The cm ids must therefore not exceed that base.
            cliptools::addNoteMenus (menu, cliptools::menuBase);
            menu.addSeparator();
            menu.addItem (cmExportMidi, "Exporteren als MIDI-bestand (.mid)");
            juce::PopupMenu ai;
            ai.addItem (cmRateGood, "ZAVO AI: dit is goed, onthoud dit");
            ai.addItem (cmRateBad, "ZAVO AI: dit niet meer");
            if (writesNotesForAI (t))
                ai.addItem (cmRegenerate, "ZAVO AI: nieuwe noten voor dit spoor");
            menu.addSubMenu ("ZAVO AI", ai);
            menu.addItem (cmClearNotes, "Alle noten wissen");
            menu.addSeparator();
        }
        else if (t.kind != Track::videoKind)
        {
            juce::PopupMenu slots;
            for (int n = 1; n <= 8; ++n)
                slots.addItem (cmSlotBase + n - 1, "PAT " + juce::String (n), true, c.slot == n - 1);
            menu.addSubMenu ("Patroon", slots);
            menu.addItem (cmToNotes, "Omzetten naar noten (piano roll)");
            menu.addSeparator();
        }

        menu.addItem (cmCopy, "Kopieren   Ctrl+C");
        menu.addItem (cmCut, "Knippen   Ctrl+X");
        menu.addItem (cmPasteAfter, "Plakken erachter   Ctrl+V", clipboardKind >= 0);
        menu.addSeparator();
        menu.addItem (cmDuplicate, "Dupliceren (erachter)   Ctrl+D");
        juce::PopupMenu repeat;
        repeat.addItem (cmRepeat2, "2x");
        repeat.addItem (cmRepeat4, "4x");
        repeat.addItem (cmRepeat8, "8x");
        repeat.addItem (cmRepeatSection, "Tot het einde van de sectie");
        menu.addSubMenu ("Herhalen", repeat);
        menu.addItem (cmDoubleLength, "Lengte verdubbelen");
        // Bars count from 0 inside and from 1 on screen. For a clip at bar 4 of length 4, a click
        // at 5.6 rounds to 6 and the label says bar 7. A click that rounds to an edge of the clip
        // offers the middle instead, and a one-bar clip cannot be split.
        menu.addItem (cmSplit, splitsAt (c, o) ? "Splitsen bij maat " + juce::String (o + 1) : juce::String ("Splitsen in het midden"),
                      c.len >= 2);
        menu.addItem (cmLoopClip, "Loop op deze clip");
        menu.addItem (cmPlayClip, "Afspelen vanaf deze clip");
        menu.addSeparator();
        menu.addItem (cmDelete, "Verwijderen   Delete");
        return menu;
    }

    // Clips are remembered by index, so the start and length at the moment of the click are kept
    // as well. clipMenuChosen compares them before acting.
    void ArrangeView::clipMenu (int track, int clip, double bar)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        const auto& t = *engine.tracks[(size_t) track];
        if (! juce::isPositiveAndBelow (clip, (int) t.clips.size()))
            return;
        const auto uid = t.uid;
        const int start = t.clips[(size_t) clip].start, len = t.clips[(size_t) clip].len;
        juce::Component::SafePointer<ArrangeView> safe (this);
        buildClipMenu (track, clip, bar).showMenuAsync (
            juce::PopupMenu::Options(),
            [safe, uid, clip, start, len, bar] (int id)
            {
                if (safe != nullptr)
                    safe->clipMenuChosen (uid, clip, start, len, bar, id);
            });
    }

    void ArrangeView::clipMenuChosen (uint64_t uid, int clip, int start, int len, double bar, int id)
    {
        // Two checks precede any edit: the track must still exist, and the clip at that index must
        // have the same bars. If clip 2 is removed while the menu is open and another clip with
        // different bars moves into its place, the choice is dropped.
        const int now = indexOfTrack (uid);
        if (now < 0 || id == 0)
            return;
        // The clip index counts only while that clip keeps its bars.
        const auto& clips = engine.tracks[(size_t) now]->clips;
        if (! juce::isPositiveAndBelow (clip, (int) clips.size()) || clips[(size_t) clip].start != start
            || clips[(size_t) clip].len != len)
            return;
        applyClipMenu (now, clip, bar, id);
    }

    // Carries out one entry on the given clip. Cases that break share the ending, which syncs the
    // track with the engine, reports the change and repaints. Cases that return either changed
    // nothing or hand the work to a callback, copySelected or paste.
    void ArrangeView::applyClipMenu (int track, int clip, double bar, int id)
    {
        if (id == 0 || ! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        auto& t = *engine.tracks[(size_t) track];
        if (! juce::isPositiveAndBelow (clip, (int) t.clips.size()))
            return;
        // The menu acts on its clip as the current one, as the right click made it.
        if (engine.liveTrack.load() != track)
            select (track);
        selectedClip = clip;
        auto& clips = t.clips;
        // This reference points into the clips vector and becomes invalid once a clip is added or
        // erased. Cases that add clips therefore take a copy first and do not use c after the
        // push_back; keep to that order when adding cases.
        auto& c = clips[(size_t) clip];
        const int o = menuBar (bar);
        const double bpm = engine.bpm.load();

        // Ids above the base belong to the note tools, which work on the clip's own notes and so
        // need a note clip.
        if (id > cliptools::menuBase)
        {
            if (! c.noteClip)
                return;
            // Starts from a default root and natural minor; currentScale replaces both when it is
            // set. If it supplies a root but an empty scale, the root is kept and only the scale
            // falls back.
            std::pair<int, std::vector<int>> key { cliptools::defaultRootClass, cliptools::naturalMinor() };
            if (currentScale)
                key = currentScale();
            if (key.second.empty())
                key.second = cliptools::naturalMinor();
            const int root = cliptools::rootFor (c.notes, key.first);
            // The tools take the clip's length in beats, so four bars are passed as 16.0.
            cliptools::applyNoteMenu (id, cliptools::menuBase, c.notes, c.len * 4.0, root, key.second);
        }
        else
            switch (id)
            {
                case cmLoop: c.loop = ! c.loop; break;
                case cmFit: c.fit = ! c.fit; break;
                case cmLengthOfSample:
                {
                    const auto sample = engine.loadSample (juce::File (c.file));
                    // If the sample cannot be loaded, the clip keeps its length.
                    if (sample != nullptr)
                    {
                        // Bars of the file from the clip's offset, at the clip's own tempo when it has one.
                        const double barsPerSecond = 1.0 / arrange::fileSecondsPerBar (c.srcBpm, bpm);
                        // Rounds up to whole bars, but forgives an overshoot of 0.02 bar so that a
                        // small tail does not add an empty bar. At 2 seconds per bar, 8.03 seconds
                        // is 4.015 bars and gives 4, while 8.1 seconds is 4.05 bars and gives 5.
                        // An offset at or past the end still leaves one bar.
                        c.len = juce::jmax (1, (int) std::ceil ((sample->seconds - c.offset) * barsPerSecond - 0.02));
                    }
                    break;
                }
                case cmTempo:
                {
                    // The entry is a toggle: a clip that already follows the tempo goes back to
                    // 0.0 without any measuring.
                    if (c.srcBpm > 0.0)
                    {
                        c.srcBpm = 0.0;
                        break;
                    }
                    const auto sample = engine.loadSample (juce::File (c.file));
                    double firstBeat = 0.0;
                    const double detected = sample != nullptr ? detectBpm (sample->buffer, sample->rate, firstBeat) : 0.0;
                    // Written as a negated comparison so that NaN counts as a failure along with
                    // zero, which also stands for a sample that did not load. The clip is left as
                    // it was, so no change is reported.
                    if (! (detected > 0.0))
                    {
                        if (onStatus)
                            onStatus (TR ("Kon het tempo van de sample niet meten"));
                        return;
                    }
                    // The octave nearest the project's tempo: a 90 BPM loop detected as 180 would
                    // otherwise play at half speed in its own 90 BPM project.
                    const double measured = tempoNearProject (detected, engine.bpm.load());
                    c.srcBpm = measured;
                    // Fit sets the speed from the clip's length, which would conflict with a speed
                    // set by the tempo.
                    c.fit = false;
                    if (onStatus)
                        onStatus (TR ("Sample ") + numText (measured, 2) + TR (" BPM: speelt nu mee op het projecttempo"));
                    break;
                }
                case cmExportMidi:
                    if (onExportClipMidi)
                        onExportClipMidi (track, clip);
                    break;
                case cmRateGood:
                case cmRateBad:
                    if (onRateClip)
                        onRateClip (track, clip, id == cmRateGood ? 1 : -1);
                    return;
                case cmRegenerate:
                    if (onRegenerateTrack)
                        onRegenerateTrack (track);
                    return;
                case cmClearNotes: c.notes.clear(); break;
                case cmToNotes:
                    patternToNotes (t, c);
                    selectedClip = clip;
                    break;
                case cmCopy:
                case cmCut:
                    // copySelected is told only whether to cut, so it depends on the live track
                    // and selectedClip set at the top of this method.
                    copySelected (id == cmCut);
                    if (onStatus)
                        onStatus (TR (id == cmCut ? "Clip geknipt" : "Clip gekopieerd"));
                    return;
                case cmPasteAfter:
                    // The paste starts at the bar directly after the clip.
                    paste (track, c.start + c.len);
                    return;
                case cmDuplicate:
                {
                    // The copy is complete, including its start directly after the original,
                    // before the push_back that may move the vector's contents.
                    auto copy = c;
                    copy.start = c.start + c.len;
                    clips.push_back (copy);
                    selectedClip = (int) clips.size() - 1;
                    resolveOverlaps (track);
                    break;
                }
                case cmRepeat2:
                case cmRepeat4:
                case cmRepeat8:
                case cmRepeatSection:
                {
                    // n counts the copies to add and not the total, so "2x" adds 1, "4x" adds 3
                    // and "8x" adds 7.
                    int n = id == cmRepeat2 ? 1 : id == cmRepeat4 ? 3 : id == cmRepeat8 ? 7 : 0;
                    // Counts how many whole copies fit between the clip's end and the end of the
                    // section it starts in. In a section on bars 0 to 16, a clip at 4 of length 5
                    // gives (16 - 4 - 5) / 5 = 1, a copy on 9 to 14, and the last two bars stay
                    // free. A clip that runs past the section, or lies in none, gives 0.
                    if (id == cmRepeatSection)
                        for (const auto& s : engine.sections)
                            if (s.start <= c.start && c.start < s.start + s.len)
                                n = juce::jmax (0, (s.start + s.len - c.start - c.len) / juce::jmax (1, (int) c.len));
                    // The loop below adds clips and may move the vector, so it works from this
                    // copy and not from c.
                    const auto original = c;
                    for (int i = 1; i <= n; ++i)
                    {
                        auto copy = original;
                        // Copies follow each other without gaps: a clip at 4 of length 4 repeats
                        // at 8, 12 and 16.
                        copy.start = original.start + i * original.len;
                        clips.push_back (copy);
                    }
                    resolveOverlaps (track);
                    if (onStatus)
                        onStatus (juce::String (n) + TR (" keer herhaald"));
                    break;
                }
                case cmDoubleLength:
                {
                    if (c.noteClip)
                    {
                        // A note clip repeats its notes in the new half, moved by the old length
                        // in beats. For a two-bar clip the shift is 8, so a note at 1.5 is
                        // repeated at 9.5. This must come before the length is doubled; other
                        // clips only become longer.
                        const double shift = c.len * 4.0;
                        // Fixed before the loop, because the loop appends to the same list and
                        // would otherwise keep repeating its own copies.
                        const size_t count = c.notes.size();
                        for (size_t i = 0; i < count; ++i)
                        {
                            auto n = c.notes[i];
                            n.start += shift;
                            c.notes.push_back (n);
                        }
                    }
                    c.len *= 2;
                    resolveOverlaps (track);
                    break;
                }
                case cmSplit:
                {
                    if (c.len < 2)
                        break;
                    // Uses the clicked bar when it lies inside the clip, otherwise the middle
                    // rounded down: a clip at 4 of length 5 splits at 6, into two and three bars.
                    const int p = splitsAt (c, o) ? o : c.start + c.len / 2;
                    // Both halves are cut from this untouched copy, since c becomes the left half
                    // before the right half is made.
                    const auto copy = c;
                    c = trimClip (copy, copy.start, p, 0.0);
                    // The right half starts later than the original, so it is given the seconds of
                    // file per bar at the clip's own tempo. The left half keeps its start and
                    // passes 0.0. The push_back comes last because it can invalidate c.
                    clips.push_back (trimClip (copy, p, copy.start + copy.len, arrange::fileSecondsPerBar (copy.srcBpm, bpm)));
                    break;
                }
                case cmLoopClip:
                    // Both ends are stored, in bars, before the loop is switched on, so that it
                    // does not start with the previous range.
                    engine.loopStart.store (c.start);
                    engine.loopEnd.store (c.start + c.len);
                    engine.loop.store (true);
                    break;
                // Playback positions are in beats, so the start bar is multiplied by four.
                case cmPlayClip: startPlaying (juce::jmax (0.0, c.start * 4.0)); break;
                case cmDelete:
                    // After this c no longer refers to the deleted clip, and nothing below uses
                    // it. The stored selection is cleared because indexes behind the deleted clip
                    // have shifted by one.
                    clips.erase (clips.begin() + clip);
                    selectedClip = -1;
                    selection.clear();
                    break;
                default:
                    // Decibels become linear gain again: -6 dB is about 0.501 and +6 dB about
                    // 1.995. A fade is limited to the clip's length in beats, so 16 beats on a
                    // two-bar clip becomes 8. An id outside these ranges returns without a sync.
                    if (id >= cmVolumeBase && id < cmVolumeBase + 5)
                        c.gain = std::pow (10.0f, volumeDb[id - cmVolumeBase] / 20.0f);
                    else if (id >= cmFadeInBase && id < cmFadeInBase + 5)
                        c.fadeIn = juce::jmin (c.len * 4.0, fadeBeats[id - cmFadeInBase]);
                    else if (id >= cmFadeOutBase && id < cmFadeOutBase + 5)
                        c.fadeOut = juce::jmin (c.len * 4.0, fadeBeats[id - cmFadeOutBase]);
                    else if (id >= cmSlotBase && id < cmSlotBase + 8)
                    {
                        // The chosen slot is also passed to showSlot, together with the clip's
                        // track.
                        c.slot = id - cmSlotBase;
                        showSlot (t, c.slot);
                    }
                    else
                        return;
                    break;
            }

        // Runs once the edit is complete, so the engine is synced with the final clips before
        // onChanged is called.
        engine.syncTrack (track);
        if (onChanged)
            onChanged();
        repaint();
    }

    //==============================================================================
    // Empty-area menu
    juce::PopupMenu ArrangeView::buildEmptyMenu (int track, int) const
    {
        juce::PopupMenu menu;
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return menu;
        const auto& t = *engine.tracks[(size_t) track];
        // File tracks get no note or pattern entries. A pattern clip also needs an instrument,
        // because its slot number is taken from there.
        if (! isMediaKind (t.kind))
        {
            menu.addItem (emNoteClip, "Nieuwe notenclip (piano roll)");
            if (t.instrument != nullptr)
                menu.addItem (emPatternClip, "Nieuwe patroonclip (16 stappen)");
        }
        if (t.kind == Track::audioKind)
            menu.addItem (emSample, "Sample hier laden...");
        if (t.kind == Track::videoKind)
            menu.addItem (emVideo, "Video hier laden...");
        // With nothing copied, the entry stays visible but greyed, with the reason in its label.
        menu.addItem (emPaste, juce::String ("Plakken hier") + (clipboardKind < 0 ? "  (klembord leeg)" : ""),
                      clipboardKind >= 0);
        menu.addSeparator();
        juce::PopupMenu loopMenu;
        loopMenu.addItem (emLoop4, "4 maten");
        loopMenu.addItem (emLoop8, "8 maten");
        loopMenu.addItem (emLoop16, "16 maten");
        menu.addSubMenu ("Loop vanaf hier", loopMenu);
        menu.addItem (emPlay, "Afspelen vanaf hier");
        menu.addItem (emSection, "Nieuwe sectie hier...");
        return menu;
    }

    // Keeps the track's uid and the clicked bar until the choice arrives, then looks up the
    // track's index again. The choice is dropped if the view or the track has gone, or if the menu
    // was closed without one.
    void ArrangeView::emptyMenu (int track, int bar)
    {
        if (! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        const auto uid = engine.tracks[(size_t) track]->uid;
        juce::Component::SafePointer<ArrangeView> safe (this);
        buildEmptyMenu (track, bar).showMenuAsync (juce::PopupMenu::Options(),
                                                   [safe, uid, bar] (int id)
                                                   {
                                                       if (safe == nullptr || id == 0)
                                                           return;
                                                       const int now = safe->indexOfTrack (uid);
                                                       if (now >= 0)
                                                           safe->applyEmptyMenu (now, bar, id);
                                                   });
    }

    void ArrangeView::applyEmptyMenu (int track, int bar, int id)
    {
        if (id == 0 || ! juce::isPositiveAndBelow (track, (int) engine.tracks.size()))
            return;
        auto& t = *engine.tracks[(size_t) track];
        // There is no shared ending after this switch, so a new case that edits the track must
        // report the change and repaint itself, as the pattern case does.
        switch (id)
        {
            case emNoteClip: addNoteClip (track, bar, 4); break;
            case emPatternClip:
            {
                if (t.instrument == nullptr)
                    return;
                select (track);
                Clip clip;
                clip.start = juce::jmax (0, bar);
                clip.len = 4;
                const auto& slots = t.instrument->slots;
                // A drum track takes the instrument's drum slot and other tracks take its sequence
                // slot, so the new clip refers to the slot currently set for that kind of track.
                clip.slot = t.kind == Track::drumsKind ? slots.drumSlot : slots.seqSlot;
                t.clips.push_back (clip);
                selectedClip = (int) t.clips.size() - 1;
                resolveOverlaps (track);
                if (onChanged)
                    onChanged();
                repaint();
                break;
            }
            case emSample:
            case emVideo:
                // Must be stored before either callback runs, since both are given only the track.
                pendingBar = bar;
                if (id == emSample && onPickSample)
                    onPickSample (track);
                if (id == emVideo && onPickVideo)
                    onPickVideo (track);
                break;
            case emPaste: paste (track, bar); break;
            case emLoop4:
            case emLoop8:
            case emLoop16:
                engine.loopStart.store (bar);
                // The end is the clicked bar plus the chosen length: "8 maten" at bar 8 loops from
                // 8 to 16.
                engine.loopEnd.store (bar + (id == emLoop4 ? 4 : id == emLoop8 ? 8 : 16));
                engine.loop.store (true);
                repaint();
                break;
            // Converts the bar to beats, and a bar before the timeline plays from the beginning.
            case emPlay: startPlaying (juce::jmax (0.0, bar * 4.0)); break;
            case emSection: addSection (bar); break;
            default: break;
        }
    }
}
