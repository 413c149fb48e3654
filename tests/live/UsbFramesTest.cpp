/*
 * Builds synthetic pictures of four bytes per pixel and checks how UsbFrames::convert turns them
 * into RGB images. A pixel's colour encodes its own source position, so one output pixel tells
 * which input pixel it was taken from. frame() writes the buffer and expectPixel() reads the image
 * back, which exposes a wrong scale, row distance or row order. The last test turns to the length
 * check, where one missing byte must give an invalid image.
 */
#include "live/core/SvxUsbFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using svx::zavo::UsbFrames;

    // A frame of w x h whose pixel (x, y) holds blue x, green y, red 7 (both mod 256), rows
    // stride bytes apart, stored bottom-up when bottomUp.
    std::vector<juce::uint8> frame (int w, int h, int stride, bool bottomUp)
    {
        // The 0xEE filler stays in the row padding, so a converter that strays into it yields red
        // 238 instead of 7.
        std::vector<juce::uint8> data ((size_t) stride * (size_t) h, 0xEE);
        for (int y = 0; y < h; ++y)
        {
            const auto stored = (size_t) (bottomUp ? h - 1 - y : y);
            for (int x = 0; x < w; ++x)
            {
                auto* p = data.data() + stored * (size_t) stride + (size_t) x * 4;
                p[0] = (juce::uint8) x;
                p[1] = (juce::uint8) y;
                p[2] = 7;
                p[3] = 0x55;
            }
        }
        return data;
    }

    // (x, y) is a place in the output, (srcX, srcY) the source pixel expected there. The casts
    // wrap as in frame(): source column 1918 is expected as blue 126.
    void expectPixel (const juce::Image& im, int x, int y, int srcX, int srcY)
    {
        const auto c = im.getPixelAt (x, y);
        EXPECT_EQ (c.getBlue(), (juce::uint8) srcX) << x << "," << y;
        EXPECT_EQ (c.getGreen(), (juce::uint8) srcY) << x << "," << y;
        EXPECT_EQ (c.getRed(), 7) << x << "," << y;
    }
}

TEST (UsbFramesTest, WidePicturesAreHalved)
{
    struct Case { int w, h, outW, outH; };
    // 1280 is the widest picture left alone. From 1281 on both sides are halved with integer
    // division, so an odd last column or row is lost: 1921 x 1081 gives 960 x 540.
    const Case cases[] = { { 1920, 1080, 960, 540 }, { 1280, 720, 1280, 720 }, { 1281, 720, 640, 360 }, { 1921, 1081, 960, 540 }, { 3, 3, 3, 3 } };
    for (const auto& c : cases)
    {
        const auto data = frame (c.w, c.h, c.w * 4, false);
        const auto im = UsbFrames::convert (data.data(), data.size(), c.w, c.h, c.w * 4);
        ASSERT_TRUE (im.isValid()) << c.w;
        EXPECT_EQ (im.getFormat(), juce::Image::RGB);
        EXPECT_EQ (im.getWidth(), c.outW) << c.w;
        EXPECT_EQ (im.getHeight(), c.outH) << c.w;
        const auto s = UsbFrames::scaleFor (c.w);
        expectPixel (im, 0, 0, 0, 0);
        // At scale 2 output pixel (x, y) must be source pixel (2x, 2y) itself, not an average of
        // its neighbours.
        expectPixel (im, c.outW - 1, c.outH - 1, (c.outW - 1) * s, (c.outH - 1) * s);
        expectPixel (im, c.outW / 2, 1, (c.outW / 2) * s, s);
    }
}

TEST (UsbFramesTest, StridesAndRowOrder)
{
    const int w = 5, h = 4;
    // Padded rows stored top-down.
    auto padded = frame (w, h, 24, false);
    auto im = UsbFrames::convert (padded.data(), padded.size(), w, h, 24);
    ASSERT_TRUE (im.isValid());
    expectPixel (im, 4, 3, 4, 3);

    // A negative stride: rows stored bottom-up, the picture still upright.
    auto bottomUp = frame (w, h, 24, true);
    // The pointer is still the start of the buffer, not the top row; only the sign tells convert
    // that the top row is stored last.
    im = UsbFrames::convert (bottomUp.data(), bottomUp.size(), w, h, -24);
    ASSERT_TRUE (im.isValid());
    expectPixel (im, 0, 0, 0, 0);
    expectPixel (im, 3, 3, 3, 3);

    // A stride shorter than a row (zero included) is not taken: rows are w x 4 apart, top-down.
    auto packed = frame (w, h, w * 4, false);
    for (int stride : { 0, 4, -8, w * 4 - 1 })
    {
        im = UsbFrames::convert (packed.data(), packed.size(), w, h, stride);
        ASSERT_TRUE (im.isValid()) << stride;
        expectPixel (im, 4, 3, 4, 3);
    }
}

TEST (UsbFramesTest, ShortBuffersAndEmptySizesAreDropped)
{
    const int w = 6, h = 3, stride = 32;
    const auto data = frame (w, h, stride, false);
    // Here 32 * 2 + 6 * 4 = 88 bytes, although the buffer holds 96.
    const auto needed = (size_t) stride * (h - 1) + (size_t) w * 4;   // the last row needs no padding
    EXPECT_EQ (UsbFrames::neededBytes (w, h, stride), needed);
    EXPECT_TRUE (UsbFrames::convert (data.data(), needed, w, h, stride).isValid());
    EXPECT_FALSE (UsbFrames::convert (data.data(), needed - 1, w, h, stride).isValid());
    EXPECT_FALSE (UsbFrames::convert (data.data(), needed - 1, w, h, -stride).isValid());
    EXPECT_FALSE (UsbFrames::convert (nullptr, 0, w, h, stride).isValid());
    EXPECT_FALSE (UsbFrames::convert (data.data(), data.size(), 0, h, stride).isValid());
    EXPECT_FALSE (UsbFrames::convert (data.data(), data.size(), w, 0, stride).isValid());
    EXPECT_TRUE (UsbFrames::outputSize (1, 1).isEmpty() == false);
    EXPECT_TRUE (UsbFrames::outputSize (1281, 1).isEmpty());   // 640 x 0
}
