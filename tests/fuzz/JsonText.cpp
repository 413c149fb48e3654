#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// The guarded JSON entry: an object or array it gives, written out, reads back as the same values.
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

    // The same values in the same places; numbers as near as the framework writes them (to
    // about 15 digits, so a written text may drift in its last digit on every reading).
    bool same (const juce::var& a, const juce::var& b)
    {
        if (a.isDouble() || b.isDouble())
        {
            const double x = a, y = b;
            return (a.isDouble() || a.isInt() || a.isInt64()) && (b.isDouble() || b.isInt() || b.isInt64())
                   && std::abs (x - y) <= 1.0e-12 * std::max (std::abs (x), std::abs (y)) + 1.0e-300;
        }
        if (const auto* x = a.getArray())
        {
            const auto* y = b.getArray();
            if (y == nullptr || x->size() != y->size())
                return false;
            for (int i = 0; i < x->size(); ++i)
                if (! same (x->getReference (i), y->getReference (i)))
                    return false;
            return true;
        }
        if (auto* x = a.getDynamicObject())
        {
            auto* y = b.getDynamicObject();
            if (y == nullptr || x->getProperties().size() != y->getProperties().size())
                return false;
            for (const auto& property : x->getProperties())
                if (! y->hasProperty (property.name) || ! same (property.value, y->getProperty (property.name)))
                    return false;
            return true;
        }
        return a == b && a.isString() == b.isString() && a.isBool() == b.isBool();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String text;
    juce::var result;
    if (! zfuzz::asText (data, size, text) || ! zplat::parseJsonText (text, zplat::textLimits::general, result))
        return 0;
    // A number past a double's range reads as infinite (each reader checks its own numbers), and
    // a text of white space only as nothing: neither has a text to write out.
    if (result.isVoid() || ! allFinite (result))
        return 0;
    // The framework writes a character past U+FFFF as a pair of "\u" escapes and reads such a
    // pair back as two lone halves, another text: a fault of its reader that this target leaves
    // to that reader's own mend.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p > 0xFFFF)
            return 0;
    const auto written = juce::JSON::toString (result);
    juce::var again;
    ZFUZZ_CHECK (zplat::parseJsonText (written, zplat::textLimits::general, again), written.substring (0, 500));
    ZFUZZ_CHECK (same (again, result), zfuzz::firstDifference (juce::JSON::toString (again), written));
    return 0;
}
