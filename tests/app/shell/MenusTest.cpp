/*
 * Checks the menus of the running shell by their text, item states and effects. Most tests get a
 * component from start(), put the engine or settings in a known state, build a menu and flatten it
 * to strings, so order, ids, labels, greying and ticks are compared in one go. Choices are made by
 * calling menuItemSelected with an item id and a bar index, after which the test reads the engine,
 * the settings, the status text or the list of opened paths. A menu object is a picture of the
 * state at the moment it was built, so tests ask for a new one after a change.
 */
#include "ShellFixture.h"

using ztest::ShellTest;

namespace
{
    // A menu as lines: "id text" for items (with " [off]" when disabled and " [x]" when ticked),
    // "---" for separators, "# text" for section headers and "> text" for submenus.
    juce::StringArray lines (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        // The iterator is not recursive here: a submenu shows up as one "> " line and its contents
        // need a separate call on the result of submenu().
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            // Separators, headers and submenus are tested before plain items, because their lines
            // leave out the item id. An id only appears in the output for something the user can
            // choose.
            const auto& item = it.getItem();
            if (item.isSeparator)
                out.add ("---");
            else if (item.isSectionHeader)
                out.add ("# " + item.text);
            else if (item.subMenu != nullptr)
                out.add ("> " + item.text + (item.isEnabled ? "" : " [off]"));
            else
                out.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " [off]")
                         + (item.isTicked ? " [x]" : ""));
        }
        return out;
    }

    // Searches submenus too, and skips entries that merely open one. The pointer refers to an item
    // inside the given menu, so it may be used only while that menu lives; a temporary menu lasts
    // until the end of the full expression.
    const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id && it.getItem().subMenu == nullptr)
                return &it.getItem();
        return nullptr;
    }

    // A missing id counts as not enabled, so a true result also proves that the item is in the
    // menu.
    bool enabled (const juce::PopupMenu& menu, int id)
    {
        const auto* item = find (menu, id);
        return item != nullptr && item->isEnabled;
    }

    // As with enabled(), a missing id gives false, so a true result proves both presence and tick.
    bool ticked (const juce::PopupMenu& menu, int id)
    {
        const auto* item = find (menu, id);
        return item != nullptr && item->isTicked;
    }

    // Returns a copy, because callers mostly pass a temporary menu whose submenus die with it.
    // Only the top level is searched and the first match on the start of the text wins, so "Taal"
    // finds "Taal / Language". Without a match the test is marked as failed but runs on with an
    // empty menu.
    juce::PopupMenu submenu (const juce::PopupMenu& menu, const juce::String& prefix)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().subMenu != nullptr && it.getItem().text.startsWith (prefix))
                return *it.getItem().subMenu;
        ADD_FAILURE() << "no submenu " << prefix;
        return {};
    }

    // Start and length are in bars, note positions in beats from the start of the clip. With four
    // beats to a bar the second note falls one beat into the last bar: a clip of 5 bars gets it at
    // (5 - 1) * 4 + 1 = 17. That puts a note in the first and in the last part when a longer clip
    // is cut.
    zdaw::Clip clipAt (int start, int len)
    {
        zdaw::Clip c;
        c.start = start;
        c.len = len;
        c.noteClip = true;
        c.notes.push_back ({ 0.0, 1.0, 60, 100 });
        c.notes.push_back ({ (double) (len - 1) * 4.0 + 1.0, 1.0, 64, 100 });
        return c;
    }
}

