/*
 * Checks the editor for one track's inserts, EQ and compressor against a live engine. The tests
 * that need an editor build it on the fixture's track and work from either side: they click and
 * drag controls and then read the strip, or they write the strip and then read the controls. Strip
 * values written directly reach the knobs through refresh() or applyPreset(). Insert changes leave
 * the editor as callbacks with an index, and the owner has to change the engine and then call
 * refresh() before the rows follow.
 */
#include "mixing/StripEditor.h"
#include "tests/engine/TestPlugins.h"
#include "tests/mixing/ui/MixingFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

namespace
{
    using zdaw::StripEditor;

    // The track is added by a member initialiser, so it exists before a test body starts and after
    // the base fixture has been constructed. Tests reach it in two ways: through the reference,
    // and as track 0 in the engine calls. Adding another track ahead of it would make the two
    // disagree.
    class StripEditorTest : public ztest::MixingTest
    {
    protected:
        // Installs the test plug-in in the temporary home, scans just that folder and picks the
        // result by name. The checks are EXPECT and ADD_FAILURE because gtest's ASSERT macros
        // return without a value, which a function with a result can't do; after a failure the
        // caller gets an empty description. Tests needing two inserts call this once and add the
        // same description twice.
        juce::PluginDescription gain()
        {
            const auto folder = tempHome.home().getChildFile ("vst3");
            ztest::TestPlugins::copyInto (ztest::TestPlugins::gain(), folder);
            EXPECT_EQ (engine.scanPlugins (nullptr, { folder.getFullPathName() }), 1);
            for (const auto& d : engine.knownPlugins.getTypes())
                if (d.name == "ZTest Gain")
                    return d;
            ADD_FAILURE() << "gain plug-in not scanned";
            return {};
        }

        // Takes the pad's centre in its own coordinates before clicking. The pad isn't touched
        // here after the click, since a click on a row can run a callback that refreshes the row
        // list the pad belongs to.
        static void clickPad (zdaw::PadButton& b)
        {
            const auto at = b.getLocalBounds().getCentre().toFloat();
            ztest::click (b, at);
        }

        zdaw::Track& track = add (2, "ZANG");
    };

    TEST_F (StripEditorTest, KnobScalesConvertBothWaysAndShowTheirTexts)
    {
        // One row per checked point: knob index, stored value, knob position from 0 to 1, and the
        // text shown. Frequencies run logarithmically, so the middle of 20 to 1000 Hz is sqrt (20
        // * 1000) = 141.42 Hz. EQ gains run linearly from -12 to +12 dB, so +6 dB sits at 18 / 24
        // = 0.75. The 999.6 Hz row pins the order of choosing the unit and rounding: the value is
        // below 1000, so it stays in Hz and then rounds to "1000 Hz".
        struct Case { int knob; float value; float position; const char* text; };
        const Case cases[] {
            { 0, 20.0f, 0.0f, "UIT" },          { 0, 24.9f, 0.0558f, "UIT" },
            { 0, 1000.0f, 1.0f, "1000 Hz" },    { 0, 141.42f, 0.5f, "141 Hz" },
            { 1, 0.0f, 0.5f, "0.0 dB" },        { 1, 6.0f, 0.75f, "+6.0 dB" },
            { 2, -12.0f, 0.0f, "-12.0 dB" },    { 4, 12.0f, 1.0f, "+12.0 dB" },
            { 3, 1000.0f, 0.5257f, "1.0 kHz" }, { 3, 999.6f, 0.5256f, "1000 Hz" },
            { 3, 100.0f, 0.0f, "100 Hz" },      { 3, 8000.0f, 1.0f, "8.0 kHz" },
            { 5, -18.0f, 0.625f, "-18.0 dB" },  { 6, 3.0f, 2.0f / 19.0f, "3.0:1" },
            { 7, 3.1623f, 0.5f, "3.2 ms" },     { 8, 63.096f, 0.4f, "63 ms" },
            { 9, 24.0f, 1.0f, "+24.0 dB" },     { 9, 0.0f, 0.0f, "0.0 dB" },
        };
        for (const auto& c : cases)
        {
            const auto& s = StripEditor::scales()[(size_t) c.knob];
            EXPECT_NEAR (s.position (c.value), c.position, 0.0005f) << c.knob << " at " << c.value;
            // The positions in the table are rounded to four decimals, which a logarithmic scale
            // magnifies: 0.5257 converts back to about 1001 Hz instead of 1000. The relative part
            // of the tolerance allows 2 Hz there, and the fixed 0.01 is what leaves room around a
            // value of 0 dB.
            EXPECT_NEAR (s.value (c.position), c.value, std::abs (c.value) * 0.002f + 0.01f) << c.knob;
            EXPECT_EQ (StripEditor::valueText (c.knob, c.value), c.text) << c.knob << " at " << c.value;
        }
        // Out of range and broken values give the ends of the knob.
        EXPECT_EQ (StripEditor::scales()[6].position (25.0f), 1.0f);
        EXPECT_EQ (StripEditor::scales()[0].position (0.0f), 0.0f);
        // NaN compares false with everything, so a plain range check can let it through. It has to
        // come out as a usable position.
        EXPECT_EQ (StripEditor::scales()[0].position (std::numeric_limits<float>::quiet_NaN()), 0.0f);
        // The other direction is limited as well: a position of 2 gives the top ratio, not 1 + 2 *
        // 19 = 39.
        EXPECT_FLOAT_EQ (StripEditor::scales()[6].value (2.0f), 20.0f);
    }

