/*
 * Checks the editor's single controls apart from the content: knob, toggle, choice, segmented
 * selector, step column, graphic EQ and the module frame that lays controls out in a grid. Each
 * control is built on the fixture's parameter tree and tested in both directions, by setting the
 * parameter and reading the control, then by moving the control and reading the parameter. Layout
 * is checked against tables of rectangles, some of them with sizes too small for the parts. Where
 * only the drawing can tell, the control is painted into an image and single pixels are probed.
 */
#include "instrument/params/Params.h"
#include "instrument/ui/Controls.h"
#include "instrument/ui/GraphicEQ.h"
#include "instrument/ui/Module.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    using ztest::UiTest;
    using Controls = UiTest;

    // The left button together with alt, the click that returns a knob to its default without a
    // double click.
    const auto alt =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    TEST_F (Controls, KnobLayoutCaptionStripAndSquareSlider)
    {
        zui::Knob knob (proc->apvts, "f_cutoff", "Cutoff", zui::Colours::filter, false);
        // The bottom 16 pixels are kept for the caption, and the slider is the largest centred
        // square in the rest. For 60 x 90 that is 74 high, so the side is 60 and y is (74 - 60) /
        // 2 = 7. At a height of 10 nothing is left, and the side is 0 instead of negative.
        const struct
        {
            int w, h;
            juce::Rectangle<int> slider;
        } cases[] = {{60, 30, {23, 0, 14, 14}},
                     {60, 90, {0, 7, 60, 60}},
                     {80, 60, {18, 0, 44, 44}},
                     {40, 10, {20, 0, 0, 0}}};
        for (const auto& c : cases)
        {
            knob.setBounds (0, 0, c.w, c.h);
            EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.w << " x " << c.h;
        }
        EXPECT_EQ (knob.getProperties()["paramId"].toString(), "f_cutoff");
        EXPECT_FALSE ((bool)knob.slider.getProperties()["bipolar"]);
        // The angles are 1.25 pi and 2.75 pi, a sweep of 270 degrees with the gap at the bottom.
        EXPECT_NEAR (knob.slider.getRotaryParameters().startAngleRadians, 3.926991f, 1e-5f);
        EXPECT_NEAR (knob.slider.getRotaryParameters().endAngleRadians, 8.63938f, 1e-5f);
        EXPECT_TRUE (knob.slider.getRotaryParameters().stopAtEnd);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    }

    TEST_F (Controls, KnobFollowsItsParameterBothWaysAndReturnsToTheDefault)
    {
        zui::Knob knob (proc->apvts, "f_env", "Env", zui::Colours::filter, true);
        knob.setBounds (0, 0, 60, 76);
        EXPECT_TRUE ((bool)knob.slider.getProperties()["bipolar"]);

        setParam ("f_env", -0.25f);
        EXPECT_NEAR (knob.slider.getValue(), -0.25, 1e-4);
        knob.slider.setValue (0.8, juce::sendNotificationSync);
        EXPECT_NEAR (param ("f_env"), 0.8f, 1e-4f);

        EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
        // The default of f_env is 0.6, and both ways of resetting the knob must lead to it.
        EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 0.6, 1e-4);
        knob.slider.mouseDoubleClick (UiTest::event (knob.slider, {30, 30}, 2));
        EXPECT_NEAR (param ("f_env"), 0.6f, 1e-4f);

        // Moved away from the default first, so the alt click has something to undo. The mouseUp
        // completes the gesture that mouseDown began.
        knob.slider.setValue (-0.9, juce::sendNotificationSync);
        knob.slider.mouseDown (UiTest::event (knob.slider, {30, 30}, 1, alt));
        knob.slider.mouseUp (UiTest::event (knob.slider, {30, 30}, 1, alt));
        EXPECT_NEAR (param ("f_env"), 0.6f, 1e-4f);
    }

    TEST_F (Controls, ToggleAndChoiceBindAndLayOut)
    {
        zui::Toggle toggle (proc->apvts, "o2_sync", "Sync", zui::Colours::osc);
        toggle.setBounds (0, 0, 80, 50);
        // The button keeps a height of 30 and is centred: (50 - 30) / 2 = 10.
        EXPECT_EQ (toggle.button.getBounds(), juce::Rectangle<int> (0, 10, 80, 30));
        EXPECT_EQ (toggle.button.getButtonText(), "SYNC");
        setParam ("o2_sync", 1.0f);
        EXPECT_TRUE (toggle.button.getToggleState());
        toggle.button.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (param ("o2_sync"), 0.0f);

        // Both are bound to one parameter and differ only in the caption, which moves the box down
        // from y 8 to y 15. Without a caption the box is centred, (40 - 24) / 2 = 8.
        zui::Choice labelled (proc->apvts, "play_mode", "Mode", zui::Colours::seq);
        zui::Choice bare (proc->apvts, "play_mode", "", zui::Colours::seq);
        labelled.setBounds (0, 0, 100, 40);
        bare.setBounds (0, 0, 100, 40);
        EXPECT_EQ (labelled.box.getBounds(), juce::Rectangle<int> (0, 15, 100, 24));
        EXPECT_EQ (bare.box.getBounds(), juce::Rectangle<int> (0, 8, 100, 24));
        bare.setBounds (0, 0, 100, 20);
        // Below 24 pixels the box shrinks to the height there is.
        EXPECT_EQ (bare.box.getBounds(), juce::Rectangle<int> (0, 0, 100, 20));
        // No caption means nothing painted by the choice itself.
        const auto image = UiTest::paintOnly (bare, 100, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

        ASSERT_EQ (bare.box.getNumItems(), 3);
        EXPECT_EQ (bare.box.getItemText (2), "Arpeggiator");
        // Item ids are the choice index plus one, because JUCE uses the id 0 for nothing selected.
        // That is why the value 2 selects id 3 below and id 2 writes the value 1.
        EXPECT_EQ (bare.box.getItemId (0), 1);
        setParam ("play_mode", 2.0f);
        EXPECT_EQ (bare.box.getSelectedId(), 3);
        bare.box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (param ("play_mode"), 1.0f);

        // f_env is a continuous parameter with no list of choices, so the box stays empty instead
        // of failing.
        zui::Choice notAChoice (proc->apvts, "f_env", "", zui::Colours::seq);
        EXPECT_EQ (notAChoice.box.getNumItems(), 0);
    }

    TEST_F (Controls, SegmentedClickPicksTheSegmentUnderTheMouse)
    {
        zui::Segmented seg (proc->apvts, "play_mode", {"KEYS", "SEQ", "ARP"}, zui::Colours::seq);
        seg.setBounds (0, 0, 100, 24);
        EXPECT_EQ (seg.getProperties()["paramId"].toString(), "play_mode");
        // Three segments of 33.3 pixels each: 33 is still in the first and 34 in the second, 66 in
        // the second and 67 in the third. A position past the right edge, 140, counts as the last
        // segment.
        const std::pair<float, int> clicks[] = {{33.0f, 0},  {34.0f, 1}, {99.0f, 2}, {0.0f, 0},
                                                {140.0f, 2}, {66.0f, 1}, {67.0f, 2}};
        for (const auto& [x, segment] : clicks)
        {
            ztest::click (seg, {x, 10.0f});
            EXPECT_EQ (param ("play_mode"), (float)segment) << x;
            EXPECT_EQ (seg.index, segment) << x;
        }
    }

    TEST_F (Controls, SegmentedFollowsTheParameterRoundingHalvesToEven)
    {
        // Set before the selector is built, to show that it reads the value on construction and
        // does not wait for a change.
        setParam ("o1_shape", 1.0f);
        zui::Segmented seg (proc->apvts, "o1_shape", {"SAW", "SQR", "TRI", "SIN"}, zui::Colours::osc);
        EXPECT_EQ (seg.index, 1); // the current value at once
        // The halves tell the rounding rule apart: 2.5 gives 2 and 0.5 gives 0, where rounding
        // halves up would give 3 and 1.
        const std::pair<float, int> values[] = {{1.5f, 2}, {2.5f, 2}, {0.5f, 0}, {3.0f, 3}, {1.4f, 1}};
        for (const auto& [v, segment] : values)
        {
            setParam ("o1_shape", v);
            EXPECT_EQ (seg.index, segment) << v;
        }
    }

    TEST_F (Controls, SegmentedWithoutParameterLabelsOrWidthDoesNothing)
    {
        // An id that is not in the tree leaves the selector without an attachment. The click at 80
        // of 100 would pick the second label, so an index still at 0 shows that it was ignored.
        zui::Segmented unbound (proc->apvts, "no_such_id", {"A", "B"}, zui::Colours::seq);
        unbound.setBounds (0, 0, 100, 24);
        EXPECT_EQ (unbound.attachment, nullptr);
        ztest::click (unbound, {80.0f, 10.0f});
        EXPECT_EQ (unbound.index, 0);

        // Starts from 1, neither the first nor the last segment, so a click that wrote a clamped
        // index would be noticed.
        setParam ("play_mode", 1.0f);
        zui::Segmented noLabels (proc->apvts, "play_mode", {}, zui::Colours::seq);
        noLabels.setBounds (0, 0, 100, 24);
        ztest::click (noLabels, {80.0f, 10.0f});
        EXPECT_EQ (param ("play_mode"), 1.0f);

        // A selector laid out with no width: a click must not divide by zero.
        zui::Segmented narrow (proc->apvts, "play_mode", {"KEYS", "SEQ", "ARP"}, zui::Colours::seq);
        narrow.setBounds (0, 0, 0, 24);
        ztest::click (narrow, {0.0f, 10.0f});
        EXPECT_EQ (param ("play_mode"), 1.0f);
        // The arguments are position, width and number of segments. No width or no segments gives
        // -1 for no segment, while a position left of the selector is clamped to the first.
        EXPECT_EQ (zui::segmentAt (5, 0, 3), -1);
        EXPECT_EQ (zui::segmentAt (5, 100, 0), -1);
        EXPECT_EQ (zui::segmentAt (-5, 100, 3), 0);
    }

    TEST_F (Controls, StepColumnLayoutTable)
    {
        zui::StepColumn column (proc->apvts, 3);
        // At 300 high the area ends at 297 and the switches start at 231. Each of their rows is 22
        // high with 1 pixel trimmed on either side, so the gate is at 232 and 20 high. The note
        // bar lies between 23 and 231 with 2 trimmed at each end: y 25, height 204. When space
        // runs out, the rows are taken from the bottom up, so slide keeps its size longest and the
        // gate vanishes first.
        const struct
        {
            int h;
            juce::Rectangle<int> note, gate, acc, slide;
        } cases[] = {
            // 300 high: area (4, 3, 32, 294), header 20, switches 66 at the bottom.
            {300, {4, 25, 32, 204}, {4, 232, 32, 20}, {4, 254, 32, 20}, {4, 276, 32, 20}},
            // 20 high: a 14-pixel header, no switch rows, a note bar of height 0.
            {20, {4, 19, 32, 0}, {4, 18, 32, 0}, {4, 18, 32, 0}, {4, 18, 32, 0}},
            // 60 high: header 20, the switches take the remaining 34: slide 22, acc 12, gate 0.
            {60, {4, 25, 32, 0}, {4, 24, 32, 0}, {4, 24, 32, 10}, {4, 36, 32, 20}},
        };
        for (const auto& c : cases)
        {
            column.setBounds (0, 0, 40, c.h);
            SCOPED_TRACE (c.h);
            EXPECT_EQ (column.noteBar.getBounds(), c.note);
            EXPECT_EQ (column.gateButton.getBounds(), c.gate);
            EXPECT_EQ (column.accButton.getBounds(), c.acc);
            EXPECT_EQ (column.slideButton.getBounds(), c.slide);
        }
        // Steps are counted from 0 but shown from 1, padded to two digits.
        EXPECT_EQ (zui::StepColumn::numberText (0), "01");
        EXPECT_EQ (zui::StepColumn::numberText (9), "10");
        EXPECT_EQ (zui::StepColumn::numberText (15), "16");
        EXPECT_EQ (column.gateButton.getButtonText(), "GATE");
        EXPECT_EQ (column.accButton.getButtonText(), "ACC");
        EXPECT_EQ (column.slideButton.getButtonText(), "SLIDE");
    }

    TEST_F (Controls, StepColumnBindsItsStepAndGroupsOfFourAlternate)
    {
        zui::StepColumn column (proc->apvts, 9);
        column.setBounds (0, 0, 40, 300);
        setParam (zavo::stepId (9, "acc"), 1.0f);
        EXPECT_TRUE (column.accButton.getToggleState());
        column.slideButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (param (zavo::stepId (9, "slide")), 1.0f);
        // The neighbouring step must stay untouched, which shows that the column writes under its
        // own step number only.
        EXPECT_EQ (param (zavo::stepId (8, "slide")), 0.0f);
        setParam (zavo::stepId (9, "note"), 12.0f);
        EXPECT_NEAR (column.noteBar.getValue(), 12.0, 1e-6);
        column.noteBar.mouseDoubleClick (UiTest::event (column.noteBar, {10, 10}, 2));
        EXPECT_EQ (param (zavo::stepId (9, "note")), 0.0f);

        // Paints a new column and probes x 2, left of the area that starts at x 4, so the pixel
        // shows the body and none of the parts on it.
        auto bodyBrightness = [this] (int step)
        {
            zui::StepColumn c (proc->apvts, step);
            const auto image = UiTest::paintOnly (c, 40, 300);
            return image.getPixelAt (2, 150).getBrightness();
        };
        for (int step = 0; step < 16; ++step)
        {
            // Steps 0 to 3 and 8 to 11 are the lighter groups. Step 4 from a darker group is the
            // reference, and compared with itself it is not brighter, as expected.
            const bool lighter = step < 4 || (step >= 8 && step < 12);
            EXPECT_EQ (bodyBrightness (step) > bodyBrightness (4), lighter) << step;
        }
    }

    TEST_F (Controls, GraphicEqBindsTwentyBandsAndFlattens)
    {
        zui::GraphicEQ eq (proc->apvts);
        eq.setBounds (0, 0, 400, 200);
        ASSERT_EQ (eq.sliders.size(), 20);
        EXPECT_EQ (eq.graphArea, juce::Rectangle<int> (0, 0, 400, 200));
        // 400 pixels over 20 bands give 20 each, so band 3 starts at 60. The sliders stop 16
        // pixels above the bottom.
        EXPECT_EQ (eq.sliders[3]->getBounds(), juce::Rectangle<int> (60, 0, 20, 184));
        EXPECT_FALSE ((bool)eq.sliders[3]->getProperties()["fader"]);

        setParam ("geq_4", 6.0f);
        EXPECT_NEAR (eq.sliders[4]->getValue(), 6.0, 1e-4);
        eq.sliders[17]->setValue (-9.0, juce::sendNotificationSync);
        EXPECT_NEAR (param ("geq_17"), -9.0f, 1e-4f);
        eq.sliders[17]->mouseDoubleClick (UiTest::event (*eq.sliders[17], {5, 5}, 2));
        EXPECT_EQ (param ("geq_17"), 0.0f);

        // Gives values from -3 to 3, so that flatten has to bring bands back from both sides of
        // zero.
        for (int i = 0; i < 20; ++i)
            setParam ("geq_" + juce::String (i), (float)(i % 7) - 3.0f);
        // Parameters and sliders are both read straight afterwards, so flatten has to update the
        // two without messages being pumped.
        eq.flatten();
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_EQ (param ("geq_" + juce::String (i)), 0.0f) << i;
            EXPECT_EQ (eq.sliders[i]->getValue(), 0.0) << i;
        }

        // From 1000 Hz the caption is in thousands, with one decimal below 10k and none above.
        const char* const captions[] = {"25",   "35",   "49",   "69",   "97",   "137",  "192",
                                        "270",  "380",  "534",  "750",  "1.1k", "1.5k", "2.1k",
                                        "2.9k", "4.1k", "5.8k", "8.1k", "11k",  "16k"};
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (zui::GraphicEQ::caption (i), captions[i]);
    }

    TEST_F (Controls, GraphicEqResponseIsFlatAtZeroAndPeaksUnderTheRaisedBand)
    {
        std::array<float, 20> gains{};
        // Exact equality is meant: with no gain anywhere the response is 0 at any frequency, not
        // merely close to it.
        for (float f : {30.0f, 1000.0f, 15000.0f})
            EXPECT_EQ (zui::GraphicEQ::responseDb (gains, f), 0.0f);
        gains[10] = 12.0f;
        // With the other bands at 0, the curve reaches the band's full gain at the band's own
        // frequency.
        EXPECT_NEAR (zui::GraphicEQ::responseDb (gains, zui::GraphicEQ::bandFrequency (10)), 12.0f, 0.01f);

        useTheme (1);
        zui::GraphicEQ eq (proc->apvts);
        setParam ("geq_10", 12.0f);
        const auto image = UiTest::paintOnly (eq, 400, 216);
        // Graph 200 high: zero line at 100, span 90; the peak is 12/15 of it above the line.
        const float peakY = 100.0f - 12.0f / 15.0f * 90.0f;
        // Goes down each column to the first pixel in the curve's colour and keeps the highest of
        // them. The colour is compared at full opacity and the alpha tested separately, so faint
        // pixels of the same tint are passed over. The expected height is 100 - 0.8 x 90 = 28.
        int topY = 1000, topX = -1;
        for (int x = 0; x < 400; ++x)
            for (int y = 0; y < 200; ++y)
                if (ztest::colourDistance (image.getPixelAt (x, y).withAlpha (1.0f), zui::Colours::filter) <
                        200 &&
                    image.getPixelAt (x, y).getAlpha() > 80)
                {
                    if (y < topY)
                        topY = y, topX = x;
                    break;
                }
        EXPECT_NEAR ((float)topY, peakY, 3.0f);
        // Band 10 covers 10 x 20 = 200 up to 220, so the peak has to lie above its own slider.
        EXPECT_GE (topX, 200);
        EXPECT_LT (topX, 220); // under slider 10

        setParam ("geq_10", 0.0f);
        const auto flat = UiTest::paintOnly (eq, 400, 216);
        for (int y = 0; y < 200; ++y)
        {
            // Leaves out three pixels on either side of the zero line at 100, where the flat curve
            // is drawn as well.
            if (y < 97 || y > 103)
            {
                EXPECT_LT (flat.getPixelAt (200, y).getGreen(), 60) << y; // nothing but the zero line
            }
        }
    }

    TEST_F (Controls, ModuleGridTable)
    {
        const std::vector<float> rows{1.0f, 1.0f};
        const std::vector<float> cols{1.0f, 1.0f, 1.0f};
        using Item = zui::Module::Item;
        // Items are given as component, column, row, column span and row span. Columns repeat
        // every 94.67 pixels from 11, so they start at 11, 105.67 and 200.33, rounded to 11, 106
        // and 200. The spans of 5 and 9 are cut to the grid: 106 + 183 = 289 is the right edge of
        // the last column.
        const struct
        {
            juce::Rectangle<int> bounds;
            Item item;
            juce::Rectangle<int> expected;
        } cases[] = {
            {{0, 0, 300, 200}, {nullptr, 1, 0, 1, 1}, {106, 32, 89, 74}},
            {{0, 0, 300, 200}, {nullptr, 0, 0, 1, 1}, {11, 32, 89, 74}},
            {{0, 0, 300, 200}, {nullptr, 2, 1, 1, 1}, {200, 110, 89, 74}},
            {{0, 0, 300, 200}, {nullptr, 1, 0, 5, 9}, {106, 32, 183, 152}}, // spans end at the grid
            {{0, 0, 300, 40}, {nullptr, 0, 1, 1, 1}, {11, 32, 89, 0}},      // lower than 44
        };
        for (const auto& c : cases)
            EXPECT_EQ (zui::Module::cellBounds (c.bounds, rows, cols, c.item), c.expected)
                << c.item.column << "," << c.item.row;

        juce::Component a, b;
        // A column count without weights gives equal weights of 1.
        zui::Module module ("Filter", zui::Colours::filter, 3, rows);
        EXPECT_EQ (module.columnWeights, cols);
        module.add (a, 1, 0);
        module.add (b, 0, 1, 3, 1);
        module.setBounds (0, 0, 300, 200);
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (106, 32, 89, 74));
        // Spans all three columns in the second row, from 11 to 289, which makes 278.
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (11, 110, 278, 74));
        EXPECT_TRUE (b.isVisible());
        EXPECT_EQ (b.getParentComponent(), &module);

        // With weights given, the count of 0 does not matter. Of 216 pixels 200 are shared 1 to 3,
        // so the second column starts 50 after the first at 11 + 50 = 61 and is 150 wide, less 6
        // for the spacing, which gives 144.
        zui::Module weighted ("Mix", zui::Colours::mod, 0, {1.0f}, {1.0f, 3.0f});
        // A JUCE component has one parent at a time, so adding a here takes it out of the first
        // module.
        weighted.add (a, 1, 0);
        weighted.setBounds (0, 0, 216, 100);
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (61, 32, 144, 52));
    }

    TEST_F (Controls, ModuleInDeltaThemeHasNoScrewsOrScanLines)
    {
        // Theme 0 stands for the look with both decorations and theme 2 for the one with neither,
        // so each probe is checked in both directions.
        for (int t : {0, 2})
        {
            useTheme (t, 1.0f);
            zui::Module module ("Amp", zui::Colours::env, 2, {1.0f});
            const auto image = UiTest::paintOnly (module, 200, 120);
            // The top right screw head sits at (190.5, 13.5); probe its light upper left, off the slot.
            const auto screw = image.getPixelAt (188, 11);
            EXPECT_EQ (screw.getBrightness() > 0.3f, t != 2) << t;
            // Scan lines every 3 pixels from y 3 brighten their rows slightly.
            const auto onLine = image.getPixelAt (100, 60), between = image.getPixelAt (100, 61);
            // Row 60 is 3 + 19 x 3 and lies on a line, row 61 does not. Equal colours therefore
            // mean that no lines were drawn.
            EXPECT_EQ (onLine.getARGB() != between.getARGB(), t != 2) << t;
        }
    }
} // namespace
