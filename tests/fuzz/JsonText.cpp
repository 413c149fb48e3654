#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String text;
    juce::var result;
    if (zfuzz::asText (data, size, text) && zplat::parseJsonText (text, zplat::textLimits::general, result))
        (void) juce::JSON::toString (result);
    return 0;
}