    TEST_F (StripEditorTest, KnobsStartAtTheStripValuesAndStoreWhatTheyAreTurnedTo)
    {
        track.strip.ratio = 25.0f; // stored outside the knob's range
        track.strip.midHz = 1000.0f;
        StripEditor editor (engine, &track);

        // The stored 25 is shown as the end of the knob's travel.
        EXPECT_EQ (editor.ratioKnob.value, 1.0f);
        EXPECT_NEAR (editor.midFreqKnob.value, 0.5257f, 0.0005f);
        EXPECT_NEAR (editor.threshKnob.value, 0.625f, 0.0001f);
        EXPECT_EQ (editor.lowCutKnob.value, 0.0f); // default 0 Hz: off
        // In the order of knobs(), which puts the mid frequency fourth and the threshold sixth.
        // These are positions, not strip values: the ratio's 0.105 stands for 1 + 0.105 * 19, just
        // under 3:1.
        const float defaults[] { 0.0f, 0.5f, 0.5f, 0.6f, 0.5f, 0.625f, 0.105f, 0.5f, 0.4f, 0.0f };
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ (editor.knobs()[i]->defaultValue, defaults[i]) << i;
        EXPECT_TRUE (editor.lowKnob.bipolar && editor.midKnob.bipolar && editor.highKnob.bipolar);
        EXPECT_FALSE (editor.makeupKnob.bipolar);

        // Turning the ratio knob stores 1 .. 20 only.
        const auto centre = editor.ratioKnob.getLocalBounds().getCentre().toFloat();
        // Dragging down lowers the value, and 80 pixels are half the travel. The drag starts from
        // the shown position 1.0 and not from the stored 25, so it ends at 0.5, which is a ratio
        // of 10.5.
        ztest::drag (editor.ratioKnob, centre, centre.translated (0.0f, 80.0f));
        EXPECT_NEAR (track.strip.ratio.load(), 1.0f + 0.5f * 19.0f, 0.001f);
        // 400 pixels up and then 800 down both go far beyond the travel, so the stored ratio has
        // to stop at 20 and at 1.
        ztest::drag (editor.ratioKnob, centre, centre.translated (0.0f, -400.0f));
        EXPECT_FLOAT_EQ (track.strip.ratio.load(), 20.0f);
        ztest::drag (editor.ratioKnob, centre, centre.translated (0.0f, 800.0f));
        EXPECT_FLOAT_EQ (track.strip.ratio.load(), 1.0f);

        // Low cut fully down reads "UIT" and stores 20 Hz.
        const auto cut = editor.lowCutKnob.getLocalBounds().getCentre().toFloat();
        // Press, drag and release are sent one by one so that the value and text are read while
        // the knob is still held. The knob already sits at 0, yet the drag has to store: the strip
        // goes from its default 0 Hz to 20 Hz, the bottom of the scale.
        editor.lowCutKnob.mouseDown (ztest::mouseEvent (editor.lowCutKnob, cut, cut));
        editor.lowCutKnob.mouseDrag (ztest::mouseEvent (editor.lowCutKnob, cut.translated (0.0f, 50.0f), cut, 1, true));
        EXPECT_FLOAT_EQ (track.strip.lowCut.load(), 20.0f);
        EXPECT_EQ (editor.lowCutKnob.format (editor.lowCutKnob.value), "UIT");
        editor.lowCutKnob.mouseUp (ztest::mouseEvent (editor.lowCutKnob, cut, cut));

        // A double-click returns the knob to its default and stores the default's value.
        ztest::click (editor.midFreqKnob, centre, 2);
        // The default position 0.6 on the 100 to 8000 Hz scale is 100 * 80^0.6, about 1386 Hz,
        // hence the tolerance of 1 Hz.
        EXPECT_NEAR (track.strip.midHz.load(), 1385.6f, 1.0f);
        ztest::click (editor.threshKnob, centre, 2);
        EXPECT_NEAR (track.strip.thresh.load(), -18.0f, 0.001f);

        // Knobs follow values changed elsewhere at the next refresh, without storing anything.
        track.strip.low = -6.0f;
        editor.refresh();
        // (-6 + 12) / 24 = 0.25.
        EXPECT_NEAR (editor.lowKnob.value, 0.25f, 0.0001f);
        EXPECT_FLOAT_EQ (track.strip.low.load(), -6.0f);
    }

