#pragma once

#include <algorithm>
#include <array>

namespace zavo
{
    // Targets of the rack and live effects.
    enum FxTarget
    {
        targetSynth = 0,
        targetDrums = 1,
        targetBoth = 2
    };

    // The block's snapshot of the rack effects and live effects ("fx_" parameters).
    struct FxParams
    {
        struct Filter { bool on = false; int target = targetBoth; float freq = 0.0f; float reso = 0.3f; };
        struct Ring { bool on = false; int target = targetSynth; float freq = 220.0f; float mix = 0.5f; };
        struct Crusher { bool on = false; int target = targetDrums; float bits = 8.0f; float down = 4.0f; float mix = 1.0f; };
        struct Modulation { bool on = false; int target = targetSynth; float rate; float depth; float feedback; float mix; };
        struct Delay { bool on = false; int target = targetBoth; int division = 6; float feedback = 0.45f; float mix = 0.3f; bool pingPong = true; };
        struct Reverb { bool on = false; int target = targetBoth; float size = 0.7f; float damp = 0.5f; float mix = 0.25f; };
        struct Live
        {
            int target = targetBoth;
            int stutterDiv = 2;  // fx_stut_div
            int gateDiv = 2;     // fx_gate_div
            float tapeTime = 1.0f;   // s
            float gateDuty = 0.5f;
            float gateDepth = 1.0f;
            float riserTime = 8.0f;  // s
        };

        Filter filter;
        Ring ring;
        Crusher crusher;
        Modulation phaser { false, targetSynth, 0.3f, 0.7f, 0.5f, 0.5f };
        Modulation flanger { false, targetSynth, 0.2f, 0.6f, 0.5f, 0.5f };
        Delay delay;
        Reverb reverb;
        Live live;
    };

    // Length in beats of a stutter loop ("1/4" ... "1/16T"); the index is clamped to 0-6.
    inline float stutterBeats (int index)
    {
        static constexpr float beats[] { 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 1.0f / 3.0f, 1.0f / 6.0f };
        return beats[std::clamp (index, 0, 6)];
    }

    // Length in beats of one gate cycle ("1/4" ... "1/16T"); the index is clamped to 0-5.
    inline float gateBeats (int index)
    {
        static constexpr float beats[] { 1.0f, 0.5f, 0.25f, 0.125f, 1.0f / 3.0f, 1.0f / 6.0f };
        return beats[std::clamp (index, 0, 5)];
    }

    // Length in beats of one roll hit, by roll rate clamped to 0-3.
    inline float rollBeats (int rollRate)
    {
        static constexpr float beats[] { 0.5f, 0.25f, 0.125f, 0.0625f };
        return beats[std::clamp (rollRate, 0, 3)];
    }

    // The voices a fill picks from: snare, clap, low tom, high tom, snare, closed hat.
    inline constexpr std::array<int, 6> fillDrums { 1, 2, 5, 6, 1, 3 };
}
