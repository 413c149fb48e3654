#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zdaw
{
    // A decoded audio file, shared by audio clips, the file preview and the DJ decks and cached by
    // path in the engine. The buffer always has two channels.
    struct Sample
    {
        juce::String path;
        juce::String name;
        juce::AudioBuffer<float> buffer;
        double rate = 44100.0;
        double seconds = 0.0;
        std::vector<float> peaks;
    };
}
