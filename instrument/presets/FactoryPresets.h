#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <utility>
#include <vector>

namespace zavo
{
    // One row of the factory name table: category, unique name, and a step-pattern text of the
    // row's own (empty when the row gives none).
    struct PresetName
    {
        const char* category;
        const char* name;
        const char* pattern;
    };

    // A hand-set factory sound: its pattern and parameter pairs (plain values), applied in order.
    struct HandPreset
    {
        const char* name;
        const char* pattern;
        std::vector<std::pair<const char*, float>> params;
    };

    // A factory program: category, name, a step-pattern text (never empty) and the plain values it
    // sets, in order; an id may appear twice, the later pair deciding.
    struct FactoryPreset
    {
        juce::String category;
        juce::String name;
        juce::String pattern;
        std::vector<std::pair<juce::String, float>> params;
    };

    // The 343 rows of the factory name table, in program order.
    const std::vector<PresetName>& presetNames();

    // The 15 hand-set sounds.
    const std::vector<HandPreset>& handPresets();

    // The 343 factory programs in name-table order, built on first use and read-only afterwards.
    // Hand rows take their hand values, "Init Acid Seq" is a fixed template, and every other
    // program is designed from its category and name with a seed taken from the name, so it comes
    // out the same on every run.
    const std::vector<FactoryPreset>& factoryPresets();

    // The index of the first program with this exact name, or -1.
    int findFactoryPreset (const juce::String& name);

    // Applies program index to the tree: resets the synth sound (not the steps, and under live
    // lock not the master section) to its defaults, sets the program's pairs and writes its
    // pattern into the sixteen steps. An index outside the list changes nothing. Not for the
    // audio thread.
    void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, int index);
}
