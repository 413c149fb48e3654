/*
 * Checks the drawing helpers by painting onto small pictures and reading pixels back. The meter,
 * knob, pad, glow and text tests draw on a black Canvas and probe points worked out from the
 * geometry: exact equality where nothing may be painted, a tolerance or threshold where colours
 * are mixed or edges softened. The theme is shared state, so useTheme has to run before a test
 * reads the palette or draws. The blend test at the end needs no theme: it renders the same
 * composition with blendOver and with juce::Graphics and counts the pixels that differ.
 */
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "tests/app/ui/LookFixture.h"

namespace
{
    using ztest::LookTest;

    // A black canvas to draw on, read back pixel by pixel.
    struct Canvas
    {
        // The image is cleared on creation and then filled with opaque black, so an untouched
        // pixel compares equal to juce::Colours::black, alpha included.
        Canvas (int w, int h) : image (juce::Image::ARGB, w, h, true), g (image)
        {
            g.fillAll (juce::Colours::black);
        }

        // Coordinates are truncated, not rounded: 14.9 reads pixel 14.
        juce::Colour at (float x, float y) const { return image.getPixelAt ((int) x, (int) y); }

        // Must stay declared before g: members are initialised in declaration order, and g is
        // built on this image.
        juce::Image image;
        juce::Graphics g;
    };

    // Compares red, green and blue separately and ignores alpha. The differences are taken as int,
    // so a negative one is not wrapped before std::abs.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // An unlit segment: its colour at alpha 0.12 over the black canvas.
    juce::Colour dimmed (juce::Colour c)
    {
        // Over black each channel shrinks to about 12 percent, so a full 255 ends near 31. That is
        // far enough from the lit colour for near() to tell the two apart.
        return juce::Colours::black.overlaidWith (c.withAlpha (0.12f));
    }

    class Segments : public LookTest
    {
    protected:
        // Ten segments of 10 px, 2 px apart, in a meter 118 px long; centre of segment i.
        static constexpr int count = 10;
        // 4 is where the meter starts, 12 is a segment plus its gap, and 5 is half a segment.
        // Segment 0 gives 9 and segment 9 gives 117, inside the meter's span of 4 to 122.
        static float centreAlong (int i) { return 4.0f + (float) i * 12.0f + 5.0f; }

        // Draws one meter on a fresh canvas and returns the centre colour of each segment, lowest
        // level first in both directions. A vertical meter fills from the bottom, so its positions
        // are mirrored: segment 0 is read at y = 122 - 5 = 117 and segment 9 at y = 122 - 113 = 9.
        std::vector<juce::Colour> paint (float level, bool vertical)
        {
            Canvas c (140, 140);
            const auto r = vertical ? juce::Rectangle<float> (4, 4, 20, 118) : juce::Rectangle<float> (4, 4, 118, 20);
            zdaw::drawSegments (c.g, r, level, count, vertical);
            std::vector<juce::Colour> seen;
            for (int i = 0; i < count; ++i)
                seen.push_back (vertical ? c.at (14, r.getBottom() - (centreAlong (i) - 4.0f)) : c.at (centreAlong (i), 14));
            return seen;
        }
    };

    TEST_F (Segments, LevelsLightTheSegmentsAtOrBelowThemInTheirZoneColours)
    {
        useTheme (0);
        const auto& p = zdaw::look().pal;
        const juce::Colour yellow (0xffffd23d);
        // t = i / 9: lime up to 0.72, yellow up to 0.9, red above.
        const juce::Colour zone[count] = { p.lime, p.lime, p.lime, p.lime, p.lime, p.lime, p.lime, yellow, yellow, p.red };

        struct Case
        {
            float level;
            int lit; // segments lit from the start
        };
        // A segment is lit when i / 9 is at or below the level: 0.5 lights i = 0 to 4, which is
        // five, and 7 / 9 includes segment 7 itself. Levels up to 0.001 light nothing, although
        // segment 0 sits at t = 0, and levels above 1 act as a full meter.
        const Case cases[] = { { 0.0f, 0 }, { 0.0005f, 0 }, { 0.001f, 0 }, { 0.002f, 1 }, { 0.5f, 5 },
                               { 7.0f / 9.0f, 8 }, { 0.99f, 9 }, { 1.0f, 10 }, { 3.0f, 10 } };
        for (bool vertical : { false, true })
            for (const auto& c : cases)
            {
                const auto seen = paint (c.level, vertical);
                for (int i = 0; i < count; ++i)
                {
                    // Lit segments form an unbroken run from index 0, and an unlit one keeps the
                    // hue of its own zone, only dimmed.
                    const auto expected = i < c.lit ? zone[i] : dimmed (zone[i]);
                    EXPECT_TRUE (near (seen[(size_t) i], expected))
                        << (vertical ? "vertical" : "horizontal") << " level " << c.level << " segment " << i << ": "
                        << seen[(size_t) i].toDisplayString (false) << " instead of " << expected.toDisplayString (false);
                }
            }
    }

