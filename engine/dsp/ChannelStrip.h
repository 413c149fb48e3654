#pragma once

#include "engine/dsp/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

#include <array>

namespace zdaw
{
    // A track's channel strip: low cut, three-band EQ (120 Hz shelf, sweepable mid, 8 kHz shelf) and
    // a hard-knee peak compressor with make-up gain, run on blocks in double precision. The user
    // interface writes the settings at any time; the audio thread reads them once per block and
    // redesigns its filters when they changed.
    struct ChannelStrip
    {
        // One block in place (audio thread). Samples that are not finite come out as silence.
        void process (float* left, float* right, int numSamples, double sampleRate) noexcept;

        // Clears the filter and compressor states (a render that must start from silence).
        void reset() noexcept
        {
            clearFilterState();
            env = 0.0f;
            grMeter = 0.0f;
        }

        // Builds the filter sections for these settings at designRate (called by process).
        void design (float lowCutHz, float lowDb, float midDb, float highDb, float midCentreHz) noexcept;

        // The Strip element of a track: writes the twelve settings as attributes / reads them back.
        // A missing or non-finite attribute takes the default; finite values are taken as they are.
        void toXml (juce::XmlElement& strip) const;
        void fromXml (const juce::XmlElement& strip);

        zdsp::RelaxedAtomic<bool> eq { false };
        zdsp::RelaxedAtomic<bool> comp { false };
        zdsp::RelaxedAtomic<float> lowCut { 0.0f };
        zdsp::RelaxedAtomic<float> low { 0.0f };
        zdsp::RelaxedAtomic<float> mid { 0.0f };
        zdsp::RelaxedAtomic<float> high { 0.0f };
        zdsp::RelaxedAtomic<float> midHz { 1000.0f };
        zdsp::RelaxedAtomic<float> thresh { -18.0f };
        zdsp::RelaxedAtomic<float> ratio { 3.0f };
        zdsp::RelaxedAtomic<float> attack { 10.0f };
        zdsp::RelaxedAtomic<float> release { 120.0f };
        zdsp::RelaxedAtomic<float> makeup { 0.0f };
        zdsp::RelaxedAtomic<float> grMeter { 0.0f };

        struct Section
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
            double s1 = 0.0, s2 = 0.0;
        };

        static constexpr int maxSections = 4;

        std::array<Section, maxSections> sectionsL {};
        std::array<Section, maxSections> sectionsR {};
        int numSections = 0;
        float env = 0.0f;
        double designRate = 0.0;
        bool redesign = true;
        float designedLowCut = -1.0f;
        float designedLow = -99.0f;
        float designedMid = -99.0f;
        float designedHigh = -99.0f;
        float designedMidHz = -1.0f;

    private:
        void runFilters (float* left, float* right, int numSamples) noexcept;
        void runCompressor (float* left, float* right, int numSamples, double sampleRate) noexcept;
        void clearFilterState() noexcept;
    };
}
