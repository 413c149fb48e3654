#pragma once

#include "engine/Note.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace zdaw::cliptools
{
    // One-click operations on a note clip's notes. Menu ids are a caller's base plus a fixed
    // tool number: 1-7 quantise (1/4, 1/8, 1/16, 1/32, two swings, starts only), 10-16 transpose
    // (octaves, semitones, fifth, fourth, pull into the key), 20-26 velocity (hard, even,
    // crescendo, dying away, accents on and off the beat, humanise), 30-33 length and tempo
    // (legato, staccato, half and double speed) and 40-44 melody (variation in key, reverse,
    // mirror, octave doubling, duplicates removed). Both menus that offer them use base 100.
    constexpr int menuBase = 100;

    // True when the number names a tool of the list above.
    bool isTool (int toolNumber) noexcept;

    // A = 9 with the natural minor scale: the key used when the project names none.
    constexpr int defaultRootClass = 9;
    const std::vector<int>& naturalMinor();

    // The absolute root for the tools: the key's root class placed at or below the integer mean
    // pitch of the notes (60 for no notes).
    int rootFor (const std::vector<Note>& notes, int rootClass);

    // The pitch nearest to p whose interval from root lies in the scale (ties go to the offset
    // tried first, each offset one octave down, in place and one up), held to 0..127.
    int pullIntoKey (int pitch, int root, const std::vector<int>& scale);

    // Applies tool id - base to the notes, then drops notes that start before 0 or at the clip
    // end and keeps every length inside the clip. False, with nothing changed, for an id that
    // names no tool. The random tools (humanise, variation) draw from the generator given; the
    // overload without one seeds a new generator from the clock.
    bool applyNoteMenu (int id, int base, std::vector<Note>& notes, double clipBeats, int root,
                        const std::vector<int>& scale, juce::Random& random);
    bool applyNoteMenu (int id, int base, std::vector<Note>& notes, double clipBeats, int root,
                        const std::vector<int>& scale);

    // A random variation in key: with chance amount a note moves two semitones up or down and is
    // pulled into the key, with chance 0.4 x amount a sixteenth later or earlier (never before
    // 0); the list ends sorted by start. The tools use amount 0.3.
    void vary (std::vector<Note>& notes, int root, const std::vector<int>& scale, juce::Random& random,
               float amount);
}