TEST_F (ShellTest, TheBarNamesAreTranslatedAndALanguageChangeIsSavedAndReported)
{
    auto& m = start();
    EXPECT_EQ (m.getMenuBarNames().joinIntoString ("|"), "Bestand|Bewerken|Spoor|Transport|Beeld|Opties|Help");
    // The language names are spelled in their own language and hold non-ASCII letters, hence the
    // explicit UTF-8 conversion.
    EXPECT_EQ (lines (submenu (m.getMenuForIndex (5, {}), "Taal")).joinIntoString ("|"),
               juce::String::fromUTF8 ("660 Nederlands [x]|661 English|662 Deutsch|663 Italiano|664 Français|665 Español"));

    m.menuItemSelected (661, 5);
    // The language number is the item id minus 660, so 661 gives 1.
    EXPECT_EQ (zdaw::uiLang(), 1);
    EXPECT_EQ (m.getMenuBarNames()[0], zdaw::TR ("Bestand"));
    // The comparison with TR alone would also pass if the language had not changed, since TR would
    // then give back the same Dutch word. This line proves that the text really differs.
    EXPECT_NE (m.getMenuBarNames()[0], "Bestand");
    EXPECT_EQ (m.statusText, zdaw::TR ("Taal") + ": English  -  " + zdaw::TR ("sommige vensters veranderen pas na opnieuw openen"));
    EXPECT_FALSE (m.statusText.contains ("Taal:"));
    EXPECT_TRUE (ticked (m.getMenuForIndex (5, {}), 661));
    // Reads the file on disk and not the settings in memory, so the choice must have been written
    // at once.
    EXPECT_TRUE (zdaw::Settings::file().loadFileAsString().contains ("lang=\"1\""));
    // The about item is the one translated while the menu is built.
    EXPECT_EQ (lines (m.getMenuForIndex (6, {}))[3], "703 " + zdaw::TR ("Over ZavoStudio") + " 0.99.9");
    // The bar has seven names, index 0 to 6. Index 7 is the first one past the end and must give
    // an empty menu.
    EXPECT_TRUE (m.getMenuForIndex (7, {}).getNumItems() == 0);
}

TEST_F (ShellTest, TheFileMenuListsItsItemsInOrderAndGreysTheLoopExportWithoutALoop)
{
    auto& m = start();
    // An empty list greys the submenu with recent projects, which the expected text below relies
    // on.
    m.settings.recent.clear();
    // The loop export needs both the loop switch on and an end after the start; 9 to 13 meets
    // that.
    m.engine.loop.store (true);
    m.engine.loopStart.store (9);
    m.engine.loopEnd.store (13);
    const juce::StringArray expected {
        "101 Nieuw project (demo)   Ctrl+N", "102 Leeg project", "> Nieuw van sjabloon", "103 Openen...   Ctrl+O",
        "> Recente projecten [off]", "104 Opslaan   Ctrl+S", "105 Opslaan als...", "---",
        "106 Exporteren naar WAV   Ctrl+E", "112 Master voor YouTube / Spotify (-14 LUFS)",
        "113 Master voor de club (-9 LUFS)", "114 YouTube-video maken (MP4, -14 LUFS)...",
        "116 MIDI-bestand importeren...", "115 Naar Rekordbox / Engine DJ (club master + cues)",
        "117 Alleen de loop exporteren (WAV)", "---", "118 Exporteren als FLAC (verliesloos, kleiner)",
        "119 Hele project als MIDI-bestand (FL Studio, Ableton, Cubase...)",
        "120 Naar andere DAW: DAWproject (Bitwig, Studio One, Cubase) met stems + MIDI", "107 Stems exporteren",
        "108 Naar DaVinci Resolve", "---", "109 Projectmap openen", "110 Exportmap openen", "---", "111 Afsluiten"
    };
    EXPECT_EQ (lines (m.getMenuForIndex (0, {})), expected);

    m.engine.loopEnd.store (9);   // loop 9 to 9
    EXPECT_FALSE (enabled (m.getMenuForIndex (0, {}), 117));
    // The range is made valid again first, so that only the loop switch can be what greys the
    // item.
    m.engine.loopEnd.store (13);
    m.engine.loop.store (false);
    EXPECT_FALSE (enabled (m.getMenuForIndex (0, {}), 117));

    // The folders and the quit request go out through their own paths.
    int quits = 0;
    // The quit request is replaced by a counter, so choosing the item does not end the test run.
    m.requestQuit = [&quits] { ++quits; };
    m.menuItemSelected (109, 0);
    m.menuItemSelected (110, 0);
    m.menuItemSelected (111, 0);
    EXPECT_EQ (opened.joinIntoString ("|"), zdaw::Settings::projectFolder().getFullPathName() + "|"
                                                + zdaw::Settings::exportFolder().getFullPathName());
    EXPECT_EQ (quits, 1);
}

