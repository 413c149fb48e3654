/*
 * Turns a raw 32-bit captured frame into an upright RGB picture, keeping every second pixel and
 * row of wide frames. convert takes its size, row step and minimum buffer length from the helpers
 * above it, so the bounds check and the copy loop work from the same numbers. Nothing is kept
 * between calls.
 */
#include "live/core/SvxUsbFrames.h"

#include <cstdlib>

namespace svx::zavo
{
    juce::Rectangle<int> UsbFrames::outputSize (int w, int h)
    {
        if (w <= 0 || h <= 0)
            return {};
        // Integer division drops an odd last column or row: 1281 x 721 gives 640 x 360.
        const auto s = scaleFor (w);
        return { w / s, h / s };
    }

    int UsbFrames::usableStride (int w, int stride)
    {
        const auto row = (juce::int64) w * 4;
        return std::llabs ((long long) stride) >= row ? stride : (int) row;
    }

    size_t UsbFrames::neededBytes (int w, int h, int stride)
    {
        if (w <= 0 || h <= 0)
            return 0;
        const auto step = (size_t) std::llabs ((long long) usableStride (w, stride));
        // The last row counts only its pixels, as a buffer may end without that row's padding.
        return step * (size_t) (h - 1) + (size_t) w * 4;
    }

    juce::Image UsbFrames::convert (const void* data, size_t length, int w, int h, int stride)
    {
        const auto size = outputSize (w, h);
        if (data == nullptr || size.isEmpty() || length < neededBytes (w, h, stride))
            return {};
        const auto s = scaleFor (w);
        const auto step = usableStride (w, stride);
        const auto absStep = (size_t) std::llabs ((long long) step);
        const auto* bytes = static_cast<const juce::uint8*> (data);

        juce::Image picture (juce::Image::RGB, size.getWidth(), size.getHeight(), false);
        const juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < size.getHeight(); ++y)
        {
            const auto r = (size_t) (y * s);
            // Bottom-up data starts with the picture's lowest row: with h = 1080 and s = 2, y = 1
            // reads stored row 1077.
            const auto* row = step > 0 ? bytes + r * absStep : bytes + ((size_t) h - 1 - r) * absStep;
            auto* dest = out.getLinePointer (y);
            for (int x = 0; x < size.getWidth(); ++x)
            {
                const auto* p = row + (size_t) (x * s) * 4;
                auto* d = dest + (size_t) x * (size_t) out.pixelStride;
                // juce::PixelRGB keeps blue, green, red in memory on little-endian machines, as
                // the frame does.
                reinterpret_cast<juce::PixelRGB*> (d)->setARGB (0xff, p[2], p[1], p[0]);
            }
        }
        return picture;
    }
}
