/*
 * Turns one channel's settings into filter coefficients and gains, and runs the filters in series
 * on stereo samples. prepare marks everything dirty, so the next update designs the sections for
 * the new rate; later updates redesign only what changed. The per-sample code uses those
 * coefficients together with the same settings, so update has to come first. Left and right share
 * a design but keep separate states, and a section at its neutral setting is bypassed with its
 * states frozen.
 */
#include "instrument/fx/ChannelStrip.h"

#include "engine/dsp/SilenceSkip.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr double pi = 3.14159265358979323846;
    }

    void ChannelStrip::prepare (double sampleRate) noexcept
    {
        rate = static_cast<float> (sampleRate);
        djRate = rate;
        dirty = true;
        peakMeter = 0.0f;
        clearStates();
    }

    void ChannelStrip::clearStates() noexcept
    {
        for (auto* s : { &hpfL, &hpfR, &lowL, &lowR, &midL, &midR, &highL, &highR })
            s->reset();
        djL[0] = djL[1] = djR[0] = djR[1] = 0.0f;
    }

    void ChannelStrip::update (const ChannelParams& p) noexcept
    {
        // Capping at 0.45 of the rate keeps the angle below pi, where its sine stays positive: at
        // a rate of 8000 Hz the 4500 Hz shelf is designed at 3600 Hz.
        auto omega = [this] (double f) { return 2.0 * pi * std::min (f, 0.45 * rate) / rate; };
        // Dividing by 40 instead of 20 gives the square root of the linear gain: -26 dB becomes
        // about 0.224, whose square is 0.05.
        auto amp = [] (double dB) { return std::pow (10.0, dB / 40.0); };

        if (dirty || p.lo != designed.lo)
        {
            lowL.makeLowShelf (omega (180.0), amp (p.lo));
            lowR.copyDesign (lowL);
        }
        if (dirty || p.mid != designed.mid || p.mfreq != designed.mfreq)
        {
            const double w = omega (p.mfreq);
            midL.makePeak (w, std::sin (w) / 1.8, amp (p.mid));
            midR.copyDesign (midL);
        }
        if (dirty || p.hi != designed.hi)
        {
            highL.makeHighShelf (omega (4500.0), amp (p.hi));
            highR.copyDesign (highL);
        }
        if (dirty)
        {
            // The corner is fixed, so only a new rate calls for this design.
            const double w = omega (100.0);
            hpfL.makeHighPass (w, std::sin (w) / 1.414);
            hpfR.copyDesign (hpfL);
        }
        if (dirty || p.filt != designed.filt)
            designDjFilter (p.filt);

        // A filter that starts to run may hold what it kept when it last ran.
        if (p.hpf != designed.hpf || (p.lo != 0.0f) != (designed.lo != 0.0f) || (p.mid != 0.0f) != (designed.mid != 0.0f)
            || (p.hi != 0.0f) != (designed.hi != 0.0f) || djMode != designedDjMode)
            silence.wake();
        // Kept apart from designed because the DJ filter switches at 0.02, not at 0: moving filt
        // from 0 to 0.01 leaves it off and needs no wake.
        designedDjMode = djMode;

        inputGain = std::pow (10.0f, p.gain / 20.0f);
        const float pan = std::clamp (p.pan, -1.0f, 1.0f);
        // The squares of the two pan factors sum to 1, and 1.41421 lifts the centre back to unity:
        // level 0.8 gives 0.8 on both sides at pan 0, but 0 and about 1.13 at pan 1.
        gainL = std::sqrt ((1.0f - pan) * 0.5f) * p.level * 1.41421f;
        gainR = std::sqrt ((1.0f + pan) * 0.5f) * p.level * 1.41421f;

        designed = p;
        out = p.out;
        dirty = false;
    }

    void ChannelStrip::designDjFilter (float filt) noexcept
    {
        const float amount = std::abs (filt);
        if (amount < 0.02f)
        {
            djMode = 0;
            return;
        }

        djMode = filt < 0.0f ? -1 : 1;
        // Exponential sweeps: filt -0.5 gives a low-pass near 693 Hz, 0.5 a high-pass near 566 Hz.
        float fc = djMode < 0 ? 20000.0f * std::pow (0.0012f, amount) : 20.0f * std::pow (800.0f, amount);
        fc = std::clamp (fc, 20.0f, std::max (20.0f, 0.45f * djRate));
        const float g = std::tan (static_cast<float> (pi) * fc / djRate);
        djA1 = 1.0f / (1.0f + g * (g + djDamping));
        djA2 = g * djA1;
        djA3 = g * djA2;
    }

    // The conditions mirror those in filter, so the frozen states of a bypassed section are not
    // visited. They may be nonzero, which is why update wakes the silence watch when a section is
    // switched.
    bool ChannelStrip::settleFilters (const ChannelParams& p) noexcept
    {
        // The states of the filters that run.
        return zdsp::settleStates ([this, &p] (auto&& visit)
        {
            const auto pair = [&visit] (zdsp::Biquad& l, zdsp::Biquad& r)
            {
                visit (l.s1);
                visit (l.s2);
                visit (r.s1);
                visit (r.s2);
            };
            if (p.hpf)
                pair (hpfL, hpfR);
            if (p.lo != 0.0f)
                pair (lowL, lowR);
            if (p.mid != 0.0f)
                pair (midL, midR);
            if (p.hi != 0.0f)
                pair (highL, highR);
            if (djMode != 0)
                for (float* v : { &djL[0], &djL[1], &djR[0], &djR[1] })
                    visit (*v);
        });
    }

    void ChannelStrip::filter (float& left, float& right, const ChannelParams& p) noexcept
    {
        if (p.hpf)
        {
            left = hpfL.process (left);
            right = hpfR.process (right);
        }
        if (p.lo != 0.0f)
        {
            left = lowL.process (left);
            right = lowR.process (right);
        }
        if (p.mid != 0.0f)
        {
            left = midL.process (left);
            right = midR.process (right);
        }
        if (p.hi != 0.0f)
        {
            left = highL.process (left);
            right = highR.process (right);
        }

        if (djMode != 0)
        {
            // Trapezoidal state-variable step with s[0] and s[1] as integrator states. Band and
            // low are both computed before either state is overwritten; the high-pass is what
            // remains of x without them.
            auto run = [this] (float x, float* s)
            {
                const float d = x - s[1];
                const float band = djA1 * s[0] + djA2 * d;
                const float low = s[1] + djA2 * s[0] + djA3 * d;
                s[0] = 2.0f * band - s[0];
                s[1] = 2.0f * low - s[1];
                return djMode < 0 ? low : x - djDamping * band - low;
            };
            left = run (left, djL);
            right = run (right, djR);
        }
    }
}