    TEST_F (StripEditorTest, SwitchPadsToggleTheStripAndLight)
    {
        StripEditor editor (engine, &track);
        EXPECT_FALSE (editor.eqButton.lit);
        clickPad (editor.eqButton);
        EXPECT_TRUE (track.strip.eq.load());
        EXPECT_TRUE (editor.eqButton.lit);
        // Two clicks have to end where they began, with the strip and the light both off again.
        clickPad (editor.compButton);
        clickPad (editor.compButton);
        EXPECT_FALSE (track.strip.comp.load());
        EXPECT_FALSE (editor.compButton.lit);
    }

    TEST_F (StripEditorTest, QuickSettingsMenuListsSevenItemsInOrder)
    {
        std::vector<std::pair<int, juce::String>> got;
        const auto menu = StripEditor::buildPresetMenu();
        // Separators and section headers carry item ID 0 in a JUCE menu, so they are skipped and
        // what remains are the entries that can be chosen.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID != 0)
                got.push_back ({ it.getItem().itemID, it.getItem().text });
        // The IDs are the numbers applyPreset() takes, and they don't follow the menu order:
        // "Alles uit" is ID 1 but comes last. Moving an entry must therefore keep its ID.
        const std::vector<std::pair<int, juce::String>> expected {
            { 2, "EQ: lead / acid (lage tonen eruit voor de kick)" }, { 3, "EQ: kick / bas (gewicht, minder modder)" },
            { 4, "EQ: hats / tops (lucht)" },                          { 5, "Compressor: punch" },
            { 6, "Compressor: plat drukken (gabber / raw)" },          { 7, "Compressor: lijm (zacht)" },
            { 1, "Alles uit" },
        };
        EXPECT_EQ (got, expected);
    }