    // With one segment, i / (count - 1) would be 0 / 0, so this count needs its own rule: position
    // 0, lit in lime even at level 0.01. A count of zero or below must draw nothing.
    TEST_F (Segments, ASingleSegmentCountsAsTheBottomOfTheMeter)
    {
        useTheme (0);
        Canvas c (40, 40);
        zdaw::drawSegments (c.g, { 4, 4, 30, 10 }, 0.01f, 1, false);
        EXPECT_TRUE (near (c.at (19, 9), zdaw::look().pal.lime));

        Canvas none (40, 40);
        zdaw::drawSegments (none.g, { 4, 4, 30, 10 }, 1.0f, 0, false);
        zdaw::drawSegments (none.g, { 4, 4, 30, 10 }, 1.0f, -3, true);
        // Row 9 runs through the middle of the meter's rectangle, so a segment drawn for either
        // count would cross it.
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ (none.at ((float) x, 9), juce::Colour (juce::Colours::black));
    }

    TEST_F (Segments, SegmentGapsStayDarkAndSegmentsFollowTheTheme)
    {
        useTheme (1, 0.72f, false);
        Canvas c (140, 30);
        zdaw::drawSegments (c.g, { 4, 4, 118, 20 }, 1.0f, count, false);
        // Segment 0 covers x from 4 to 14 and segment 1 starts at 16. At level 1 both neighbours
        // are lit, so colour spilling from either side would break the exact match.
        EXPECT_EQ (c.at (15, 14), juce::Colour (juce::Colours::black)); // the 2 px gap after segment 0, no halo
        EXPECT_TRUE (near (c.at (centreAlong (0), 14), zdaw::paletteFor (1).lime));
    }

    TEST_F (LookTest, KnobArcRunsFromItsStartToTheValue)
    {
        useTheme (0);
        const auto lime = zdaw::look().pal.lime;
        const juce::Rectangle<float> r (0, 0, 100, 100);
        // A point on the arc (radius 48) at a value's angle.
        auto onArc = [] (float v)
        {
            // The angle is measured clockwise from straight up, hence sine for x and minus cosine
            // for y around the centre (50, 50).
            const float a = zdaw::knobAngle (v);
            return juce::Point<float> (50.0f + std::sin (a) * 48.0f, 50.0f - std::cos (a) * 48.0f);
        };

        struct Case
        {
            float value;
            bool bipolar;
            // Values along the arc to probe, not pixel positions; a negative one skips that check,
            // as when a full arc has no dark part.
            float litAt, darkAt;
        };
        // A plain knob lights from 0 to its value, a bipolar one between the middle, 0.5, and its
        // value. So 0.8 is lit at 0.7 but dark at 0.3, 0.2 is lit at 0.3, and exactly 0.5 leaves
        // 0.3 dark.
        const Case cases[] = {
            { 1.0f, false, 0.9f, -1.0f }, { 0.3f, false, 0.1f, 0.6f }, { 0.0f, false, -1.0f, 0.1f },
            { 0.5f, true, -1.0f, 0.3f },  { 0.8f, true, 0.7f, 0.3f },   { 0.2f, true, 0.3f, 0.9f },
        };
        for (const auto& c : cases)
        {
            Canvas canvas (100, 100);
            zdaw::drawKnob (canvas.g, r, c.value, lime, c.bipolar);
            SCOPED_TRACE (testing::Message() << "value " << c.value << (c.bipolar ? " bipolar" : ""));
            if (c.litAt >= 0.0f)
            {
                // The tolerance is wide because the probe is cut to a whole pixel and may land on
                // a softened edge of the arc.
                EXPECT_TRUE (near (canvas.at (onArc (c.litAt).x, onArc (c.litAt).y), lime, 40));
            }
            if (c.darkAt >= 0.0f)
            {
                EXPECT_LT (canvas.at (onArc (c.darkAt).x, onArc (c.darkAt).y).getBrightness(), 0.15f);
            }
        }
        // The bottom gap of the knob stays empty: nothing is drawn straight below the body.
        Canvas full (100, 100);
        // Value 1 gives the longest arc, the case most likely to reach into the gap.
        zdaw::drawKnob (full.g, r, 1.0f, lime, false);
        EXPECT_EQ (full.at (50, 98), juce::Colour (juce::Colours::black));
    }