TEST_F (ShellTest, OwnTemplatesFollowTheBuiltInOnesUpToForty)
{
    auto& m = start();
    // Builds the menu again on each call, so files added to the folder later on are seen.
    auto templates = [&m] { return lines (submenu (m.getMenuForIndex (0, {}), "Nieuw van sjabloon")); };
    juce::StringArray builtIn { "800 UPTEMPO",    "801 TERRORCORE", "802 GABBER",      "803 FRENCHCORE",
                                "804 HARDSTYLE",  "805 RAWSTYLE",   "806 HARDTECHNO",  "807 SCHRANZ",
                                "808 TECHNO",     "809 ACID TECHNO", "810 HARD TRANCE" };
    // Without own templates there is no header for them: one separator and the save item follow
    // the built-in list directly.
    auto expected = builtIn;
    expected.addArray ({ "---", "899 Huidig project opslaan als sjabloon..." });
    EXPECT_EQ (templates(), expected);

    const auto folder = zdaw::MainComponent::templateFolder();
    ASSERT_TRUE (folder.createDirectory());
    // Five files more than the menu may show, to reach the limit. The two digits keep the names
    // equally long.
    for (int i = 0; i < 45; ++i)
        ASSERT_TRUE (folder.getChildFile ("Eigen " + juce::String (i).paddedLeft ('0', 2) + ".zavodaw").replaceWithText ("x"));
    // Two things that must be left out: a file with another extension, and a folder whose name
    // does end in the right one.
    folder.getChildFile ("notities.txt").replaceWithText ("geen sjabloon");
    folder.getChildFile ("map.zavodaw").createDirectory();

    const auto shown = templates();
    // Eleven built-in items, a separator and a header, forty own templates, then a separator and
    // the save item: 55 lines, with the last at index 54.
    ASSERT_EQ (shown.size(), 11 + 2 + 40 + 2);
    EXPECT_EQ (shown[11], "---");
    EXPECT_EQ (shown[12], "# Eigen sjablonen");
    EXPECT_TRUE (shown[13].startsWith ("850 Eigen "));
    EXPECT_TRUE (shown[52].startsWith ("889 Eigen "));
    EXPECT_FALSE (shown.joinIntoString ("|").contains ("notities"));
    EXPECT_FALSE (shown.joinIntoString ("|").contains (" map"));
    EXPECT_EQ (shown[54], "899 Huidig project opslaan als sjabloon...");
}

TEST_F (ShellTest, ARecentProjectOpensWithAFreshHistoryAndAMissingOneIsReported)
{
    const auto file = writeProject ("Oud lied", 140.0);
    auto& m = start();
    const auto missing = home().getChildFile ("weg.zavodaw");
    // Item ids follow the place in this list: 150 is the missing file and 151 the one that exists.
    m.settings.recent = { missing.getFullPathName(), file.getFullPathName() };
    EXPECT_EQ (lines (submenu (m.getMenuForIndex (0, {}), "Recente projecten")),
               juce::StringArray ({ "150 weg", "151 Oud lied" }));

    // Leaves a mark in the current project and takes a snapshot, so the test can see that a failed
    // open keeps the project, and that a successful one drops the old history.
    m.engine.tracks[0]->name = "EERST";
    m.takeSnapshot (false);
    m.menuItemSelected (150, 0);
    EXPECT_EQ (m.statusText, "Niet gevonden: " + missing.getFullPathName());
    EXPECT_EQ (m.engine.tracks[0]->name, "EERST");
    // A file that cannot be found stays in the recent list.
    EXPECT_EQ (m.settings.recent.size(), 2);

    m.menuItemSelected (151, 0);
    EXPECT_EQ (m.statusText, "Geopend: Oud lied.zavodaw");
    EXPECT_EQ (m.engine.projectName, "Oud lied");
    // The opened project moves to the front, ahead of the missing one that stood there.
    EXPECT_EQ (m.settings.recent[0], file.getFullPathName());
    EXPECT_EQ (m.settings.lastProject, file.getFullPathName());
    EXPECT_TRUE (m.undoStack.empty());
    // The snapshot to compare with is now the loaded project itself, so a later edit is measured
    // against that and not against the project before it.
    EXPECT_EQ (m.lastSnapshot, m.projectText());
}

