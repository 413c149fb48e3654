/*
 * Turns a deck's knob positions into filter designs and runs samples through them. The renderer
 * calls updateFilters before a block, processStages for each sample and channel, and
 * resetStagesIfBroken after the block. Knobs are atomics another thread may write, while the
 * stages and the designed values belong to rendering.
 */
#include "engine/dj/DJDeck.h"

namespace zdaw
{
    float DJDeck::eqGainDb (float knob) noexcept
    {
        // Two straight lines meeting at the centre: 0.25 gives -13 dB, 0.75 gives +3 dB.
        return knob < 0.5f ? -26.0f * (0.5f - knob) * 2.0f
                           : 6.0f * (knob - 0.5f) * 2.0f;
    }

    double DJDeck::filterFrequency (float knob) noexcept
    {
        // Exponential sweeps: 0.25 gives a 2000 Hz low-pass and 0 gives 200 Hz; 0.75 gives a 400
        // Hz high-pass and 1 gives 8000 Hz.
        const double f = knob < 0.5f ? 20000.0 * std::pow (0.01, (0.5 - knob) * 2.0)
                                     : 20.0 * std::pow (400.0, (knob - 0.5) * 2.0);
        return juce::jmax (20.0, f);
    }

    bool DJDeck::filterActive (float knob) noexcept
    {
        // Leaves a dead zone around the centre, so 0.51 still counts as off.
        return std::abs (knob - 0.5f) > 0.02f;
    }

    void DJDeck::updateFilters (double sampleRate) noexcept
    {
        // A knob that is not a number sits in the centre (flat), so no filter is designed from it.
        auto knob = [] (const std::atomic<float>& v) { const float x = v.load(); return std::isfinite (x) ? x : 0.5f; };
        const float knobs[numStages] = { knob (eqLow), knob (eqMid), knob (eqHigh), knob (filter) };
        // Keeps corners below half the sample rate: at 8000 Hz the 4500 Hz shelf is designed at
        // 3600 Hz.
        const double maxFreq = 0.45 * sampleRate;
        // designedRate starts at 0, so the first real rate designs all stages whatever the knobs
        // say.
        const bool rateChanged = designedRate != sampleRate;
        designedRate = sampleRate;

        for (size_t s = 0; s < (size_t) numStages; ++s)
        {
            const float v = knobs[s];
            if (! rateChanged && v == designedKnobs[s])
                continue;

            designedKnobs[s] = v;
            const double A = std::pow (10.0, eqGainDb (v) / 40.0);

            for (auto& channel : stages)
            {
                auto& b = channel[s];
                switch ((Stage) s)
                {
                    case lowShelf:  b.setLowShelf (sampleRate, juce::jmin (250.0, maxFreq), A, 1.0); break;
                    case peak:      b.setPeak (sampleRate, juce::jmin (1200.0, maxFreq), 0.8, A); break;
                    case highShelf: b.setHighShelf (sampleRate, juce::jmin (4500.0, maxFreq), A, 1.0); break;
                    case filterStage:
                    {
                        const double f = juce::jmin (filterFrequency (v), maxFreq);
                        if (v < 0.5f)
                            b.setLowPass (sampleRate, f, 0.9);
                        else
                            b.setHighPass (sampleRate, f, 0.9);
                        break;
                    }
                    case numStages:
                        break;
                }
            }
        }

        const bool on = filterActive (knobs[filterStage]);
        // The filter stage is not run while off, so its state dates from older audio and would be
        // heard as a click.
        if (on && ! filterOn)
            for (auto& channel : stages)
                channel[filterStage].reset();
        filterOn = on;
    }

    void DJDeck::resetStagesIfBroken() noexcept
    {
        for (const auto& channel : stages)
            for (const auto& b : channel)
                if (! b.stateIsFinite())
                {
                    // The stages feed each other, so all are cleared together; a bad state would
                    // otherwise keep feeding back into itself.
                    for (auto& c : stages)
                        for (auto& stage : c)
                            stage.reset();
                    return;
                }
    }

    double DJDeck::processStages (int channel, double x) noexcept
    {
        auto& st = stages[(size_t) channel];
        x = st[highShelf].process (st[peak].process (st[lowShelf].process (x)));
        return filterOn ? st[filterStage].process (x) : x;
    }
}
