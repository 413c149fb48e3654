#pragma once

#include <juce_core/juce_core.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zavo::pdesign
{
    // The procedural sound designer of the factory programs. It reads the words of a program's
    // name (and a few of its category) the way a sound designer reads a preset name, and takes the
    // remaining freedom from a generator seeded from the name, so each name always gives the same
    // sound. No state of its own.

    using Pairs = std::vector<std::pair<juce::String, float>>;

    // The family of sound a name is designed as; the first rule that matches decides.
    enum class Branch
    {
        kick,
        drum,
        pad,
        effect,
        acid,
        arp,
        lead,
        stab,
        bass
    };

    // True when the text contains any of the words, ignoring case (a substring test).
    bool has (const juce::String& text, std::initializer_list<const char*> words);

    // The branch a category and name are designed in.
    Branch chooseBranch (const juce::String& category, const juce::String& name);

    // The parameter id/value pairs of a designed sound, in the order they are applied; a later
    // pair may repeat an id. The stab branch ends with the marker pair "__pattern", which is no
    // parameter: its programs take the off-beat pattern.
    Pairs design (const juce::String& category, const juce::String& name, unsigned int seed);

    // A step-pattern text of sixteen tokens for a designed sound that has no pattern of its own.
    juce::String defaultPattern (const juce::String& category, const juce::String& name, unsigned int seed);
}
