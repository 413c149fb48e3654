#include "live/ui/SvxPictureScale.h"

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace svx::zui
{
    namespace
    {
        // The framework's stepping from one source position to the next along a row (in 1/256
        // pixel), kept step for step so that every pixel lands where it would have.
        struct Stepper
        {
            Stepper (int n1, int n2, int steps, int offset)
            {
                numSteps = steps;
                step = (n2 - n1) / numSteps;
                remainder = modulo = (n2 - n1) % numSteps;
                n = n1 + offset;
                if (modulo <= 0)
                {
                    modulo += numSteps;
                    remainder += numSteps;
                    --step;
                }
                modulo -= numSteps;
            }

            int next()
            {
                const int value = n;
                modulo += remainder;
                n += step;
                if (modulo > 0)
                {
                    modulo -= numSteps;
                    ++n;
                }
                return value;
            }

            int n, numSteps, step, modulo, remainder;
        };

        // The source positions (x, y in 1/256 pixel, less half a pixel) of a span of num pixels
        // from (x, y), as the framework's interpolator starts a span.
        struct SpanStart
        {
            int x1, x2, y;
        };

        SpanStart spanStart (const juce::AffineTransform& inverse, int x, int y, int num)
        {
            float sx = (float) x, sy = (float) y;
            sx += 0.5f;
            sy += 0.5f;
            auto x1 = sx, y1 = sy;
            sx += (float) num;
            inverse.transformPoints (x1, y1, sx, sy);
            return { (int) (x1 * 256.0f), (int) (sx * 256.0f), (int) (y1 * 256.0f) };
        }

        constexpr int halfPixel = -128;

        template <int channels>
        void scaleInto (const juce::Image::BitmapData& src, juce::Image::BitmapData& dst, const juce::AffineTransform& inverse,
                        juce::Rectangle<int> covered, bool firstPixelAlone)
        {
            const int maxX = src.width - 1, maxY = src.height - 1;
            const int w = covered.getWidth();

            // Columns: the first one on its own where the framework draws it so (a left edge
            // on a whole pixel), the rest as one span.
            std::vector<int> hiX ((size_t) w);
            int from = 0;
            if (firstPixelAlone)
            {
                hiX[0] = spanStart (inverse, covered.getX(), covered.getY(), 1).x1 + halfPixel;
                from = 1;
            }
            if (w > from)
            {
                const auto s = spanStart (inverse, covered.getX() + from, covered.getY(), w - from);
                Stepper stepper (s.x1, s.x2, w - from, halfPixel);
                for (int i = from; i < w; ++i)
                    hiX[(size_t) i] = stepper.next();
            }

            // The columns whose four source pixels all lie inside the picture form one run (the
            // source positions only grow along a row); that run is done without any test.
            std::vector<int> offset ((size_t) w);
            std::vector<juce::uint32> weight ((size_t) w);
            int runStart = w, runEnd = w;
            for (int i = 0; i < w; ++i)
            {
                const int loX = hiX[(size_t) i] >> 8;
                offset[(size_t) i] = loX * src.pixelStride;
                weight[(size_t) i] = (juce::uint32) (hiX[(size_t) i] & 255);
                if (juce::isPositiveAndBelow (loX, maxX))
                {
                    if (runStart == w)
                        runStart = i;
                    runEnd = i + 1;
                }
            }

#if defined(__SSE2__)
            // Each column's weights for a pixel and its right-hand neighbour, four channels each.
            std::vector<std::array<short, 8>> alongRow ((size_t) w);
            for (int i = 0; i < w; ++i)
            {
                const auto sx = (short) weight[(size_t) i];
                const auto rest = (short) (256 - sx);
                alongRow[(size_t) i] = { rest, rest, rest, rest, sx, sx, sx, sx };
            }
#endif

            // Where a three-byte pixel read as four would reach past the picture's row.
            int simdColumns = runStart;
            while (simdColumns < runEnd && (hiX[(size_t) simdColumns] >> 8) + 2 <= maxX)
                ++simdColumns;

            for (int row = 0; row < covered.getHeight(); ++row)
            {
                const int y = covered.getY() + row;
                const int hiY = spanStart (inverse, covered.getX(), y, 1).y + halfPixel;
                const int loY = hiY >> 8;
                const auto subY = (juce::uint32) (hiY & 255);
                const bool yInside = juce::isPositiveAndBelow (loY, maxY);
                auto* const line = dst.getLinePointer (row);

                int i = 0;
                if (yInside)
                {
                    const auto* top = src.getLinePointer (loY);
                    const auto* bottom = top + src.lineStride;
                    const int stride = src.pixelStride;
                    const int dstStride = dst.pixelStride;
                    const int lower = (int) subY;
                    const int* const offsets = offset.data();
                    const juce::uint32* const weights = weight.data();
                    juce::uint8* out = line + runStart * dstStride;
                    i = runStart;
#if defined(__SSE2__)
                    // Four channels at once in 16-bit lanes, the upper row's pixel beside the
                    // lower row's. Along the row: U = (256 - sx) a + sx a' (at most 255 * 256,
                    // so it fits). Down: (256 - sy) U + sy L + 32768 split into U's and L's high
                    // and low bytes, whose weighted sums fit too; floor (V / 65536) is then
                    // (A + B / 256 + 128) / 256 with A the high bytes' sum and B the low bytes'.
                    // A three-byte pixel is read as four bytes, so only where a pixel follows.
                    const int simdEnd = channels == 4 ? runEnd : juce::jmin (runEnd, simdColumns);
                    const __m128i zero = _mm_setzero_si128();
                    const __m128i lowByte = _mm_set1_epi16 (0xff);
                    const __m128i half = _mm_set1_epi16 (128);
                    const __m128i down = _mm_set_epi16 ((short) lower, (short) lower, (short) lower, (short) lower,
                                                        (short) (256 - lower), (short) (256 - lower), (short) (256 - lower),
                                                        (short) (256 - lower));
                    const auto load = [] (const juce::uint8* p) {
                        juce::uint32 v;
                        std::memcpy (&v, p, 4);
                        return _mm_cvtsi32_si128 ((int) v);
                    };
                    // Two pixels at a time: each row's pair beside its right-hand neighbours,
                    // weighted along the row, then both pixels down the column in one go.
                    const __m128i up = _mm_set1_epi16 ((short) (256 - lower)), dn = _mm_set1_epi16 ((short) lower);
                    const auto pairOf = [&] (const juce::uint8* p) {
                        return _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (load (p), load (p + stride)), zero);
                    };
                    for (; i + 1 < simdEnd; i += 2, out += 2 * dstStride)
                    {
                        const __m128i w0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (alongRow[(size_t) i].data()));
                        const __m128i w1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (alongRow[(size_t) i + 1].data()));
                        const __m128i a0 = _mm_mullo_epi16 (pairOf (top + offsets[i]), w0);
                        const __m128i a1 = _mm_mullo_epi16 (pairOf (top + offsets[i + 1]), w1);
                        const __m128i b0 = _mm_mullo_epi16 (pairOf (bottom + offsets[i]), w0);
                        const __m128i b1 = _mm_mullo_epi16 (pairOf (bottom + offsets[i + 1]), w1);
                        const __m128i u = _mm_add_epi16 (_mm_unpacklo_epi64 (a0, a1), _mm_unpackhi_epi64 (a0, a1));
                        const __m128i l = _mm_add_epi16 (_mm_unpacklo_epi64 (b0, b1), _mm_unpackhi_epi64 (b0, b1));
                        const __m128i high = _mm_add_epi16 (_mm_mullo_epi16 (_mm_srli_epi16 (u, 8), up),
                                                            _mm_mullo_epi16 (_mm_srli_epi16 (l, 8), dn));
                        const __m128i low = _mm_add_epi16 (_mm_mullo_epi16 (_mm_and_si128 (u, lowByte), up),
                                                           _mm_mullo_epi16 (_mm_and_si128 (l, lowByte), dn));
                        const __m128i v = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (high, _mm_srli_epi16 (low, 8)), half), 8);
                        const __m128i packed = _mm_packus_epi16 (v, zero);
                        const auto first = (juce::uint32) _mm_cvtsi128_si32 (packed);
                        const auto second = (juce::uint32) _mm_cvtsi128_si32 (_mm_srli_si128 (packed, 4));
                        std::memcpy (out, &first, (size_t) channels);
                        std::memcpy (out + dstStride, &second, (size_t) channels);
                    }
                    for (; i < simdEnd; ++i, out += dstStride)
                    {
                        const auto* a = top + offsets[i];
                        const auto* b = bottom + offsets[i];
                        const __m128i left = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (load (a), load (b)), zero);
                        const __m128i right = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (load (a + stride), load (b + stride)), zero);
                        const auto sx = (short) weights[i];
                        const __m128i rows = _mm_add_epi16 (_mm_mullo_epi16 (left, _mm_set1_epi16 ((short) (256 - sx))),
                                                            _mm_mullo_epi16 (right, _mm_set1_epi16 (sx)));
                        const __m128i high = _mm_mullo_epi16 (_mm_srli_epi16 (rows, 8), down);
                        const __m128i low = _mm_mullo_epi16 (_mm_and_si128 (rows, lowByte), down);
                        const __m128i sumHigh = _mm_add_epi16 (high, _mm_srli_si128 (high, 8));
                        const __m128i sumLow = _mm_add_epi16 (low, _mm_srli_si128 (low, 8));
                        const __m128i v = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (sumHigh, _mm_srli_epi16 (sumLow, 8)), half), 8);
                        const auto bytes = (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (v, zero));
                        std::memcpy (out, &bytes, (size_t) channels);
                    }