    TEST_F (StripEditorTest, EachQuickSettingTouchesOnlyItsOwnFields)
    {
        // Field order: eq comp lowCut low mid high midHz thresh ratio attack release makeup.
        using Fields = std::array<float, 12>;
        // Each value differs from what the settings below write to that field, so a field that was
        // wrongly skipped or wrongly written shows up. All of them are whole numbers, and the
        // expected ones whole or halves, so floats hold them exactly and the arrays can be
        // compared with ==.
        const Fields start { 0, 0, 55, 1, -1, 3, 2222, -9, 5, 7, 333, 2 };
        // Flattens the strip into one array, with the switches as 1 or 0, so that a single
        // comparison covers touched and untouched fields alike.
        const auto read = [this] {
            const auto& s = track.strip;
            return Fields { s.eq.load() ? 1.0f : 0.0f, s.comp.load() ? 1.0f : 0.0f, s.lowCut, s.low, s.mid, s.high,
                            s.midHz, s.thresh, s.ratio, s.attack, s.release, s.makeup };
        };
        // Writes past the editor and doesn't refresh it, so the lights and knobs may be stale
        // until applyPreset() runs.
        const auto write = [this] (const Fields& f) {
            auto& s = track.strip;
            s.eq = f[0] > 0.5f;
            s.comp = f[1] > 0.5f;
            s.lowCut = f[2]; s.low = f[3]; s.mid = f[4]; s.high = f[5]; s.midHz = f[6];
            s.thresh = f[7]; s.ratio = f[8]; s.attack = f[9]; s.release = f[10]; s.makeup = f[11];
        };
        struct Case { int id; Fields expected; };
        // Settings 2 to 4 change the EQ half and 5 to 7 the compressor half, and each turns on its
        // own switch. Only 3 sets the mid frequency; 2 and 4 put the mid gain at 0 and leave the
        // 2222 Hz alone. ID 0 is what a JUCE menu reports when it is closed without a choice, so
        // it must change nothing.
        const Case cases[] {
            { 2, { 1, 0, 150, 0, 0, 0, 2222, -9, 5, 7, 333, 2 } },
            { 3, { 1, 0, 30, 2, -2, 0, 400, -9, 5, 7, 333, 2 } },
            { 4, { 1, 0, 300, 0, 0, 2.5f, 2222, -9, 5, 7, 333, 2 } },
            { 5, { 0, 1, 55, 1, -1, 3, 2222, -20, 4, 20, 100, 3 } },
            { 6, { 0, 1, 55, 1, -1, 3, 2222, -24, 8, 2, 60, 6 } },
            { 7, { 0, 1, 55, 1, -1, 3, 2222, -14, 2, 30, 200, 1.5f } },
            { 0, start },
        };
        StripEditor editor (engine, &track);
        for (const auto& c : cases)
        {
            write (start);
            editor.applyPreset (c.id);
            EXPECT_EQ (read(), c.expected) << "item " << c.id;
        }

        // "Alles uit" switches both off and keeps every value, so EQ on again restores the EQ.
        auto on = start;
        // The expected result is simply start, because start has both switches at 0 and the values
        // are meant to survive.
        on[0] = on[1] = 1.0f;
        write (on);
        editor.applyPreset (1);
        EXPECT_EQ (read(), start);
        EXPECT_FALSE (editor.eqButton.lit || editor.compButton.lit);
        clickPad (editor.eqButton);
        auto eqOn = start;
        eqOn[0] = 1.0f;
        EXPECT_EQ (read(), eqOn);

        // Glue after kick / bass leaves the EQ and its switch as they were; the knobs follow.
        editor.applyPreset (3);
        editor.applyPreset (7);
        // The first seven fields mix the EQ switch and values from setting 3 with the compressor
        // switch from setting 7, and the last five come from 7. The 30 Hz and 400 Hz still being
        // there shows that the second setting didn't reset the first.
        EXPECT_EQ (read(), (Fields { 1, 1, 30, 2, -2, 0, 400, -14, 2, 30, 200, 1.5f }));
        EXPECT_TRUE (editor.eqButton.lit && editor.compButton.lit);
        EXPECT_NEAR (editor.ratioKnob.value, 1.0f / 19.0f, 0.0001f);
    }

