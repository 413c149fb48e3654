/*
 * Paints panels, pads, knobs and meters straight into the caller's Graphics, and blends pictures.
 * Painters that follow the theme read look() on each call, so a change shows at the next repaint.
 * They leave the colour, gradient or font they set behind. Pictures take two roads: drawPicture
 * goes through the framework in clipped strips, while blendOver clips an area and passes it line
 * by line to blendRun, which uses a loop chosen for the processor. drawSegments and litSegments
 * share one test, so the picture and the count agree.
 */
#include "app/ui/Draw.h"
#include "app/ui/Look.h"

#include <algorithm>
#include <cstdint>

namespace zdaw
{
    namespace
    {
        // A negative amount counts as 0, so the result is never smaller than r.
        juce::Rectangle<float> grown (juce::Rectangle<float> r, float by)
        {
            return r.expanded (juce::jmax (0.0f, by));
        }

        // The gradient's ends are tied to r's top and bottom, so a shape that is moved needs a
        // gradient made from its moved rectangle, as the pressed pad does.
        juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
        {
            return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
        }

        // Rounded caps extend past the arc's ends by half the thickness.
        juce::PathStrokeType arcStroke (float thickness)
        {
            return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        }
    }

    void fillRack (juce::Graphics& g, juce::Rectangle<float> r)
    {
        const auto& l = look();
        // Theme 2 lets what lies behind show through, so it gets a flat sheet with neither
        // gradient nor hairline.
        if (l.theme == 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            g.fillRect (r);
            return;
        }

        // Racks stay at least 80 % opaque, even where the look's panel alpha is lower.
        const float a = juce::jmax (0.8f, l.panelAlpha);
        g.setGradientFill (vertical (l.pal.panel.interpolatedWith (juce::Colours::white, 0.08f).withAlpha (a),
                                     l.pal.panel2.withAlpha (a), r));
        g.fillRect (r);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine (juce::roundToInt (r.getY()), r.getX(), r.getRight());
    }

    void glowRect (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float spread, float radius)
    {
        if (! look().glow)
            return;

        // Each row holds a share of the spread and an alpha. A spread of 6 gives layers 6, 4 and 2
        // px out. They overlap, so the glow grows stronger towards r.
        const float steps[3][2] = { { 1.0f, 0.08f }, { 2.0f / 3.0f, 0.16f }, { 1.0f / 3.0f, 0.24f } };
        for (const auto& step : steps)
        {
            const float by = spread * step[0];
            g.setColour (colour.withAlpha (step[1]));
            // The corner radius grows with the layer, which keeps its corners concentric with
            // those of r.
            g.fillRoundedRectangle (grown (r, by), juce::jmax (0.0f, radius + by));
        }
    }

    void drawPicture (juce::Graphics& g, const juce::Image& picture, int x, int y)
    {
        if (! picture.isValid())
            return;
        // In bands of a few lines, each drawn only where the region reaches it: the framework
        // clips a picture against the region's areas once per line it covers, so a band holds
        // only the areas that cross it, and a band the region misses costs nothing.
        constexpr int band = 32;
        const auto placed = picture.getBounds() + juce::Point<int> (x, y);
        // The bounding box of the clip region, cut to the picture. A reach 70 lines high gives
        // strips of 32, 32 and 6 lines. An empty reach draws nothing.
        const auto reach = g.getClipBounds().getIntersection (placed);
        for (int top = reach.getY(); top < reach.getBottom(); top += band)
        {
            const juce::Rectangle<int> strip (reach.getX(), top, reach.getWidth(), juce::jmin (band, reach.getBottom() - top));
            // Still needed after the cut above, because the region may have holes inside its
            // bounding box.
            if (! g.clipRegionIntersects (strip))
                continue;
            // Restores the clip at the end of each pass. Without it the next strip would be cut
            // against this one and come out empty.
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (strip);
            g.setOpacity (1.0f);
            // The strip is in the target's coordinates, so the picture's position is subtracted to
            // find the same lines in the picture.
            g.drawImageAt (picture.getClippedImage (strip - placed.getPosition()), strip.getX(), strip.getY());
        }
    }

