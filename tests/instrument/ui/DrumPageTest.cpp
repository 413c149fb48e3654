/*
 * Builds the drum page on a real processor and drives it by calling its handlers directly, with no
 * window on screen. The page and the processor meet in proc->slots, which holds a live pattern and
 * eight stored slots, one of them current: an edit on the page goes to the live pattern and has to
 * reach the current slot too. The other way round, a slot, playing step or flash changed in the
 * processor reaches the page's own state once tick() runs. A pattern is nine rows of 16 bits,
 * where bit s of a row is step s, counted from 0. The tests cover layout, random patterns,
 * presets, dragging, painting, ticking and sound, and the last one saves a picture.
 */
#include "instrument/params/Params.h"
#include "instrument/presets/DrumPresets.h"
#include "instrument/ui/Controls.h"
#include "instrument/ui/DrumPage.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using DrumPageTest = ztest::UiTest;

    // Returns null when page 2 is not a DrumPage, so the tests assert on the result before they
    // use it. The page keeps working on p, which has to outlive it.
    std::unique_ptr<zui::DrumPage> makeDrumPage (ZavoVSTProcessor& p)
    {
        // The factory hands back a base pointer, and unique_ptr has no dynamic cast of its own, so
        // the cast is done on the raw pointer and ownership moves by hand.
        auto made = zui::createPage (2, p);
        auto* page = dynamic_cast<zui::DrumPage*> (made.get());
        if (page == nullptr)
            return nullptr;
        // Given up only after the cast succeeded: on the null path above, made still owns the page
        // and deletes it. Without the release both pointers would delete the same page.
        made.release();
        return std::unique_ptr<zui::DrumPage> (page);
    }

    // Returns a copy, so a test can keep the slots as they were and compare them after an edit.
    std::array<zavo::DrumPattern, 8> slotsOf (const ZavoVSTProcessor& p)
    {
        return p.slots.drumSlots;
    }

    // The live pattern and the current slot hold the same pattern.
    void expectSlotFollowsLive (const ZavoVSTProcessor& p)
    {
        EXPECT_EQ (p.slots.drumSlots[(size_t)p.slots.drumSlot], p.slots.getLivePattern());
    }

    // Checks one random pattern against the groove rules. extraKick and snare are running totals:
    // they are only ever switched on, so over many calls they tell whether each choice came up at
    // least once.
    void expectRandomInvariants (const zavo::DrumPattern& p, bool& extraKick, bool& snare)
    {
        const auto& r = p.rows;
        // 0x1111 is bits 0, 4, 8 and 12: the kick on all four beats. What remains in extra is the
        // kick added on top.
        EXPECT_EQ (r[0] & 0x1111, 0x1111);
        const int extra = r[0] & ~0x1111;
        // At most one extra kick, on an odd step.
        EXPECT_EQ (extra & 0x5555, 0);
        // x & (x - 1) drops the lowest set bit, so it is 0 for no bit or one bit. 0x0080 & 0x007f
        // gives 0, while two kicks, 0x0088 & 0x0087, leave 0x0080.
        EXPECT_EQ (extra & (extra - 1), 0);
        extraKick = extraKick || extra != 0;
        // 0x1010 is steps 4 and 12. The backbeat lies whole in row 1 or whole in row 2, never in
        // both and never split between them.
        EXPECT_TRUE ((r[1] == 0x1010 && r[2] == 0) || (r[1] == 0 && r[2] == 0x1010)) << r[1] << " " << r[2];
        snare = snare || r[1] != 0;
        // Rows 3 and 4 never share a step, and row 4 keeps to steps 2, 6, 10 and 14 (0x4444),
        // halfway between the beats.
        EXPECT_EQ (r[3] & r[4], 0);
        EXPECT_EQ (r[4] & ~0x4444, 0);
        EXPECT_EQ (r[8], 0x1111);
    }

    TEST_F (DrumPageTest, ModulesControlsAndPresetListAsTheDrumMachineShowsThem)
    {
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        // An assertion, not an expectation, because the loop and the layout checks below index
        // four modules.
        ASSERT_EQ (page->modules.size(), 4u);
        const char* titles[] = {"Drum Computer  (808 / 909 / 404)", "Voices", "404 Lo-Fi",
                                "Drum Sequencer  -  16 Steps  (MIDI ch.10 plays the kit)"};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (page->modules[i]->title, titles[i]);

        // Every knob is bound; only the eight tune knobs are bipolar.
        int knobs = 0, bipolar = 0;
        for (const auto& item : page->items)
            if (auto* k = dynamic_cast<zui::Knob*> (item.get()))
            {
                ++knobs;
                EXPECT_NE (k->attachment, nullptr) << k->label;
                const auto id = k->getProperties()["paramId"].toString();
                // A property that was never set reads as false, so a knob without the mark counts
                // as not bipolar. The comparison with the id then works both ways: a tune knob
                // lacking the mark fails, and so does another knob having it.
                const bool isBipolar = (bool)k->slider.getProperties()["bipolar"];
                bipolar += isBipolar ? 1 : 0;
                EXPECT_EQ (isBipolar, id.endsWith ("_tune")) << id;
            }
        EXPECT_EQ (knobs, 4 + 32 + 6);
        EXPECT_EQ (bipolar, 8);

        auto& box = page->presetBox;
        EXPECT_EQ (box.getTextWhenNothingSelected(), "Pattern presets");
        EXPECT_TRUE ((bool)box.getProperties()["solid"]);
        ASSERT_EQ (box.getNumItems(), 13);
        EXPECT_EQ (box.getItemText (0), "Four To The Floor");
        // Item ids start at 1 because a ComboBox keeps id 0 for "nothing selected"; the index,
        // which the page works with, starts at 0.
        EXPECT_EQ (box.getItemId (0), 1);
        EXPECT_EQ (box.getItemText (12), "Empty");
        EXPECT_EQ (box.getSelectedItemIndex(), -1);

        ASSERT_EQ (page->patButtons.size(), 8u);
        ASSERT_EQ (page->labels.size(), 8u);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (page->patButtons[(size_t)i]->getButtonText(), "PAT " + juce::String (i + 1));
            // The buttons hold no toggle state of their own. Which slot is current shows in their
            // text colour, which the page sets.
            EXPECT_FALSE (page->patButtons[(size_t)i]->getClickingTogglesState());
            EXPECT_EQ (page->labels[(size_t)i]->voice, i);
        }
        // PAT buttons fill rows 3 and 4 of the computer, four to a row.
        const auto& placed = page->modules[0]->placements;
        for (const auto& item : placed)
            if (item.component == page->patButtons[5])
            {
                // Button 5 is the sixth: 5 % 4 = 1 gives the column and 3 + 5 / 4 = 4 the row.
                EXPECT_EQ (item.column, 1);
                EXPECT_EQ (item.row, 4);
            }

        // Three modules in a 330 px row at 430 : 740 : 290, the sequencer under them.
        page->setBounds (0, 0, 1480, 800);
        // Two 6 px gaps off 1480 leave 1468 px for 1460 parts: 1468 * 430 / 1460 is 432 and 1468 *
        // 740 / 1460 is 744. The sequencer starts 10 px below the row and takes the remaining 460
        // px.
        const auto& m = page->modules;
        EXPECT_EQ (m[0]->getBounds(), juce::Rectangle<int> (0, 0, 432, 330));
        EXPECT_EQ (m[1]->getX(), 438);
        EXPECT_NEAR (m[1]->getWidth(), 744, 1);
        EXPECT_EQ (m[2]->getRight(), 1480);
        EXPECT_EQ (m[3]->getBounds(), juce::Rectangle<int> (0, 340, 1480, 460));
    }

    TEST_F (DrumPageTest, RandomKeepsItsGrooveRulesOverManySeeds)
    {
        bool extraKick = false, snare = false;
        bool anyTom = false, anyCowbell = false;
        for (int seed = 0; seed < 2000; ++seed)
        {
            // A fixed seed makes each pattern repeatable, so a seed named in a failure can be run
            // again alone.
            juce::Random r (seed);
            const auto p = zui::DrumPage::randomPattern (r);
            expectRandomInvariants (p, extraKick, snare);
            anyTom = anyTom || p.rows[5] != 0 || p.rows[6] != 0;
            anyCowbell = anyCowbell || p.rows[7] != 0;
            // Stops at the first bad seed, as the expectations inside the helper do not end the
            // loop themselves and could otherwise report thousands of times.
            if (HasFailure())
            {
                ADD_FAILURE() << "seed " << seed;
                break;
            }
        }
        // Both choices of every draw do come up.
        EXPECT_TRUE (extraKick);
        EXPECT_TRUE (snare);
        EXPECT_TRUE (anyTom);
        EXPECT_TRUE (anyCowbell);

        // The button draws from the clock, plays the pattern and keeps it in the current slot only.
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        page->patButtons[3]->onClick();
        // Taken once slot 3 is current, so that any later difference comes from the random button.
        const auto before = slotsOf (*proc);
        for (int i = 0; i < 20; ++i)
        {
            page->randomButton.onClick();
            // Thrown away: twenty draws from the clock are too few to demand that both choices
            // occur.
            bool a = false, b = false;
            expectRandomInvariants (proc->slots.getLivePattern(), a, b);
            expectSlotFollowsLive (*proc);
        }
        for (size_t s = 0; s < 8; ++s)
        {
            if (s != 3)
            {
                EXPECT_EQ (proc->slots.drumSlots[s], before[s]) << s;
            }
        }
    }

    TEST_F (DrumPageTest, ClearPresetsAndEmptyChangeOnlyTheCurrentSlot)
    {
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        const auto& presets = zavo::drumPresets();

        struct Case
        {
            int slot;
            int preset; // -1: CLEAR
        };
        // Covers CLEAR, the "Empty" preset (12) and two others, each in a different slot. The last
        // one, preset 9, is still the chosen name in the final check of this test.
        const Case cases[] = {{2, -1}, {5, 12}, {0, 1}, {7, 9}};
        for (const auto& c : cases)
        {
            page->patButtons[(size_t)c.slot]->onClick();
            ASSERT_EQ (proc->slots.drumSlot, c.slot);
            EXPECT_EQ (page->shownSlot, c.slot);
            const auto before = slotsOf (*proc);
            // On a slot that was empty already, CLEAR and "Empty" would pass without doing
            // anything.
            ASSERT_NE (before[(size_t)c.slot], zavo::DrumPattern{})
                << "slot " << c.slot << " starts with a pattern";
            if (c.preset < 0)
                page->clearButton.onClick();
            else
                page->presetBox.setSelectedItemIndex (c.preset, juce::sendNotificationSync);
            // The box is set with a synchronous notification, so its handler has already run here;
            // an asynchronous one would leave the old pattern in place for these checks.
            const auto expected =
                c.preset < 0 ? zavo::DrumPattern{} : zavo::patternFromPreset (presets[(size_t)c.preset]);
            EXPECT_EQ (proc->slots.getLivePattern(), expected) << c.slot;
            for (size_t s = 0; s < 8; ++s)
                EXPECT_EQ (proc->slots.drumSlots[s], (int)s == c.slot ? expected : before[s])
                    << c.slot << " " << s;
        }

        // Nothing chosen does nothing; the chosen name stays shown after an edit.
        const auto live = proc->slots.getLivePattern();
        // -1 is the box's "nothing selected" and 13 is one past the last of its 13 items.
        page->choosePreset (-1);
        page->choosePreset (13);
        EXPECT_EQ (proc->slots.getLivePattern(), live);
        // Makes the steps 10 px wide and the rows 10 px high, so the press at (95, 5) lands on
        // step 0 of row 0 and flips it.
        page->grid->setBounds (0, 0, 250, 90);
        page->grid->mouseDown (event (*page->grid, {95.0f, 5.0f}));
        EXPECT_NE (proc->slots.getLivePattern(), live);
        EXPECT_EQ (page->presetBox.getText(), presets[9].name);
    }

    TEST_F (DrumPageTest, OneDragOnlySetsOrOnlyClearsAndEveryEditReachesTheSlot)
    {
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        auto& grid = *page->grid;
        // 16 steps of 10 px after the 90 px names, 9 rows of 10 px.
        grid.setBounds (0, 0, 250, 90);
        // The centre of a cell: step 3 of row 8 is at (125, 85).
        const auto at = [] (int step, int row)
        { return juce::Point<float> (95.0f + 10.0f * (float)step, 5.0f + 10.0f * (float)row); };

        struct Cell
        {
            int step, row;
        };
        struct Case
        {
            const char* what;
            std::vector<Cell> lit;  // set before the drag
            std::vector<Cell> path; // first cell is the press
            bool sets;
        };
        // The press decides for the whole drag: on an empty cell it sets, on a lit one it clears.
        // The cases that pass a cell twice catch a drag that flips instead: 10,4 is crossed twice
        // and would end up off again.
        const Case cases[] = {
            {"from an empty cell across rows and over a lit one",
             {{2, 3}},
             {{0, 0}, {1, 1}, {2, 3}, {3, 8}},
             true},
            {"from a lit cell over empty ones", {{4, 2}, {6, 2}}, {{4, 2}, {5, 2}, {6, 2}, {7, 5}}, false},
            {"passing a cell twice", {}, {{9, 4}, {10, 4}, {9, 4}, {10, 4}, {9, 4}}, true},
            {"passing a lit cell twice", {{12, 6}, {13, 6}}, {{12, 6}, {13, 6}, {12, 6}, {13, 6}}, false},
        };
        for (const auto& c : cases)
        {
            // Starts each case from an empty pattern, so nothing carries over from the one before.
            proc->slots.setLivePattern ({});
            for (const auto& cell : c.lit)
                proc->slots.livePattern[(size_t)cell.row] |= (uint16_t)(1u << cell.step);
            grid.mouseDown (event (grid, at (c.path[0].step, c.path[0].row)));
            // Starts at 1 because cell 0 was the press.
            for (size_t i = 1; i < c.path.size(); ++i)
                grid.mouseDrag (event (grid, at (c.path[i].step, c.path[i].row)));
            grid.mouseUp (event (grid, at (c.path.back().step, c.path.back().row)));

            const auto live = proc->slots.getLivePattern();
            for (const auto& cell : c.path)
                EXPECT_EQ (live.isSet (cell.row, cell.step), c.sets)
                    << c.what << " " << cell.step << "," << cell.row;
            // Cells off the path keep what they had.
            auto expected = zavo::DrumPattern{};
            // The lit cells go in first and the path is written over them, as in the drag. In the
            // second case steps 4 and 6 of row 2 are set here and cleared again below.
            for (const auto& cell : c.lit)
                expected.set (cell.row, cell.step, true);
            for (const auto& cell : c.path)
                expected.set (cell.row, cell.step, c.sets);
            EXPECT_EQ (live, expected) << c.what;
            expectSlotFollowsLive (*proc);
        }

        // Points on the names, above, below or right of the steps are ignored, as is any press
        // on a grid no wider than its name column or without height.
        proc->slots.setLivePattern ({});
        // The edges are probed closely: the names end at x = 90 and the steps at x = 250, the rows
        // run from y = 0 to 90.
        const juce::Point<float> outside[] = {
            {40.0f, 5.0f}, {89.9f, 5.0f}, {150.0f, -3.0f}, {150.0f, 95.0f}, {251.0f, 5.0f}};
        for (const auto& p : outside)
        {
            grid.mouseDown (event (grid, p));
            EXPECT_EQ (proc->slots.getLivePattern(), zavo::DrumPattern{}) << p.toString();
        }
        for (const auto& size :
             {juce::Point<int> (90, 90), juce::Point<int> (60, 90), juce::Point<int> (250, 0)})
        {
            // Widths of 90 and 60 leave 0 and -30 px for 16 steps, and a height of 0 gives rows of
            // no height, so no cell can be worked out from a position.
            grid.setSize (size.x, size.y);
            grid.mouseDown (event (grid, {95.0f, 0.0f}));
            grid.mouseDrag (event (grid, {120.0f, 5.0f}));
            EXPECT_EQ (proc->slots.getLivePattern(), zavo::DrumPattern{}) << size.toString();
        }
        EXPECT_EQ (zui::DrumGrid::cellAt ({100.0f, 10.0f}, 90.0f, 90.0f), juce::Point<int> (-1, -1));
        // The result holds the step in x and the row in y: (249 - 90) / 10 rounds down to 15 and
        // 89 / 10 to 8. A point without a cell gives -1 in both.
        EXPECT_EQ (zui::DrumGrid::cellAt ({249.0f, 89.0f}, 250.0f, 90.0f), juce::Point<int> (15, 8));
    }

    TEST_F (DrumPageTest, StepsPastTheLengthAreDimButEditableAndOnlyThePlayingStepIsOutlined)
    {
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        auto& grid = *page->grid;
        setParam ("dm_length", 8.0f);
        proc->slots.setLivePattern ({});
        // Lights all of row 0, so steps inside and past the length of 8 can be compared in one
        // picture.
        proc->slots.livePattern[0] = 0xffff;
        proc->drumStep = -1;

        // 30 px cells: 16 x 30 after the names, 9 x 30 rows.
        const int w = 90 + 16 * 30, h = 9 * 30;
        const auto fill = [&] (const juce::Image& image, int step, int row)
        {
            // cellBounds takes the row before the step, the reverse of the order in which cellAt
            // returns them.
            const auto cell = zui::DrumGrid::cellBounds ({0.0f, 0.0f, (float)w, (float)h}, row, step);
            return image.getPixelAt ((int)cell.getCentreX(), (int)cell.getCentreY());
        };
        // Bit 2 of the step picks out steps 4 to 7 and 12 to 15, so every second group of four has
        // the lighter field.
        const auto background = [] (int step)
        { return (step & 4) != 0 ? zui::fieldBg().brighter (0.08f) : zui::fieldBg(); };
        auto image = paintOnly (grid, w, h);
        // Steps 7 and 8 lie on either side of the length, where the fill drops from 0.95 to 0.35;
        // the others cover both field shades in both halves.
        for (int step : {0, 5, 7, 8, 12, 15})
        {
            const auto expected =
                background (step).overlaidWith (zui::Colours::seq.withAlpha (step < 8 ? 0.95f : 0.35f));
            EXPECT_LT (ztest::colourDistance (fill (image, step, 0), expected), 12) << step;
        }
        // An unlit cell shows the field alone.
        EXPECT_LT (ztest::colourDistance (fill (image, 9, 1), background (9)), 8);

        // A dim step is still edited like any other.
        grid.mouseDown (event (grid, {90.0f + 30.0f * 12 + 15.0f, 30.0f + 15.0f}));
        // The press at (465, 45) is step 12, since (465 - 90) / 30 is 12.5, and row 1.
        EXPECT_TRUE (proc->slots.getLivePattern().isSet (1, 12));
        expectSlotFollowsLive (*proc);

        // The outline's left edge of every cell in the snare row: all alike while stopped, one
        // bright while step 5 plays.
        const auto edges = [&] (const juce::Image& picture)
        {
            std::array<float, 16> out{};
            for (int i = 0; i < 16; ++i)
            {
                // Row 2 has no lit step here, so the fill of a lit cell cannot pass for a bright
                // outline.
                const auto cell = zui::DrumGrid::cellBounds ({0.0f, 0.0f, (float)w, (float)h}, 2, i);
                out[(size_t)i] =
                    picture.getPixelAt ((int)cell.getX(), (int)cell.getCentreY()).getPerceivedBrightness();
            }
            return out;
        };
        const auto stopped = edges (paintOnly (grid, w, h));
        for (int i = 1; i < 16; ++i)
            EXPECT_NEAR (stopped[(size_t)i], stopped[0], 0.06f) << i;
        // No tick is called before the next painting, so the outline has to follow the processor's
        // step itself and not shownStep.
        proc->drumStep = 5;
        const auto playing = edges (paintOnly (grid, w, h));
        for (int i = 0; i < 16; ++i)
        {
            if (i != 5)
            {
                // The margin of 0.2 is well above the 0.06 by which the edges may differ while
                // stopped.
                EXPECT_GT (playing[5], playing[(size_t)i] + 0.2f) << i;
            }
        }
        proc->drumStep = -1;
    }

    TEST_F (DrumPageTest, TickFollowsStepFlashAndSlotsChangedElsewhere)
    {
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->shownSlot, 0);
        EXPECT_EQ (page->patButtons[0]->findColour (juce::TextButton::textColourOffId), zui::Colours::seq);

        // A slot chosen on the pads page shows here after one tick.
        proc->slots.selectSlot (4);
        page->tick();
        EXPECT_EQ (page->shownSlot, 4);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (page->patButtons[i]->findColour (juce::TextButton::textColourOffId),
                       i == 4 ? zui::Colours::seq : zui::Colours::text)
                << i;

        proc->drumStep = 7;
        page->tick();
        EXPECT_EQ (page->grid->shownStep, 7);

        // A full flash falls by a quarter a tick and is below 0.01 after 17 ticks.
        proc->drums.flash[2] = 1.0f;
        // 0.75 to the power 16 is 0.01002 and to the power 17 is 0.0075, so the 17th tick is the
        // first to end below 0.01. Checking each tick also catches a fall that is too fast.
        for (int t = 1; t <= 17; ++t)
        {
            page->tick();
            EXPECT_EQ (proc->drums.flash[2].load() < 0.01f, t == 17) << t;
        }
        // Below 0.01 the flash is left as it is, so a further tick must not change it.
        const float rest = proc->drums.flash[2].load();
        page->tick();
        EXPECT_FLOAT_EQ (proc->drums.flash[2].load(), rest);

        // A brighter pad while it flashes.
        auto& label = *page->labels[2];
        proc->drums.flash[2] = 0.0f;
        const auto dark = paintOnly (label, 60, 30).getPixelAt (6, 4);
        proc->drums.flash[2] = 1.0f;
        const auto bright = paintOnly (label, 60, 30).getPixelAt (6, 4);
        // Compares opacity, not colour: the flash has to add more than 100 of the 255 alpha levels
        // at the same pixel.
        EXPECT_GT (bright.getAlpha(), dark.getAlpha() + 100);
    }

    TEST_F (DrumPageTest, VoicePadsSoundTheirVoiceOnChannelTen)
    {
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        ztest::NoteRecorder recorder (proc->keyboardState);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Indexed by voice. The notes do not rise with the index (46 comes before 45), so the
        // table cannot be replaced by a sum.
        const int notes[] = {36, 38, 39, 42, 46, 45, 50, 56};
        for (int v = 0; v < 8; ++v)
        {
            auto& label = *page->labels[(size_t)v];
            label.setBounds (0, 0, 60, 30);
            // Wipes what the previous voice left, or its flash could still be above 0.5 in the
            // check at the end.
            for (auto& f : proc->drums.flash)
                f = 0.0f;
            recorder.notes.clear();
            label.mouseDown (event (label, {10.0f, 10.0f}));
            buffer.clear();
            midi.clear();
            // Runs while the pad is held, so the processor handles the note before the release.
            // Buffer and messages are cleared first because processBlock works in place and both
            // are reused for all voices.
            proc->processBlock (buffer, midi);
            label.mouseUp (event (label, {10.0f, 10.0f}));
            ASSERT_EQ (recorder.notes.size(), 2u) << v;
            EXPECT_TRUE (recorder.notes[0].on);
            EXPECT_EQ (recorder.notes[0].channel, 10);
            EXPECT_EQ (recorder.notes[0].note, notes[v]);
            EXPECT_FLOAT_EQ (recorder.notes[0].velocity, 0.9f);
            EXPECT_FALSE (recorder.notes[1].on);
            EXPECT_EQ (recorder.notes[1].channel, 10);
            EXPECT_EQ (recorder.notes[1].note, notes[v]);
            // The processor played exactly that voice.
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ (proc->drums.flash[k].load() > 0.5f, k == v) << v << " " << k;
        }
    }

    TEST_F (DrumPageTest, SnapshotWithAPatternPlaying)
    {
        useTheme (1);
        auto page = makeDrumPage (*proc);
        ASSERT_NE (page, nullptr);
        page->setBounds (0, 0, 1480, 800);
        page->presetBox.setSelectedItemIndex (3, juce::sendNotificationSync);
        setParam ("dm_play", 1.0f);
        // Set along with dm_play before the first block, so the sequencer runs through all 70
        // blocks, 17920 samples.
        proc->clockRunning = true;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 70; ++block)
        {
            buffer.clear();
            midi.clear();
            proc->processBlock (buffer, midi);
            // Ticks at blocks 0, 6 and so on up to 66, so the flashes fade during the run as they
            // would under a timer.
            if (block % 6 == 0)
                page->tick();
        }
        // Picks up the step reached in the last blocks, which came after the tick at block 66.
        page->tick();
        proc->clockRunning = false;
        EXPECT_GE (page->grid->shownStep, 0);
        // Above 0 is enough: a flash worn down by ticks comes to rest just under 0.01, not at 0.
        EXPECT_GT (proc->drums.flash[0].load(), 0.0f);
        const auto image = ztest::saveSnapshot (*page, "instrument_drum_page", 1480, 800);
        // The kick on step 0 is lit in the sequencer.
        auto& grid = *page->grid;
        const auto cell = zui::DrumGrid::cellBounds (grid.getLocalBounds().toFloat(), 0, 0);
        // The cell is in the grid's coordinates and the picture in the page's, so the point is
        // converted before its pixel is read.
        const auto at = page->getLocalPoint (&grid, cell.getCentre().toInt());
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (at.x, at.y).withAlpha (1.0f), zui::Colours::seq),
                   90);
    }
} // namespace