    TEST_F (StripEditorTest, NoInsertsShowsTheNoteAndTheAddPadBelowTheCaption)
    {
        StripEditor editor (engine, &track);
        EXPECT_EQ (editor.getWidth(), 760);
        EXPECT_EQ (editor.getHeight(), 440);
        EXPECT_TRUE (editor.rows.empty());
        // With no inserts the add pad takes the place of the first row; every row then pushes it
        // down by 34 pixels, 30 for the row and 4 for the gap.
        EXPECT_EQ (editor.addButton.getBounds(), juce::Rectangle<int> (14, 66, 250, 30));
        int added = 0;
        editor.onAddEffect = [&] { ++added; };
        clickPad (editor.addButton);
        EXPECT_EQ (added, 1);

        // The right part: EQ above, compressor and meter below, knobs in five columns.
        EXPECT_EQ (editor.eqButton.getBounds(), juce::Rectangle<int> (280, 44, 110, 28));
        EXPECT_EQ (editor.presetButton.getBounds(), juce::Rectangle<int> (616, 44, 130, 28));
        EXPECT_EQ (editor.compButton.getBounds(), juce::Rectangle<int> (280, 235, 130, 28));
        EXPECT_EQ (editor.meterArea, juce::Rectangle<int> (420, 243, 326, 12));
        EXPECT_EQ (editor.lowCutKnob.getBounds(), juce::Rectangle<int> (286, 84, 81, 147));
        // The right part is 746 - 280 = 466 pixels wide, so a column gets 466 / 5 = 93 whole
        // pixels. A knob leaves 6 free on either side, which makes it 81 wide, and the fifth
        // column starts its knob at 658.
        EXPECT_EQ (editor.highKnob.getBounds().getX(), 280 + 4 * 93 + 6);
        EXPECT_EQ (editor.makeupKnob.getBounds(), juce::Rectangle<int> (658, 275, 81, 147));
    }

    TEST_F (StripEditorTest, RowsFollowTheInsertListAndCallTheOwner)
    {
        // The plug-in is added twice on purpose: rows with the same name can be told apart by
        // index alone, so a callback with the wrong index is noticed.
        juce::String error;
        const auto plug = gain();
        ASSERT_TRUE (engine.addInsert (0, plug, error)) << error;
        ASSERT_TRUE (engine.addInsert (0, plug, error)) << error;

        StripEditor editor (engine, &track);
        ASSERT_EQ (editor.rows.size(), 2u);
        EXPECT_EQ (editor.rows[0]->nameButton.text, "ZTEST GAIN");
        EXPECT_EQ (editor.rows[1]->getBounds(), juce::Rectangle<int> (14, 100, 250, 30));
        EXPECT_EQ (editor.addButton.getBounds().getY(), 134);
        // Used for the layout checks and not after the first click, because refresh() may replace
        // the rows. The clicks below look up editor.rows anew each time.
        const auto& row = *editor.rows[1];
        EXPECT_EQ (row.removeButton.getBounds(), juce::Rectangle<int> (222, 0, 28, 30));
        EXPECT_EQ (row.downButton.getBounds(), juce::Rectangle<int> (196, 0, 24, 30));
        EXPECT_EQ (row.upButton.getBounds(), juce::Rectangle<int> (170, 0, 24, 30));
        EXPECT_EQ (row.nameButton.getBounds(), juce::Rectangle<int> (0, 0, 166, 30));

        std::vector<juce::String> calls;
        // Kept to recognise the insert by address. It is compared but not dereferenced, since
        // removing the insert below may end its life.
        auto* first = track.inserts[0].get();
        editor.onOpenInsert = [&] (int i) { calls.push_back ("open " + juce::String (i)); };
        // Plays the owner's part. The editor reports the index and a step, -1 for up and +1 for
        // down, and the rows change when refresh() reads the list the engine has altered. The call
        // is noted before the engine acts, so a move that has no effect is recorded too.
        editor.onMoveInsert = [&] (int i, int step) {
            calls.push_back ("move " + juce::String (i) + " " + juce::String (step));
            engine.moveInsert (0, i, step);
            editor.refresh();
        };
        editor.onRemoveInsert = [&] (int i) {
            calls.push_back ("remove " + juce::String (i));
            engine.removeInsert (0, i);
            editor.refresh();
        };
        clickPad (editor.rows[1]->nameButton);
        clickPad (editor.rows[0]->upButton);   // the first one up: passed on, nothing moves
        EXPECT_EQ (track.inserts[0].get(), first);
        clickPad (editor.rows[0]->downButton);
        EXPECT_EQ (track.inserts[1].get(), first);
        // The first insert has moved to index 1 by now, so this removes it and leaves the second
        // one.
        clickPad (editor.rows[1]->removeButton);
        EXPECT_EQ (calls, (std::vector<juce::String> { "open 1", "move 0 -1", "move 0 1", "remove 1" }));
        ASSERT_EQ (track.inserts.size(), 1u);
        EXPECT_NE (track.inserts[0].get(), first);
        ASSERT_EQ (editor.rows.size(), 1u);
        EXPECT_EQ (editor.addButton.getBounds().getY(), 100);

        // Without callbacks the pads do nothing.
        editor.onRemoveInsert = nullptr;
        clickPad (editor.rows[0]->removeButton);
        EXPECT_EQ (track.inserts.size(), 1u);
    }

