#pragma once

#include "instrument/voice/VoiceMath.h"

namespace zdsp
{
    // The synth voice's filter, run at the oversampled rate: "Acid 303" (a four-pole ladder whose
    // feedback path loses its low end, with a saturating first and second stage), "Ladder 24" (a
    // four-pole ladder with a saturating input stage) and a trapezoidal state-variable filter
    // giving low-pass, band-pass or high-pass. Zero-delay feedback is solved with a one-step
    // estimate of the ladder output.
    struct VoiceFilter
    {
        enum Type
        {
            acid = 0,
            ladder24 = 1,
            svfLowPass = 2,
            svfBandPass = 3,
            svfHighPass = 4
        };

        float ladder[4] {};    // stage states
        float fbLow = 0.0f;    // low-passed ladder output (acid feedback)
        float fbCoef = 0.0f;   // 140 Hz one-pole at the oversampled rate
        float svf[2] {};       // state-variable filter states
        float osRate = 88200.0f;

        // Settings of one base-rate sample, shared by its oversampled steps.
        int type = acid;
        float g = 0.0f, G = 0.0f, G2 = 0.0f, G3 = 0.0f, G4 = 0.0f;
        float k = 0.0f, outGain = 1.0f, driveGain = 1.0f, damp = 2.0f;
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

        // The last design's arguments: setup returns at once when they come again.
        int setType = -1;
        float setCutoff = 0.0f, setResonance = 0.0f, setDrive = 0.0f;

        // Takes a new oversampled rate: redesigns the feedback low-pass and clears the states.
        void setRate (float newOsRate) noexcept;

        void reset() noexcept;

        // Designs one sample's settings: cut-off in Hz (15 ... 20000), resonance 0 ... 1, drive gain.
        void setup (int filterType, float cutoffHz, float resonance, float drive) noexcept;

        float process (float x) noexcept
        {
            if (type >= svfLowPass && type <= svfHighPass)
                return processSvf (x);

            const float q = 0.7f * x * driveGain;
            float& s0 = ladder[0];
            float& s1 = ladder[1];
            float& s2 = ladder[2];
            float& s3 = ladder[3];
            const float oneMinusG = 1.0f - G;
            const float y4 = (G4 * q + G3 * oneMinusG * s0 + G2 * oneMinusG * s1 + G * oneMinusG * s2
                              + oneMinusG * s3)
                             / (1.0f + k * G4);

            float d0, d1;
            if (type == ladder24)
            {
                const float u = q - k * y4;
                d0 = (VoiceMath::sat (u) - s0) * G;
                const float y0 = s0 + d0;
                d1 = (y0 - s1) * G;
            }
            else
            {
                const float u = q - k * (y4 - fbLow);
                d0 = (VoiceMath::sat (u) - s0) * G;
                const float y0 = s0 + d0;
                d1 = (VoiceMath::sat (1.2f * y0) * (1.0f / 1.2f) - s1) * G;
            }
            const float y0 = s0 + d0;
            const float y1 = s1 + d1;
            const float d2 = (y1 - s2) * G;
            const float y2 = s2 + d2;
            const float d3 = (y2 - s3) * G;
            const float y3 = s3 + d3;
            s0 = y0 + d0;
            s1 = y1 + d1;
            s2 = y2 + d2;
            s3 = y3 + d3;

            if (type != ladder24)
                fbLow += (y3 - fbLow) * fbCoef;
            return outGain * y3;
        }

    private:
        float processSvf (float x) noexcept
        {
            const float p = VoiceMath::sat (0.5f * x * driveGain);
            const float ic1 = svf[0];
            const float ic2 = svf[1];
            const float x3 = p - ic2;
            const float x1 = a1 * ic1 + a2 * x3;
            const float x2 = ic2 + a2 * ic1 + a3 * x3;
            svf[0] = VoiceMath::clamp (2.0f * x1 - ic1, -8.0f, 8.0f);
            svf[1] = VoiceMath::clamp (2.0f * x2 - ic2, -8.0f, 8.0f);

            if (type == svfLowPass)
                return x2;
            if (type == svfBandPass)
                return 1.2f * damp * x1;
            return p - damp * x1 - x2;
        }
    };
}
