#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zplat
{
    struct ImageLimits
    {
        int maxWidth = 16384;
        int maxHeight = 16384;
        juce::int64 maxPixels = 40'000'000;
    };

    // The one way an image from outside (a gift's background, a photo the user picks) is
    // decoded. PNG and JPEG are decoded with the system's libpng and libjpeg directly, their
    // errors caught where they arise, so a damaged file never unwinds through freed frames as
    // it can through the framework's loaders. The header's dimensions are checked against the
    // limits before anything is allocated for the pixels. Other formats are refused, GIF too:
    // the framework's GIF decoder writes past its tables on damaged files (found by fuzzing). An
    // invalid image with a short English reason in error when refused or damaged.
    juce::Image decodeImage (const void* data, size_t numBytes, const ImageLimits& limits = {},
                             juce::String* error = nullptr);

    // The same for an image file: a regular file of at most 128 MB.
    juce::Image decodeImageFile (const juce::File& file, const ImageLimits& limits = {}, juce::String* error = nullptr);
}
