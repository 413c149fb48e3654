#pragma once

#include "mixing/core/Biquad.h"
#include "mixing/core/MasterSettings.h"
#include "mixing/core/TruePeak.h"

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <vector>

namespace zdaw
{
    // The fixed mastering chain: six-band EQ, mono bass, stereo width, three-band compressor,
    // warmth, and (when limiting) output gain, soft clipper and a lookahead limiter that holds
    // the true peak (the peaks between samples too) at the ceiling.
    // One lives in the engine for the live output; off-line jobs build their own.
    class MasterChain
    {
    public:
        MasterChain();
        ~MasterChain();

        // Stores the rate, clears every state, sizes the lookahead buffers and calls update().
        // Only while no block runs (the device calls it before its callbacks start).
        void prepare (double newSampleRate);

        // What update() derives from the settings at a rate: filter designs, envelope
        // coefficients, ratios and gains. Designing them allocates, so a running chain gets them
        // made outside its lock and only copied in under it (install).
        struct Derived
        {
            struct Coefs
            {
                double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
            };

            std::array<Coefs, 6> eq {};
            Coefs sideHighPass {};
            float widthFactor = 1.0f;
            std::array<float, 3> attack {}, release {}, ratio {};
            float warmthBlend = 0.0f, warmthDrive = 1.0f, tanhDrive = 1.0f;
            float outputGain = 1.0f, ceilingGain = 0.89f;
            float limiterAttack = 0.5f, limiterRelease = 0.999f;
        };

        static Derived derive (const MasterSettings& settings, double sampleRate);

        // Recomputes the derived values from `settings`; keeps every filter and envelope
        // state. Does not take the lock: for a chain no other thread runs.
        void update();

        // Changes a running chain: the settings are swapped in and the derived values copied
        // under the lock, which is held for nothing else (no allocation, no design, and the old
        // settings leave through `newSettings`, to be freed by the caller).
        void install (MasterSettings& newSettings, const Derived& derived) noexcept;

        // derive, then install: the one way to give a running chain new settings.
        void publish (MasterSettings newSettings);

        // The same as publish, for callers holding a constant record.
        void setSettings (const MasterSettings& newSettings);

        // Processes a block in place, holding the lock for the whole block. With `limit`
        // false the output is taken after the warmth stage.
        void process (float* left, float* right, int numSamples, bool limit);

        int getLookahead() const noexcept { return lookahead; }
        // How many samples the limited output comes later than its input: the lookahead and
        // the samples the true-peak detector looks ahead of the one it judges.
        int getLatency() const noexcept { return lookahead + truepeak::samplesAhead; }
        double getSampleRate() const noexcept { return sampleRate; }

        juce::SpinLock lock;
        MasterSettings settings;

    private:
        void setUpSplit();
        void apply (const Derived& d) noexcept;
        void clearState();
        bool stateIsFinite() const noexcept;

        double sampleRate = 48000.0;

        std::array<std::array<Biquad, 6>, 2> eq;
        std::array<Biquad, 2> sideHighPass;

        juce::dsp::LinkwitzRileyFilter<float> split150, split2500, allPass2500;

        struct Band
        {
            float env = 0.0f;
            float attack = 0.0f;
            float release = 0.0f;
            float ratio = 2.0f;
        };
        std::array<Band, 3> bands;

        float widthFactor = 1.0f;
        float warmthBlend = 0.0f;
        float warmthDrive = 1.0f;
        float tanhDrive = std::tanh (1.0f);

        float outputGain = 1.0f;
        float ceilingGain = 0.89f;

        float limiterGain = 1.0f;
        float limiterAttack = 0.5f;
        float limiterRelease = 0.999f;
        int lookahead = 144;
        int writeIndex = 0;
        std::vector<float> needs, delayL, delayR;
        // The soft-clipped signal's last samples, for the true-peak detector: each written
        // twice, so the last `taps` of them lie in a row from historyIndex on.
        std::array<float, 2 * truepeak::taps> historyL {}, historyR {};
        int historyIndex = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterChain)
    };
}