TEST_F (ShellTest, TheEditMenuFollowsTheHistoryAndTheSelectedClip)
{
    auto& m = start();
    // -1 means that no clip is selected, which greys the three clip items.
    m.arrange.selectedClip = -1;
    const juce::StringArray fresh { "201 Ongedaan maken   Ctrl+Z [off]", "202 Opnieuw   Ctrl+Y [off]", "---",
                                    "203 Clip verwijderen   Delete [off]", "204 Clip dupliceren (erachter) [off]",
                                    "205 Clip splitsen in het midden [off]", "---", "206 Projectnaam wijzigen..." };
    EXPECT_EQ (lines (m.getMenuForIndex (1, {})), fresh);

    // Undo is offered while the first edit's snapshot is only scheduled.
    m.engine.tracks[0]->name = "EDIT";
    m.scheduleSnapshot();
    EXPECT_TRUE (enabled (m.getMenuForIndex (1, {}), 201));
    // The pending edit is the only step, so taking it back leaves nothing more to undo and one
    // thing to redo.
    m.menuItemSelected (201, 1);
    EXPECT_TRUE (enabled (m.getMenuForIndex (1, {}), 202));
    EXPECT_FALSE (enabled (m.getMenuForIndex (1, {}), 201));

    m.arrange.selectedClip = 0;
    for (int id : { 203, 204, 205 })
        EXPECT_TRUE (enabled (m.getMenuForIndex (1, {}), id)) << id;
}

TEST_F (ShellTest, SplitAndDuplicateTheSelectedClip)
{
    auto& m = start();
    auto& track = *m.engine.tracks[0];
    track.clips = { clipAt (9, 4) };
    // The selected clip is an index into the clips of the live track, so both are set together.
    m.engine.liveTrack.store (0);
    m.arrange.selectedClip = 0;
    m.menuItemSelected (204, 1);
    ASSERT_EQ (track.clips.size(), 2u);
    // The copy begins where the original ends: 9 + 4 = bar 13.
    EXPECT_EQ (track.clips[1].start, 13);
    EXPECT_EQ (track.clips[1].len, 4);
    EXPECT_EQ (track.clips[1].notes.size(), 2u);
    // The selection stays on the original and does not jump to the copy.
    EXPECT_EQ (m.arrange.selectedClip, 0);
    // A value above zero means that a snapshot is scheduled, and with it an undo step.
    EXPECT_GT (m.snapshotDue, 0.0);

    // Five bars split into two and three, the notes cut to each part.
    track.clips = { clipAt (3, 5) };
    m.menuItemSelected (205, 1);
    ASSERT_EQ (track.clips.size(), 2u);
    EXPECT_EQ (track.clips[0].start, 3);
    // Half of five bars is rounded down to two. The first part covers beats 0 to 8 and keeps the
    // note at 0; the second starts at bar 3 + 2 = 5 and takes the note at 17, which becomes 17 - 8
    // = 9 there.
    EXPECT_EQ (track.clips[0].len, 2);
    EXPECT_EQ (track.clips[1].start, 5);
    EXPECT_EQ (track.clips[1].len, 3);
    ASSERT_EQ (track.clips[0].notes.size(), 1u);
    ASSERT_EQ (track.clips[1].notes.size(), 1u);
    EXPECT_DOUBLE_EQ (track.clips[1].notes[0].start, 9.0);   // beat 17 of the clip, 8 into the second part

    // One bar stays whole; without a selected clip nothing happens.
    track.clips = { clipAt (3, 1) };
    m.menuItemSelected (205, 1);
    EXPECT_EQ (track.clips.size(), 1u);
    // Index 4 is past the single clip in the track. Both actions must leave the clips alone and
    // not read outside the list.
    m.arrange.selectedClip = 4;
    m.menuItemSelected (204, 1);
    m.menuItemSelected (205, 1);
    EXPECT_EQ (track.clips.size(), 1u);
}

