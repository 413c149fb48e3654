#pragma once

#include "engine/Note.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace zdaw
{
    // The kick designer's eight kick rhythms, one kick per note on key 36, each a sixteenth note
    // (0.25 beats) long, starts in beats from the clip start. The kick designer page writes them
    // into a kick clip; the song assistant builds its kick clips and reads kick clips back with
    // them.
    struct KickPatterns
    {
        static constexpr int count = 8;
        static constexpr int kickKey = 36;
        static constexpr double kickLength = 0.25;

        // Clips longer than this many bars get the rhythm over this many (4 beats a bar keeps
        // every index in range).
        static constexpr int maxBars = 65536;

        // The notes of rhythm type over a clip of bars bars, in the order of their starts; empty
        // for bars of 0 or less. Types outside 1..8 play as type 1 (four to the floor).
        static std::vector<Note> pattern (int type, int bars);

        // The menu text of a type 1..8 ("4/4 - elke tel", ...); empty for any other type.
        static juce::String menuText (int type);
    };
}
