#pragma once

#include "engine/Sample.h"
#include "mixing/core/Biquad.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace zdaw
{
    // One DJ deck: a decoded file with its tempo, first beat and hot cues, the play state the
    // decks page drives, and the EQ and filter the deck renders through. The loaded contents
    // (sample, name, tempo, cues, peaks) change only under the engine's djLock.
    struct DJDeck
    {
        static constexpr int numCues = 8;
        static constexpr int numPeaks = 2000;

        std::shared_ptr<Sample> sample;
        juce::String name;
        double bpm = 0.0;
        double firstBeat = 0.0;
        std::array<double, numCues> cues { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
        juce::StringArray cueNames;
        std::vector<float> peaks;

        std::atomic<double> position { 0.0 };
        std::atomic<bool> playing { false };
        std::atomic<float> pitch { 0.0f };
        std::atomic<float> pitchRange { 0.08f };
        std::atomic<float> volume { 0.85f };
        std::atomic<float> eqLow { 0.5f }, eqMid { 0.5f }, eqHigh { 0.5f };
        std::atomic<float> filter { 0.5f };
        std::atomic<float> trim { 0.5f };
        std::atomic<double> cuePoint { 0.0 };
        std::atomic<double> loopStart { -1.0 }, loopEnd { -1.0 };
        std::atomic<double> nudge { 0.0 };
        std::atomic<float> meter { 0.0f };

        // Render state: low shelf, peak, high shelf and filter, per channel.
        enum Stage { lowShelf, peak, highShelf, filterStage, numStages };
        std::array<std::array<Biquad, numStages>, 2> stages;
        std::array<float, numStages> designedKnobs { 0.0f, 0.0f, 0.0f, -1.0f };
        double designedRate = 0.0;
        bool filterOn = false;

        // Gain in dB of an EQ knob 0..1: -26 dB at 0, flat at 0.5, +6 dB at 1.
        static float eqGainDb (float knob) noexcept;

        // Corner of the one-knob filter: a low-pass below the centre, a high-pass above.
        static double filterFrequency (float knob) noexcept;

        // Whether the one-knob filter acts at this knob value.
        static bool filterActive (float knob) noexcept;

        // Redesigns the stages whose knob moved since their last design (audio thread).
        void updateFilters (double sampleRate) noexcept;

        // Clears every stage when one of them holds a state that is not a number any more.
        void resetStagesIfBroken() noexcept;

        // Runs one sample of one channel through the EQ and, when on, the filter.
        double processStages (int channel, double x) noexcept;
    };
}