TEST_F (ShellTest, TheTrackMenuFollowsTheSelectedTrack)
{
    auto& m = start();
    auto menu = [&m] { return m.getMenuForIndex (2, {}); };
    // The first track cannot go up, so only "omlaag" is available. Further on, the third and last
    // track gives the reverse.
    m.engine.liveTrack.store (0);
    const juce::StringArray first { "301 Nieuw synth-spoor (ZavoVST)", "302 Nieuw drumspoor (ZavoDrums)",
                                    "303 Nieuwe ZavoKick", "304 Nieuw audiospoor...", "305 Nieuw videospoor...",
                                    "306 VST3-instrument...", "---", "307 Instrument / plugin openen",
                                    "308 Spoor omhoog [off]", "309 Spoor omlaag", "311 Renderen naar audio (bounce)",
                                    "---", "310 Spoor verwijderen: " + m.engine.tracks[0]->name };
    EXPECT_EQ (lines (menu()), first);

    m.engine.liveTrack.store (2);
    EXPECT_TRUE (enabled (menu(), 308));
    EXPECT_FALSE (enabled (menu(), 309));

    // Move up: the track and the selection go one up, as one undo step.
    const auto* moved = m.engine.tracks[2].get();
    // The test follows the track object by its address, so a move must reorder the existing tracks
    // and not make new ones. The live track index has to move along, or another track would become
    // selected.
    m.menuItemSelected (308, 2);
    EXPECT_EQ (m.engine.tracks[1].get(), moved);
    EXPECT_EQ (m.engine.liveTrack.load(), 1);
    EXPECT_GT (m.snapshotDue, 0.0);
    m.menuItemSelected (309, 2);
    EXPECT_EQ (m.engine.tracks[2].get(), moved);
    EXPECT_EQ (m.engine.liveTrack.load(), 2);

    // Audio and video tracks cannot be bounced.
    m.menuItemSelected (304, 2);
    ASSERT_EQ (m.engine.tracks.size(), 4u);
    // The number in the name is the track count after adding, here 3 + 1. The new track is also
    // selected at once, which the check on its menu below depends on.
    EXPECT_EQ (m.engine.tracks[3]->name, "AUDIO 4");
    EXPECT_EQ (m.engine.tracks[3]->kind, zdaw::Track::audioKind);
    EXPECT_EQ (m.engine.liveTrack.load(), 3);
    EXPECT_FALSE (enabled (menu(), 311));
    m.menuItemSelected (305, 2);
    EXPECT_EQ (m.engine.tracks[4]->name, "VIDEO");
    EXPECT_EQ (m.engine.tracks[4]->kind, zdaw::Track::videoKind);
    EXPECT_FALSE (enabled (menu(), 311));

    // No track: every track item is greyed and the delete item names none.
    m.engine.clear();
    const auto none = lines (menu());
    // These are the lines of items 307, 308, 309 and 311, in the order of the full list above.
    for (int i : { 7, 8, 9, 10 })
        EXPECT_TRUE (none[i].endsWith ("[off]")) << none[i];
    EXPECT_EQ (none[12], "310 Spoor verwijderen [off]");
}

TEST_F (ShellTest, TransportItemsWriteTheEnginesFlags)
{
    auto& m = start();
    auto& e = m.engine;
    // Sets each flag that the menu shows, so the ticks below do not depend on the state after
    // starting.
    e.playing.store (false);
    e.recording.store (false);
    e.metronome.store (false);
    e.countIn.store (true);
    e.loop.store (true);
    const juce::StringArray stopped { "401 Play   Spatie", "402 Naar het begin   Home", "403 Loop aan/uit   L [x]",
                                      "404 Opnemen (REC)   R", "405 Tap tempo   T", "---", "406 Metronoom   K",
                                      "407 Aftellen bij opnemen (1 maat) [x]" };
    EXPECT_EQ (lines (m.getMenuForIndex (3, {})), stopped);

    m.menuItemSelected (401, 3);
    EXPECT_TRUE (e.playing.load());
    EXPECT_EQ (lines (m.getMenuForIndex (3, {}))[0], "401 Stop   Spatie");
    e.loopStart.store (9);
    e.position.store (50.0);
    m.menuItemSelected (402, 3);
    // With the loop on, "begin" is the start of the loop. Bars count from 1 and the position is in
    // beats, so bar 9 gives (9 - 1) * 4 = 36. Playback goes on from there.
    EXPECT_DOUBLE_EQ (e.position.load(), 36.0);
    EXPECT_TRUE (e.playing.load());
    m.menuItemSelected (401, 3);
    EXPECT_FALSE (e.playing.load());

    // Armed with count-in: play asks for the count-in instead.
    m.menuItemSelected (404, 3);
    EXPECT_TRUE (e.recording.load());
    m.menuItemSelected (401, 3);
    EXPECT_FALSE (e.playing.load());
    EXPECT_TRUE (e.countInPending.load());

    // Loop off, metronome on, count-in off. The loop must be switched off before the jump with
    // 402, which then goes to beat 0 instead of the loop start.
    m.menuItemSelected (403, 3);
    m.menuItemSelected (406, 3);
    m.menuItemSelected (407, 3);
    m.menuItemSelected (402, 3);
    EXPECT_DOUBLE_EQ (e.position.load(), 0.0);
    const auto menu = m.getMenuForIndex (3, {});
    EXPECT_FALSE (ticked (menu, 403));
    EXPECT_TRUE (ticked (menu, 404));
    EXPECT_TRUE (ticked (menu, 406));
    // The click button in the window must follow the metronome when it is switched from the menu.
    EXPECT_TRUE (m.clickButton.lit);
    EXPECT_FALSE (ticked (menu, 407));
}

