#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zdaw
{
    // The controller actions a controller map can bind, in the order the settings dialog lists
    // them: deck A 0-22, deck B 40-62, crossfader 100, transport 101-105, sections 110-117,
    // track mutes 120-127, track volumes 130-137, master 140, throws 141-142, instrument knobs
    // 150-157 and the selected track 160-165.
    std::vector<int> allMidiActions();

    // The display name of an action ("Deck A PLAY", "vorig spoor selecteren"); empty for an id
    // that names no action.
    juce::String midiActionName (int id);

    // The send levels a held throw gives back on its release. One memory per send: the levels
    // are taken on the press that starts a hold, keyed by track identity, so that repeated
    // presses (a fader bound to a throw) or a throw of the other send never overwrite them.
    struct ThrowMemory
    {
        bool held = false;
        std::vector<std::pair<uint64_t, float>> saved;   // track uid, level before the throw
    };
}
