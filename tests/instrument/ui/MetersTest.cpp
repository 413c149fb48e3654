/*
 * Checks the master meters and the loudness view first as plain numbers, then as painted pixels.
 * The static helpers are called directly, value in and result out. A meter object gets its values
 * either from take(), with chosen peaks and reductions, or from update(), which reads them from
 * the master bus. The paint tests set the theme, feed the values, render at a fixed size and
 * sample points whose place follows from the scale.
 */
#include "instrument/ui/Meters.h"
#include "tests/instrument/ui/UiFixture.h"

namespace
{
    using ztest::UiTest;
    using Meters = UiTest;

    TEST_F (Meters, LevelScaleFromMinus48ToPlus3)
    {
        // Zero and negative peaks have no usable logarithm and read the floor of -60 dB. 1.0e-5 is
        // -100 dB and is raised to the same floor, while peaks above 1 are not capped here: 2.0
        // gives +6.02 dB.
        const std::pair<float, float> levels[] = {{0.0f, -60.0f},   {-1.0f, -60.0f},   {1.0f, 0.0f},
                                                  {0.5f, -6.0206f}, {1.0e-5f, -60.0f}, {2.0f, 6.0206f}};
        for (const auto& [peak, db] : levels)
            EXPECT_NEAR (zui::Meters::levelDb (peak), db, 1e-3f) << peak;
        // The position is (dB + 48) / 51, clamped to 0..1: -22.5 dB gives 25.5 / 51 = 0.5, while
        // -60 and +10 dB end on the limits.
        const std::pair<float, float> positions[] = {{-60.0f, 0.0f}, {-48.0f, 0.0f}, {0.0f, 48.0f / 51.0f},
                                                     {3.0f, 1.0f},   {10.0f, 1.0f},  {-22.5f, 0.5f}};
        for (const auto& [db, p] : positions)
            EXPECT_NEAR (zui::Meters::position (db), p, 1e-6f) << db;
    }

