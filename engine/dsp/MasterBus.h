#pragma once

#include "engine/dsp/Biquad.h"
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/MasterParams.h"
#include "engine/dsp/RelaxedAtomic.h"
#include "engine/dsp/SilenceSkip.h"

#include <array>

namespace zdsp
{
    // A stereo master section run one sample at a time: 24 dB/octave low cut, three-band EQ,
    // 20-band graphic EQ, soft-knee compressor, tape-style saturation, stereo width, look-ahead
    // peak limiter with automatic loudness gain, output gain, and a loudness meter after it all.
    // Shared by the workstation's master and the instrument's master section; it depends on
    // nothing but the framework.
    class MasterBus
    {
    public:
        MasterBus();

        // Stores the rate, sizes the look-ahead and clears the meter (allocates its history) and all
        // state. The filters are designed by the next setParams.
        void prepare (float newSampleRate);

        // Takes new settings; redesigns only the filters whose inputs changed.
        void setParams (const MasterParams& newParams) noexcept;

        // One stereo sample in place. Samples that are not finite are taken as silence. While the
        // input is silent and every running stage has settled to zeros (resting, see
        // SilenceWatch), only the meters, the limiter's smoothing and the loudness blocks move on:
        // the samples, readings and automatic gain come out as the whole chain gives them.
        void process (float& left, float& right) noexcept;

        // True once a silent input has found every running stage at zero (see process).
        bool isResting() const noexcept { return silence.resting; }

        // Clears filter, compressor and limiter state; leaves meters and the automatic gain alone.
        void reset() noexcept;

        // Copies peakL, peakR, compReductionDb and limReductionDb into the display copies.
        void publishDisplay() noexcept;

        const MasterParams& getParams() const noexcept { return params; }
        float getSampleRate() const noexcept { return sampleRate; }
        int getLookAhead() const noexcept { return lookAhead; }
        float getAutoGainDb() const noexcept { return autoGainDb; }

        static constexpr int maxLookAhead = 512;
        static constexpr int numGraphicBands = 20;

        // Frequency of graphic-EQ band i: 25 Hz to 16 kHz in equal ratios.
        static float graphicBandFrequency (int band) noexcept;

        // Readings written while processing, readable from any thread.
        RelaxedAtomic<float> compReductionDb { 0.0f };
        RelaxedAtomic<float> peakL { 0.0f };
        RelaxedAtomic<float> peakR { 0.0f };
        RelaxedAtomic<float> limReductionDb { 0.0f };
        RelaxedAtomic<float> autoGainShown { 0.0f };

        // Display copies an owner fills after each block (see publishDisplay); the bus never writes them.
        RelaxedAtomic<float> displayPeakL { 0.0f };
        RelaxedAtomic<float> displayPeakR { 0.0f };
        RelaxedAtomic<float> displayCompReductionDb { 0.0f };
        RelaxedAtomic<float> displayLimReductionDb { 0.0f };

        LoudnessMeter loudness;

    private:
        void designLowCut() noexcept;
        void designEq() noexcept;
        void designGraphicBand (int band) noexcept;
        float limitFrequency (float frequency) const noexcept;
        float processFilters (float x, int channel) noexcept;
        float windowMinimum (float need) noexcept;
        void clearFilterState() noexcept;
        void updateCoefficients() noexcept;
        void updateLimiterGain() noexcept;
        bool settleStages() noexcept;
        void processResting (float& left, float& right) noexcept;
        void finishMeters (float l, float r, bool loudnessBlockDone, float reduction) noexcept;
        float limiterReduction() noexcept;
        int runningStages() const noexcept;

        float sampleRate = 44100.0f;
        MasterParams params, designed;
        bool redesign = true;

        struct ChannelFilters
        {
            Biquad lowCut1, lowCut2;
            Biquad lowShelf, midPeak, highShelf;
            std::array<Biquad, numGraphicBands> graphic;
        };

        std::array<ChannelFilters, 2> filters;

        // Which of the low shelf, mid peak and high shelf are designed at 0 dB (both channels
        // share a design): those pass their input unchanged while their states are at zero.
        std::array<bool, 3> eqPasses {};

        // Values derived from the settings and the rate, kept out of the per-sample path.
        float compAttackCoef = 0.0f, compReleaseCoef = 0.0f, compSlope = 0.0f;
        float satK = 1.0f, satBias = 0.0f, satBiasOut = 0.0f, satNorm = 1.0f;
        float limAttackCoef = 0.0f, limReleaseCoef = 0.0f, limCeilingGain = 1.0f, limInputGain = 1.0f;

        float compEnv = 0.0f;

        std::array<float, maxLookAhead> limDelayL {}, limDelayR {};
        int limWrite = 0;

        // The gains needed over the look-ahead window, kept as a rising run of candidates for its
        // minimum (oldest first), so the minimum costs no scan of the window. A gain of 1 (no
        // reduction) is never a candidate: the minimum is taken with 1 anyway.
        std::array<float, maxLookAhead> limMinGain {};
        std::array<long long, maxLookAhead> limMinTime {};
        int limMinFirst = 0, limMinCount = 0;
        long long limTime = 0;
        int lookAhead = 64;
        float limSmoothed = 1.0f;

        float meterDecay = 0.999f;
        float autoGainDb = 0.0f;

        // Resting: the running stages settled to zero after a silent stretch; a sound, a reset or
        // a change of the stages that run ends it.
        SilenceWatch silence;
        int restingStages = -1;

        // The limiter's last reduction reading and the smoothed gain it was worked out from.
        float reductionOf = -1.0f, reductionDb = 0.0f;
    };
}
