#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// The guarded JSON entry: what it accepts holds only finite numbers, and an object or array it
// gives, written out, reads back as the same text.
namespace
{
    bool allFinite (const juce::var& v)
    {
        if (v.isDouble())
            return std::isfinite ((double) v);
        if (const auto* array = v.getArray())
        {
            for (const auto& item : *array)
                if (! allFinite (item))
                    return false;
        }
        else if (auto* object = v.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
                if (! allFinite (property.value))
                    return false;
        }
        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String text;
    juce::var result;
    if (! zfuzz::asText (data, size, text) || ! zplat::parseJsonText (text, zplat::textLimits::general, result))
        return 0;
    ZFUZZ_CHECK (allFinite (result));
    if (result.isVoid())
        return 0;   // a text of white space only: nothing to write out
    const auto written = juce::JSON::toString (result);
    juce::var again;
    ZFUZZ_CHECK (zplat::parseJsonText (written, zplat::textLimits::general, again), written.substring (0, 500));
    ZFUZZ_CHECK (juce::JSON::toString (again) == written, zfuzz::firstDifference (juce::JSON::toString (again), written));
    return 0;
}