    TEST_F (Meters, HoldStaysFortyFiveTicksThenDropsToTheLevel)
    {
        // Qualified, because plain Meters names the fixture alias in this file and not the
        // component.
        zui::Meters meters (*proc);
        meters.take (1.0f, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ (meters.hold[0], 0.0f);
        // The take before the loop starts the hold. The 44 quieter takes in the loop leave it at 0
        // dB, and the 45th, after it, drops it in one step to the current level: 0.01 is -40 dB.
        for (int tick = 1; tick < 45; ++tick)
        {
            meters.take (0.01f, 0.01f, 0.0f, 0.0f);
            ASSERT_EQ (meters.hold[0], 0.0f) << tick;
        }
        meters.take (0.01f, 0.01f, 0.0f, 0.0f);
        EXPECT_NEAR (meters.hold[0], -40.0f, 1e-3f);
        // The right hold started lower, at 0.5, but on the same tick, so it drops on the same tick
        // too.
        EXPECT_NEAR (meters.hold[1], -40.0f, 1e-3f);
        // A louder level takes the hold at once.
        meters.take (0.1f, 0.01f, 0.0f, 0.0f);
        EXPECT_NEAR (meters.hold[0], -20.0f, 1e-3f);
    }

    TEST_F (Meters, ReadsTheMasterBusDisplayValues)
    {
        auto& bus = proc->engine.masterBus;
        bus.displayPeakL = 0.5f;
        bus.displayPeakR = 0.0f;
        // Peaks are converted to dB, with silence at the -60 floor; the reductions are in dB
        // already and pass through unchanged.
        bus.displayCompReductionDb = 4.5f;
        bus.displayLimReductionDb = 20.0f;
        zui::Meters meters (*proc);
        meters.update();
        EXPECT_NEAR (meters.level[0], -6.0206f, 1e-3f);
        EXPECT_EQ (meters.level[1], -60.0f);
        EXPECT_EQ (meters.compReduction, 4.5f);
        EXPECT_EQ (meters.limReduction, 20.0f);
    }

    TEST_F (Meters, PaintsTheLevelAndReductionBarsToScale)
    {
        useTheme (1, 1.0f);
        zui::Meters meters (*proc);
        meters.take (1.0f, 0.0f, 9.0f, 0.0f);
        meters.take (1.0f, 0.0f, 9.0f, 0.0f);
        const int w = 100, h = 216; // meter height 200
        const auto image = UiTest::paintOnly (meters, w, h);
        // Left bar from x 28 (column 26 + 2), 10.5 wide; 0 dB lies 200 x 3/51 = 11.8 from the top.
        const int x = 33;
        EXPECT_LT (image.getPixelAt (x, 8).getRed(), 60);        // above the level: field only
        EXPECT_GT (image.getPixelAt (x, 20).getRed(), 200);      // live red near the top
        EXPECT_GT (image.getPixelAt (x, 195).getGreen(), 100);   // meter colour at the bottom
        EXPECT_LT (image.getPixelAt (x + 14, 100).getRed(), 60); // right channel silent
        // COMP bar: 9 of 18 dB fill half of it from the top, in mod.
        const int gx = 55 + 10 + 4;
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (gx, 60), zui::Colours::mod), 30);
        EXPECT_GT (ztest::colourDistance (image.getPixelAt (gx, 140), zui::Colours::mod), 100);
    }

    TEST_F (Meters, LoudnessReadingsTextsColoursAndTarget)
    {
        // Values up to and including -69.9 count as no reading. Above that the text is rounded to
        // one decimal, so -14.04 gives -14.0 and -8.96 gives -9.0.
        const std::pair<float, const char*> texts[] = {{-70.0f, "--.-"},  {-69.9f, "--.-"},
                                                       {-69.8f, "-69.8"}, {-14.04f, "-14.0"},
                                                       {-8.96f, "-9.0"},  {0.0f, "0.0"}};
        for (const auto& [v, text] : texts)
            EXPECT_EQ (zui::LufsView::readingText (v), text) << v;

        useTheme (1);
        // Against a target of -14, -14.9 and -13.0 lie within 1 LU and take the filter colour.
        // -12.9 is 1.1 above and turns red; -15.5 is 1.5 below and keeps the text colour.
        const std::pair<float, juce::Colour> colours[] = {{-70.0f, zui::Colours::dimText},
                                                          {-14.9f, zui::Colours::filter},
                                                          {-13.0f, zui::Colours::filter},
                                                          {-12.9f, juce::Colour (0xffff5a4d)},
                                                          {-15.5f, zui::Colours::text}};
        for (const auto& [v, colour] : colours)
            EXPECT_EQ (zui::LufsView::readingColour (v, -14.0f).getARGB(), colour.getARGB()) << v;

        zui::LufsView view (*proc);
        setParam ("lufs_custom", -20.0f);
        // Index 9 takes its target from lufs_custom. That is set to -20 before the loop, so the
        // other indices also show that they ignore it.
        const std::pair<int, float> targets[] = {
            {0, -14.0f}, {2, -16.0f}, {6, -10.0f}, {8, -23.0f}, {9, -20.0f}};
        for (const auto& [index, target] : targets)
        {
            setParam ("lufs_target", (float)index);
            EXPECT_FLOAT_EQ (view.target(), target) << index;
        }
    }

    TEST_F (Meters, LoudnessDeviationBarOnlyWithAShortTermReading)
    {
        useTheme (1, 1.0f);
        setParam ("lufs_target", 0.0f); // -14
        zui::LufsView view (*proc);
        auto& meter = proc->engine.masterBus.loudness;
        // Sets the reading, repaints and samples 60 px right of the centre at x 150. Each half of
        // the bar is 140 px for 10 LU, so 5 LU above the target fills 70 px, up to x 220, and
        // covers the sample at 210.
        auto barPixel = [&] (float shortTerm)
        {
            meter.shortTerm = shortTerm;
            const auto image = UiTest::paintOnly (view, 300, 100);
            // Lower part from 66: text line 72..86, bar 12 high centred in 86..100, 280 wide from 10.
            return image.getPixelAt (150 + 60, 93);
        };
        EXPECT_EQ (barPixel (-9.0f).getARGB(), 0xffff5a4du); // 5 LU above: half of the right half
        EXPECT_EQ (barPixel (-70.0f).getARGB(), zui::fieldBg().getARGB());
        EXPECT_EQ (barPixel (-19.0f).getARGB(), zui::fieldBg().getARGB()); // below fills to the left
        meter.shortTerm = -19.0f;
        // -19 is 5 LU below the target, so the fill runs from x 80 to 150 and the sample at 90
        // lies inside it.
        const auto image = UiTest::paintOnly (view, 300, 100);
        EXPECT_EQ (image.getPixelAt (150 - 60, 93).getARGB(), zui::Colours::mod.getARGB());
    }
} // namespace