    TEST_F (StripEditorTest, LongInsertNamesAreCutAndUpperCased)
    {
        StripEditor::FxRow row ("Very Long Plugin Name Indeed v2");
        // The cut comes after 22 characters and isn't trimmed, which is why the text ends in a
        // space.
        EXPECT_EQ (row.nameButton.text, "VERY LONG PLUGIN NAME ");
        EXPECT_EQ (row.nameButton.fontSize, 10.0f);
        EXPECT_EQ (row.removeButton.text, "X");
    }

    TEST_F (StripEditorTest, GainReductionMeterFillsToItsLevel)
    {
        // The caption is limited to 0 to 24 dB before it is rounded to one decimal.
        EXPECT_EQ (StripEditor::meterCaption (30.0f), "GAIN REDUCTION  24.0 dB");
        EXPECT_EQ (StripEditor::meterCaption (-3.0f), "GAIN REDUCTION  0.0 dB");
        EXPECT_EQ (StripEditor::meterCaption (6.26f), "GAIN REDUCTION  6.3 dB");

        StripEditor editor (engine, &track);
        const auto m = editor.meterArea;
        const auto fill = zdaw::look().pal.slot (13);
        // Draws the whole editor anew on each call and reads one pixel just below the meter's top
        // edge. No refresh() comes between setting the level and drawing, so painting has to pick
        // up the current level itself. A fraction of 0.25 lands 81 pixels into the 326 wide meter.
        const auto at = [&] (float fraction) {
            auto image = editor.createComponentSnapshot (editor.getLocalBounds());
            return image.getPixelAt (m.getX() + (int) ((float) m.getWidth() * fraction), m.getY() + 1);
        };
        track.strip.grMeter = 12.0f;
        // 12 dB is half of the 24 dB range, so the fill has to cover the quarter mark and stop
        // before three quarters.
        EXPECT_EQ (at (0.25f), fill);
        EXPECT_NE (at (0.75f), fill);
        track.strip.grMeter = 40.0f;
        // 40 dB is over the range and fills the meter to its end; sampling at 0.97 keeps clear of
        // the right edge.
        EXPECT_EQ (at (0.97f), fill);
    }

    TEST_F (StripEditorTest, Snapshot)
    {
        juce::String error;
        const auto plug = gain();
        ASSERT_TRUE (engine.addInsert (0, plug, error)) << error;
        ASSERT_TRUE (engine.addInsert (0, plug, error)) << error;
        auto& s = track.strip;
        s.eq = true;
        s.comp = true;
        s.lowCut = 120.0f;
        s.low = -2.0f;
        s.high = 3.0f;
        s.grMeter = 7.5f;
        for (int theme = 0; theme < 4; ++theme)
        {
            // The theme is set before the editor is built, so colours picked up during
            // construction belong to it as well. The strip and inserts stay the same for all four
            // pictures.
            useTheme (theme);
            StripEditor editor (engine, &track);
            const auto image = ztest::saveSnapshot (editor, "StripEditor-theme" + juce::String (theme), 760, 440);
            EXPECT_EQ (image.getWidth(), 760);
        }
    }
}
