/*
 * Converts drum patterns between nine 16-bit step masks and text with one character per step.
 * fromString reads back exactly what toString writes, so a pattern survives the round trip, and
 * patternFromPreset goes through that same parser instead of building masks itself. isSet and set
 * share one bounds check, which makes an outside read false and an outside write a no-op.
 */
#include "instrument/patterns/DrumPattern.h"
#include "instrument/presets/DrumPresets.h"

namespace zavo
{
    juce::String DrumPattern::toString() const
    {
        juce::String text;
        // 9 * 17 = 153 bytes: 144 step characters, 8 separators and the terminator.
        text.preallocateBytes (numRows * (numSteps + 1));

        for (int r = 0; r < numRows; ++r)
        {
            if (r > 0)
                text << '|';

            for (int s = 0; s < numSteps; ++s)
                text << (isSet (r, s) ? 'x' : '.');
        }

        return text;
    }

    void DrumPattern::fromString (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, "|", "");

        for (int r = 0; r < numRows; ++r)
        {
            const auto token = r < tokens.size() ? tokens[r] : juce::String();
            uint16_t mask = 0;
            auto chars = token.getCharPointer();

            for (int s = 0; s < numSteps && ! chars.isEmpty(); ++s)
            {
                const auto c = chars.getAndAdvance();

                // Any other character still uses up its step and leaves the bit clear: "x..x"
                // gives bits 0 and 3, mask 0x0009.
                if (c == 'x' || c == 'X')
                    mask = static_cast<uint16_t> (mask | (1u << s));
            }

            rows[static_cast<size_t> (r)] = mask;
        }
    }

    bool DrumPattern::isSet (int row, int step) const noexcept
    {
        if (row < 0 || row >= numRows || step < 0 || step >= numSteps)
            return false;

        return ((static_cast<unsigned int> (rows[static_cast<size_t> (row)]) >> step) & 1u) != 0;
    }

    void DrumPattern::set (int row, int step, bool on) noexcept
    {
        if (row < 0 || row >= numRows || step < 0 || step >= numSteps)
            return;

        auto& mask = rows[static_cast<size_t> (row)];
        const auto bit = static_cast<uint16_t> (1u << step);
        // Only the addressed bit changes; clearing step 4 keeps every bit but 0x0010.
        mask = static_cast<uint16_t> (on ? (mask | bit) : (mask & ~bit));
    }

    DrumPattern patternFromPreset (const DrumPreset& preset)
    {
        juce::StringArray rows;

        for (const auto* row : preset.rows)
            rows.add (juce::String::fromUTF8 (row));

        DrumPattern pattern;
        pattern.fromString (rows.joinIntoString ("|"));
        return pattern;
    }
}