    TEST_F (LookTest, GlowsAreDrawnOnlyWhileGlowIsOn)
    {
        for (bool glow : { true, false })
        {
            useTheme (0, 0.72f, glow);
            Canvas c (60, 60);
            zdaw::glowRect (c.g, { 20, 20, 20, 20 }, juce::Colours::red, 9.0f, 2.0f);
            // The probe lies 4 px above the rectangle's top edge. Comparing with glow covers both
            // runs: clearly red when it is on, not red when it is off.
            EXPECT_EQ (c.at (30, 16).getRed() > 20, glow); // inside the two outer rings
            // This pixel is 15 px from the rectangle on both axes, past the spread of 9, so it
            // stays black in both runs.
            EXPECT_EQ (c.at (5, 5), juce::Colour (juce::Colours::black)); // beyond the spread
        }
    }

    TEST_F (LookTest, LitPadsTakeTheirColourAndUnlitPadsThePanel)
    {
        useTheme (0);
        const juce::Rectangle<float> r (10, 10, 80, 40);
        Canvas lit (100, 60);
        zdaw::drawPad (lit.g, r, true, juce::Colours::red, false, 6.0f);
        EXPECT_GT (lit.at (50, 30).getRed(), 200);
        EXPECT_LT (lit.at (50, 30).getGreen(), 80);

        Canvas unlit (100, 60);
        zdaw::drawPad (unlit.g, r, false, juce::Colours::red, false, 6.0f);
        // The canvas is black, so a match with the panel colour shows that this theme paints a
        // face, unlike theme 2 below.
        EXPECT_TRUE (near (unlit.at (50, 30), zdaw::look().pal.panel, 20));

        useTheme (2);
        Canvas clear (100, 60);
        zdaw::drawPad (clear.g, r, false, juce::Colours::red, false, 6.0f);
        EXPECT_EQ (clear.at (50, 30), juce::Colour (juce::Colours::black)); // see-through face
    }

    TEST_F (LookTest, LcdTextNeverShrinksBelowSevenPoints)
    {
        useTheme (0, 0.72f, false);
        // Returns the height in pixels of the band of rows holding bright green, scanning the
        // whole canvas and not just the text's width. If nothing is lit the result is -1 - 40 + 1
        // = -40, so blank output fails the lower bounds below.
        auto litRows = [] (const juce::String& text, float width)
        {
            Canvas c (300, 40);
            zdaw::lcdText (c.g, text, { 0, 0, width, 40 }, 20.0f, juce::Justification::centredLeft);
            int top = 40, bottom = -1;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 300; ++x)
                    if (c.at ((float) x, (float) y).getGreen() > 100)
                    {
                        top = juce::jmin (top, y);
                        bottom = juce::jmax (bottom, y);
                    }
            return bottom - top + 1;
        };
        const int full = litRows ("88", 300);
        // Forty digits cannot fit in 20 px, which forces the text down to its smallest size.
        const int squeezed = litRows ("8888888888888888888888888888888888888888", 20);
        EXPECT_GT (full, 10);
        EXPECT_GE (squeezed, 4); // seven points draw digits about 5 px tall
        EXPECT_LT (squeezed, full);
    }
}