    namespace
    {
        // One line of blendOver, n pixels: each channel c of out is top.c + under.c * (256 - top's
        // alpha) / 256, rounded down and held to 255, as PixelRGB::blend and PixelARGB::blend of a
        // premultiplied pixel compute it. Written so that the compiler vectorises it.
        template <int underStride>
        inline void blendLine (uint8_t* __restrict out, const uint8_t* __restrict top,
                               const uint8_t* __restrict under, int n) noexcept
        {
            // __restrict promises that out overlaps neither source, so a caller must not blend in
            // place.
            for (int i = 0; i < n; ++i)
            {
                // With alpha 0, rest is 256 and under comes through unchanged; with 255, rest is 1
                // and the shift drops under to 0. For alpha 128, top 100 and under 200 the result
                // is 100 + (200 * 128 >> 8) = 200. The cap at 255 matters only where a channel of
                // top is larger than its alpha.
                const uint32_t rest = 256u - top[4 * i + 3];
                for (int c = 0; c < 3; ++c)
                    out[3 * i + c] = (uint8_t) std::min<uint32_t> (
                        255u, top[4 * i + c] + (((uint32_t) under[underStride * i + c] * rest) >> 8));
            }
        }

        using BlendLine = void (*) (uint8_t*, const uint8_t*, const uint8_t*, int);

       #if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
        // The base instruction set has no byte shuffles, so the loop is built again for the
        // processors that have them and the best one chosen once.
        template <int underStride>
        __attribute__ ((target ("avx2"))) void blendLineAvx2 (uint8_t* out, const uint8_t* top, const uint8_t* under, int n)
        {
            // The loop gains the wider instructions by being inlined into this function, which
            // alone carries the target attribute. It may run only after the processor check in
            // chooseBlendLine.
            blendLine<underStride> (out, top, under, n);
        }
        template <int underStride>
        __attribute__ ((target ("ssse3"))) void blendLineSsse3 (uint8_t* out, const uint8_t* top, const uint8_t* under, int n)
        {
            blendLine<underStride> (out, top, under, n);
        }
        template <int underStride>
        void blendLineBase (uint8_t* out, const uint8_t* top, const uint8_t* under, int n)
        {
            blendLine<underStride> (out, top, under, n);
        }
        template <int underStride>
        BlendLine chooseBlendLine()
        {
            __builtin_cpu_init();
            // Tested from the widest set down: processors with AVX2 have SSSE3 too, so the reverse
            // order would never reach the AVX2 loop.
            if (__builtin_cpu_supports ("avx2"))
                return blendLineAvx2<underStride>;
            if (__builtin_cpu_supports ("ssse3"))
                return blendLineSsse3<underStride>;
            return blendLineBase<underStride>;
        }
       #else
        template <int underStride>
        void blendLineBase (uint8_t* out, const uint8_t* top, const uint8_t* under, int n)
        {
            blendLine<underStride> (out, top, under, n);
        }
        template <int underStride>
        BlendLine chooseBlendLine()
        {
            return blendLineBase<underStride>;
        }
       #endif
    }

