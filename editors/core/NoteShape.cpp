#include "NoteShape.h"

namespace zdaw
{
    bool NoteShape::isActive() const noexcept
    {
        return std::any_of (on.begin(), on.end(), [] (bool b) { return b; });
    }

    void NoteShape::reset() noexcept
    {
        *this = NoteShape();
    }

    juce::String NoteShape::toString() const
    {
        juce::String text;
        for (size_t i = 0; i < numAspects; ++i)
            text << (on[i] ? "1" : "0") << juce::String (juce::jlimit (minStars, maxStars, stars[i]));
        return text;
    }

    void NoteShape::fromString (const juce::String& text)
    {
        for (int i = 0; i < numAspects; ++i)
        {
            if (text.length() < 2 * (i + 1))
                break;

            const auto sw = text[2 * i];
            const auto digit = text[2 * i + 1];
            const int value = (digit >= '0' && digit <= '9') ? static_cast<int> (digit - '0') : 0;
            on[static_cast<size_t> (i)] = sw == '1';
            stars[static_cast<size_t> (i)] = juce::jlimit (minStars, maxStars, value);
        }
    }

    bool NoteShape::operator== (const NoteShape& other) const noexcept
    {
        return on == other.on && stars == other.stars;
    }
}
