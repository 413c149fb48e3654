/*
 * Compresses a stereo signal in three frequency bands and then limits its peaks, each stage with
 * its own switch. process refreshes the derived coefficients, splits the sample, follows each
 * band's level, sums the reduced bands and hands the result to the limiter. Filter histories,
 * envelopes and the limiter's delay carry over between samples. prepare must run before the first
 * process, since it sets the limiter's length and coefficients. Only the meters are atomic, so the
 * rest needs a single thread at a time.
 */
#include "instrument/fx/RecChain.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr double pi = 3.14159265358979323846;

        float dbToGain (float dB) { return std::pow (10.0f, dB / 20.0f); }
    }

    void RecChain::prepare (double sampleRate) noexcept
    {
        rate = static_cast<float> (sampleRate);
        // A negative corner stands for no design, so the next sample with the compressor on builds
        // the filters.
        designedXLo = designedXHi = -1.0f;
        // About 1.5 ms of look-ahead: 66 samples at 44100 Hz, and the full 256 at 192 kHz, where
        // 288 would overrun the arrays.
        limLen = std::clamp (static_cast<int> (rate * 0.0015f), 8, maxLookAhead);
        std::fill (std::begin (limDelayL), std::end (limDelayL), 0.0f);
        std::fill (std::begin (limDelayR), std::end (limDelayR), 0.0f);
        // A need of 1 means no reduction. Zeros here would pull the limiter's gain towards silence
        // until they were overwritten.
        std::fill (std::begin (limNeed), std::end (limNeed), 1.0f);
        limGain = 1.0f;
        limPos = 0;

        for (auto* bank : { &lowPassLoL, &lowPassLoR, &highPassLoL, &highPassLoR,
                            &lowPassHiL, &lowPassHiR, &highPassHiL, &highPassHiR })
            for (auto& s : *bank)
                s.reset();
        for (int b = 0; b < 3; ++b)
        {
            bandEnv[b] = 0.0f;
            bandGr[b] = 0.0f;
            grMeters[b].store (0.0f, std::memory_order_relaxed);
        }
        limMeter.store (0.0f, std::memory_order_relaxed);

        // The time constant is a quarter of the look-ahead, so the gain covers about 98% of the
        // way to a steady target while a peak waits in the delay. Release takes 80 ms per time
        // constant.
        limAttackCoef = std::exp (-1.0f / (static_cast<float> (limLen) * 0.25f));
        limReleaseCoef = std::exp (-1.0f / (rate * 0.08f));
        // The gains given in dB don't depend on the rate, so their cached values stay valid.
        cachedAttack = cachedRelease = cachedRatio = -1.0f; // rate-dependent: recompute
    }

    void RecChain::designCrossovers (float xLo, float xHi) noexcept
    {
        // Both halves of a crossover share one corner, capped below the Nyquist frequency, so
        // that the bands still add up flat at low sample rates.
        auto design = [this] (float f, std::array<zdsp::Biquad, 2>& lpL, std::array<zdsp::Biquad, 2>& lpR,
                              std::array<zdsp::Biquad, 2>& hpL, std::array<zdsp::Biquad, 2>& hpR)
        {
            const double w = 2.0 * pi * std::min (static_cast<double> (f), 0.45 * rate) / rate;
            // Dividing by the square root of two gives a Q of 0.707, a Butterworth section.
            const double alpha = std::sin (w) / 1.41421356;
            zdsp::Biquad lp, hp;
            lp.makeLowPass (w, alpha);
            hp.makeHighPass (w, alpha);
            for (int i = 0; i < 2; ++i)
            {
                // One design serves both channels and both sections, but each needs its own filter
                // object because each has its own signal history.
                lpL[static_cast<size_t> (i)].copyDesign (lp);
                lpR[static_cast<size_t> (i)].copyDesign (lp);
                hpL[static_cast<size_t> (i)].copyDesign (hp);
                hpR[static_cast<size_t> (i)].copyDesign (hp);
            }
        };
        design (xLo, lowPassLoL, lowPassLoR, highPassLoL, highPassLoR);
        design (xHi, lowPassHiL, lowPassHiR, highPassHiL, highPassHiR);
        designedXLo = xLo;
        designedXHi = xHi;
    }

    // Runs for every sample, so the exponentials and powers are computed only when a setting
    // differs from its cached value. The lower limits on attack and release keep the divisors
    // above zero.
    void RecChain::updateCoefficients (const RecParams& p) noexcept
    {
        if (p.attack != cachedAttack)
        {
            cachedAttack = p.attack;
            attackCoef = std::exp (-1.0f / (std::max (p.attack, 0.1f) * 0.001f * rate));
        }
        if (p.release != cachedRelease)
        {
            cachedRelease = p.release;
            releaseCoef = std::exp (-1.0f / (std::max (p.release, 5.0f) * 0.001f * rate));
        }
        if (p.ratio != cachedRatio)
        {
            cachedRatio = p.ratio;
            // The share of each dB over the threshold that is taken away: 2/3 at ratio 3. Ratios
            // below 1 count as 1, which gives no reduction.
            slope = 1.0f - 1.0f / std::max (p.ratio, 1.0f);
        }
        if (p.makeup != cachedMakeup)
        {
            cachedMakeup = p.makeup;
            makeupGain = dbToGain (p.makeup);
        }
        if (p.ceiling != cachedCeiling)
        {
            cachedCeiling = p.ceiling;
            ceilingGain = dbToGain (p.ceiling);
        }
        if (p.limGain != cachedLimGain)
        {
            cachedLimGain = p.limGain;
            limInputGain = dbToGain (p.limGain);
        }
    }

    void RecChain::process (float& left, float& right, const RecParams& p) noexcept
    {
        // With both stages off the sample passes without delay; the limiter, when on, delays it by
        // limLen samples.
        if (! p.mbOn && ! p.limOn)
            return;

        updateCoefficients (p);

        // A non-finite value would otherwise lodge in the filter histories and envelopes.
        if (! std::isfinite (left) || ! std::isfinite (right))
            left = right = 0.0f;

        if (p.mbOn)
        {
            if (p.xLo != designedXLo || p.xHi != designedXHi)
                designCrossovers (p.xLo, p.xHi);

            auto twice = [] (std::array<zdsp::Biquad, 2>& s, float x) { return s[1].process (s[0].process (x)); };

            float bandL[3], bandR[3];
            bandL[0] = twice (lowPassLoL, left);
            bandR[0] = twice (lowPassLoR, right);
            // The middle and high bands are both split from what lies above the lower crossover,
            // so xLo is meant to be below xHi.
            const float restL = twice (highPassLoL, left);
            const float restR = twice (highPassLoR, right);
            bandL[1] = twice (lowPassHiL, restL);
            bandR[1] = twice (lowPassHiR, restR);
            bandL[2] = twice (highPassHiL, restL);
            bandR[2] = twice (highPassHiR, restR);

            const float thresholds[3] { p.loThr, p.midThr, p.hiThr };
            float outL = 0.0f, outR = 0.0f;
            for (int b = 0; b < 3; ++b)
            {
                // The louder channel sets one reduction for both, so the stereo image doesn't
                // shift.
                const float peak = std::max (std::abs (bandL[b]), std::abs (bandR[b]));
                float& e = bandEnv[b];
                const float c = e < peak ? attackCoef : releaseCoef;
                e = c * e + (1.0f - c) * peak;

                // The small offset keeps the logarithm finite in silence, where it gives -180 dB.
                const float over = 20.0f * std::log10 (e + 1.0e-9f) - thresholds[b];
                float reduction = 0.0f;
                // A soft knee 6 dB wide. At ratio 3, 12 dB over gives 8 dB of reduction and a
                // level right at the threshold gives 0.5 dB. The two formulas meet at 3 dB over,
                // both giving 2 dB, so the curve has no step.
                if (over > 3.0f)
                    reduction = slope * over;
                else if (over > -3.0f)
                    reduction = slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
                bandGr[b] = reduction;

                const float g = std::pow (10.0f, -reduction / 20.0f);
                outL += bandL[b] * g;
                outR += bandR[b] * g;
            }
            left = outL * makeupGain;
            right = outR * makeupGain;

            for (int b = 0; b < 3; ++b)
                grMeters[b].store (bandGr[b], std::memory_order_relaxed);

            // Keep a filter blow-up from silencing the chain for good.
            if (! std::isfinite (left) || ! std::isfinite (right))
            {
                left = right = 0.0f;
                designedXLo = designedXHi = -1.0f;
                for (auto* bank : { &lowPassLoL, &lowPassLoR, &highPassLoL, &highPassLoR,
                                    &lowPassHiL, &lowPassHiR, &highPassHiL, &highPassHiR })
                    for (auto& s : *bank)
                        s.reset();
                // An envelope that is not a number would stay so through its own feedback, so it
                // is cleared with the filters.
                for (auto& e : bandEnv)
                    e = 0.0f;
            }
        }

        if (p.limOn)
        {
            left *= limInputGain;
            right *= limInputGain;
            const float c = ceilingGain;
            const float peak = std::max (std::abs (left), std::abs (right));
            // The gain that would bring this sample down to the ceiling: a peak of 2 against 0.966
            // (-0.3 dB) needs 0.483.
            limNeed[limPos] = peak > c ? c / peak : 1.0f;

            float m = 1.0f;
            // The smallest need among the newest limLen samples sets the target. Order doesn't
            // matter for a minimum, so the scan can ignore limPos.
            for (int i = 0; i < limLen; ++i)
                m = std::min (m, limNeed[i]);

            // Falls quickly towards a lower target and recovers slowly.
            const float coef = m < limGain ? limAttackCoef : limReleaseCoef;
            limGain = std::min (1.0f, coef * limGain + (1.0f - coef) * m);

            // Read the old sample before storing the new one in its slot; the other way round
            // there would be no delay and no look-ahead.
            const float delayedL = limDelayL[limPos];
            const float delayedR = limDelayR[limPos];
            limDelayL[limPos] = left;
            limDelayR[limPos] = right;
            limPos = (limPos + 1) % limLen;

            // The smoothed gain only approaches its target, so the clamp holds whatever still
            // exceeds the ceiling.
            left = std::clamp (delayedL * limGain, -c, c);
            right = std::clamp (delayedR * limGain, -c, c);
            limMeter.store (-20.0f * std::log10 (limGain + 1.0e-9f), std::memory_order_relaxed);
        }
    }
}