TEST_F (ShellTest, TheViewMenuTicksThePageAndTheBrowserTab)
{
    auto& m = start();
    const juce::StringArray arrange { "501 Arrange [x]", "502 Mixer", "503 Session (live)", "511 ZAVO MASTER (AI masteren)",
                                      "510 ZAVO AI (track laten maken)", "504 Sorvantix", "---", "505 Groot videoscherm",
                                      "---", "506 Browser: instrumenten [x]", "507 Browser: bestanden",
                                      "508 Browser: plugins" };
    EXPECT_EQ (lines (m.getMenuForIndex (4, {})), arrange);
    struct Case
    {
        int id, view;
    };
    // Each row gives an item id and the page it must open. Id 509 is not in the menu but is still
    // handled and leads to page 0; it follows page 5, so that a change is visible.
    for (const auto c : { Case { 502, 1 }, Case { 503, 3 }, Case { 511, 6 }, Case { 510, 5 }, Case { 509, 0 }, Case { 501, 0 } })
    {
        m.menuItemSelected (c.id, 4);
        EXPECT_EQ (m.view, c.view) << c.id;
        // No tick can be checked for 509, because the menu has no such item.
        if (c.id != 509)
        {
            EXPECT_TRUE (ticked (m.getMenuForIndex (4, {}), c.id)) << c.id;
        }
    }
    m.menuItemSelected (507, 4);
    EXPECT_EQ (m.browserTab, 1);
    EXPECT_TRUE (ticked (m.getMenuForIndex (4, {}), 507));
    // The browser tabs exclude each other: choosing one takes the tick from the other.
    EXPECT_FALSE (ticked (m.getMenuForIndex (4, {}), 506));
}

