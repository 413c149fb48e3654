/*
 * Tests the arrangement's menus without showing one: a build call returns the menu for a track, a
 * clip or an empty bar, the helpers turn it into text lines, and an apply call carries out an id
 * as if it had been chosen. The commands work on the engine's tracks in place, so results are read
 * back from there, from the recorded status texts or from callbacks. Renaming and deleting a track
 * leave a modal box open and finish when it is answered. Ticks and greyed items are set while a
 * menu is built, so it is built again after a command to see the effect.
 */
#include "editors/core/NoteTools.h"
#include "tests/editors/ui/ArrangeFixture.h"

#include <cmath>

namespace
{
    using zdaw::ArrangeView;
    using zdaw::Track;

    // The helpers turn menus into plain strings, so one comparison covers texts, ids, ticks and
    // order, and a failure can print the menu.
    class ArrangeMenusTest : public ztest::RecordingArrangeTest
    {
    protected:
        // Every item as "id text", "id text [x]" when ticked, "(off)" appended when disabled;
        // "> Sub" for a sub-menu (with "(off)" when disabled), its items indented by two blanks
        // when deep is set; "---" for separators.
        static juce::StringArray items (const juce::PopupMenu& menu, bool deep = false, const juce::String& indent = {})
        {
            juce::StringArray out;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                juce::String line;
                // Separators come first because they have no id or text to print, and sub-menus
                // before plain items because their line carries no id.
                if (item.isSeparator)
                    line = "---";
                else if (item.subMenu != nullptr)
                    line = "> " + item.text;
                else
                    line = juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : "");
                if (! item.isSeparator && ! item.isEnabled)
                    line << " (off)";
                out.add (indent + line);
                if (deep && item.subMenu != nullptr)
                    out.addArray (items (*item.subMenu, true, indent + "  "));
            }
            return out;
        }

        // Looks for a text either after the first blank, which drops the id or the ">", or as the
        // whole line. The match is exact: "22 Omhoog (off)" is not found as "Omhoog", so a ticked
        // or greyed item counts as absent unless its mark is asked for too.
        static bool has (const juce::StringArray& lines, const juce::String& text)
        {
            for (const auto& l : lines)
                if (l.trim().fromFirstOccurrenceOf (" ", false, false) == text || l.trim() == text)
                    return true;
            return false;
        }

        // The ids and texts of one sub-menu, flattened.
        static juce::StringArray sub (const juce::PopupMenu& menu, const juce::String& title)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().subMenu != nullptr && it.getItem().text == title)
                    return items (*it.getItem().subMenu);
            // An unknown title gives an empty list. JUCE returns an empty string for an index past
            // the end, so a test that looks up a missing sub-menu fails on the text instead of
            // reading out of bounds.
            return {};
        }

    };

    //==============================================================================
    TEST_F (ArrangeMenusTest, TrackMenuShowsItsItemsPerKind)
    {
        struct Case
        {
            int kind;
            const char* name;
            // Since has compares the marks too, a shown item must also be enabled and unticked,
            // and a hidden one must be absent in that plain form.
            std::vector<const char*> shown, hidden;
        };
        const Case cases[] = {
            { Track::instrumentKind, "LEAD 1",
              { "ZavoVST openen (klank en presets)", "> ZavoVST preset", "Nieuwe notenclip op de afspeelpositie",
                "ZAVO AI: nieuwe noten voor dit spoor", "Renderen naar audio (bounce)",
                "Kanaal: EQ, compressor en effecten...", "Controller-knoppen koppelen (Denon / Pioneer)...",
                "> Noten ook naar MIDI-uit (hardware synth)" },
              { "Sample toevoegen..." } },
            { Track::drumsKind, "DRUMS",
              { "ZavoVST openen (klank en presets)", "Nieuwe notenclip op de afspeelpositie" },
              { "Sample toevoegen...", "ZAVO AI: nieuwe noten voor dit spoor" } },
            { Track::audioKind, "ACID LOOP",
              { "Sample toevoegen...", "ZAVO AI: nieuwe noten voor dit spoor", "VST3-effect toevoegen..." },
              { "ZavoVST openen (klank en presets)", "> ZavoVST preset", "Nieuwe notenclip op de afspeelpositie",
                "Renderen naar audio (bounce)", "Controller-knoppen koppelen (Denon / Pioneer)...",
                "> Noten ook naar MIDI-uit (hardware synth)" } },
            { Track::kickKind, "KICK",
              { "Sample toevoegen...", "Nieuwe notenclip op de afspeelpositie", "Renderen naar audio (bounce)",
                "> Noten ook naar MIDI-uit (hardware synth)" },
              { "Controller-knoppen koppelen (Denon / Pioneer)...", "> ZavoVST preset" } },
            { Track::videoKind, "VIDEO",
              { "Sample toevoegen...", "Dupliceren", "Spoor verwijderen" },
              { "Kanaal: EQ, compressor en effecten...", "VST3-effect toevoegen...",
                "Nieuwe notenclip op de afspeelpositie", "Renderen naar audio (bounce)" } },
        };
        for (const auto& c : cases)
        {
            engine.clear();
            add (c.kind, c.name);
            const auto lines = items (view.buildTrackMenu (0));
            for (const auto* s : c.shown)
                EXPECT_TRUE (has (lines, s)) << c.name << ": " << s << "\n" << lines.joinIntoString ("\n");
            for (const auto* s : c.hidden)
                EXPECT_FALSE (has (lines, s)) << c.name << ": " << s;
        }

        // The whole menu of an audio track (the first and only one: up and down greyed out).
        engine.clear();
        // The ids belong to the commands and not to the positions: this list starts at 2 and goes
        // from 20 to 22. Comparing it whole also checks the order and the separators.
        add (Track::audioKind, "LOOP");
        EXPECT_EQ (items (view.buildTrackMenu (0)),
                   juce::StringArray ({ "2 Sample toevoegen...", "3 Naam wijzigen...", "> Kleur",
                                        "> Automation-lane tonen (off)", "4 Automation tonen", "---", "> Mixer",
                                        "> Effecten (sends)", "16 Plakken op de afspeelpositie (off)", "---",
                                        "19 Kanaal: EQ, compressor en effecten...", "20 VST3-effect toevoegen...",
                                        "22 Omhoog (off)", "23 Omlaag (off)", "24 Dupliceren", "---",
                                        "25 Spoor verwijderen" }));
        // No track has index 5; the answer is a menu without items.
        EXPECT_TRUE (view.buildTrackMenu (5).getNumItems() == 0);
    }

    TEST_F (ArrangeMenusTest, TrackMenuSettingsAndTheirTicks)
    {
        auto& t = add (Track::instrumentKind, "LEAD", 3);
        add (Track::audioKind, "LOOP");
        // Built anew for each look, because ticks do not follow later changes. The temporary menu
        // lives until the end of the expression that reads it, and sub returns copies of the
        // texts.
        auto menu = [this] { return view.buildTrackMenu (0); };

        // Colour ids are 40 plus the index while the text counts from one, so index 3 is "43 Kleur
        // 4".
        EXPECT_TRUE (sub (menu(), "Kleur").contains ("43 Kleur 4 [x]"));
        view.applyTrackMenu (0, ArrangeView::tmColourBase + 6);
        EXPECT_EQ (t.colour, 6);

        const auto outMenu = "Noten ook naar MIDI-uit (hardware synth)";
        EXPECT_EQ (sub (menu(), outMenu)[0], "50 Uit [x]");
        // "Uit" and 16 channels. The id is 50 plus the channel, with 0 for off, so a line's index
        // equals its channel number.
        EXPECT_EQ (sub (menu(), outMenu).size(), 17);
        view.applyTrackMenu (0, ArrangeView::tmMidiOutBase + 3);
        EXPECT_EQ (t.extCh.load(), 3);
        EXPECT_EQ (sub (menu(), outMenu)[3], "53 Kanaal 3 [x]");
        view.applyTrackMenu (0, ArrangeView::tmMidiOutBase);
        EXPECT_EQ (t.extCh.load(), 0);

        view.applyTrackMenu (0, ArrangeView::tmMute);
        view.applyTrackMenu (0, ArrangeView::tmDuck);
        EXPECT_TRUE (t.mute.load());
        EXPECT_TRUE (t.duck.load());
        EXPECT_EQ (sub (menu(), "Mixer"), juce::StringArray ({ "5 Mute [x]", "6 Solo", "7 Sidechain (duikt weg op de kick) [x]",
                                                               "8 Volume terug naar 0 dB", "9 Pan midden" }));
        // Mute is a toggle: the id that set it above clears it here.
        view.applyTrackMenu (0, ArrangeView::tmMute);
        EXPECT_FALSE (t.mute.load());

        // Volume and pan start away from their reset values so that the commands have something to
        // change. 0 dB is a stored volume of 0.8, not 1.0.
        t.vol = 0.3f;
        t.pan = -0.7f;
        view.applyTrackMenu (0, ArrangeView::tmVolReset);
        view.applyTrackMenu (0, ArrangeView::tmPanCentre);
        view.applyTrackMenu (0, ArrangeView::tmRev50);
        view.applyTrackMenu (0, ArrangeView::tmDelay20);
        EXPECT_FLOAT_EQ (t.vol.load(), 0.8f);
        EXPECT_FLOAT_EQ (t.pan.load(), 0.0f);
        EXPECT_FLOAT_EQ (t.sendA.load(), 0.5f);
        EXPECT_FLOAT_EQ (t.sendB.load(), 0.2f);

        // Lanes: the instrument's names, the shown one ticked; choosing one shows the lane.
        const auto lanes = t.instrument->songLaneNames();
        const auto laneItems = sub (menu(), "Automation-lane tonen");
        // Stops the test when the counts differ, because the lines are read by index below.
        ASSERT_EQ (laneItems.size(), lanes.size());
        if (lanes.size() > 1)
        {
            EXPECT_TRUE (laneItems[0].endsWith ("[x]"));
            // Choosing a lane stores the choice that laneFor reads and also opens the lane, which
            // turns "Automation tonen" into "Automation verbergen".
            view.applyTrackMenu (0, ArrangeView::tmLaneBase + 1);
            EXPECT_TRUE (t.showLane);
            EXPECT_EQ (view.laneFor (t), 1);
            EXPECT_TRUE (sub (menu(), "Automation-lane tonen")[1].endsWith ("[x]"));
            EXPECT_TRUE (has (items (menu()), "Automation verbergen"));
        }

        // Programs: at most 120, the current one ticked; choosing one reports it.
        const auto programs = sub (menu(), "ZavoVST preset");
        EXPECT_EQ (programs.size(), juce::jmin (120, t.instrument->getNumPrograms()));
        if (t.instrument->getNumPrograms() > 2)
        {
            view.applyTrackMenu (0, ArrangeView::tmProgramBase + 2);
            EXPECT_EQ (t.instrument->getCurrentProgram(), 2);
            // The joined list holds this one text, so the commands before it reported no status.
            EXPECT_EQ (statuses.joinIntoString ("|"), "LEAD: " + t.instrument->getProgramName (2));
        }
        view.applyTrackMenu (0, ArrangeView::tmProgramBase + 119);
        view.applyTrackMenu (1, ArrangeView::tmProgramBase); // no instrument: nothing
        EXPECT_GT (changes, 0);
    }

    TEST_F (ArrangeMenusTest, CallbacksAreCalledWithTheTrack)
    {
        add (Track::audioKind, "LOOP");
        add (Track::instrumentKind, "LEAD");
        juce::StringArray calls;
        view.onOpenInstrument = [&calls] (int t) { calls.add ("open " + juce::String (t)); };
        // The bar is read inside the callback, so the view has to store pendingBar before it
        // calls; a value set afterwards would come too late here.
        view.onPickSample = [&calls, this] (int t) { calls.add ("sample " + juce::String (t) + "@" + juce::String (view.pendingBar)); };
        view.onRegenerateTrack = [&calls] (int t) { calls.add ("ai " + juce::String (t)); };
        view.onBounceTrack = [&calls] (int t) { calls.add ("bounce " + juce::String (t)); };
        view.onOpenStrip = [&calls] (int t) { calls.add ("strip " + juce::String (t)); };
        view.onEffectMenu = [&calls] (int t) { calls.add ("fx " + juce::String (t)); };
        view.onKnobMenu = [&calls] (int t) { calls.add ("knobs " + juce::String (t)); };

        engine.tracks[0]->clips.push_back (clip (3, 9));
        view.applyTrackMenu (0, ArrangeView::tmAddSample);
        for (const int id : { ArrangeView::tmOpenInstrument, ArrangeView::tmRegenerate, ArrangeView::tmBounce,
                              ArrangeView::tmStrip, ArrangeView::tmEffect, ArrangeView::tmKnobs })
            view.applyTrackMenu (1, id);
        // The bar for the sample is the engine's lastBar(), asked here instead of written out.
        // Track 1 follows in the order of the ids above, which shows that each id reaches its own
        // callback once.
        EXPECT_EQ (calls.joinIntoString ("|"), "sample 0@" + juce::String (engine.lastBar()) + "|open 1|ai 1|bounce 1|strip 1|fx 1|knobs 1");

        // The channel item says when the strip is doing something.
        engine.tracks[1]->strip.comp = true;
        // The compressor alone is enough for the mark. has cuts at the first blank of the line, so
        // the two blanks before "(aan)" stay part of the comparison.
        EXPECT_TRUE (has (items (view.buildTrackMenu (1)), "Kanaal: EQ, compressor en effecten...  (aan)"));
    }

    TEST_F (ArrangeMenusTest, MovingAndDuplicatingTracks)
    {
        // The engine holds its tracks by pointer, so this reference stays good when the next track
        // is added.
        auto& lead = add (Track::instrumentKind, "LEAD", 7);
        add (Track::audioKind, "LOOP");
        lead.clips.push_back (noteClip (0, 4));
        lead.clips[0].notes.push_back ({ 1.0, 0.5, 64, 90 });
        lead.vol = 0.5f;
        lead.pan = 0.25f;
        lead.mute = true;
        lead.sendA = 0.5f;
        lead.instrument->slots.selectSeqSlot (5);
        // The selection is a set of index pairs, which could point at other clips once the track
        // list changes; that is why the duplicate command has to leave it empty.
        view.selection = { { 0, 0 } };

        // The copy goes to the end of the list, behind LOOP, and not next to its original.
        view.applyTrackMenu (0, ArrangeView::tmDuplicate);
        ASSERT_EQ (engine.tracks.size(), 3u);
        auto& copy = *engine.tracks[2];
        EXPECT_EQ (copy.name, "LEAD 2");
        // The index is stored unwrapped, 7 + 1 = 8, and trackColour wraps it when it is read.
        EXPECT_EQ (copy.colour, 8); // shown in the first track colour
        EXPECT_EQ (zdaw::trackColour (copy.colour), zdaw::trackColour (0));
        ASSERT_EQ (copy.clips.size(), 1u);
        EXPECT_EQ (copy.clips[0].notes.size(), 1u);
        EXPECT_FLOAT_EQ (copy.vol.load(), 0.5f);
        EXPECT_FLOAT_EQ (copy.pan.load(), 0.25f);
        // Mute and sendA are not taken over, while clips, volume, pan and the chosen slot are.
        EXPECT_FALSE (copy.mute.load());
        EXPECT_FLOAT_EQ (copy.sendA.load(), 0.0f);
        ASSERT_NE (copy.instrument, nullptr);
        EXPECT_EQ (copy.instrument->slots.seqSlot, 5);
        EXPECT_TRUE (view.selection.empty()); // the track list changed

        // Up and down: greyed out at the ends; a move keeps the moved track selected.
        EXPECT_TRUE (items (view.buildTrackMenu (0)).contains ("22 Omhoog (off)"));
        EXPECT_TRUE (items (view.buildTrackMenu (2)).contains ("23 Omlaag (off)"));
        view.applyTrackMenu (0, ArrangeView::tmUp); // nothing
        // This gives LEAD, LEAD 2, LOOP; moving track 0 down then gives LEAD 2, LEAD, LOOP. Both
        // moves end with the moved track at index 1, which is what liveTrack has to hold.
        view.applyTrackMenu (2, ArrangeView::tmUp);
        EXPECT_EQ (engine.tracks[1]->name, "LEAD 2");
        EXPECT_EQ (engine.liveTrack.load(), 1);
        view.applyTrackMenu (0, ArrangeView::tmDown);
        EXPECT_EQ (engine.tracks[0]->name, "LEAD 2");
        EXPECT_EQ (engine.tracks[1]->name, "LEAD");
        EXPECT_EQ (engine.liveTrack.load(), 1);
    }

    TEST_F (ArrangeMenusTest, RenameTakesTwentyFourCharactersInUpperCaseOnTheTrackItWasOpenedFor)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::audioKind, "LOOP");

        // The call returns with the box still open, so a test can read it, answer it or change the
        // tracks before the answer arrives.
        view.renameTrack (1);
        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Naam van het spoor");
        EXPECT_EQ (box->getTextEditorContents ("name"), "LOOP");
        ASSERT_TRUE (answerDialog ({ { "name", "a long name with thirty chars" } }));
        // The cut falls right after "thirty ", so the trailing blank is kept as the 24th
        // character.
        EXPECT_EQ (engine.tracks[1]->name, "A LONG NAME WITH THIRTY ");
        EXPECT_EQ (engine.tracks[1]->name.length(), 24);

        view.renameTrack (1);
        // Result 0 is cancel: the text put into the field is dropped.
        ASSERT_TRUE (answerDialog ({ { "name", "nope" } }, 0));
        EXPECT_EQ (engine.tracks[1]->name, "A LONG NAME WITH THIRTY ");

        // The track removed and another in its place while the dialog is open: OK renames nothing.
        view.renameTrack (1);
        // Index 1 is in use again by the time the answer comes, so a rename by index would hit
        // OTHER.
        engine.removeTrack (1);
        add (Track::audioKind, "OTHER");
        ASSERT_TRUE (answerDialog ({ { "name", "renamed" } }));
        EXPECT_EQ (engine.tracks[0]->name, "LEAD");
        EXPECT_EQ (engine.tracks[1]->name, "OTHER");

        // Moved meanwhile: the rename follows the track.
        view.renameTrack (1);
        // LOOP goes to index 0 and LEAD to index 1, the index the box was opened for, so the old
        // index would rename LEAD.
        engine.moveTrack (1, -1);
        ASSERT_TRUE (answerDialog ({ { "name", "moved" } }));
        EXPECT_EQ (engine.tracks[0]->name, "MOVED");
        EXPECT_EQ (engine.tracks[1]->name, "LEAD");
    }

    TEST_F (ArrangeMenusTest, DeleteAsksAndDeletesTheTrackAskedAbout)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::audioKind, "LOOP");
        add (Track::kickKind, "KICK");

        // The command asks first: the track goes when the box returns 1, and 0 leaves the three
        // tracks as they are.
        view.applyTrackMenu (1, ArrangeView::tmDelete);
        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Spoor verwijderen");
        ASSERT_TRUE (answerDialog ({}, 0));
        EXPECT_EQ (engine.tracks.size(), 3u);

        // The first track removed while the box is open: "Verwijderen" still removes LOOP.
        view.applyTrackMenu (1, ArrangeView::tmDelete);
        // LOOP slips to index 0 and KICK to 1. Deleting by the old index would remove KICK, so
        // KICK being the one left shows that the box remembers the track and not its place.
        engine.removeTrack (0);
        ASSERT_TRUE (answerDialog ({}, 1));
        ASSERT_EQ (engine.tracks.size(), 1u);
        EXPECT_EQ (engine.tracks[0]->name, "KICK");

        // Gone already: nothing.
        view.applyTrackMenu (0, ArrangeView::tmDelete);
        // NEW takes over index 0 from KICK; an answer that went by index would delete it.
        engine.removeTrack (0);
        add (Track::audioKind, "NEW");
        ASSERT_TRUE (answerDialog ({}, 1));
        ASSERT_EQ (engine.tracks.size(), 1u);
        EXPECT_EQ (engine.tracks[0]->name, "NEW");
    }

    TEST_F (ArrangeMenusTest, MenuResultsFindTheirTrackAndClipAgain)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::audioKind, "LOOP");
        // The chosen-calls take a uid in place of an index, so a menu result that arrives after
        // the tracks have moved still finds its track.
        const auto leadUid = engine.tracks[0]->uid;
        engine.tracks[1]->clips.push_back (clip (0, 4));
        engine.tracks[1]->clips.push_back (clip (8, 2));
        const auto loopUid = engine.tracks[1]->uid;

        engine.moveTrack (0, 1); // LEAD is now track 1
        view.trackMenuChosen (leadUid, ArrangeView::tmMute);
        EXPECT_TRUE (engine.tracks[1]->mute.load());
        EXPECT_FALSE (engine.tracks[0]->mute.load());

        // The clip index counts only while the clip keeps its bars.
        view.clipMenuChosen (loopUid, 1, 8, 2, 8.5, ArrangeView::cmDelete);
        // Index 1 still held a clip with start 8 and length 2, so it was deleted. The next two
        // calls miss: one gives length 8 for a clip of 4 bars, the other an index past the end.
        EXPECT_EQ (layout (0), "0:4");
        view.clipMenuChosen (loopUid, 0, 0, 8, 1.0, ArrangeView::cmDelete); // other bars: nothing
        view.clipMenuChosen (loopUid, 1, 0, 4, 1.0, ArrangeView::cmDelete); // no such index
        EXPECT_EQ (layout (0), "0:4");

        // With LEAD gone its uid matches nothing, so the delete command does not get as far as
        // opening its box.
        engine.removeTrack (1);
        view.trackMenuChosen (leadUid, ArrangeView::tmDelete);
        EXPECT_EQ (openBox(), nullptr);
        EXPECT_EQ (engine.tracks.size(), 1u);
    }

    //==============================================================================
    TEST_F (ArrangeMenusTest, ClipMenuPerKind)
    {
        add (Track::audioKind, "LOOP");
        add (Track::instrumentKind, "LEAD");
        add (Track::drumsKind, "DRUMS");
        add (Track::videoKind, "VIDEO");
        engine.tracks[0]->clips.push_back (fileClip (0, 4, "/none.wav"));
        engine.tracks[1]->clips.push_back (noteClip (0, 4));
        engine.tracks[2]->clips.push_back (clip (0, 1));
        engine.tracks[2]->clips[0].slot = 2;
        engine.tracks[3]->clips.push_back (fileClip (0, 4, "/none.mp4"));

        // The part shared by the three kinds compared in full below. Bar 2.2 rounds to bar 2,
        // shown as 3 because the texts count from one. Paste is greyed since the fixture empties
        // the clipboard.
        const juce::StringArray common ({ "11 Kopieren   Ctrl+C", "12 Knippen   Ctrl+X",
                                          "13 Plakken erachter   Ctrl+V (off)", "---",
                                          "14 Dupliceren (erachter)   Ctrl+D", "> Herhalen",
                                          "19 Lengte verdubbelen", "20 Splitsen bij maat 3", "21 Loop op deze clip",
                                          "22 Afspelen vanaf deze clip", "---", "23 Verwijderen   Delete" });
        // Joined lines make order and separators count, and a failure prints both menus in full.
        auto expectWith = [&] (juce::StringArray first, const juce::StringArray& got)
        {
            first.addArray (common);
            EXPECT_EQ (got.joinIntoString ("\n"), first.joinIntoString ("\n"));
        };
        expectWith ({ "1 Loop (herhalen als de sample korter is)",
                      "2 Fit (sample precies over de clip, snelheid past zich aan)", "3 Lengte = lengte van de sample",
                      "> Volume van de clip", "> Fade in", "> Fade uit", "4 Tempo volgen (BPM van de sample meten)", "---" },
                    items (view.buildClipMenu (0, 0, 2.2)));
        expectWith ({ "> Kwantiseren", "> Transponeren", "> Velocity / gevoel", "> Lengte / tempo", "> Melodie", "---",
                      "5 Exporteren als MIDI-bestand (.mid)", "> ZAVO AI", "9 Alle noten wissen", "---" },
                    items (view.buildClipMenu (1, 0, 2.2)));
        // A video clip gets the shared part with nothing in front of it.
        expectWith ({}, items (view.buildClipMenu (3, 0, 2.2)));

        // The pattern clip: its slot ticked; a 1-bar clip cannot be split.
        const auto pattern = items (view.buildClipMenu (2, 0, 0.4));
        EXPECT_EQ (pattern[0], "> Patroon");
        EXPECT_EQ (pattern[1], "10 Omzetten naar noten (piano roll)");
        // Bar 0.4 rounds to 0, the clip's own start, so the text falls back to the middle; a clip
        // of one bar has no whole bar inside to cut at.
        EXPECT_TRUE (pattern.contains ("20 Splitsen in het midden (off)"));
        // Slot ids are 60 plus the slot and the text counts from one: slot 2 is "62 PAT 3".
        EXPECT_TRUE (sub (view.buildClipMenu (2, 0, 0.4), "Patroon").contains ("62 PAT 3 [x]"));
        EXPECT_EQ (sub (view.buildClipMenu (1, 0, 1.0), "ZAVO AI"),
                   juce::StringArray ({ "6 ZAVO AI: dit is goed, onthoud dit", "7 ZAVO AI: dit niet meer",
                                        "8 ZAVO AI: nieuwe noten voor dit spoor" }));

        // Choosing a slot shows it in the instrument.
        view.applyClipMenu (2, 0, 0.4, ArrangeView::cmSlotBase + 6);
        // The clip keeps the slot number and the instrument switches to it too, so what is shown
        // there belongs to the clip.
        EXPECT_EQ (engine.tracks[2]->clips[0].slot, 6);
        EXPECT_EQ (engine.tracks[2]->instrument->slots.drumSlot, 6);

        // With something on the clipboard the paste items are enabled.
        view.applyClipMenu (1, 0, 1.0, ArrangeView::cmCopy);
        EXPECT_EQ (statuses.joinIntoString ("|"), "Clip gekopieerd");
        // The clipboard is a static member that the menu looks at while it is built, so a new menu
        // is needed to see the item enabled.
        EXPECT_TRUE (items (view.buildClipMenu (1, 0, 2.2)).contains ("13 Plakken erachter   Ctrl+V"));
    }

    TEST_F (ArrangeMenusTest, RepeatDuplicateAndDoubleLength)
    {
        add (Track::instrumentKind, "LEAD");
        // The section covers bars 0 to 16, which is the limit for repeating to the section's end.
        engine.sections.push_back ({ "DROP", 0, 16, 0, 0.0, 0.0 });
        struct Case
        {
            int id, start, len;
            const char* layout;
            const char* status;
        };
        // The command's number counts the original, the status counts the copies: repeat 4 adds 3.
        // Up to the section end, a clip of 2 at bar 4 fits again at 6, 8, 10, 12 and 14, five
        // copies. From 13 the first copy would cover 15 to 17 and pass 16, so none is made.
        const Case cases[] = {
            { ArrangeView::cmRepeat4, 0, 2, "0:2 2:2 4:2 6:2", "3 keer herhaald" },
            { ArrangeView::cmRepeat2, 3, 1, "3:1 4:1", "1 keer herhaald" },
            { ArrangeView::cmRepeat8, 0, 1, "0:1 1:1 2:1 3:1 4:1 5:1 6:1 7:1", "7 keer herhaald" },
            { ArrangeView::cmRepeatSection, 4, 2, "4:2 6:2 8:2 10:2 12:2 14:2", "5 keer herhaald" },
            { ArrangeView::cmRepeatSection, 20, 2, "20:2", "0 keer herhaald" }, // outside every section
            { ArrangeView::cmRepeatSection, 13, 2, "13:2", "0 keer herhaald" }, // runs past the section end
            { ArrangeView::cmDuplicate, 2, 3, "2:3 5:3", "" },
        };
        for (const auto& c : cases)
        {
            auto& clips = engine.tracks[0]->clips;
            // Back to one clip and no status, because the commands add to both lists.
            clips.clear();
            clips.push_back (noteClip (c.start, c.len));
            statuses.clear();
            view.applyClipMenu (0, 0, c.start + 0.5, c.id);
            // Sorted by start, so the case does not depend on where in the list the copies are
            // inserted.
            EXPECT_EQ (sortedLayout (0), c.layout) << c.id;
            EXPECT_EQ (statuses.joinIntoString ("|"), c.status) << c.id;
        }

        // A duplicate makes the copy current and wins over what lay behind it.
        auto& clips = engine.tracks[0]->clips;
        clips = { noteClip (0, 4), noteClip (4, 4) };
        view.applyClipMenu (0, 0, 1.0, ArrangeView::cmDuplicate);
        // The copy goes to the front of the list and so has index 0; the old clip at bar 4 was
        // fully covered and is gone.
        EXPECT_EQ (layout (0), "4:4 0:4");
        EXPECT_EQ (view.selectedClip, 0);

        // Doubling a note clip copies its notes one length later.
        clips = { noteClip (0, 4) };
        clips[0].notes.push_back ({ 1.0, 0.5, 60, 100 });
        view.applyClipMenu (0, 0, 1.0, ArrangeView::cmDoubleLength);
        ASSERT_EQ (clips.size(), 1u);
        EXPECT_EQ (clips[0].len, 8);
        ASSERT_EQ (clips[0].notes.size(), 2u);
        // Note starts count beats from the start of the clip. Four bars are 16 beats, so the copy
        // of the note at 1 starts at 17.
        EXPECT_DOUBLE_EQ (clips[0].notes[1].start, 17.0);
    }

    TEST_F (ArrangeMenusTest, SplitAtTheClickedBarOrInTheMiddle)
    {
        add (Track::audioKind, "LOOP");
        struct Case
        {
            double bar;
            const char* text;
            const char* layout;
        };
        // The clicked bar is rounded: 2.6 to 3, 1.4 to 1. A cut at the clip's start or end would
        // leave an empty half, so 0.3, 3.6 and the click before the clip fall back to the middle.
        // The text counts from one, so a cut at bar 3 reads "maat 4".
        const Case cases[] = {
            { 2.6, "20 Splitsen bij maat 4", "0:3 3:1" },
            { 0.3, "20 Splitsen in het midden", "0:2 2:2" },
            { 3.6, "20 Splitsen in het midden", "0:2 2:2" }, // rounds to the clip end
            { -0.5, "20 Splitsen in het midden", "0:2 2:2" },
            { 1.4, "20 Splitsen bij maat 2", "0:1 1:3" },
        };
        for (const auto& c : cases)
        {
            auto& clips = engine.tracks[0]->clips;
            clips = { fileClip (0, 4, "/x.wav") };
            // Build and apply get the same bar, so the promised cut and the real one are held
            // against each other.
            EXPECT_TRUE (items (view.buildClipMenu (0, 0, c.bar)).contains (c.text)) << c.bar;
            view.applyClipMenu (0, 0, c.bar, ArrangeView::cmSplit);
            EXPECT_EQ (layout (0), c.layout) << c.bar;
        }

        // The right half's offset follows the clip's own tempo when it has one, else the project's.
        auto& clips = engine.tracks[0]->clips;
        clips = { fileClip (0, 4, "/x.wav") };
        clips[0].srcBpm = 128.0;
        clips[0].offset = 0.5;
        view.applyClipMenu (0, 0, 1.0, ArrangeView::cmSplit);
        ASSERT_EQ (clips.size(), 2u);
        // The cut is one bar in. Four beats at 128 BPM last 240 / 128 = 1.875 s, so the right half
        // starts 2.375 s into the sample; without an own tempo the project's 120 BPM makes it 2 s.
        EXPECT_NEAR (clips[1].offset, 0.5 + 240.0 / 128.0, 1e-9);
        clips = { fileClip (0, 4, "/x.wav") };
        view.applyClipMenu (0, 0, 1.0, ArrangeView::cmSplit);
        EXPECT_NEAR (clips[1].offset, 240.0 / 120.0, 1e-9);

        // A 1-bar clip does not split.
        clips = { fileClip (0, 1, "/x.wav") };
        view.applyClipMenu (0, 0, 0.5, ArrangeView::cmSplit);
        EXPECT_EQ (layout (0), "0:1");
    }

    TEST_F (ArrangeMenusTest, AudioClipLevelsFadesAndLength)
    {
        add (Track::audioKind, "LOOP");
        auto& clips = engine.tracks[0]->clips;
        // A real file of ten seconds, because the length command further down needs its duration.
        const auto wav = writeWav ("ten.wav", 10.0, [] (double) { return 0.3f; });
        clips = { fileClip (0, 1, wav.getFullPathName()) };
        auto& c = clips[0];

        auto volume = [this] { return sub (view.buildClipMenu (0, 0, 0.0), "Volume van de clip"); };
        EXPECT_EQ (volume(), juce::StringArray ({ "30 -6 dB", "31 -3 dB", "32 0 dB [x]", "33 +3 dB", "34 +6 dB" }));
        // A gain of 0 matches none of the five levels, so no line is ticked.
        c.gain = 0.0f;
        EXPECT_EQ (volume().joinIntoString ("|").contains ("[x]"), false);
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmVolumeBase + 4);
        // The levels go up by 3 dB from -6, so the fifth is +6 dB: 10^(6/20) = 10^0.3, about
        // 1.995.
        EXPECT_NEAR (clips[0].gain, std::pow (10.0f, 0.3f), 1e-5);
        EXPECT_TRUE (volume()[4].endsWith ("[x]"));

        EXPECT_EQ (sub (view.buildClipMenu (0, 0, 0.0), "Fade in"),
                   juce::StringArray ({ "40 geen [x]", "41 1 tel", "42 1 maat/maten", "43 2 maat/maten", "44 4 maat/maten" }));
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmFadeInBase + 2);
        EXPECT_DOUBLE_EQ (clips[0].fadeIn, 4.0);
        // Fades are stored in beats, so the four bars asked for here would be 16. The clip has 4
        // beats, so 4 is stored, and the menu then ticks one bar instead of four.
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmFadeOutBase + 4);
        EXPECT_DOUBLE_EQ (clips[0].fadeOut, 4.0); // held to the 1-bar clip
        EXPECT_TRUE (sub (view.buildClipMenu (0, 0, 0.0), "Fade uit")[2].endsWith ("[x]"));

        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmLoop);
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmFit);
        EXPECT_TRUE (clips[0].loop);
        EXPECT_TRUE (clips[0].fit);

        // Length of the sample: 10 s at 120 BPM is 5 bars; from an offset of 1 s, 4.5 -> 5; at
        // the clip's own 150 BPM, 10 s is 6.25 -> 7 bars.
        struct Case
        {
            double offset, srcBpm;
            int len;
        };
        // What is left of the sample is rounded up to whole bars, with one bar as the least: 8 s
        // at 2 s a bar is 4, and the 0.01 s left after an offset of 9.99 still gives 1.
        for (const auto& k : { Case { 0.0, 0.0, 5 }, Case { 1.0, 0.0, 5 }, Case { 2.0, 0.0, 4 }, Case { 0.0, 150.0, 7 },
                               Case { 9.99, 0.0, 1 } })
        {
            clips[0].offset = k.offset;
            clips[0].srcBpm = k.srcBpm;
            // Reset so that the length from the case before cannot pass for a result of this one.
            clips[0].len = 1;
            view.applyClipMenu (0, 0, 0.0, ArrangeView::cmLengthOfSample);
            EXPECT_EQ (clips[0].len, k.len) << k.offset << " " << k.srcBpm;
        }
        clips[0].file = tempHome.home().getChildFile ("missing.wav").getFullPathName();
        // With no file to measure the command leaves the length as it is.
        clips[0].len = 3;
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmLengthOfSample);
        EXPECT_EQ (clips[0].len, 3);
    }

    TEST_F (ArrangeMenusTest, TempoFollowMeasuresTheSample)
    {
        add (Track::audioKind, "LOOP");
        const double beat = 60.0 / 128.0;
        // One beat at 128 BPM is 0.46875 s, and the level is up for the first 4 ms of each beat.
        // writeWav flips the sign every 20 frames, so a click is a short tone and not a constant
        // offset.
        const auto clicks = writeWav ("click128.wav", 12.0, [beat] (double t) { return std::fmod (t, beat) < 0.004 ? 0.9f : 0.0f; });
        const auto silent = writeWav ("silent.wav", 4.0, [] (double) { return 0.0f; });
        auto& clips = engine.tracks[0]->clips;
        clips = { fileClip (0, 4, clicks.getFullPathName()) };
        // Fit and tempo follow both decide the playback speed, so following the tempo has to
        // switch fit off; it starts on here to show that.
        clips[0].fit = true;

        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmTempo);
        EXPECT_NEAR (clips[0].srcBpm, 128.0, 0.5);
        EXPECT_FALSE (clips[0].fit);
        EXPECT_EQ (statuses.joinIntoString ("|"), "Sample " + zdaw::numText (clips[0].srcBpm, 2) + " BPM: speelt nu mee op het projecttempo");
        EXPECT_TRUE (has (items (view.buildClipMenu (0, 0, 0.0)),
                          "Volgt het tempo (sample " + zdaw::numText (clips[0].srcBpm, 2) + " BPM) - uitzetten"));
        // The command is a toggle: with a tempo stored it clears it, and 0 stands for not
        // following.
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmTempo);
        EXPECT_EQ (clips[0].srcBpm, 0.0);

        // A loop below the detection's range plays at its own tempo in a project at that tempo:
        // the octave nearest the project's tempo, not the folded 180 (half speed).
        const double slow = 60.0 / 90.0;
        const auto loop90 = writeWav ("click90.wav", 12.0, [slow] (double t) { return std::fmod (t, slow) < 0.004 ? 0.9f : 0.0f; });
        // The clicks can be taken as 90 or as 180 BPM. A project at 90 matches the first; at 174
        // the second is 6 away and the first 84, so 180 is stored.
        for (const auto& [project, expected] : { std::pair { 90.0, 90.0 }, std::pair { 174.0, 180.0 } })
        {
            statuses.clear();
            // The project tempo has to be in place before the command runs, as it decides the
            // octave.
            engine.bpm.store (project);
            clips = { fileClip (0, 4, loop90.getFullPathName()) };
            view.applyClipMenu (0, 0, 0.0, ArrangeView::cmTempo);
            EXPECT_NEAR (clips[0].srcBpm, expected, 0.5) << project;
            EXPECT_EQ (statuses.joinIntoString ("|"), "Sample " + zdaw::numText (clips[0].srcBpm, 2) + " BPM: speelt nu mee op het projecttempo");
        }

        // A silent file and a missing one end alike: the tempo stays 0, a status says that
        // measuring failed, and onChanged is not called because the clip is unchanged.
        for (const auto& file : { silent, tempHome.home().getChildFile ("gone.wav") })
        {
            statuses.clear();
            changes = 0;
            clips = { fileClip (0, 4, file.getFullPathName()) };
            view.applyClipMenu (0, 0, 0.0, ArrangeView::cmTempo);
            EXPECT_EQ (clips[0].srcBpm, 0.0);
            EXPECT_EQ (statuses.joinIntoString ("|"), "Kon het tempo van de sample niet meten");
            EXPECT_EQ (changes, 0);
        }
    }

    TEST_F (ArrangeMenusTest, NoteClipCommands)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::drumsKind, "DRUMS");
        auto& clips = engine.tracks[0]->clips;
        clips = { noteClip (0, 1) };
        // The notes are given as start, length, pitch and velocity. In C major 61 lies midway
        // between 60 and 62, and 66 between 65 and 67; both go to the lower neighbour.
        clips[0].notes = { { 0.0, 1.0, 61, 100 }, { 1.0, 1.0, 66, 100 } };

        // The note tools take the project key: C major around the mean pitch 63 gives root 60.
        view.currentScale = [] { return std::pair<int, std::vector<int>> { 0, { 0, 2, 4, 5, 7, 9, 11 } }; };
        view.applyClipMenu (0, 0, 0.0, zdaw::cliptools::menuBase + 16);
        EXPECT_EQ (clips[0].notes[0].pitch, 60);
        EXPECT_EQ (clips[0].notes[1].pitch, 65);
        // Without a key: A minor.
        view.currentScale = nullptr;
        // A minor has the same seven pitch classes as C major, so 66 goes to 65 here too.
        clips[0].notes = { { 0.0, 1.0, 66, 100 } };
        view.applyClipMenu (0, 0, 0.0, zdaw::cliptools::menuBase + 16);
        EXPECT_EQ (clips[0].notes[0].pitch, 65);

        juce::StringArray calls;
        view.onExportClipMidi = [&calls] (int t, int c) { calls.add ("midi " + juce::String (t) + ":" + juce::String (c)); };
        view.onRateClip = [&calls] (int t, int c, int r) { calls.add ("rate " + juce::String (t) + ":" + juce::String (c) + " " + juce::String (r)); };
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmExportMidi);
        // One callback serves both ratings: it gets the track and clip index and 1 for good or -1
        // for bad.
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmRateGood);
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmRateBad);
        EXPECT_EQ (calls.joinIntoString ("|"), "midi 0:0|rate 0:0 1|rate 0:0 -1");
        view.applyClipMenu (0, 0, 0.0, ArrangeView::cmClearNotes);
        EXPECT_TRUE (clips[0].notes.empty());

        // A 2-bar drum pattern becomes 32 steps of notes.
        auto& drums = engine.tracks[1]->clips;
        drums = { clip (0, 2) };
        view.applyClipMenu (1, 0, 0.0, ArrangeView::cmToNotes);
        EXPECT_TRUE (drums[0].noteClip);
        EXPECT_EQ (view.selectedClip, 0);
        // Starts count beats, so a clip of two bars ends at 8 and the last of its 32 steps starts
        // at 7.75.
        for (const auto& n : drums[0].notes)
            EXPECT_LT (n.start, 8.0);
    }

    TEST_F (ArrangeMenusTest, TransportAndLoopFromClipAndEmptyArea)
    {
        add (Track::instrumentKind, "LEAD");
        engine.tracks[0]->clips = { noteClip (6, 3) };
        view.applyClipMenu (0, 0, 7.0, ArrangeView::cmLoopClip);
        EXPECT_TRUE (engine.loop.load());
        EXPECT_EQ (engine.loopStart.load(), 6);
        // The loop's end is the first bar after the clip, 6 + 3 = 9.
        EXPECT_EQ (engine.loopEnd.load(), 9);
        view.applyClipMenu (0, 0, 7.0, ArrangeView::cmPlayClip);
        // Playing starts at the clip and not at the clicked bar 7: bar 6 times four beats is 24.
        EXPECT_DOUBLE_EQ (engine.position.load(), 24.0);
        EXPECT_TRUE (engine.playing.load());

        engine.playing = false;
        // With recording and count-in both on, the play command moves to bar 12, beat 48, but
        // leaves the start to the count-in: that is marked as pending while playing stays off.
        engine.recording = true;
        engine.countIn = true;
        view.applyEmptyMenu (0, 12, ArrangeView::emPlay);
        EXPECT_DOUBLE_EQ (engine.position.load(), 48.0);
        EXPECT_FALSE (engine.playing.load());
        EXPECT_TRUE (engine.countInPending.load());

        view.applyEmptyMenu (0, 20, ArrangeView::emLoop8);
        EXPECT_EQ (engine.loopStart.load(), 20);
        EXPECT_EQ (engine.loopEnd.load(), 28);
    }

    //==============================================================================
    TEST_F (ArrangeMenusTest, EmptyAreaMenuPerKind)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::audioKind, "LOOP");
        add (Track::videoKind, "VIDEO");
        add (Track::kickKind, "KICK");
        // The end of the menu for the four kinds below; what differs is the kind of clip a track
        // can take, which is listed in front of it.
        const juce::StringArray tail ({ "---", "> Loop vanaf hier", "9 Afspelen vanaf hier", "10 Nieuwe sectie hier..." });
        auto with = [&tail] (juce::StringArray first)
        {
            first.addArray (tail);
            return first.joinIntoString ("\n");
        };
        EXPECT_EQ (items (view.buildEmptyMenu (0, 3)).joinIntoString ("\n"),
                   with ({ "1 Nieuwe notenclip (piano roll)", "2 Nieuwe patroonclip (16 stappen)",
                           "5 Plakken hier  (klembord leeg) (off)" }));
        EXPECT_EQ (items (view.buildEmptyMenu (1, 3)).joinIntoString ("\n"),
                   with ({ "3 Sample hier laden...", "5 Plakken hier  (klembord leeg) (off)" }));
        EXPECT_EQ (items (view.buildEmptyMenu (2, 3)).joinIntoString ("\n"),
                   with ({ "4 Video hier laden...", "5 Plakken hier  (klembord leeg) (off)" }));
        // A kick track takes note clips but, unlike the instrument track, is offered no pattern
        // clip.
        EXPECT_EQ (items (view.buildEmptyMenu (3, 3)).joinIntoString ("\n"),
                   with ({ "1 Nieuwe notenclip (piano roll)", "5 Plakken hier  (klembord leeg) (off)" }));

        juce::StringArray calls;
        // Here pendingBar is the clicked bar, where the track menu used the engine's last bar.
        view.onPickSample = [&calls, this] (int t) { calls.add ("sample " + juce::String (t) + "@" + juce::String (view.pendingBar)); };
        view.onPickVideo = [&calls, this] (int t) { calls.add ("video " + juce::String (t) + "@" + juce::String (view.pendingBar)); };
        view.applyEmptyMenu (1, 7, ArrangeView::emSample);
        view.applyEmptyMenu (2, 9, ArrangeView::emVideo);
        EXPECT_EQ (calls.joinIntoString ("|"), "sample 1@7|video 2@9");

        // A new note clip wins over what lies there and is current; a pattern clip takes the
        // instrument's current slot.
        auto& lead = *engine.tracks[0];
        lead.clips = { clip (0, 8) };
        view.applyEmptyMenu (0, 2, ArrangeView::emNoteClip);
        // The new clip takes bars 2 to 6 out of the one from 0 to 8, which is left in two parts,
        // 0:2 and 6:2. It stands first in the list, hence index 0.
        EXPECT_EQ (layout (0), "2:4 0:2 6:2");
        EXPECT_TRUE (lead.clips[0].noteClip);
        EXPECT_EQ (view.selectedClip, 0);
        EXPECT_EQ (engine.liveTrack.load(), 0);

        // Chosen before the clip is made, because the new clip copies the slot number from the
        // instrument at that moment.
        lead.instrument->slots.selectSeqSlot (4);
        view.applyEmptyMenu (0, 12, ArrangeView::emPatternClip);
        EXPECT_EQ (lead.clips[0].start, 12);
        EXPECT_EQ (lead.clips[0].len, 4);
        EXPECT_EQ (lead.clips[0].slot, 4);
        EXPECT_FALSE (lead.clips[0].noteClip);

        // Pasted here once something was copied.
        view.applyClipMenu (0, 0, 12.0, ArrangeView::cmCopy);
        // Another track's menu offers the paste too, and its text has lost the "(klembord leeg)"
        // note.
        EXPECT_TRUE (items (view.buildEmptyMenu (3, 3)).contains ("5 Plakken hier"));
        view.applyEmptyMenu (0, 30, ArrangeView::emPaste);
        // The pasted clip keeps its length of 4 and takes the clicked bar 30 as its start; the
        // copied one stays at 12.
        EXPECT_TRUE (sortedLayout (0).endsWith ("12:4 30:4"));

        // The track menu's note clip lands on the play position's bar.
        engine.position = 4.0 * 17 + 2.0;
        // The position is 70 beats, bar 17 and a half. It is rounded down, so the clip starts at
        // bar 17.
        view.applyTrackMenu (3, ArrangeView::tmNewNoteClip);
        EXPECT_EQ (layout (3), "17:4");
    }
} // namespace