    void blendOver (juce::Image& out, juce::Rectangle<int> area, const juce::Image& top, juce::Point<int> topAt,
                    const juce::Image& under, juce::Point<int> underAt)
    {
        // Any other format leaves out untouched, as blendRun reads fixed layouts: 3 bytes a pixel
        // for out, 4 for top, and 3 or 4 for under.
        if (! out.isValid() || ! top.isValid() || ! under.isValid() || out.getFormat() != juce::Image::RGB ||
            top.getFormat() != juce::Image::ARGB || under.getFormat() == juce::Image::SingleChannel)
            return;
        // Area is in out's coordinates, so the bounds of the other two are shifted back by their
        // offsets first. A top 100 px wide with topAt.x = 10 covers x -10 to 90 of out, and the
        // area ends at 90 at the latest. After this no line read or written leaves its picture.
        area = area.getIntersection (out.getBounds())
                   .getIntersection (top.getBounds() - topAt)
                   .getIntersection (under.getBounds() - underAt);
        if (area.isEmpty())
            return;
        const juce::Image::BitmapData o (out, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                         juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData t (top, area.getX() + topAt.x, area.getY() + topAt.y, area.getWidth(),
                                         area.getHeight());
        const juce::Image::BitmapData u (under, area.getX() + underAt.x, area.getY() + underAt.y, area.getWidth(),
                                         area.getHeight());
        // Lines are addressed one at a time because the pictures may have different line strides.
        for (int y = 0; y < area.getHeight(); ++y)
            blendRun (o.getLinePointer (y), t.getLinePointer (y), u.getLinePointer (y), u.pixelStride, area.getWidth());
    }

    // Does no clipping: the three addresses must each hold n pixels. An underStride other than 3
    // is taken as 4.
    void blendRun (uint8_t* out, const uint8_t* top, const uint8_t* under, int underStride, int n)
    {
        if (n <= 0)
            return;
       #if JUCE_MAC || JUCE_ANDROID || JUCE_BIG_ENDIAN
        // Where the channels lie in other orders, pixel by pixel through the framework's own.
        for (int x = 0; x < n; ++x)
        {
            auto* d = reinterpret_cast<juce::PixelRGB*> (out + 3 * x);
            if (underStride == 3)
                d->set (*reinterpret_cast<const juce::PixelRGB*> (under + 3 * x));
            else
                d->set (*reinterpret_cast<const juce::PixelARGB*> (under + 4 * x));
            // Under was copied into place first, since blend() mixes top with what the destination
            // already holds.
            d->blend (*reinterpret_cast<const juce::PixelARGB*> (top + 4 * x));
        }
       #else
        // Blue, green, red (and alpha) in that order in both formats.
        static const BlendLine fromRgb = chooseBlendLine<3>();
        // Function statics are set up once, at the first call, and that setup is thread-safe.
        // Later calls only pick between the two pointers.
        static const BlendLine fromArgb = chooseBlendLine<4>();
        (underStride == 3 ? fromRgb : fromArgb) (out, top, under, n);
       #endif
    }

    void screw (juce::Graphics& g, float x, float y)
    {
        // A radial gradient centred 2 px up and left of the middle, so the light seems to come
        // from there.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9aa0aa), x - 2.0f, y - 2.0f,
                                                 juce::Colour (0xff3a3e46), x + 4.0f, y + 4.0f, true));
        const juce::Rectangle<float> head (x - 4.0f, y - 4.0f, 8.0f, 8.0f);
        g.fillEllipse (head);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (head, 1.0f);
        g.drawLine (x - 2.5f, y, x + 2.5f, y, 1.0f);
    }

    void drawLcd (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setGradientFill (vertical (juce::Colours::black, juce::Colour (0xff1c1f24), r));
        g.fillRoundedRectangle (r, 8.0f);

        // The glass lies 3 px inside the bezel. Its size is held at 0 for a panel under 6 px, so
        // it does not turn negative.
        const juce::Rectangle<float> glass (r.getX() + 3.0f, r.getY() + 3.0f,
                                            juce::jmax (0.0f, r.getWidth() - 6.0f),
                                            juce::jmax (0.0f, r.getHeight() - 6.0f));
        if (look().theme == 2)
            g.setColour (juce::Colours::black.withAlpha (0.6f));
        else
            g.setGradientFill (vertical (juce::Colour (0xff0b1206), juce::Colour (0xff050803), glass));
        g.fillRoundedRectangle (glass, 6.0f);

        g.setColour (juce::Colours::black.withAlpha (0.22f));
        // One dark line in every 3 px, drawn over the glass; text drawn afterwards lies on top of
        // the lines.
        for (float y = glass.getY(); y < glass.getBottom(); y += 3.0f)
            g.drawHorizontalLine ((int) y, glass.getX(), glass.getRight());
    }

    void lcdText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float size,
                  juce::Justification just)
    {
        const auto& l = look();
        juce::Font font (juce::Font::getDefaultMonospacedFontName(), size, juce::Font::bold);
        const float w = font.getStringWidthFloat (text);
        // Text 200 px wide at size 20 in a box of 100 px gets 20 * 0.5 * 0.98 = 9.8, the 2 % being
        // a margin. At the floor of 7 it may still be wider than the box. Empty text has width 0
        // and skips the division.
        if (w > 0.0f && w > r.getWidth())
            font.setHeight (juce::jmax (7.0f, size * r.getWidth() / w * 0.98f));

        const auto colour = l.theme == 3 ? l.pal.lime : l.pal.lime.interpolatedWith (juce::Colours::white, 0.15f);
        g.setFont (font);
        if (l.glow)
        {
            // The faint copy goes down first, half a pixel lower and in a box 1 px wider on both
            // sides, so the sharp text covers its middle.
            g.setColour (colour.withAlpha (0.25f));
            zfit::drawText (g, text, r.translated (-1.0f, 0.5f).withWidth (r.getWidth() + 2.0f), just, false);
        }
        g.setColour (colour);
        zfit::drawText (g, text, r, just, false);
    }

    juce::Colour segmentColour (int index, int count)
    {
        // With 10 segments, t runs in steps of 1/9: the first seven are lime, the next two (0.78
        // and 0.89) yellow and the last red.
        const float t = count > 1 ? (float) index / (float) (count - 1) : 0.0f;
        if (t > 0.9f)
            return look().pal.red;
        if (t > 0.72f)
            return juce::Colour (0xffffd23d);
        return look().pal.lime;
    }

    namespace
    {
        bool segmentLit (float level, int i, int count)
        {
            // The first segment's threshold is 0, so the 0.001 test keeps it dark in silence. A
            // NaN level fails both comparisons. With 10 segments a level of 0.5 lights five, and
            // the last one needs a level of 1.
            return level > 0.001f && level >= (count > 1 ? (float) i / (float) (count - 1) : 0.0f);
        }
    }

    int litSegments (float level, int count)
    {
        // Runs the same test as the painting rather than a formula of its own, so rounding cannot
        // make the two differ.
        int lit = 0;
        for (int i = 0; i < count; ++i)
            if (segmentLit (level, i, count))
                ++lit;
        return lit;
    }

    void drawSegments (juce::Graphics& g, juce::Rectangle<float> r, float level, int count, bool vertical)
    {
        if (count < 1)
            return;

        const float gaps = 2.0f * (float) (count - 1);
        // A meter 98 px high with 10 segments has 18 px of gaps, which leaves 8 px for each. One
        // too small for its gaps gets segments of length 0 rather than negative ones.
        const float along = juce::jmax (0.0f, ((vertical ? r.getHeight() : r.getWidth()) - gaps) / (float) count);
        const bool glow = look().glow;

        for (int i = 0; i < count; ++i)
        {
            const auto colour = segmentColour (i, count);
            const float offset = (float) i * (along + 2.0f);
            // Segment 0 lies at the bottom or the left, and offset grows from there.
            const auto seg = vertical
                                 ? juce::Rectangle<float> (r.getX(), r.getBottom() - offset - along, r.getWidth(), along)
                                 : juce::Rectangle<float> (r.getX() + offset, r.getY(), along, r.getHeight());
            if (segmentLit (level, i, count))
            {
                if (glow)
                {
                    g.setColour (colour.withAlpha (0.35f));
                    // The glow reaches 1 px out, so two lit neighbours' glows meet in the middle
                    // of the 2 px gap without overlapping.
                    g.fillRoundedRectangle (seg.expanded (1.0f), 2.0f);
                }
                g.setColour (colour);
            }
            else
            {
                // Unlit segments keep a trace of their colour, so the scale can be read at any
                // level.
                g.setColour (colour.withAlpha (0.12f));
            }
            g.fillRoundedRectangle (seg, 1.0f);
        }
    }

    void drawPad (juce::Graphics& g, juce::Rectangle<float> r, bool lit, juce::Colour colour, bool pressed,
                  float radius)
    {
        const auto& l = look();
        float highlight = 0.16f;

        // Lit comes before the theme and the theme before pressed, so pressed changes only an
        // unlit pad outside theme 2.
        if (lit)
        {
            glowRect (g, r, colour, 6.0f, radius);
            g.setGradientFill (vertical (colour.brighter (l.theme == 3 ? 0.12f : 0.35f), colour.darker (0.3f), r));
            g.fillRoundedRectangle (r, radius);
            highlight = 0.4f;
        }
        else if (l.theme == 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillRoundedRectangle (r, radius);
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
            highlight = -1.0f; // no highlight; the outline follows
        }
        else
        {
            const auto top = l.pal.panel.interpolatedWith (juce::Colours::white, 0.14f);
            const auto bottom = l.pal.panel.interpolatedWith (juce::Colours::black, 0.25f);
            if (pressed)
            {
                // The gradient is turned round, darker at the top, and the drop shadow is left
                // out, so the pad looks pushed in.
                const auto face = r.translated (0.0f, 1.5f);
                g.setGradientFill (vertical (bottom, top, face));
                g.fillRoundedRectangle (face, radius);
            }
            else
            {
                g.setColour (juce::Colours::black.withAlpha (0.55f));
                g.fillRoundedRectangle (r.translated (0.0f, 2.5f), radius);
                g.setGradientFill (vertical (top, bottom, r));
                g.fillRoundedRectangle (r, radius);
            }
        }

        if (highlight > 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (highlight));
            // Shortened by the radius at both ends to stay off the rounded corners.
            g.drawHorizontalLine ((int) r.getY() + 1, r.getX() + radius, r.getRight() - radius);
        }

        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
    }

    void drawKnob (juce::Graphics& g, juce::Rectangle<float> r, float value, juce::Colour colour, bool bipolar)
    {
        const auto centre = r.getCentre();
        const float cx = centre.x, cy = centre.y;
        // The smaller side sets the size. A 40 px knob has R = 20, its arc at 18 and a body of
        // radius 14.5, which leaves 2 px between the 3 px arc and the body.
        const float R = juce::jmin (r.getWidth(), r.getHeight()) / 2.0f;
        const float arcR = R - 2.0f;

        juce::Path track;
        track.addCentredArc (cx, cy, arcR, arcR, 0.0f, knobAngle (0.0f), knobAngle (1.0f), true);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (track, arcStroke (3.0f));

        const float s = bipolar ? 0.5f : 0.0f;
        // At the start value nothing is drawn, since the rounded caps would turn an arc of almost
        // no length into a dot.
        if (std::abs (value - s) > 0.002f)
        {
            juce::Path arc;
            // Ordered from low to high so the arc works on both sides of the start. A bipolar
            // value of 0.25 runs from -0.375 pi to 0, the top.
            arc.addCentredArc (cx, cy, arcR, arcR, 0.0f, knobAngle (juce::jmin (value, s)),
                               knobAngle (juce::jmax (value, s)), true);
            if (look().glow)
            {
                g.setColour (colour.withAlpha (0.25f));
                g.strokePath (arc, arcStroke (6.0f));
            }
            g.setColour (colour);
            g.strokePath (arc, arcStroke (3.0f));
        }

        const float b = R - 5.5f;
        // A knob of 11 px or less has no room for a body.
        if (b > 0.0f)
        {
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillEllipse (cx - b, cy - b + 2.0f, 2.0f * b, 2.0f * b);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5b616b), cx - 0.4f * b, cy - 0.6f * b,
                                                     juce::Colour (0xff1e2126), cx + b, cy + b, true));
            g.fillEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b);
        }

        const float a = knobAngle (value);
        // The angle is measured clockwise from the top and y grows downwards, so x takes the sine
        // and y the negative cosine. A value of 0.5 gives angle 0 and a line straight up.
        const float sa = std::sin (a), ca = std::cos (a);
        g.setColour (juce::Colours::white);
        g.drawLine (cx + sa * 0.25f * b, cy - ca * 0.25f * b, cx + sa * 0.85f * b, cy - ca * 0.85f * b, 2.0f);
    }
}
