#pragma once

#include "instrument/patterns/SynthSlot.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace zavo
{
    // The textual forms of the synth step pattern and the functions that move a pattern between
    // the sixteen step parameters (s<i>_note, _gate, _acc, _slide), seq_len and text.
    //
    // Step-pattern text: 16 blank-separated tokens, "." for a rest, else the note in decimal with
    // "a" for accent and then "s" for slide ("12as"). Slot text: the step-pattern text, " L" and
    // the length ("... L16"); the empty text is a slot that holds no pattern yet.
    //
    // Every write goes through the parameter's normalised setter with host notification; a
    // parameter the tree lacks is skipped. Message thread only.

    // The step-pattern text of the current step parameters.
    juce::String capturePattern (juce::AudioProcessorValueTreeState& state);

    // capturePattern + " L" + the rounded seq_len.
    juce::String captureSlot (juce::AudioProcessorValueTreeState& state);

    // Reads a slot text into a record; the empty (or blank) text gives the default, not valid.
    SynthSlot parseSynthSlot (const juce::String& text);

    // Writes a step-pattern text into the 64 step parameters; seq_len is left alone.
    void applyPattern (juce::AudioProcessorValueTreeState& state, const juce::String& text);

    // applyPattern, then the length after the last " L" (when there is one) into seq_len.
    void applySlot (juce::AudioProcessorValueTreeState& state, const juce::String& text);

    // Rotates the first seq_len steps by delta places (+1: one step later, the last to the front).
    void shiftPattern (juce::AudioProcessorValueTreeState& state, int delta);

    // Writes a random acid line into the steps; with mutate only about a quarter of the steps
    // change. The draws follow a fixed order, so a seeded generator gives a fixed line.
    void generateAcidPattern (juce::AudioProcessorValueTreeState& state, juce::Random& random, bool mutate);
}
