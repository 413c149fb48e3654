/*
 * Decodes the input as a picture under set limits; input that gives no valid image passes.
 */
#include "platform/Images.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Both sides at their limit would make 8388608 pixels, four times the 2097152 allowed, so the
    // product needs its own check.
    const zplat::ImageLimits limits { 4096, 2048, 1024 * 2048 };
    const auto image = zplat::decodeImage (data, size, limits);
    ZFUZZ_CHECK (! image.isValid()
                     || (image.getWidth() <= limits.maxWidth && image.getHeight() <= limits.maxHeight
                         && (juce::int64) image.getWidth() * image.getHeight() <= limits.maxPixels),
                 juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()));
    return 0;
}
