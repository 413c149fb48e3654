/*
 * Switches between stored patterns and the live ones that are edited and played. Both banks follow
 * the same path: the live source is saved into the current slot, the index moves, and the new slot
 * is loaded back into the live source. Drum patterns pass through the atomic rows, synth patterns
 * through slot text and the parameter tree. The lock covers the slot arrays and indices, so a
 * state capture never sees half a switch.
 */
#include "instrument/patterns/PatternSlots.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/presets/DrumPresets.h"

namespace zavo
{
    namespace
    {
        int clampSlot (int slot) { return juce::jlimit (0, PatternSlots::numSlots - 1, slot); }

        // A slot index as stored in a state: optional sign and digits, saturating, 0 when absent.
        int readSlotIndex (const juce::var& value)
        {
            const auto text = value.toString().trim();
            auto p = text.getCharPointer();
            const bool negative = (*p == '-');

            if (*p == '-' || *p == '+')
                ++p;

            int value10 = 0;

            // Capping after each digit keeps the product at 10009 or less, so long digit runs
            // cannot overflow, and 1000 is still far enough out to clamp to the last slot.
            for (; *p >= '0' && *p <= '9'; ++p)
                value10 = std::min (value10 * 10 + static_cast<int> (*p - '0'), 1000);

            return negative ? -value10 : value10;
        }
    }

    PatternSlots::PatternSlots (juce::AudioProcessorValueTreeState& tree)
        : state (tree)
    {
        for (auto& row : livePattern)
            row.store (0);

        const auto& presets = drumPresets();
        const auto n = static_cast<int> (presets.size());

        // With 13 presets, slots 0-7 take presets 0-7; with 3, slots 2-7 would all repeat preset
        // 2. Without presets the slots stay silent.
        if (n > 0)
            for (int i = 0; i < numSlots; ++i)
                drumSlots[static_cast<size_t> (i)] = patternFromPreset (presets[static_cast<size_t> (std::min (i + 1, n) - 1)]);

        setLivePattern (drumSlots[0]);
    }

    void PatternSlots::setLivePattern (const DrumPattern& pattern) noexcept
    {
        for (size_t r = 0; r < livePattern.size(); ++r)
            livePattern[r].store (pattern.rows[r]);
    }

    DrumPattern PatternSlots::getLivePattern() const noexcept
    {
        DrumPattern pattern;

        for (size_t r = 0; r < livePattern.size(); ++r)
            pattern.rows[r] = livePattern[r].load();

        return pattern;
    }

    void PatternSlots::selectSlot (int slot)
    {
        const juce::ScopedLock sl (lock);
        // Must run before drumSlot moves, or the playing pattern would overwrite the slot being
        // opened.
        drumSlots[static_cast<size_t> (drumSlot)] = getLivePattern();
        drumSlot = clampSlot (slot);
        setLivePattern (drumSlots[static_cast<size_t> (drumSlot)]);
    }

    void PatternSlots::selectSeqSlot (int slot)
    {
        const juce::ScopedLock sl (lock);
        seqSlots[static_cast<size_t> (seqSlot)] = captureSlot (state);
        seqSlot = clampSlot (slot);

        auto& text = seqSlots[static_cast<size_t> (seqSlot)];

        if (text.isNotEmpty())
            applySlot (state, text);
        else
            text = captureSlot (state);
    }

    void PatternSlots::restoreSeqSlots (const juce::ValueTree& tree)
    {
        const auto joined = tree.getProperty ("seqSlots").toString();

        // A missing property reads as empty text and leaves both slots and index as they were.
        if (joined.isEmpty())
            return;

        juce::StringArray tokens;
        tokens.addTokens (joined, ";", "");

        const juce::ScopedLock sl (lock);
        // A short list clears the remaining slots instead of keeping their earlier contents.
        for (int i = 0; i < numSlots; ++i)
            seqSlots[static_cast<size_t> (i)] = i < tokens.size() ? tokens[i].trim() : juce::String();

        // "9" ends up as slot 7 and "-3" as slot 0.
        seqSlot = clampSlot (readSlotIndex (tree.getProperty ("seqSlot")));
    }

    void PatternSlots::captureCurrentSlots()
    {
        const juce::ScopedLock sl (lock);
        seqSlots[static_cast<size_t> (seqSlot)] = captureSlot (state);
        drumSlots[static_cast<size_t> (drumSlot)] = getLivePattern();
    }

    PatternSlots::Copy PatternSlots::copyForState()
    {
        // The lock is re-entrant, so captureCurrentSlots can take it again; holding it here makes
        // refresh and copy one step.
        const juce::ScopedLock sl (lock);
        captureCurrentSlots();
        Copy copy;
        for (size_t i = 0; i < (size_t) numSlots; ++i)
        {
            copy.seqSlots[i] = seqSlots[i];
            copy.drumSlots[i] = drumSlots[i];
        }
        copy.seqSlot = seqSlot;
        copy.drumSlot = drumSlot;
        return copy;
    }
}
