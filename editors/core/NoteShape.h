#pragma once

#include "engine/Note.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zdaw
{
    // How a note clip's notes are reshaped: four aspects (velocity, length, speed, melody), each
    // with an on/off switch and a star value from 1 to 5 where 3 is the neutral middle. A clip
    // carries one of these with its source notes (Clip::reshape); apply derives the notes that
    // sound. The note record is the engine's plain Note (a header without dependencies).
    struct NoteShape
    {
        enum Aspect
        {
            velocity = 0,
            length,
            speed,
            melody,
            numAspects
        };

        static constexpr int minStars = 1;
        static constexpr int maxStars = 5;
        static constexpr int neutralStars = 3;

        // True when at least one switch is on.
        bool isActive() const noexcept;

        // Back to every switch off and every star value neutral.
        void reset() noexcept;

        // The eight-character text form: per aspect "1" or "0" for the switch, then the star digit.
        juce::String toString() const;

        // Reads the text form. Aspects whose two characters are not both present keep their values;
        // a star character that is not a digit counts as 0, and star values are kept within 1..5.
        void fromString (const juce::String& text);

        // The notes shaped, in this order: sorted by start, then speed (1-2 stars thin out to a
        // 1 or 1/2 beat grid, 4-5 stars repeat long notes), melody (intervals from each bar's
        // first note scaled and snapped to the pitch classes present), length (scaled, and at
        // 4-5 stars kept just short of / just over the next note) and velocity (spread to four
        // fifths around a target level, at every star value). Speed and velocity also act on
        // drum tracks; melody and length do not. clipBeats is the clip's length in beats.
        // Neutral stars (3) leave an aspect out, except velocity. An empty list stays empty.
        static std::vector<Note> apply (std::vector<Note> notes, const NoteShape& shape, double clipBeats, bool isDrum);

        bool operator== (const NoteShape& other) const noexcept;
        bool operator!= (const NoteShape& other) const noexcept { return ! operator== (other); }

        std::array<bool, numAspects> on { { false, false, false, false } };
        std::array<int32_t, numAspects> stars { { neutralStars, neutralStars, neutralStars, neutralStars } };
    };
}
