#pragma once

#include "editors/core/NoteShape.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zdaw
{
    // The song assistant's request: what to compose (style, tempo, key, scale, length, which
    // parts play and how many tracks of each, five star ratings, a note shape for generated clips
    // and a seed). A plain value: copied freely, it owns nothing but its texts.
    struct AISpec
    {
        juce::String prompt;   // the free text last read by parsePrompt, as it was typed
        juce::String title;    // empty: the generator chooses one
        juce::String style { "UPTEMPO" };
        double bpm = 205.0;
        int32_t key = 9;       // semitones above C
        int32_t scale = 0;     // 0 minor, 1 phrygian minor, 2 major
        int32_t length = 96;   // bars

        bool useKick = true;
        bool useDrums = true;
        bool useAcid = true;
        bool useLead = true;
        bool useBreak = true;
        bool useBuild = true;
        bool useRumble = false;
        bool useSidechain = true;
        bool useSends = true;

        int32_t hardness = 4;     // star rows, 1..5
        int32_t energy = 4;
        int32_t acidity = 3;
        int32_t complexity = 3;
        int32_t darkness = 4;

        NoteShape shape;

        int32_t kickTracks = 1;   // 1..3
        int32_t drumTracks = 1;   // 1..3
        int32_t acidTracks = 1;   // 1..4
        int32_t leadTracks = 1;   // 1..4
        int32_t bassTracks = 0;   // 0..3
        int32_t padTracks = 0;    // 0..2
        int32_t fxTracks = 0;     // 0..2

        int32_t seed = 1;
        bool smart = false;       // ask the language model for a plan first

        // The 16 style names, in the assistant's order.
        static const juce::StringArray& genres();

        // The style's tempo for an exact style name; 150 for any other.
        static double defaultBpm (const juce::String& style);

        // Fills the request from free text (tempo, minutes, key, style words, part switches and
        // counts, star words). What the text does not mention keeps its value; title, shape,
        // useSends, seed and smart never change. Never fails.
        void parsePrompt (const juce::String& text);
    };
}
