/*
 * Checks how the arrangement view edits song sections: the menu it builds for a bar, what menu
 * choices do to clips, loop, transport and tempo, and how typed dialog fields are cleaned up.
 * Tests put sections straight into the engine, call the view with a bar or with a section's start
 * and name, and read the result back as short text. Sections, clips and loop count in bars; the
 * play position and the tempo map count in beats, four to a bar.
 */
#include "tests/editors/ui/ArrangeFixture.h"

namespace
{
    using zdaw::ArrangeView;

    class ArrangeSectionsTest : public ztest::RecordingArrangeTest
    {
    protected:
        // Appends without sorting or rebuilding the tempo map, so the order of calls decides each
        // section's index. The returned reference points into the engine's list; use it before
        // another section is added.
        zdaw::Section& section (const juce::String& name, int start, int len, double bpm = 0.0,
                                double end = 0.0)
        {
            zdaw::Section s;
            s.name = name;
            s.start = start;
            s.len = len;
            s.bpm = bpm;
            s.bpmEnd = end;
            engine.sections.push_back (s);
            return engine.sections.back();
        }

        juce::String sectionsText() const
        {
            juce::StringArray parts;
            for (const auto& s : engine.sections)
                parts.add (s.name + "@" + juce::String (s.start) + ":" + juce::String (s.len));
            return parts.joinIntoString (" ");
        }