#endif
                    for (; i < runEnd; ++i, out += dstStride)
                    {
                        // The framework's sum of the four weighted pixels, taken along the row
                        // first and then down (the same whole numbers, with fewer products).
                        // Everything is read before anything is written: a byte written may be
                        // any byte as far as the compiler knows.
                        const int sx = (int) weights[i];
                        const auto* a = top + offsets[i];
                        const auto* b = bottom + offsets[i];
                        int v[4];
                        for (int c = 0; c < channels; ++c)
                        {
                            const int upperRow = 256 * a[c] + sx * (a[stride + c] - a[c]);
                            const int lowerRow = 256 * b[c] + sx * (b[stride + c] - b[c]);
                            v[c] = (256 * 128 + 256 * upperRow + lower * (lowerRow - upperRow)) >> 16;
                        }
                        for (int c = 0; c < channels; ++c)
                            out[c] = (juce::uint8) v[c];
                    }
                }

                // The columns at the picture's edges (every column on a row at its top or bottom).
                for (i = 0; i < w; ++i)
                {
                    if (yInside && i == runStart)
                    {
                        i = runEnd - 1;
                        continue;
                    }
                    auto* out = line + (size_t) i * (size_t) dst.pixelStride;
                    const int hx = hiX[(size_t) i];
                    const int loX = hx >> 8;
                    const auto subX = (juce::uint32) (hx & 255);
                    if (juce::isPositiveAndBelow (loX, maxX))
                    {
                        // At the top or bottom edge.
                        const auto* p = src.getPixelPointer (loX, loY < 0 ? 0 : maxY);
                        const auto* right = p + src.pixelStride;
                        for (int c = 0; c < channels; ++c)
                            out[c] = (juce::uint8) ((128u + (256 - subX) * p[c] + subX * right[c]) >> 8);
                        continue;
                    }
                    if (yInside)
                    {
                        // At the left or right edge.
                        const auto* p = src.getPixelPointer (loX < 0 ? 0 : maxX, loY);
                        const auto* below = p + src.lineStride;
                        for (int c = 0; c < channels; ++c)
                            out[c] = (juce::uint8) ((128u + (256 - subY) * p[c] + subY * below[c]) >> 8);
                        continue;
                    }
                    const auto* p = src.getPixelPointer (juce::jlimit (0, maxX, loX), juce::jlimit (0, maxY, loY));
                    for (int c = 0; c < channels; ++c)
                        out[c] = p[c];
                }
            }
        }
    }

    ScaledPicture ScaledPicture::nothingOf (const juce::Image& whole, juce::Rectangle<int> part, juce::Rectangle<int> target, bool fitted)
    {
        ScaledPicture s;
        s.whole = whole;
        s.sourcePart = part;
        s.target = target;
        s.isFitted = fitted;
        return s;
    }

    ScaledPicture ScaledPicture::make (const juce::Image& whole, juce::Rectangle<int> part, const juce::AffineTransform& t,
                                       juce::Rectangle<int> target, bool fitted, juce::Image recycled)
    {
        auto s = nothingOf (whole, part, target, fitted);
        s.source = fitted ? whole : whole.getClippedImage (part);
        if (! s.source.isValid() || t.isSingularity())
        {
            s.source = {};
            return s;
        }
        s.transform = t;

        // The picture's edges in 1/256 pixel, rounded as the framework's edge table rounds them;
        // only pixels wholly inside are made here.
        float left = 0.0f, top = 0.0f, right = (float) s.source.getWidth(), bottom = (float) s.source.getHeight();
        t.transformPoint (left, top);
        t.transformPoint (right, bottom);
        const int l = juce::roundToInt (left * 256.0f), r = juce::roundToInt (right * 256.0f);
        const int tp = juce::roundToInt (top * 256.0f), b = juce::roundToInt (bottom * 256.0f);
        s.hasEdge = ((l | r | tp | b) & 255) != 0;
        const juce::Rectangle<int> covered = juce::Rectangle<int>::leftTopRightBottom ((l + 255) >> 8, (tp + 255) >> 8, r >> 8, b >> 8);
        const auto format = s.source.getFormat();
        if (covered.getWidth() <= 0 || covered.getHeight() <= 0 || t.mat00 <= 0.0f || t.mat11 <= 0.0f || t.mat01 != 0.0f
            || t.mat10 != 0.0f || (format != juce::Image::RGB && format != juce::Image::ARGB))
        {
            // Left to the framework whole.
            s.hasEdge = true;
            return s;
        }

        s.covered = covered;
        if (recycled.isValid() && recycled.getFormat() == format && recycled.getBounds() == covered.withZeroOrigin()
            && recycled.getReferenceCount() == 1)
            s.scaled = std::move (recycled);
        else
            s.scaled = juce::Image (format, covered.getWidth(), covered.getHeight(), false);
        const juce::Image::BitmapData src (s.source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (s.scaled, juce::Image::BitmapData::writeOnly);
        const auto inverse = t.inverted();
        const bool firstPixelAlone = (l & 255) == 0;
        if (format == juce::Image::RGB)
            scaleInto<3> (src, dst, inverse, covered, firstPixelAlone);
        else
            scaleInto<4> (src, dst, inverse, covered, firstPixelAlone);
        return s;
    }

    ScaledPicture ScaledPicture::ofPart (const juce::Image& source, juce::Rectangle<int> part, juce::Rectangle<int> target,
                                         juce::Image recycled)
    {
        if (! source.isValid())
            return {};
        if (part.isEmpty() || target.isEmpty())
            return nothingOf (source, part, target, false);
        const auto t = juce::AffineTransform::scale ((float) target.getWidth() / (float) part.getWidth(),
                                                     (float) target.getHeight() / (float) part.getHeight())
                           .translated ((float) target.getX(), (float) target.getY());
        return make (source, part, t, target, false, std::move (recycled));
    }

    ScaledPicture ScaledPicture::fitted (const juce::Image& source, juce::Rectangle<int> area, juce::Image recycled)
    {
        if (! source.isValid())
            return {};
        if (area.isEmpty())
            return nothingOf (source, source.getBounds(), area, true);
        const auto t = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                           .getTransformToFit (source.getBounds().toFloat(), area.toFloat());
        return make (source, source.getBounds(), t, area, true, std::move (recycled));
    }

    bool ScaledPicture::shows (const juce::Image& picture, juce::Rectangle<int> part, juce::Rectangle<int> where, bool fitted) const
    {
        return whole.getPixelData() == picture.getPixelData() && whole.isValid() && sourcePart == part && target == where
            && isFitted == fitted;
    }

    void ScaledPicture::draw (juce::Graphics& g) const
    {
        if (! source.isValid())
            return;
        g.setOpacity (1.0f);
        if (hasEdge)
        {
            g.saveState();
            if (! covered.isEmpty())
                g.excludeClipRegion (covered);
            g.drawImageTransformed (source, transform);
            g.restoreState();
        }
        if (scaled.isValid())
            g.drawImageAt (scaled, covered.getX(), covered.getY());
    }
}
