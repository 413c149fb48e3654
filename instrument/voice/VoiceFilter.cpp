/*
 * Prepares the coefficients that the filter's per-sample process reads. setRate belongs before
 * setup, because the cut-off is designed against osRate; setup then returns early for as long as
 * its arguments repeat.
 */
#include "instrument/voice/VoiceFilter.h"

#include <algorithm>
#include <cmath>

namespace zdsp
{
    void VoiceFilter::setRate (float newOsRate) noexcept
    {
        osRate = newOsRate;
        fbCoef = 1.0f - std::exp (-879.646f / osRate); // 140 Hz
        // No Type has the value -1, so the next setup can't return early with a g made for the old
        // rate.
        setType = -1;
        reset();
    }

    void VoiceFilter::reset() noexcept
    {
        for (auto& s : ladder)
            s = 0.0f;
        svf[0] = svf[1] = 0.0f;
        fbLow = 0.0f;
    }

    void VoiceFilter::setup (int filterType, float cutoffHz, float resonance, float drive) noexcept
    {
        if (filterType == setType && cutoffHz == setCutoff && resonance == setResonance && drive == setDrive)
            return;
        setType = filterType;
        setCutoff = cutoffHz;
        setResonance = resonance;
        setDrive = drive;

        type = (filterType >= ladder24 && filterType <= svfHighPass) ? filterType : acid;
        // tan grows without bound near pi / 2, so the cut-off stops at 0.42 of the rate: 37044 Hz
        // at 88200.
        const float angle = cutoffHz < 15.0f ? 15.0f * VoiceMath::pi / osRate
                                             : VoiceMath::pi * std::min (cutoffHz, 0.42f * osRate) / osRate;
        g = std::tan (angle);
        driveGain = drive;
        // Damping runs from 2 at no resonance to 0.03 at full.
        damp = 2.0f - 1.97f * resonance;

        if (type >= svfLowPass)
        {
            a1 = 1.0f / (1.0f + g * (g + damp));
            a2 = g * a1;
            a3 = g * a2;
            return;
        }

        G = g / (1.0f + g);
        G2 = G * G;
        G3 = G2 * G;
        G4 = G2 * G2;
        if (type == ladder24)
        {
            k = 4.15f * resonance;
            outGain = 1.0f + 0.45f * k;
        }
        else
        {
            k = 3.85f * resonance;
            outGain = 1.0f + 0.55f * k;
        }
    }
}