        // Flattens one menu level to text. The iterator does not descend into submenus, so each
        // shows as a single line; whether an item is enabled is not part of the text.
        static juce::StringArray items (const juce::PopupMenu& menu)
        {
            juce::StringArray out;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSeparator)
                    out.add ("---");
                else if (item.subMenu != nullptr)
                    out.add ("> " + item.text);
                else
                    out.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : ""));
            }
            return out;
        }
    };

    TEST_F (ArrangeSectionsTest, MenuOffersOnlyANewSectionWhereNoneLies)
    {
        section ("DROP", 8, 8, 140.0);
        EXPECT_EQ (items (view.buildSectionMenu (2.5)), juce::StringArray ({"1 Nieuwe sectie hier..."}));
        const auto full = items (view.buildSectionMenu (9.0));
        EXPECT_EQ (full, juce::StringArray ({"1 Nieuwe sectie hier...", "> Kleur", "2 Loop op deze sectie",
                                             "3 Afspelen vanaf deze sectie", "---", "4 Naam wijzigen...",
                                             "5 Tempo van deze sectie...  (140)",
                                             "6 Tempo terug naar het projecttempo",
                                             "7 Dupliceren (met alle clips, de rest schuift op)",
                                             "8 4 lege maten invoegen erachter",
                                             "9 Verwijderen met alle clips (de rest schuift terug)",
                                             "10 Alleen de markering verwijderen"}));
        engine.sections[0].bpm = 0.0;
        engine.sections[0].colour = 10; // low three bits: colour 3
        const auto plain = view.buildSectionMenu (9.0);
        EXPECT_FALSE (items (plain).contains ("6 Tempo terug naar het projecttempo"));
        for (juce::PopupMenu::MenuItemIterator it (plain); it.next();)
            if (it.getItem().subMenu != nullptr)
            {
                // 10 & 7 = 2, so the entry at index 2 is ticked; its label counts from one.
                EXPECT_EQ (items (*it.getItem().subMenu)[2], "22 Kleur 3 [x]");
            }
    }

    TEST_F (ArrangeSectionsTest, MenuItemsActOnTheSectionUnderTheBar)
    {
        section ("A", 0, 4);
        section ("B", 4, 8, 150.0, 170.0); // the last match wins where sections overlap
        section ("C", 6, 2);
        // Bar 6.5 lies in both B (4 to 12) and C (6 to 8); C was added later and gets the colour.
        view.sectionMenuChosen (ArrangeView::colourBaseId + 5, 6.5);
        EXPECT_EQ (engine.sections[2].colour, 5);
        view.sectionMenuChosen (ArrangeView::loopSectionId, 5.0);
        EXPECT_EQ (engine.loopStart.load(), 4);
        EXPECT_EQ (engine.loopEnd.load(), 12);
        EXPECT_TRUE (engine.loop.load());

        view.sectionMenuChosen (ArrangeView::playSectionId, 5.0);
        // Playback starts where the section starts, not at the clicked bar 5: bar 4 times four
        // beats is 16.
        EXPECT_DOUBLE_EQ (engine.position.load(), 16.0);
        EXPECT_TRUE (engine.playing.load());
        // Stopped first, so the checks below show that playing a section while recording with
        // count-in only sets the pending flag.
        engine.playing = false;
        engine.recording = true;
        engine.countIn = true;
        view.sectionMenuChosen (ArrangeView::playSectionId, 1.0);
        EXPECT_DOUBLE_EQ (engine.position.load(), 0.0);
        EXPECT_FALSE (engine.playing.load());
        EXPECT_TRUE (engine.countInPending.load()); // one bar of count-in first
        engine.countInPending = false;

        // The sections were written directly, so the map is built by hand here. Only B has a
        // tempo, hence a count of 1; the reset must bring it to 0 without another call from the
        // test.
        engine.rebuildTempo();
        ASSERT_EQ (engine.tempoCount.load(), 1);
        view.sectionMenuChosen (ArrangeView::tempoResetId, 5.0);
        EXPECT_EQ (engine.sections[1].bpm, 0.0);
        EXPECT_EQ (engine.sections[1].bpmEnd, 0.0);
        EXPECT_EQ (engine.tempoCount.load(), 0);

        view.sectionMenuChosen (ArrangeView::removeMarkerId, 1.0);
        EXPECT_EQ (sectionsText(), "B@4:8 C@6:2");
        const int before = changes;
        view.sectionMenuChosen (ArrangeView::loopSectionId, 40.0); // no section there: nothing
        EXPECT_EQ (changes, before);
    }

    TEST_F (ArrangeSectionsTest, DuplicateCopiesWholeClipsAndPushesTheRest)
    {
        auto& t = add (0);
        t.clips = {clip (8, 4), clip (14, 4), clip (16, 4)};
        section ("DROP", 8, 8);
        section ("BREAK", 16, 8);
        view.sectionMenuChosen (ArrangeView::duplicateSectionId, 8.0);
        // DROP covers 8 to 16. Clip 8:4 lies fully inside and is copied to 16, listed last; 14:4
        // runs on to 18, so it is neither copied nor moved; 16:4 starts at the end and moves on by
        // 8 to 24.
        EXPECT_EQ (layout (0), "8:4 14:4 24:4 16:4");
        EXPECT_EQ (sectionsText(), "DROP@8:8 DROP@16:8 BREAK@24:8");
    }

    TEST_F (ArrangeSectionsTest, InsertAndRemoveBarsAcrossTracksAndSections)
    {
        add (0).clips = {clip (0, 4), clip (8, 4), clip (6, 8)};
        add (2).clips = {clip (4, 8), clip (18, 4)};
        section ("INTRO", 0, 8);
        section ("DROP", 8, 8);
        section ("OUTRO", 16, 4);

        // Bar 2 is in INTRO, so four bars open at its end, bar 8. What starts at 8 or later moves
        // by 4; clip 6:8 spans that point but starts before it and stays whole.
        view.sectionMenuChosen (ArrangeView::insertBarsId, 2.0);
        EXPECT_EQ (layout (0), "0:4 12:4 6:8");
        EXPECT_EQ (layout (1), "4:8 22:4");
        EXPECT_EQ (sectionsText(), "INTRO@0:8 DROP@12:8 OUTRO@20:4");

        // Removing DROP with its clips pulls what starts after it back; a clip lying only partly
        // inside stays where it is.
        view.selectedClip = 1;
        // DROP now covers 12 to 20. Clip 12:4 goes, 6:8 ends at 14 and stays, 22:4 moves back 8 to
        // 14. On the first track index 1 meant 12:4 and would now mean 6:8, so a kept selection
        // would name the wrong clip.
        view.sectionMenuChosen (ArrangeView::removeWithClipsId, 13.0);
        EXPECT_EQ (layout (0), "0:4 6:8");
        EXPECT_EQ (layout (1), "4:8 14:4");
        EXPECT_EQ (sectionsText(), "INTRO@0:8 OUTRO@12:4");
        EXPECT_EQ (view.selectedClip, -1);

        // In a project without tracks the sections still move.
        engine.tracks.clear();
        view.insertBars (0, 2, -1);
        EXPECT_EQ (sectionsText(), "INTRO@2:8 OUTRO@14:4");
    }

    TEST_F (ArrangeSectionsTest, BarEditsClearTheSelectionAndMoveSectionTempos)
    {
        add (0).clips = {clip (0, 4), clip (8, 4)};
        section ("A", 0, 8);
        section ("FAST", 8, 8, 170.0);
        engine.rebuildTempo();
        view.selection = {{0, 0}, {0, 1}};
        // Four bars at the front put A at 4 and FAST at 12. The selection holds track and clip
        // indices and is dropped.
        view.insertBars (0, 4, -1);
        EXPECT_TRUE (view.selection.empty());
        // The tempo segment moved with its section: bars 12..20 are fast, bar 9 is not.
        EXPECT_DOUBLE_EQ (engine.tempoAt (12 * 4.0 + 1.0), 170.0);
        EXPECT_DOUBLE_EQ (engine.tempoAt (9 * 4.0), 120.0);

        view.removeBars (0, 12);
        EXPECT_DOUBLE_EQ (engine.tempoAt (1.0), 170.0);
        // The removal took A out and left FAST at bar 0, where start and old name find it. The new
        // length of 2 must reach the tempo map as well.
        ASSERT_TRUE (view.applyRenameSection (0, "FAST", "fast", "2"));
        EXPECT_DOUBLE_EQ (engine.tempoAt (3 * 4.0), 120.0); // the shorter section ends at bar 2
    }

    TEST_F (ArrangeSectionsTest, AddAndRenameClampTheirFields)
    {
        // Start -3 is raised to 0, length 0 to 1, and the name is put in capitals and cut to 16
        // characters.
        view.applyAddSection (-3, "een veel te lange sectienaam", "0");
        ASSERT_EQ (engine.sections.size(), 1u);
        EXPECT_EQ (engine.sections[0].name, "EEN VEEL TE LANG");
        EXPECT_EQ (engine.sections[0].start, 0);
        EXPECT_EQ (engine.sections[0].len, 1);
        // A new section takes its colour from the number already there, modulo 8: the first gets
        // 0, the eighth 7.
        EXPECT_EQ (engine.sections[0].colour, 0);
        view.applyAddSection (4, "drop", "500");
        EXPECT_EQ (engine.sections[1].len, 128);
        for (int i = 0; i < 7; ++i)
            view.applyAddSection (10 + i, "x", "1");
        EXPECT_EQ (engine.sections[8].colour, 0); // the ninth wraps around
        EXPECT_EQ (engine.sections[7].colour, 7);

        EXPECT_TRUE (view.applyRenameSection (4, "DROP", "big drop", "300"));
        EXPECT_EQ (engine.sections[1].name, "BIG DROP");
        EXPECT_EQ (engine.sections[1].len, 256);
        EXPECT_EQ (engine.sections[1].start, 4);
        // The section it opened for is gone: nothing changes.
        EXPECT_FALSE (view.applyRenameSection (4, "DROP", "other", "8"));
        EXPECT_EQ (engine.sections[1].name, "BIG DROP");
    }

    TEST_F (ArrangeSectionsTest, TempoDialogValuesAndStatuses)
    {
        section ("BUILD", 8, 8);
        struct Case
        {
            const char* bpm;
            const char* end;
            double wantBpm, wantEnd;
            const char* status;
        };
        // A comma works as the decimal sign. A value out of range, such as 30 or 450, becomes 0
        // rather than the nearest limit. Each field is judged on its own: 30 drops the start
        // tempo, yet 140 stays as the end.
        const Case cases[]{
            {"128,5", "", 128.5, 0.0, "BUILD: 128.5 BPM"},
            {"120", "140", 120.0, 140.0, "BUILD: 120 > 140 BPM"},
            {"30", "140", 0.0, 140.0, "BUILD volgt het projecttempo"},
            {"450", "", 0.0, 0.0, "BUILD volgt het projecttempo"},
            {"150", "9999", 150.0, 0.0, "BUILD: 150 BPM"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.bpm);
            ASSERT_TRUE (view.applyTempo (8, "BUILD", c.bpm, c.end));
            EXPECT_DOUBLE_EQ (engine.sections[0].bpm, c.wantBpm);
            EXPECT_DOUBLE_EQ (engine.sections[0].bpmEnd, c.wantEnd);
            EXPECT_EQ (statuses.strings.getLast(), c.status);
        }
        // The ramp is in the tempo map at once.
        ASSERT_TRUE (view.applyTempo (8, "BUILD", "120", "140"));
        // Bar 12 is halfway through bars 8 to 16, so the linear ramp gives 120 + 20 / 2 = 130.
        EXPECT_NEAR (engine.tempoAt (12 * 4.0), 130.0, 1e-9);
        EXPECT_FALSE (view.applyTempo (0, "BUILD", "100", ""));
    }

    TEST_F (ArrangeSectionsTest, DialogsCollectTheirFieldsAndActOnTheirSection)
    {
        view.addSection (6);
        ASSERT_TRUE (answerDialog ({{"name", "intro"}, {"len", "12"}}));
        ASSERT_EQ (engine.sections.size(), 1u);
        EXPECT_EQ (sectionsText(), "INTRO@6:12");

        view.addSection (20);
        ASSERT_TRUE (answerDialog ({{"name", "nope"}}, 0)); // Annuleren changes nothing
        EXPECT_EQ (engine.sections.size(), 1u);

        // The argument is an index into the sections, not a bar: INTRO starts at bar 6.
        view.tempoDialog (0);
        auto* box = dynamic_cast<juce::AlertWindow*> (
            juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Tempo van INTRO");
        EXPECT_EQ (box->getTextEditorContents ("bpm"), "120"); // the project tempo
        EXPECT_EQ (box->getTextEditorContents ("end"), "");
        ASSERT_TRUE (answerDialog ({{"bpm", "174"}}));
        EXPECT_DOUBLE_EQ (engine.sections[0].bpm, 174.0);

        // A section removed and another put in its place while the dialog is open: OK does nothing.
        view.renameSection (0);
        // OTHER takes the same start bar 6 as INTRO, so only the name the dialog opened with tells
        // them apart.
        engine.sections.clear();
        section ("OTHER", 6, 4);
        ASSERT_TRUE (answerDialog ({{"name", "renamed"}, {"len", "2"}}));
        EXPECT_EQ (sectionsText(), "OTHER@6:4");
    }
} // namespace
