/*
 * Drives the pad grid with mouse events on a real processor and reads the results from the
 * processor's state, the recorded notes, the pads' lit state or the pixels. The fixture builds the
 * page and gives the grid a known size, so that a row and column can be turned into a click point.
 * The view remembers the pressed pad until the release, so a press is paired with a release, with
 * checks or processed blocks in between where the held state matters. Tests assert that the page
 * exists before they use the view.
 */
#include "instrument/ui/Controls.h"
#include "instrument/ui/DrumPage.h"
#include "instrument/ui/PadsPage.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    // A pads page on the real processor with its grid at 400 x 400 (50 px pads).
    class PadsPageTest : public ztest::UiTest
    {
    protected:
        // A failed cast leaves page empty, and the assertion at the start of each test then stops
        // it before view() is used. The grid is sized directly, without laying out the page; once
        // a test calls page->setBounds, centre() may no longer match the pads.
        PadsPageTest()
        {
            auto made = zui::createPage (3, *proc);
            if (auto* p = dynamic_cast<zui::PadsPage*> (made.get()))
            {
                // Released just before the typed pointer takes over, so that the page has one
                // owner.
                made.release();
                page.reset (p);
                page->padsView->setBounds (0, 0, 400, 400);
            }
        }

        // Destroys the page while the processor it was built on, which comes from the base
        // fixture, still exists: this body runs before the base destructor.
        ~PadsPageTest() override { page.reset(); }

        // The arguments are row first, but a point is x first: row 0, column 5 becomes (275, 25).
        static juce::Point<float> centre (int row, int column)
        {
            return {50.0f * (float)column + 25.0f, 50.0f * (float)row + 25.0f};
        }

        void down (int row, int column) { view().mouseDown (event (view(), centre (row, column))); }
        void up (int row, int column) { view().mouseUp (event (view(), centre (row, column))); }
        void tap (int row, int column)
        {
            down (row, column);
            up (row, column);
        }

        // Dereferences the page, so it may be called only after the page has been checked for
        // null.
        zui::LivePadsView& view() { return *page->padsView; }

        std::unique_ptr<zui::PadsPage> page;
    };

    TEST_F (PadsPageTest, LayoutLiveFxAndHelpText)
    {
        ASSERT_NE (page, nullptr);
        ASSERT_EQ (page->modules.size(), 3u);
        EXPECT_EQ (page->modules[0]->title, "Live Pads  -  8 x 8 MIDI Grid");
        EXPECT_EQ (page->modules[1]->title, "Live FX");
        EXPECT_EQ (page->modules[2]->title, "How the pads work");

        struct Case
        {
            int w, h;
            juce::Rectangle<int> pads, fx, help;
        };
        // With enough room the pads are as wide as the page is high, less 18: 750 gives 732, and
        // after a gap of 8 the right column gets 1480 - 740 = 740. At 1000 wide the right column
        // keeps 420 and the pads give way: 1000 - 420 - 8 = 572. At 10 high, 10 - 18 is negative
        // and the pads get no width.
        const Case cases[] = {
            {1480, 750, {0, 0, 732, 750}, {740, 0, 740, 415}, {740, 425, 740, 325}},
            {1000, 750, {0, 0, 572, 750}, {580, 0, 420, 415}, {580, 425, 420, 325}},
            {300, 750, {0, 0, 187, 750}, {195, 0, 105, 415}, {195, 425, 105, 325}},
            {1480, 100, {0, 0, 82, 100}, {90, 0, 1390, 90}, {90, 100, 1390, 0}},
            {30, 20, {0, 0, 2, 20}, {10, 0, 20, 20}, {10, 20, 20, 0}},
            {1480, 10, {0, 0, 0, 10}, {8, 0, 1472, 10}, {8, 10, 1472, 0}},
            {10, 750, {0, 0, 10, 750}, {10, 0, 0, 415}, {10, 425, 0, 325}},
        };
        for (const auto& c : cases)
        {
            const auto b = zui::PadsPage::moduleBounds ({0, 0, c.w, c.h});
            EXPECT_EQ (b[0], c.pads) << c.w << " x " << c.h;
            // The FX module is 415 high where it fits; after a gap of 10 the help gets the rest,
            // 750 - 425 = 325. At 100 high the FX shrink to 90 and the help has nothing left.
            EXPECT_EQ (b[1], c.fx) << c.w << " x " << c.h;
            EXPECT_EQ (b[2], c.help) << c.w << " x " << c.h;
        }
        page->setBounds (0, 0, 1480, 750);
        EXPECT_EQ (page->modules[1]->getBounds(), cases[0].fx);

        // The roll rate starts from the processor and every click stores the chosen rate.
        proc->rollRate = 1;
        // The fixture's page was built before rollRate changed, so a new page is needed to show
        // that the selection starts from the processor.
        auto other = zui::createPage (3, *proc);
        // other keeps ownership; second is just the typed pointer to the same page.
        auto* second = dynamic_cast<zui::PadsPage*> (other.get());
        ASSERT_NE (second, nullptr);
        auto& roll = *second->rollSeg;
        EXPECT_EQ (roll.labels, juce::StringArray ({"ROLL 1/8", "1/16", "1/32", "1/64"}));
        EXPECT_EQ (roll.selected, 1);
        // Four labels over 400 px make 100 px each, so x 350 hits the last one, index 3, and x 10
        // the first.
        roll.setBounds (0, 0, 400, 30);
        roll.mouseDown (event (roll, {350.0f, 10.0f}));
        EXPECT_EQ (proc->rollRate.load(), 3);
        roll.mouseDown (event (roll, {10.0f, 10.0f}));
        EXPECT_EQ (proc->rollRate.load(), 0);

        // The Live FX controls, none bipolar.
        juce::StringArray captions;
        // Collects one name per control in placement order, so a single string compare covers
        // which controls exist and how they are ordered. Knobs give their parameter id, the other
        // two types their visible text.
        for (const auto& item : page->modules[1]->placements)
        {
            if (auto* k = dynamic_cast<zui::Knob*> (item.component))
            {
                EXPECT_FALSE ((bool)k->slider.getProperties()["bipolar"]);
                captions.add (k->getProperties()["paramId"].toString());
            }
            else if (auto* ch = dynamic_cast<zui::Choice*> (item.component))
                captions.add (ch->label);
            else if (auto* t = dynamic_cast<zui::Toggle*> (item.component))
                captions.add (t->button.getButtonText());
        }
        EXPECT_EQ (captions.joinIntoString (","),
                   "Target,Stutter,Gater,fx_tape_time,fx_gate_duty,fx_gate_depth,"
                   "fx_riser_time,LATCH");

        juce::Label* help = nullptr;
        // The last label found wins, so this relies on the help text being the last label among
        // the page's items.
        for (const auto& item : page->items)
            if (auto* l = dynamic_cast<juce::Label*> (item.get()))
                help = l;
        ASSERT_NE (help, nullptr);
        const auto lines = juce::StringArray::fromLines (help->getText());
        ASSERT_EQ (lines.size(), 9);
        EXPECT_EQ (lines[0], "Row 1: drum hits (MIDI ch.10)");
        EXPECT_EQ (lines[7], "");
        EXPECT_EQ (lines[8], "Turn on LATCH to make the FX pads stay on until you press them again.");
    }

    TEST_F (PadsPageTest, DrumPadsPlayMuteRollAndSwitchPatterns)
    {
        ASSERT_NE (page, nullptr);
        ztest::NoteRecorder recorder (proc->keyboardState);

        // A hit released over another pad ends the note of the pad that was pressed.
        down (0, 2);
        // If the release position chose the note, the off would go to another note and 39 would
        // keep sounding.
        view().mouseUp (event (view(), centre (0, 5)));
        ASSERT_EQ (recorder.notes.size(), 2u);
        EXPECT_TRUE (recorder.notes[0].on);
        EXPECT_EQ (recorder.notes[0].channel, 10);
        EXPECT_EQ (recorder.notes[0].note, 39);
        EXPECT_FLOAT_EQ (recorder.notes[0].velocity, 1.0f);
        EXPECT_FALSE (recorder.notes[1].on);
        EXPECT_EQ (recorder.notes[1].note, 39);
        EXPECT_EQ (view().pressedRow, -1);

        // Mutes: single pads flip one bit; MUTE ALL lights all eight, UNMUTE clears them.
        tap (1, 3);
        tap (1, 6);
        // Bit n stands for column n: columns 3 and 6 give 0x08 + 0x40 = 0x48, and the second tap
        // on column 3 takes 0x08 out again.
        EXPECT_EQ (proc->drums.muteMask.load(), 0x48u);
        tap (1, 3);
        EXPECT_EQ (proc->drums.muteMask.load(), 0x40u);
        tap (7, 6);
        EXPECT_EQ (proc->drums.muteMask.load(), 255u);
        for (int c = 0; c < 8; ++c)
            EXPECT_TRUE (view().isLit (1, c)) << c;
        tap (7, 7);
        EXPECT_EQ (proc->drums.muteMask.load(), 0u);
        for (int c = 0; c < 8; ++c)
            EXPECT_FALSE (view().isLit (1, c)) << c;

        // Rolls: a release clears only the voice it set.
        down (2, 2);
        EXPECT_EQ (proc->rollVoice.load(), 2);
        EXPECT_TRUE (view().isLit (2, 2));
        // Calling press() directly bypasses the mouse, so the view still remembers pad (2, 2).
        // That pad's release finds voice 5 in rollVoice and leaves it alone; only the release of
        // voice 5 sets -1, which means no roll.
        view().press (2, 5, true); // another roll starts meanwhile
        up (2, 2);
        EXPECT_EQ (proc->rollVoice.load(), 5);
        view().press (2, 5, false);
        EXPECT_EQ (proc->rollVoice.load(), -1);

        // The roll plays its voice while held.
        setParam ("dm_play", 0.0f);
        // With dm_play off the pattern does not trigger the drums, so the flash on voice 7 comes
        // from the held roll. Voice 0 is the counter-check: its flash has to stay at exactly 0.
        proc->clockRunning = true;
        down (2, 7);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 8; ++b)
        {
            buffer.clear();
            midi.clear();
            proc->processBlock (buffer, midi);
        }
        EXPECT_GT (proc->drums.flash[7].load(), 0.5f);
        EXPECT_EQ (proc->drums.flash[0].load(), 0.0f);
        up (2, 7);
        proc->clockRunning = false;

        // Pattern pads switch the drum slot; the drum page shows it after one tick.
        auto drums = zui::createPage (2, *proc);
        auto* drumPage = dynamic_cast<zui::DrumPage*> (drums.get());
        ASSERT_NE (drumPage, nullptr);
        // Taken before the tap, so the compare below proves that the pattern stored in slot 6
        // became the live one and was not overwritten by the switch.
        const auto slot6 = proc->slots.drumSlots[6];
        tap (3, 6);
        EXPECT_EQ (proc->slots.drumSlot, 6);
        EXPECT_EQ (proc->slots.getLivePattern(), slot6);
        EXPECT_TRUE (view().isLit (3, 6));
        EXPECT_FALSE (view().isLit (3, 0));
        drumPage->tick();
        EXPECT_EQ (drumPage->shownSlot, 6);
    }

    TEST_F (PadsPageTest, SynthPadsPlayTheMinorScaleFrom48To74)
    {
        ASSERT_NE (page, nullptr);
        ztest::NoteRecorder recorder (proc->keyboardState);
        // Seven scale steps meet eight columns, so the rows do not line up by octave. Pad p is 48
        // + 12 * (p / 7) plus step p % 7 of 0, 2, 3, 5, 7, 8, 10. Pad 7 is C again at 60, row 5
        // therefore starts on 62, and pad 15 gives 48 + 24 + 2 = 74.
        const int notes[] = {48, 50, 51, 53, 55, 56, 58, 60, 62, 63, 65, 67, 68, 70, 72, 74};
        for (int p = 0; p < 16; ++p)
        {
            const int row = 4 + p / 8, column = p % 8;
            EXPECT_EQ (zui::LivePadsView::synthNote (row, column), notes[p]) << p;
            // Emptied for each pad, so that the size check sees just this pad's on and off.
            recorder.notes.clear();
            down (row, column);
            EXPECT_TRUE (view().padDown[(size_t)(row * 8 + column)]);
            EXPECT_TRUE (view().isLit (row, column));
            up (row, column);
            EXPECT_FALSE (view().isLit (row, column));
            ASSERT_EQ (recorder.notes.size(), 2u);
            EXPECT_EQ (recorder.notes[0].channel, 1);
            EXPECT_EQ (recorder.notes[0].note, notes[p]);
            EXPECT_FLOAT_EQ (recorder.notes[0].velocity, 0.9f);
            EXPECT_FALSE (recorder.notes[1].on);
            EXPECT_EQ (recorder.notes[1].note, notes[p]);
        }

        struct Label
        {
            int row, column;
            const char* text;
        };
        // Synth pads show the note name with sharps and no octave: (5, 7) is note 74 and reads D,
        // (4, 5) is note 56 and reads G#.
        const Label labels[] = {
            {5, 7, "D"},           {4, 0, "C"},           {4, 2, "D#"},           {4, 5, "G#"},
            {0, 0, "BD"},          {1, 7, "MUTE CB"},     {2, 3, "ROLL CH"},      {3, 7, "PAT 8"},
            {6, 5, "FILTER DOWN"}, {6, 7, "DELAY THROW"}, {7, 0, "REVERB THROW"}, {7, 5, "DRUMS PLAY"},
        };
        for (const auto& l : labels)
            EXPECT_EQ (zui::LivePadsView::padName (l.row, l.column), l.text) << l.row << "," << l.column;
    }

    TEST_F (PadsPageTest, TransposeStaysWithinTwoOctavesAndDrumsSwitch)
    {
        ASSERT_NE (page, nullptr);
        struct Case
        {
            int from, column;
            std::vector<int> after; // transpose after each press
        };
        // Columns 1 and 2 step by 12 down and up, columns 3 and 4 by 1, and the result is clamped
        // to -24..24. A step that does not fit is shortened, not ignored: 11 + 12 = 23, and the
        // next press would reach 35 but gives 24.
        const Case cases[] = {
            {0, 2, {12, 24, 24, 24}}, {0, 1, {-12, -24, -24}}, {-11, 1, {-23, -24}}, {-12, 1, {-24}},
            {11, 2, {23, 24}},        {-24, 3, {-24}},         {-22, 3, {-23, -24}}, {23, 4, {24, 24}},
            {-24, 4, {-23}},          {24, 1, {12, 0}},
        };
        for (const auto& c : cases)
        {
            proc->transpose = c.from;
            for (size_t i = 0; i < c.after.size(); ++i)
            {
                // Presses build on each other, so the values in after are running results and not
                // separate cases.
                tap (7, c.column);
                EXPECT_EQ (proc->transpose.load(), c.after[i])
                    << c.from << " column " << c.column << " press " << i;
            }
        }

        // DRUMS PLAY flips "dm_play" and lights from it.
        setParam ("dm_play", 0.0f);
        EXPECT_FALSE (view().isLit (7, 5));
        tap (7, 5);
        EXPECT_GT (param ("dm_play"), 0.5f);
        EXPECT_TRUE (view().isLit (7, 5));
        tap (7, 5);
        EXPECT_LT (param ("dm_play"), 0.5f);

        // Control pads other than the reverb throw light only while held.
        down (7, 3);
        EXPECT_TRUE (view().isLit (7, 3));
        up (7, 3);
        EXPECT_FALSE (view().isLit (7, 3));
    }

    // Covers the two ways an effect pad can work. Without latch the press sets the value and the
    // release clears it; with latch the press toggles and the release does nothing. The parts run
    // in a fixed order, since the last one starts from the flags and the filter value that the
    // latched taps leave behind.
    TEST_F (PadsPageTest, EffectPadsHoldOrLatchAndTheFilterPadsShareOneThrow)
    {
        ASSERT_NE (page, nullptr);
        // Without latch: lit only while held.
        down (6, 0);
        // fx_live_latch has not been set at this point, so this part relies on the parameter being
        // off by default.
        EXPECT_TRUE (proc->fxStutter.load());
        EXPECT_TRUE (view().isLit (6, 0));
        up (6, 0);
        EXPECT_FALSE (proc->fxStutter.load());
        EXPECT_FALSE (view().isLit (6, 0));

        struct Hold
        {
            int row, column;
            std::atomic<float>* amount;
            float value;
        };
        // These pads write a fixed amount on the press and 0 on the release. The two filter pads
        // share liveFilter, and the value tells which of them is lit: -2.5 or 2.0.
        const Hold throws[] = {{6, 5, &proc->liveFilter, -2.5f},
                               {6, 6, &proc->liveFilter, 2.0f},
                               {6, 7, &proc->delayThrow, 0.8f},
                               {7, 0, &proc->reverbThrow, 0.8f}};
        for (const auto& t : throws)
        {
            down (t.row, t.column);
            EXPECT_FLOAT_EQ (t.amount->load(), t.value) << t.column;
            EXPECT_TRUE (view().isLit (t.row, t.column));
            up (t.row, t.column);
            EXPECT_FLOAT_EQ (t.amount->load(), 0.0f) << t.column;
            EXPECT_FALSE (view().isLit (t.row, t.column));
        }

        // With latch: each press toggles, releases change nothing.
        setParam ("fx_live_latch", 1.0f);
        const std::pair<int, std::atomic<bool>*> flags[] = {{0, &proc->fxStutter},
                                                            {1, &proc->fxTape},
                                                            {2, &proc->fxGate},
                                                            {3, &proc->fxRiser},
                                                            {4, &proc->fxFill}};
        // The third tap leaves each flag on, which the check after the latch is switched off
        // depends on for fxGate.
        for (const auto& [column, flag] : flags)
            for (bool expected : {true, false, true})
            {
                tap (6, column);
                EXPECT_EQ (flag->load(), expected) << column;
                EXPECT_EQ (view().isLit (6, column), expected) << column;
            }

        // FILTER DOWN twice returns to 0; FILTER DOWN then FILTER UP leaves 2.0.
        tap (6, 5);
        EXPECT_FLOAT_EQ (proc->liveFilter.load(), -2.5f);
        EXPECT_TRUE (view().isLit (6, 5));
        tap (6, 5);
        EXPECT_FLOAT_EQ (proc->liveFilter.load(), 0.0f);
        // The filter is at 0, so this tap sets -2.5 again. The tap on (6, 6) then finds a value
        // that is not its own 2.0 and replaces it; a latched filter pad goes back to 0 only when
        // its own amount is already set.
        tap (6, 5);
        tap (6, 6);
        EXPECT_FLOAT_EQ (proc->liveFilter.load(), 2.0f);
        EXPECT_FALSE (view().isLit (6, 5));
        EXPECT_TRUE (view().isLit (6, 6));
        tap (7, 0);
        EXPECT_FLOAT_EQ (proc->reverbThrow.load(), 0.8f);
        EXPECT_TRUE (view().isLit (7, 0));

        // Latch switched off while latched: the flag stays on until the next press and release.
        setParam ("fx_live_latch", 0.0f);
        EXPECT_TRUE (proc->fxGate.load());
        EXPECT_TRUE (view().isLit (6, 2));
        // The press sets a flag that is on already, so nothing changes until the release clears
        // it.
        down (6, 2);
        EXPECT_TRUE (proc->fxGate.load());
        up (6, 2);
        EXPECT_FALSE (proc->fxGate.load());
        // liveFilter is still 2.0 from the latched taps, and one press and release without latch
        // brings it to 0.
        down (6, 6);
        up (6, 6);
        EXPECT_FLOAT_EQ (proc->liveFilter.load(), 0.0f);
    }

    TEST_F (PadsPageTest, ClicksOffTheSquareOrOnAViewWithoutSizeDoNothing)
    {
        ASSERT_NE (page, nullptr);
        ztest::NoteRecorder recorder (proc->keyboardState);
        auto& v = view();
        // A click wrongly accepted near the top would land on row 0, which plays a note, or row 1,
        // which flips a mute, so it would leave a trace in one of these checks.
        const auto untouched = [&]
        {
            EXPECT_TRUE (recorder.notes.empty());
            EXPECT_EQ (v.pressedRow, -1);
            EXPECT_EQ (proc->drums.muteMask.load(), 0u);
            EXPECT_EQ (proc->rollVoice.load(), -1);
        };
        // A wide view: the square is 300 px, its right part is no pad.
        v.setSize (400, 300);
        // The cells are 300 / 8 = 37.5 px, and x 301 is 1 px past the square. The negative points
        // matter because a cast to int cuts -1 / 37.5 to 0, which would pass for the first column.
        for (const auto& p : {juce::Point<float> (350.0f, 10.0f), juce::Point<float> (301.0f, 60.0f),
                              juce::Point<float> (10.0f, -2.0f), juce::Point<float> (-1.0f, 10.0f)})
        {
            v.mouseDown (event (v, p));
            v.mouseUp (event (v, p));
        }
        untouched();
        // A tall view: below the square nothing either.
        v.setSize (300, 400);
        // 350 / 37.5 is 9.3, which is beyond the last row index, 7.
        v.mouseDown (event (v, {60.0f, 350.0f}));
        v.mouseUp (event (v, {60.0f, 350.0f}));
        untouched();
        // Without size there is no pad to hit.
        for (const auto& size :
             {juce::Point<int> (0, 0), juce::Point<int> (400, 0), juce::Point<int> (0, 400)})
        {
            // With a side of 0 the cells are 0 px, and 0 / 0 has no value that can become an
            // index, so such a size has to be turned away before the division. The pair -1, -1
            // means no pad.
            v.setSize (size.x, size.y);
            v.mouseDown (event (v, {0.0f, 0.0f}));
            v.mouseUp (event (v, {0.0f, 0.0f}));
            EXPECT_EQ (zui::LivePadsView::padAt ({0.0f, 0.0f}, (float)size.x, (float)size.y),
                       juce::Point<int> (-1, -1));
        }
        untouched();
        // The bottom right pad still answers at the square's edge.
        EXPECT_EQ (zui::LivePadsView::padAt ({299.9f, 299.9f}, 300.0f, 400.0f), juce::Point<int> (7, 7));
    }

    TEST_F (PadsPageTest, LitPadsFillInTheirRowColour)
    {
        ASSERT_NE (page, nullptr);
        useTheme (0, 0.35f);
        // 0x04 is bit 2 and lights column 2 of the mute row; fxGate lights column 2 of row 6. The
        // neighbours (1, 3) and (6, 1) stay unlit for comparison.
        proc->drums.muteMask = 0x04;
        proc->fxGate = true;
        const auto image = paintOnly (view(), 400, 400);
        // A point inside each pad, above its label.
        const auto at = [&] (int row, int column)
        { return image.getPixelAt (50 * column + 25, 50 * row + 7); };
        EXPECT_LT (ztest::colourDistance (at (1, 2), zui::Colours::live.withAlpha (0.9f)), 16);
        EXPECT_LT (ztest::colourDistance (at (6, 2), zui::Colours::fx.withAlpha (0.9f)), 16);
        // An unlit pad is mostly see-through, while a lit one is filled at 0.9, about 230 of 255.
        EXPECT_LT (at (1, 3).getAlpha(), 100);
        EXPECT_LT (at (6, 1).getAlpha(), 100);
        // Every pad's square starts 4 px into its cell: the gap between pads stays empty.
        EXPECT_EQ (image.getPixelAt (50, 25).getAlpha(), 0);
        proc->drums.muteMask = 0;
        proc->fxGate = false;
    }

    TEST_F (PadsPageTest, SnapshotWithAPatternPlayingAndPadsHeld)
    {
        ASSERT_NE (page, nullptr);
        useTheme (1);
        page->setBounds (0, 0, 1480, 750);
        setParam ("dm_play", 1.0f);
        setParam ("fx_live_latch", 1.0f);
        proc->clockRunning = true;
        auto& v = view();
        // The page layout has resized the grid, so centre() with its 50 px cells does not fit. The
        // cell is an eighth of the shorter side, because the pads fill a square.
        const auto pad = [&] (int row, int column)
        {
            const float cell = (float)std::min (v.getWidth(), v.getHeight()) * 0.125f;
            return juce::Point<float> (cell * ((float)column + 0.5f), cell * ((float)row + 0.5f));
        };
        // The latch is already on, so the gater at (6, 2) stays on after its tap. The others mute
        // column 4, choose drum slot 2 and raise the transpose from 0 to 12; the last two are
        // checked at the end.
        for (const auto& [row, column] : {std::pair{1, 4}, std::pair{3, 2}, std::pair{6, 2}, std::pair{7, 2}})
        {
            v.mouseDown (event (v, pad (row, column)));
            v.mouseUp (event (v, pad (row, column)));
        }
        v.mouseDown (event (v, pad (5, 2))); // a synth note held
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            midi.clear();
            proc->processBlock (buffer, midi);
            // Blocks 0, 6 and so on up to 36 give seven ticks; the one after the loop brings the
            // page up to date before the snapshot.
            if (block % 6 == 0)
                page->tick();
        }
        page->tick();
        proc->clockRunning = false;
        const auto image = ztest::saveSnapshot (*page, "instrument_pads_page", 1480, 750);
        // Released only after the snapshot, so that the picture shows the synth pad held.
        v.mouseUp (event (v, pad (5, 2)));
        // The latched gater pad glows in the effect colour.
        const auto at = page->getLocalPoint (&v, pad (6, 2).toInt() - juce::Point<int> (0, 15));
        // The sample sits 15 px above the pad's centre to miss the label. Its alpha is set to full
        // so that transparency does not count in the colour distance.
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (at.x, at.y).withAlpha (1.0f), zui::Colours::fx),
                   90);
        EXPECT_EQ (proc->transpose.load(), 12);
        EXPECT_EQ (proc->slots.drumSlot, 2);
    }
} // namespace
