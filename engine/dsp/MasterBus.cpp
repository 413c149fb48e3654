/*
 * Runs a stereo signal through filters, compressor, saturation, width, limiter and output gain,
 * one sample per call, and then meters the result. setParams redesigns the filters whose inputs
 * changed and refreshes the derived coefficients that process reads. The loudness measured at the
 * output steers an automatic gain in front of the limiter, which closes a slow feedback loop. When
 * the input is silent and the running stages have settled, process hands over to processResting,
 * which must give the same output and readings. After prepare, setParams has to be called before
 * the filters fit the new rate.
 */
#include "engine/dsp/MasterBus.h"
#include "engine/dsp/SilenceSkip.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zdsp
{
    namespace
    {
        constexpr double twoPi = 6.283185307179586;

        float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

        // max (v, floor) that also turns a value that is not a number into the floor.
        float atLeast (float v, float floor) noexcept { return v >= floor ? v : floor; }

        float decibelsToGain (float db) noexcept { return std::pow (10.0f, db / 20.0f); }

        // The saturation curve: a rational approximation of tanh, exact at +-3.
        float saturate (float v) noexcept
        {
            // The clamp bounds the result to -1..1: at 3 the fraction is 3 * 36 / 108 = 1.
            v = std::clamp (v, -3.0f, 3.0f);
            return v * (27.0f + v * v) / (27.0f + 9.0f * v * v);
        }
    }

    MasterBus::MasterBus()
    {
        updateCoefficients();
    }

    float MasterBus::graphicBandFrequency (int band) noexcept
    {
        // Neighbouring bands lie a factor of about 1.405 apart, and band 19 reaches 25 * 640 =
        // 16000.
        return 25.0f * std::pow (640.0f, (float) band / 19.0f);
    }

    void MasterBus::prepare (float newSampleRate)
    {
        sampleRate = newSampleRate > 0.0f && std::isfinite (newSampleRate) ? newSampleRate : 44100.0f;
        // 1.5 ms, which is 66 samples at 44100 Hz. The upper bound is the size of the delay and
        // window arrays, so indices below lookAhead always fit.
        lookAhead = std::clamp ((int) (0.0015f * sampleRate), 8, maxLookAhead);
        meterDecay = (float) std::exp (-1.0 / (0.3 * (double) sampleRate));

        loudness.prepare ((double) sampleRate);

        reset();
        // The old designs belong to the old rate, so the next setParams must redo them even if no
        // setting differs.
        redesign = true;
        updateCoefficients();
    }

    void MasterBus::reset() noexcept
    {
        clearFilterState();
        compEnv = 0.0f;
        limDelayL.fill (0.0f);
        limDelayR.fill (0.0f);
        // With the count at zero the old gains and time stamps cannot be reached, so limTime may
        // restart at 0 without clearing those arrays.
        limMinFirst = limMinCount = 0;
        limTime = 0;
        limSmoothed = 1.0f;
        limWrite = 0;
        silence.wake();
    }

    void MasterBus::clearFilterState() noexcept
    {
        for (auto& f : filters)
        {
            f.lowCut1.reset();
            f.lowCut2.reset();
            f.lowShelf.reset();
            f.midPeak.reset();
            f.highShelf.reset();

            for (auto& band : f.graphic)
                band.reset();
        }
    }

    float MasterBus::limitFrequency (float frequency) const noexcept
    {
        // Keeps a design below half the sample rate: at 22050 Hz a 16 kHz band is placed at 9922.5
        // Hz.
        return std::min (frequency, 0.45f * sampleRate);
    }

    void MasterBus::setParams (const MasterParams& newParams) noexcept
    {
        params = newParams;
        const bool all = redesign;

        // Designs are kept current even for stages that are switched off, so switching one on
        // needs no redesign.
        if (all || params.lowCutFreq != designed.lowCutFreq)
            designLowCut();

        if (all || params.eqLowFreq != designed.eqLowFreq || params.eqLowGain != designed.eqLowGain
            || params.eqMidFreq != designed.eqMidFreq || params.eqMidGain != designed.eqMidGain
            || params.eqMidQ != designed.eqMidQ || params.eqHighFreq != designed.eqHighFreq
            || params.eqHighGain != designed.eqHighGain)
            designEq();

        for (int band = 0; band < numGraphicBands; ++band)
            if (all || params.geqGain[(size_t) band] != designed.geqGain[(size_t) band])
                designGraphicBand (band);

        // Must follow the comparisons above, which need the settings of the previous design.
        designed = params;
        redesign = false;
        updateCoefficients();

        // A stage that starts to run may hold what it kept when it last ran: look again.
        if (silence.resting && runningStages() != restingStages)
            silence.wake();
    }

    int MasterBus::runningStages() const noexcept
    {
        // Bits 0 to 4 stand for stages and bits 5 to 24 for graphic bands in use: EQ on and
        // graphic band 2 raised give 2 + 4 + 128 = 134. Saturation and width are absent because
        // they keep no state. The conditions must match those in processFilters and settleStages.
        int stages = (params.lowCutFreq > 20.5f ? 1 : 0) | (params.eqOn ? 2 : 0) | (params.geqOn ? 4 : 0)
                     | (params.compOn ? 8 : 0) | (params.limOn ? 16 : 0);
        if (params.geqOn)
            for (int band = 0; band < numGraphicBands; ++band)
                if (params.geqGain[(size_t) band] != 0.0f)
                    stages |= 32 << band;
        return stages;
    }

    bool MasterBus::settleStages() noexcept
    {
        // A limiter still holding a reduction has not come to rest.
        if (params.limOn && limMinCount != 0)
            return false;
        return settleStates ([this] (auto&& visit)
        {
            const auto visitBiquad = [&visit] (Biquad& b)
            {
                visit (b.s1);
                visit (b.s2);
            };

            for (auto& f : filters)
            {
                if (params.lowCutFreq > 20.5f)
                {
                    visitBiquad (f.lowCut1);
                    visitBiquad (f.lowCut2);
                }
                if (params.eqOn)
                {
                    visitBiquad (f.lowShelf);
                    visitBiquad (f.midPeak);
                    visitBiquad (f.highShelf);
                }
                if (params.geqOn)
                    for (size_t band = 0; band < (size_t) numGraphicBands; ++band)
                        if (params.geqGain[band] != 0.0f)
                            visitBiquad (f.graphic[band]);
            }

            if (params.compOn)
                visit (compEnv);

            // limWrite wraps at lookAhead, so slots beyond it are not in use.
            if (params.limOn)
                for (int i = 0; i < lookAhead; ++i)
                {
                    visit (limDelayL[(size_t) i]);
                    visit (limDelayR[(size_t) i]);
                }

            // Visited whatever the settings, because processResting calls processSilence, which
            // relies on zeros in the weighting filters.
            loudness.visitWeighting (visit);
        });
    }

    float MasterBus::limiterReduction() noexcept
    {
        // Saves the logarithm while the gain stands still. The starting value of -1 matches no
        // real gain, so the first call computes. A gain of 0.5 reads as about 6.02 dB.
        if (limSmoothed != reductionOf)
        {
            reductionOf = limSmoothed;
            reductionDb = -20.0f * std::log10 (limSmoothed + 1.0e-9f);
        }
        return reductionDb;
    }

    void MasterBus::designLowCut() noexcept
    {
        const double w = twoPi * (double) limitFrequency (params.lowCutFreq) / (double) sampleRate;

        for (auto& f : filters)
        {
            // The divisors are 2Q for Q = 0.5412 and 1.3066, the pair that makes two second-order
            // sections a fourth-order Butterworth filter.
            f.lowCut1.makeHighPass (w, std::sin (w) / 1.0824);
            f.lowCut2.makeHighPass (w, std::sin (w) / 2.6132);
        }
    }

    void MasterBus::designEq() noexcept
    {
        const double fs = (double) sampleRate;
        const double wLow = twoPi * (double) limitFrequency (params.eqLowFreq) / fs;
        const double wMid = twoPi * (double) limitFrequency (params.eqMidFreq) / fs;
        const double wHigh = twoPi * (double) limitFrequency (params.eqHighFreq) / fs;
        const double midAlpha = std::sin (wMid) / (2.0 * (double) params.eqMidQ);

        for (auto& f : filters)
        {
            // Dividing by 40 instead of 20 gives the square root of the amplitude gain, the form
            // the usual shelf and peak formulas take.
            f.lowShelf.makeLowShelf (wLow, std::pow (10.0, (double) params.eqLowGain / 40.0));
            f.midPeak.makePeak (wMid, midAlpha, std::pow (10.0, (double) params.eqMidGain / 40.0));
            f.highShelf.makeHighShelf (wHigh, std::pow (10.0, (double) params.eqHighGain / 40.0));
        }

        eqPasses[0] = filters[0].lowShelf.passesUnchanged();
        eqPasses[1] = filters[0].midPeak.passesUnchanged();
        eqPasses[2] = filters[0].highShelf.passesUnchanged();
    }

    void MasterBus::designGraphicBand (int band) noexcept
    {
        const double w = twoPi * (double) limitFrequency (graphicBandFrequency (band)) / (double) sampleRate;
        const double A = std::pow (10.0, (double) params.geqGain[(size_t) band] / 40.0);

        for (auto& f : filters)
            f.graphic[(size_t) band].makePeak (w, std::sin (w) / 4.2, A);
    }

    void MasterBus::updateCoefficients() noexcept
    {
        const double fs = (double) sampleRate;

        // One-pole coefficients: 10 ms at 48000 Hz gives exp (-1 / 480), about 0.9979. The floors
        // keep the divisor above zero.
        compAttackCoef = (float) std::exp (-1.0 / ((double) atLeast (params.compAttack, 0.05f) * 0.001 * fs));
        compReleaseCoef = (float) std::exp (-1.0 / ((double) atLeast (params.compRelease, 5.0f) * 0.001 * fs));
        // Decibels of reduction per decibel over the threshold: a ratio of 4 gives 0.75.
        compSlope = 1.0f - 1.0f / atLeast (params.compRatio, 1.0f);

        satK = 1.0f + 6.0f * params.satDrive;
        satBias = 0.05f * params.satDrive;
        // What the bias alone produces. process subtracts it, so silence in stays silence out,
        // which processResting depends on.
        satBiasOut = saturate (satBias);
        // Apart from the small bias, an input of 0.5 comes out at 0.5 whatever the drive.
        satNorm = 0.5f / saturate (satK / 2.0f);

        // The time constant is a quarter of the look-ahead, so the gain covers about 98 % of a
        // step (1 - exp (-4)) before the peak leaves the delay line.
        limAttackCoef = (float) std::exp (-1.0 / ((double) lookAhead * 0.25));
        limReleaseCoef = (float) std::exp (-1.0 / ((double) atLeast (params.limRelease, 1.0f) * 0.001 * fs));
        limCeilingGain = decibelsToGain (params.limCeiling);
        updateLimiterGain();
    }

    void MasterBus::updateLimiterGain() noexcept
    {
        // autoGainDb keeps its value while the automatic gain is off and applies again when it is
        // switched on.
        limInputGain = decibelsToGain (params.limGain + (params.lufsAuto ? autoGainDb : 0.0f));
    }

    float MasterBus::windowMinimum (float need) noexcept
    {
        // A gain noted at time t expires at t + lookAhead, the call on which its sample comes out
        // of the delay line. Calls must therefore match the samples one to one.
        const long long now = limTime++;

        // Drop the candidates that left the window, then those the new gain makes pointless.
        while (limMinCount > 0 && limMinTime[(size_t) limMinFirst] <= now - lookAhead)
        {
            limMinFirst = (limMinFirst + 1) % maxLookAhead;
            --limMinCount;
        }

        if (need < 1.0f)
        {
            // Older gains that are no smaller can never be the minimum again, as the new one
            // outlives them. Needs of 0.8, 0.5 and 0.9 leave 0.5 and 0.9: the answer is 0.5 until
            // that expires, then 0.9. At most lookAhead candidates remain, so the circular arrays
            // cannot overflow.
            while (limMinCount > 0 && limMinGain[(size_t) ((limMinFirst + limMinCount - 1) % maxLookAhead)] >= need)
                --limMinCount;

            const auto last = (size_t) ((limMinFirst + limMinCount) % maxLookAhead);
            limMinGain[last] = need;
            limMinTime[last] = now;
            ++limMinCount;
        }

        return limMinCount > 0 ? limMinGain[(size_t) limMinFirst] : 1.0f;
    }

    float MasterBus::processFilters (float x, int channel) noexcept
    {
        auto& f = filters[(size_t) channel];

        if (params.lowCutFreq > 20.5f)
            x = f.lowCut2.process (f.lowCut1.process (x));

        if (params.eqOn)
        {
            // An EQ band designed flat may be passed over just when skipSilence is set, whereas a
            // graphic band at 0 dB is left out regardless.
            const bool skip = skipSilence;
            x = f.lowShelf.processOrPass (x, skip && eqPasses[0]);
            x = f.midPeak.processOrPass (x, skip && eqPasses[1]);
            x = f.highShelf.processOrPass (x, skip && eqPasses[2]);
        }

        if (params.geqOn)
            for (size_t band = 0; band < (size_t) numGraphicBands; ++band)
                if (params.geqGain[band] != 0.0f)
                    x = f.graphic[band].process (x);

        return x;
    }

    void MasterBus::process (float& left, float& right) noexcept
    {
        float l = finiteOrZero (left);
        float r = finiteOrZero (right);

        if (silence.rests (l == 0.0f && r == 0.0f, [this]
                           {
                               // Recorded so that setParams can tell whether a later change brings
                               // in a stage that was not checked here.
                               restingStages = runningStages();
                               return settleStages();
                           }))
        {
            processResting (left, right);
            return;
        }

        // Low cut, EQ, graphic EQ.
        if (params.lowCutFreq > 20.5f || params.eqOn || params.geqOn)
        {
            l = processFilters (l, 0);
            r = processFilters (r, 1);

            // A value that is not finite would circulate in the recursive filters for good, so
            // both channels are cleared at the cost of one silent sample.
            if (! std::isfinite (l) || ! std::isfinite (r))
            {
                clearFilterState();
                l = r = 0.0f;
            }
        }

        // Compressor with a 6 dB soft knee.
        if (params.compOn)
        {
            // Both channels share one envelope and one gain, so the stereo image does not shift
            // under compression.
            const float x = std::max (std::abs (l), std::abs (r));
            const float c = x > compEnv ? compAttackCoef : compReleaseCoef;
            compEnv = c * compEnv + (1.0f - c) * x;

            const float over = 20.0f * std::log10 (compEnv + 1.0e-9f) - params.compThreshold;
            float gr = 0.0f;

            // The knee joins both straight parts without a step: at 3 dB over it gives 36 / 12 = 3
            // times the slope, the same as the line. With a ratio of 4, a level right at the
            // threshold is reduced by 0.5625 dB.
            if (over > 3.0f)
                gr = over * compSlope;
            else if (over > -3.0f)
                gr = compSlope * (over + 3.0f) * (over + 3.0f) / 12.0f;

            const float g = decibelsToGain (params.compMakeup - gr);
            // compMix blends dry and compressed: 0 leaves the sample alone and 1 takes the full
            // gain.
            l += (l * g - l) * params.compMix;
            r += (r * g - r) * params.compMix;
            compReductionDb = gr;
        }
        else
        {
            compReductionDb = 0.0f;
        }

        // Saturation.
        if (params.satOn)
        {
            l += ((saturate (satK * l + satBias) - satBiasOut) * satNorm - l) * params.satMix;
            r += ((saturate (satK * r + satBias) - satBiasOut) * satNorm - r) * params.satMix;
        }

        // Stereo width.
        if (params.width != 1.0f)
        {
            const float m = (l + r) * 0.5f;
            // Scales the difference between the channels: a width of 0 gives mono, and the mid
            // part is untouched.
            const float s = (l - r) * 0.5f * params.width;
            l = m + s;
            r = m - s;
        }

        // The envelope is checked too, since it feeds on itself and would carry a bad value into
        // later samples.
        if (! std::isfinite (l) || ! std::isfinite (r) || ! std::isfinite (compEnv))
        {
            compEnv = 0.0f;
            l = r = 0.0f;
        }

        // Look-ahead limiter.
        float reduction = 0.0f;

        if (params.limOn)
        {
            l = finiteOrZero (l * limInputGain);
            r = finiteOrZero (r * limInputGain);

            const float ceiling = limCeilingGain;
            const float p = std::max (std::abs (l), std::abs (r));
            // The gain that brings this sample to the ceiling: a peak of 2 under a ceiling of 1
            // needs 0.5.
            const float need = p > ceiling ? ceiling / p : 1.0f;
            const float m = windowMinimum (need);

            const float c = m < limSmoothed ? limAttackCoef : limReleaseCoef;
            limSmoothed = std::min (1.0f, c * limSmoothed + (1.0f - c) * m);

            // Reading the slot before overwriting it gives a delay of exactly lookAhead samples.
            const float dl = limDelayL[(size_t) limWrite];
            const float dr = limDelayR[(size_t) limWrite];
            limDelayL[(size_t) limWrite] = l;
            limDelayR[(size_t) limWrite] = r;

            if (++limWrite >= lookAhead)
                limWrite = 0;

            // The smoothed gain approaches its target without quite reaching it, so the clamp
            // enforces the ceiling on what is left.
            l = std::clamp (dl * limSmoothed, -ceiling, ceiling);
            r = std::clamp (dr * limSmoothed, -ceiling, ceiling);
            reduction = limiterReduction();
        }

        // Output gain.
        l = finiteOrZero (l * params.outGain);
        r = finiteOrZero (r * params.outGain);

        finishMeters (l, r, loudness.process (l, r), reduction);
        left = l;
        right = r;
    }

    // Any change to the compressor reading, limiter or output gain in process has to be made here
    // as well, or output and meters would jump when resting begins or ends.
    void MasterBus::processResting (float& left, float& right) noexcept
    {
        // The chain of process with zeros in and zeros in every running stage: the filters, the
        // compressor's envelope, the saturation, the width and the limiter's line and window all
        // give and keep zeros, so only what moves regardless is worked out here.
        if (params.compOn)
        {
            // A zero envelope reads as -180 dB, so the reduction is 0 unless the threshold is
            // below -177 dB.
            const float over = 20.0f * std::log10 (0.0f + 1.0e-9f) - params.compThreshold;
            float gr = 0.0f;
            if (over > 3.0f)
                gr = over * compSlope;
            else if (over > -3.0f)
                gr = compSlope * (over + 3.0f) * (over + 3.0f) / 12.0f;
            compReductionDb = gr;
        }
        else
        {
            compReductionDb = 0.0f;
        }

        float reduction = 0.0f;
        float l = 0.0f, r = 0.0f;
        if (params.limOn)
        {
            // The window holds no candidate and takes none (a gain of 1 is needed), so its
            // minimum is 1; the line holds zeros and gets zeros.
            ++limTime;
            // The gain may still be recovering when resting begins, so its release carries on
            // towards 1.
            const float c = 1.0f < limSmoothed ? limAttackCoef : limReleaseCoef;
            limSmoothed = std::min (1.0f, c * limSmoothed + (1.0f - c) * 1.0f);
            if (++limWrite >= lookAhead)
                limWrite = 0;
            const float ceiling = limCeilingGain;
            l = r = std::clamp (0.0f * limSmoothed, -ceiling, ceiling);
            reduction = limiterReduction();
        }

        l = finiteOrZero (l * params.outGain);
        r = finiteOrZero (r * params.outGain);

        finishMeters (l, r, loudness.processSilence(), reduction);
        left = l;
        right = r;
    }

    void MasterBus::finishMeters (float l, float r, bool loudnessBlockDone, float reduction) noexcept
    {
        // Loudness and the automatic gain that follows it.
        if (loudnessBlockDone)
        {
            const float st = loudness.shortTerm;

            // The automatic gain acts at the limiter's input, so it adapts only while the limiter
            // runs. The -45 limit stops it from climbing during quiet passages.
            if (params.lufsAuto && params.limOn && st > -45.0f)
            {
                // One step per 100 ms block: a target of -14 with a reading of -18 adds 0.24 dB.
                // Errors beyond about 6.7 dB are held to 0.4 dB, at most 4 dB a second.
                const float step = std::clamp ((params.lufsTarget - st) * 0.06f, -0.4f, 0.4f);

                if (std::isfinite (step))
                {
                    autoGainDb = std::clamp (autoGainDb + step, -12.0f, 18.0f);
                    updateLimiterGain();
                }
            }

            autoGainShown = params.lufsAuto ? autoGainDb : 0.0f;
        }

        // Meters with a 300 ms fall.
        peakL = std::max (std::abs (l), peakL.load() * meterDecay);
        // Reading, comparing and storing are separate operations, so a single thread may do the
        // processing.
        peakR = std::max (std::abs (r), peakR.load() * meterDecay);
        limReductionDb = std::max (reduction, limReductionDb.load() * meterDecay);
    }

    void MasterBus::publishDisplay() noexcept
    {
        // The values are copied one after another, so a reader on another thread may see a mix of
        // two calls.
        displayPeakL = peakL.load();
        displayPeakR = peakR.load();
        displayCompReductionDb = compReductionDb.load();
        displayLimReductionDb = limReductionDb.load();
    }
}
