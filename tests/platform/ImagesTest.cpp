/*
 * Checks the image decoder by encoding small pictures in memory with the framework's own PNG and
 * JPEG writers and handing the bytes back to it. Sound files must decode to the right size and
 * colours, while oversized headers, damaged bytes, foreign data, GIFs and directories must give an
 * invalid image or, for damage, at most one of bounded size. The helpers build on each other:
 * picture makes the pixels, encoded turns them into bytes, and pngClaiming rewrites a finished
 * header.
 */
#include "platform/Images.h"
#include "tests/support/Mutations.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
    juce::MemoryBlock encoded (juce::ImageFileFormat& format, const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        return out.getMemoryBlock();
    }

    juce::Image picture (juce::Image::PixelFormat kind, int width, int height)
    {
        juce::Image image (kind, width, height, true);
        // Each channel follows the position, so swapped axes or channels show up. The casts wrap
        // at 256: in a 64-pixel row, x = 63 gives red 567 - 512 = 55.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 9), (juce::uint8) (y * 5), (juce::uint8) (x + y),
                                                      kind == juce::Image::ARGB ? (juce::uint8) (255 - x) : (juce::uint8) 255));
        return image;
    }

    // A PNG whose header claims other dimensions, its checksum mended so only the size is wrong.
    juce::MemoryBlock pngClaiming (juce::uint32 width, juce::uint32 height)
    {
        juce::PNGImageFormat png;
        auto bytes = encoded (png, picture (juce::Image::RGB, 4, 4));
        auto* b = static_cast<unsigned char*> (bytes.getData());
        // Signature (8), then the header chunk: length (4), "IHDR", width, height, ...
        for (int i = 0; i < 4; ++i)
        {
            // PNG stores numbers with the high byte first: 100000 is 0x000186a0 and becomes 00 01
            // 86 a0.
            b[16 + i] = (unsigned char) (width >> (24 - 8 * i));
            b[20 + i] = (unsigned char) (height >> (24 - 8 * i));
        }
        // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
        // offset 12, which puts the checksum itself at 29. It must be computed after the new
        // dimensions are in place.
        const auto crc = (juce::uint32) ::crc32 (0, b + 12, 17);
        for (int i = 0; i < 4; ++i)
            b[29 + i] = (unsigned char) (crc >> (24 - 8 * i));
        return bytes;
    }
}

TEST (Images, DecodesPngAndJpegAsTheFrameworkWritesThem)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (1.0f);

    for (const auto kind : { juce::Image::RGB, juce::Image::ARGB })
    {
        const auto source = picture (kind, 23, 11);
        juce::String error;
        const auto bytes = encoded (png, source);
        const auto image = zplat::decodeImage (bytes.getData(), bytes.getSize(), {}, &error);
        // Stops here on failure, since the loops below read pixels and need a valid image.
        ASSERT_TRUE (image.isValid()) << error;
        ASSERT_EQ (image.getWidth(), 23);
        ASSERT_EQ (image.getHeight(), 11);
        // Pixel for pixel what the framework's own loader makes of the same sound file.
        const auto expected = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        // The source is no fair reference for ARGB: its pixels are held premultiplied, so a
        // translucent colour can change slightly through rounding.
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << x << "," << y;
    }

    const auto source = picture (juce::Image::RGB, 40, 30);
    const auto bytes = encoded (jpeg, source);
    const auto image = zplat::decodeImage (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 40);
    EXPECT_EQ (image.getHeight(), 30);
    // JPEG is lossy even at full quality, so the red of 20 * 9 = 180 may come back as anything
    // from 168 to 192.
    EXPECT_NEAR (image.getPixelAt (20, 15).getRed(), source.getPixelAt (20, 15).getRed(), 12);
}

TEST (Images, RefusesHugeClaimsBeforeAllocatingAndSurvivesDamage)
{
    // Dimensions beyond the limits are refused from the header alone.
    struct Case { juce::uint32 width, height; };
    // The cases cover both edges too long, one edge too long with the other at 1, and a square of
    // 2^28 pixels. In 32 bits, 100000 * 100000 would wrap to 1410065408.
    for (const auto c : { Case { 100000, 100000 }, Case { 0x7fffffff, 1 }, Case { 1, 0x7fffffff }, Case { 16384, 16384 } })
    {
        const auto bytes = pngClaiming (c.width, c.height);
        juce::String error;
        EXPECT_FALSE (zplat::decodeImage (bytes.getData(), bytes.getSize(), {}, &error).isValid()) << c.width;
        EXPECT_TRUE (error.isNotEmpty());
    }
    const auto small = picture (juce::Image::RGB, 64, 64);
    juce::PNGImageFormat png;
    const auto pngBytes = encoded (png, small);
    // The limits are two edge lengths and a pixel count, and they are inclusive: 64 x 64 fails an
    // edge of 32 and a count of 4000, but passes at exactly 64, 64 and 4096.
    EXPECT_FALSE (zplat::decodeImage (pngBytes.getData(), pngBytes.getSize(), { 32, 100, 10000 }).isValid());
    EXPECT_FALSE (zplat::decodeImage (pngBytes.getData(), pngBytes.getSize(), { 100, 100, 4000 }).isValid());
    EXPECT_TRUE (zplat::decodeImage (pngBytes.getData(), pngBytes.getSize(), { 64, 64, 4096 }).isValid());

    // Every cut and seeded damage of a PNG and a JPEG: an image or none, never a crash.
    juce::JPEGImageFormat jpeg;
    for (const auto& sample : { pngBytes, encoded (jpeg, small) })
        for (const auto& bytes : ztest::Mutations::ofBytes (sample, 77, 200))
        {
            const auto image = zplat::decodeImage (bytes.getData(), bytes.getSize());
            // Damage may leave a decodable file, so a valid result is no failure as long as it
            // stays within 2^24 pixels.
            if (image.isValid())
            {
                EXPECT_LE (image.getWidth() * image.getHeight(), 1 << 24);
            }
        }

    const char* notImages[] = { "", "GIF89a\x01\x00\x01\x00", "\x89PNG\r\n\x1a\n", "\xff\xd8\xff" };
    for (const auto* text : notImages)
        EXPECT_FALSE (zplat::decodeImage (text, std::strlen (text)).isValid());
    // A null pointer must be refused even when the size claims there are bytes to read.
    EXPECT_FALSE (zplat::decodeImage (nullptr, 100).isValid());
}

TEST (Images, GifIsRefused)
{
    // The framework's GIF decoder overruns its code table on damaged files; none is decoded.
    const unsigned char tiny[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
                                   0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    juce::String error;
    EXPECT_FALSE (zplat::decodeImage (tiny, sizeof (tiny), {}, &error).isValid());
    // The message is compared as well, to show that the format was refused and not some defect in
    // the data.
    EXPECT_EQ (error, "GIF images are not read");
}

TEST (Images, FilesMustBeRegular)
{
    // createTempFile only picks an unused name; the directory exists once createDirectory has run.
    const auto folder = juce::File::createTempFile ("images");
    ASSERT_TRUE (folder.createDirectory());
    juce::String error;
    EXPECT_FALSE (zplat::decodeImageFile (folder, {}, &error).isValid());
    EXPECT_EQ (error, "not a regular file");
    juce::PNGImageFormat png;
    const auto bytes = encoded (png, picture (juce::Image::RGB, 5, 5));
    const auto file = folder.getChildFile ("photo.png");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (zplat::decodeImageFile (file).isValid());
    folder.deleteRecursively();
}
