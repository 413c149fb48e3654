#include "live/ui/SvxPictureScale.h"

#include <gtest/gtest.h>

using svx::zui::ScaledPicture;

namespace
{
    using Rect = juce::Rectangle<int>;

    // Noise, so that a pixel taken from one place too far shows.
    juce::Image noise (juce::Image::PixelFormat format, int w, int h, int seed)
    {
        juce::Image im (format, w, h, true);
        juce::Random random (seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto alpha = format == juce::Image::ARGB ? (juce::uint8) random.nextInt (256) : (juce::uint8) 255;
                im.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                   (juce::uint8) random.nextInt (256), alpha));
            }
        return im;
    }

    // A canvas with a backdrop of its own below the picture, as the page has.
    juce::Image canvas()
    {
        juce::Image im (juce::Image::ARGB, 1400, 800, true);
        juce::Graphics g (im);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xc0806040), 1400.0f, 800.0f, false));
        g.fillAll();
        return im;
    }

    // The first pixel where two pictures differ, or an empty text.
    std::string firstDifference (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return "at " + std::to_string (x) + ", " + std::to_string (y) + ": " + a.getPixelAt (x, y).toString().toStdString()
                         + " against " + b.getPixelAt (x, y).toString().toStdString();
        return {};
    }
}

// The kept picture is drawn pixel for pixel as the framework's own drawImage draws the same part
// into the same rectangle: shrunk and stretched, at the picture's edges (where the framework
// averages only two pixels or takes one), with an alpha channel, a part reaching outside the
// picture, and fitted into areas whose edges fall between pixels (the partly covered edge then
// blends with the backdrop).
TEST (ScaledPictureTest, DrawsTheFrameworksPixels)
{
    const auto rgb = noise (juce::Image::RGB, 1920, 1080, 1);
    const auto small = noise (juce::Image::RGB, 320, 180, 2);
    const auto alpha = noise (juce::Image::ARGB, 640, 360, 3);
    const auto thin = noise (juce::Image::RGB, 1, 57, 4);

    struct PartCase
    {
        const juce::Image* image;
        Rect part, target;
    };
    const PartCase parts[] = {
        { &rgb, { 0, 0, 960, 540 }, { 9, 9, 634, 354 } },          // preview tile of the four-input layout
        { &rgb, { 960, 0, 960, 540 }, { 649, 9, 634, 354 } },      // program
        { &rgb, { 1440, 810, 480, 270 }, { 969, 549, 314, 174 } }, // input 8
        { &rgb, { 480, 540, 480, 270 }, { 109, 121, 94, 50 } },    // a small window's input tile
        { &rgb, { 0, 0, 1920, 1080 }, { 3, 3, 1391, 791 } },       // almost its own size
        { &small, { 0, 0, 320, 180 }, { 7, 5, 1280, 720 } },       // stretched four times
        { &small, { 160, 90, 160, 90 }, { 0, 0, 333, 211 } },      // stretched by an odd amount
        { &alpha, { 0, 0, 640, 360 }, { 20, 30, 317, 171 } },      // with an alpha channel
        { &small, { 200, 100, 200, 100 }, { 10, 10, 300, 200 } },  // a part reaching past the picture
        { &thin, { 0, 0, 1, 57 }, { 4, 4, 40, 300 } },             // one pixel wide
    };
    for (const auto& c : parts)
    {
        SCOPED_TRACE (c.part.toString() + " into " + c.target.toString());
        auto expected = canvas(), actual = canvas();
        {
            juce::Graphics g (expected);
            g.drawImage (*c.image, c.target.getX(), c.target.getY(), c.target.getWidth(), c.target.getHeight(), c.part.getX(),
                         c.part.getY(), c.part.getWidth(), c.part.getHeight());
        }
        const auto scaled = ScaledPicture::ofPart (*c.image, c.part, c.target);
        {
            juce::Graphics g (actual);
            scaled.draw (g);
        }
        EXPECT_EQ (firstDifference (actual, expected), "");
    }

    struct FitCase
    {
        const juce::Image* image;
        Rect area;
        bool edge;   // whether partly covered pixels lie around the kept part
    };
    const FitCase fits[] = {
        { &rgb, { 6, 6, 1280, 728 }, false },   // the whole picture in the tile view
        { &rgb, { 9, 9, 634, 354 }, true },     // a single source on the USB output
        { &alpha, { 11, 13, 318, 200 }, true }, // a camera in a tile of another shape
        { &small, { 6, 6, 1280, 728 }, false }, // a small camera picture zoomed to the whole view
        { &small, { 5, 5, 1001, 599 }, true },
    };
    for (const auto& c : fits)
    {
        SCOPED_TRACE ("fitted into " + c.area.toString());
        auto expected = canvas(), actual = canvas();
        {
            juce::Graphics g (expected);
            g.drawImage (*c.image, c.area.toFloat(), juce::RectanglePlacement::centred);
        }
        const auto scaled = ScaledPicture::fitted (*c.image, c.area);
        EXPECT_EQ (scaled.hasEdge, c.edge);
        EXPECT_FALSE (scaled.covered.isEmpty());
        {
            juce::Graphics g (actual);
            scaled.draw (g);
        }
        EXPECT_EQ (firstDifference (actual, expected), "");
    }
}