TEST_F (ShellTest, TheOptionsMenuListsThirtyMidiOutputsAndItsSwitchesSaveTheSettings)
{
    auto& m = start();
    // Replaces the ports of this computer with 35 made-up ones, which makes the list predictable
    // and longer than the thirty the menu shows.
    m.midiOutputs = [] {
        juce::Array<juce::MidiDeviceInfo> list;
        for (int i = 0; i < 35; ++i)
            list.add ({ "Synth " + juce::String (i), "id-" + juce::String (i) });
        return list;
    };
    const auto menu = m.getMenuForIndex (5, {});
    const auto shown = lines (menu);
    const juce::StringArray expected { "601 Instellingen...", "602 Audio & MIDI...", "603 Resolume (LED-schermen)...",
                                       "604 Samplemap toevoegen...", "605 VST3-map toevoegen...", "606 VST3-plugins scannen",
                                       "607 Controller / MIDI learn (Denon, Pioneer ...)...", "---",
                                       "> MIDI-uit (klok / hardware synth)",
                                       "618 MIDI-klok sturen (andere DAW / drumcomputer / Prime volgt ZavoStudio) [off]",
                                       "619 MIDI-klok volgen (ZavoStudio volgt tempo + start/stop van buiten)", "---",
                                       "617 Stil als ZavoStudio niet in gebruik is (aanbevolen) [x]",
                                       "616 ZavoVST-instellingen vergelijken (ZavoStudio en de losse plugin)",
                                       "> Taal / Language" };
    EXPECT_EQ (shown, expected);
    const auto outs = lines (submenu (menu, "MIDI-uit"));
    // The item for no port plus thirty ports. Ids run from 621 for the first port, so the last one
    // shown is 621 + 29 = 650.
    ASSERT_EQ (outs.size(), 31);
    EXPECT_EQ (outs[0], "620 Geen [x]");
    EXPECT_EQ (outs[1], "621 Synth 0");
    EXPECT_EQ (outs[30], "650 Synth 29");

    // No such port here: the engine opens nothing, the choice is kept and reported.
    m.menuItemSelected (623, 5);
    // Id 623 is port 623 - 621 = 2. The settings keep the identifier of the port and not its
    // visible name.
    EXPECT_EQ (m.settings.midiOut, "id-2");
    EXPECT_TRUE (zdaw::Settings::file().loadFileAsString().contains ("id-2"));
    EXPECT_EQ (m.statusText, "MIDI-uit: " + m.engine.midiOutName());
    m.menuItemSelected (659, 5);   // beyond the list: closes
    EXPECT_EQ (m.settings.midiOut, "");
    EXPECT_EQ (m.statusText, "MIDI-uit: geen");

    struct Case
    {
        int id;
        // A function and not a stored value, because the flag is read again before and after each
        // switch.
        std::function<bool()> flag;
        const char* setting;
        juce::String on, off;
    };
    const Case cases[] = {
        { 618, [&m] { return m.engine.clockOut.load(); }, "clockOut", "MIDI-klok gaat naar ", "MIDI-klok uit" },
        { 619, [&m] { return m.engine.clockIn.load(); }, "clockIn",
          "ZavoStudio volgt de MIDI-klok van buiten (tempo, start, stop)", "MIDI-klok volgen uit" },
        { 617, [&m] { return m.engine.idleStop.load(); }, "idleSilent",
          "ZavoStudio is stil zodra er een paar seconden niets gebeurt", "Stil-als-niet-in-gebruik staat uit" },
    };
    for (const auto& c : cases)
    {
        // Two rounds switch the option over and back, so both messages are checked whatever the
        // starting state was.
        for (int round = 0; round < 2; ++round)
        {
            const bool was = c.flag();
            // This calls the handler directly, so the clock output can be switched here although
            // its menu item is grey without a port.
            m.menuItemSelected (c.id, 5);
            EXPECT_NE (c.flag(), was) << c.id;
            EXPECT_EQ (m.statusText, c.flag() ? c.on : c.off) << c.id;
            // Loads a new settings object from disk, which shows that the switch was saved and not
            // only changed in memory.
            zdaw::Settings stored;
            stored.load();
            const bool saved = juce::String (c.setting) == "clockOut" ? stored.clockOut
                               : juce::String (c.setting) == "clockIn" ? stored.clockIn
                                                                        : stored.idleSilent;
            EXPECT_EQ (saved, c.flag()) << c.id;
            EXPECT_EQ (ticked (m.getMenuForIndex (5, {}), c.id), c.flag()) << c.id;
        }
    }
}

TEST_F (ShellTest, HelpItemsOpenTheReadMeAndTheLogThroughTheShell)
{
    auto& m = start();
    EXPECT_EQ (lines (m.getMenuForIndex (6, {})),
               juce::StringArray ({ "704 Handleiding + advies voor dit project   F1", "701 Snelle uitleg (LEESMIJ)",
                                    "702 Logboek openen", "703 Over ZavoStudio 0.99.9" }));
    const auto readMe = zdaw::MainComponent::readMeFile();
    // Starts without the file, so the first choice must give the message and open nothing.
    readMe.deleteFile();
    m.menuItemSelected (701, 6);
    EXPECT_EQ (m.statusText, "LEESMIJ.txt staat naast ZavoStudio.exe in de zip");
    EXPECT_TRUE (opened.isEmpty());
    ASSERT_TRUE (readMe.replaceWithText ("uitleg"));
    m.menuItemSelected (701, 6);
    m.menuItemSelected (702, 6);
    // Removed before the comparison, so that it is not left behind when that fails. Only the
    // recorded paths are compared, so the file is no longer needed.
    readMe.deleteFile();
    EXPECT_EQ (opened.joinIntoString ("|"),
               readMe.getFullPathName() + "|" + zdaw::Settings::folder().getChildFile ("zavostudio-log.txt").getFullPathName());
    m.menuItemSelected (704, 6);
    EXPECT_EQ (m.view, 7);
    EXPECT_TRUE (ticked (m.getMenuForIndex (6, {}), 704));
    EXPECT_EQ (m.aboutMessage(), "ZavoStudio - de DAW rond ZavoVST.\n"
                                 "Met het ingebouwde instrument ZavoVST en de live-module Sorvantix.\nProjecten: "
                                     + zdaw::Settings::projectFolder().getFullPathName());
}

