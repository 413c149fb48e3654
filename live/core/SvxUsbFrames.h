#pragma once

#include <juce_graphics/juce_graphics.h>

namespace svx::zavo
{
    // How the USB preview turns a captured frame (32-bit pixels: blue, green, red and an unused
    // byte, in that order in memory) into a picture for the screen.
    struct UsbFrames
    {
        static constexpr int halveAbove = 1280;

        // 2 for a frame wider than halveAbove (every second pixel and row is kept), else 1.
        static int scaleFor (int width) { return width > halveAbove ? 2 : 1; }

        // The picture's size for a frame of w x h; empty when either side comes out as 0.
        static juce::Rectangle<int> outputSize (int w, int h);

        // The row step actually used: the given stride when |stride| >= w x 4 (negative or zero
        // meaning rows stored bottom-up), else w x 4 (rows stored top-down).
        static int usableStride (int w, int stride);

        // The bytes a frame needs: |stride| x (h - 1) + w x 4 with the usable stride.
        static size_t neededBytes (int w, int h, int stride);

        // A new RGB picture of outputSize (w, h), upright; an invalid image (the frame dropped) when
        // the buffer is shorter than neededBytes or the output size is empty.
        static juce::Image convert (const void* data, size_t length, int w, int h, int stride);
    };
}