namespace
{
    // Premultiplied pixels of every alpha, with channels at none, at the alpha and in between,
    // over an opaque picture of random pixels.
    juce::Image blendTop()
    {
        // 256 columns give every row each alpha value once.
        juce::Image top (juce::Image::ARGB, 256, 8, true);
        juce::Random random (11);
        const juce::Image::BitmapData d (top, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < top.getHeight(); ++y)
            for (int x = 0; x < top.getWidth(); ++x)
            {
                // The step of 37 shifts the alphas from row to row, so an alpha does not always
                // meet the same column: row 1 starts at 37 and wraps to 0 at x = 219.
                const auto a = (juce::uint8) ((x + 37 * y) & 0xff);
                const auto channel = [&] (int k)
                {
                    // No channel exceeds the alpha, as premultiplied pixels require; nextInt (a +
                    // 1) yields 0 to a, and stays valid for a = 0.
                    return (juce::uint8) (y == 0 ? a : y == 1 ? 0 : y == 2 ? (k == 1 ? a : a / 2) : random.nextInt (a + 1));
                };
                // Written as raw premultiplied pixels, because setPixelAt takes an unpremultiplied
                // colour and its conversion could round these exact values away.
                reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y))->setARGB (a, channel (0), channel (1), channel (2));
            }
        return top;
    }

    juce::Image randomOpaque (juce::Image::PixelFormat format, int w, int h, int seed)
    {
        juce::Image image (format, w, h, false);
        juce::Random random (seed);
        // Setting the top byte makes each pixel opaque. The same seed gives the same colours in
        // either format, so the RGB and ARGB runs differ only in pixel layout.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        return image;
    }

    // blendOver gives, to the bit, what the framework gives drawing the picture over the opaque
    // one (onto an RGB picture and onto an ARGB one, as a window's), within the area only, for
    // any width (the loop's tails) and any placement of the three pictures.
    TEST (BlendOver, GivesTheFrameworksBlendOfAPictureOverAnOpaqueOne)
    {
        const auto top = blendTop();
        struct Case
        {
            const char* what;
            juce::Rectangle<int> area;
            // Offsets into the source pictures: output pixel (x, y) takes its colour from (x, y)
            // plus the offset. The one pixel case at (5, 3) reads top at (12, 5) and under at (6,
            // 3).
            juce::Point<int> topAt, underAt;
        };
        const Case cases[]{
            {"all of it", {0, 0, 256, 8}, {0, 0}, {0, 0}},
            {"one pixel", {5, 3, 1, 1}, {7, 2}, {1, 0}},
            {"an odd width at odd places", {3, 1, 37, 6}, {11, 1}, {4, 2}},
            {"one short of the whole width", {0, 0, 255, 8}, {1, 0}, {9, 3}},
            {"reaching past all three", {200, 4, 120, 20}, {30, 0}, {60, 1}},
        };
        for (const auto format : {juce::Image::RGB, juce::Image::ARGB})
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (c.what) + (format == juce::Image::RGB ? " over RGB" : " over ARGB"));
                const auto under = randomOpaque (format, 300, 12, 5);
                juce::Image out (juce::Image::RGB, 280, 10, false);
                // A marker colour, also put in the expected picture, so that a write outside the
                // area shows up as a difference.
                out.clear (out.getBounds(), juce::Colour (0xff123456));
                zdaw::blendOver (out, c.area, top, c.topAt, under, c.underAt);

                // Each source's bounds are moved into output coordinates before clipping. In the
                // last case x is limited to 200 to 226 and y to 4 to 8 by the top picture, leaving
                // 26 by 4 pixels.
                const auto shown = c.area.getIntersection (out.getBounds())
                                       .getIntersection (top.getBounds() - c.topAt)
                                       .getIntersection (under.getBounds() - c.underAt);
                for (const auto destFormat : {juce::Image::RGB, juce::Image::ARGB})
                {
                    juce::Image expected (destFormat, out.getWidth(), out.getHeight(), false);
                    expected.clear (expected.getBounds(), juce::Colour (0xff123456));
                    {
                        juce::Graphics g (expected);
                        // The clip has to be set before drawing, since both pictures are drawn
                        // whole; under goes first so that top blends over it.
                        g.reduceClipRegion (shown);
                        g.drawImageAt (under, -c.underAt.x, -c.underAt.y);
                        g.drawImageAt (top, -c.topAt.x, -c.topAt.y);
                    }
                    int differ = 0;
                    // The whole output is compared, not just the shown part. Alpha is masked off,
                    // leaving the three colour channels to match exactly, and counting gives one
                    // failure per picture instead of one per pixel.
                    for (int y = 0; y < out.getHeight(); ++y)
                        for (int x = 0; x < out.getWidth(); ++x)
                            differ += (out.getPixelAt (x, y).getARGB() & 0xffffff) !=
                                              (expected.getPixelAt (x, y).getARGB() & 0xffffff)
                                          ? 1
                                          : 0;
                    EXPECT_EQ (differ, 0) << (destFormat == juce::Image::RGB ? "onto RGB" : "onto ARGB");
                }
            }
    }
}