TEST_F (ShellTest, TheProjectMenuSetsTheCutGridRenamesAndEmptiesWithoutAnUndoStep)
{
    auto& m = start();
    // A marker every 4 bars puts the tick on item 23 in the submenu below.
    m.engine.markerEveryBars.store (4);
    const juce::StringArray expected { "# ZavoStudio 0.99.9", "1 Nieuw project (demo)", "2 Openen...   Ctrl+O",
                                       "3 Opslaan   Ctrl+S", "4 Opslaan als...", "---", "5 Exporteren naar WAV",
                                       "10 Stems exporteren (elk spoor apart)",
                                       "11 Naar DaVinci Resolve (mix + stems + markers)",
                                       "12 Resolume (LED-schermen) instellen...", "> Resolve: knip-raster",
                                       "6 Projectnaam wijzigen...", "7 Leeg project", "---", "8 Instellingen...",
                                       "9 Exportmap openen" };
    EXPECT_EQ (lines (m.projectMenu()), expected);
    EXPECT_EQ (lines (submenu (m.projectMenu(), "Resolve")),
               juce::StringArray ({ "20 Geen knip-raster", "21 Marker elke 1 maat", "22 Marker elke 2 maten",
                                    "23 Marker elke 4 maten [x]", "24 Marker elke 8 maten", "25 Marker elke 16 maten" }));
    // Id 20 switches the grid off; from 21 on the distance doubles with each id, so 25 gives 16
    // bars. The three cases take the off item and both ends of the range.
    for (const auto& [id, bars] : { std::pair { 20, 0 }, std::pair { 25, 16 }, std::pair { 21, 1 } })
    {
        m.projectMenuSelected (id);
        EXPECT_EQ (m.engine.markerEveryBars.load(), bars);
        EXPECT_TRUE (ticked (m.projectMenu(), id));
    }

    // Spaces and line breaks around the name are removed, those inside it are kept.
    m.renameProject ("  Nacht mix \n");
    EXPECT_EQ (m.engine.projectName, "Nacht mix");
    // Zero means that no snapshot is scheduled, so renaming makes no undo step.
    EXPECT_EQ (m.snapshotDue, 0.0);

    // Gives the project a file first, so the test can see that emptying it also lets go of that
    // file.
    m.engine.projectFile = home().getChildFile ("x.zavodaw");
    m.projectMenuSelected (7);
    EXPECT_TRUE (m.engine.tracks.empty());
    EXPECT_EQ (m.engine.projectName, "Nieuw project");
    EXPECT_EQ (m.engine.projectFile, juce::File());
    EXPECT_EQ (m.snapshotDue, 0.0);
    m.projectMenuSelected (9);
    // This menu has its own short ids with their own handler: 9 opens the export folder here,
    // where the menu bar uses 110.
    EXPECT_EQ (opened, juce::StringArray (zdaw::Settings::exportFolder().getFullPathName()));
}

// The same action as item 7 of the project menu, but through the bar it does schedule a snapshot.
TEST_F (ShellTest, AnEmptyProjectFromTheBarIsOneUndoStep)
{
    auto& m = start();
    const auto demo = m.projectText();
    // Playback runs beforehand, so the test can see that emptying the project stops it.
    m.engine.playing.store (true);
    m.menuItemSelected (102, 0);
    EXPECT_TRUE (m.engine.tracks.empty());
    EXPECT_FALSE (m.engine.playing.load());
    EXPECT_EQ (m.engine.projectName, "Nieuw project");
    EXPECT_GT (m.snapshotDue, 0.0);
    // The snapshot is still only scheduled at this point. One undo must bring back everything that
    // the project text holds, tracks as well as name.
    m.undo();
    EXPECT_EQ (m.projectText(), demo);
}
