/*
 * Turns one stereo sample at a time into its performed version, with stutter, tape stop, gate and
 * riser applied in that order. The incoming sample goes into a ring before any effect touches it,
 * so stutter and tape stop replay the untreated input, and tape stop replaces the stutter's output
 * when both are held. The gate then scales what is left and the riser adds noise on top. Each
 * button's first sample captures a starting state, and release drops it. prepare must run first,
 * because process leaves the sample alone while the rings are empty.
 */
#include "instrument/fx/LiveFx.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    void LiveFx::prepare (double rate)
    {
        sampleRate = static_cast<float> (rate);
        // At 44100 Hz this gives 264600 samples. The minimum of 64 keeps n / 2 at 32 or more,
        // which the clamp of the stutter length in process needs for its bounds to stay in order.
        const auto length = static_cast<size_t> (std::max (64.0, std::floor (6.0 * rate)));
        ringL.assign (length, 0.0f);
        ringR.assign (length, 0.0f);
        write = 0;
        stutter = {};
        tape = {};
        riser = {};
        gateGain = 1.0f;
    }

    float LiveFx::readRing (const std::vector<float>& ring, double position) const noexcept
    {
        const auto n = static_cast<double> (ring.size());
        // The offset of 4n brings slightly negative positions into range: a tape stop begun with
        // the write index at 0 starts at -1, which maps to n - 1.
        double p = std::fmod (position + 4.0 * n, n);
        if (p < 0.0)
            p += n;
        auto i0 = static_cast<size_t> (p);
        // Adding n to a tiny negative p can round to n itself, one past the last slot.
        if (i0 >= ring.size())
            i0 = 0;
        const size_t i1 = i0 + 1 < ring.size() ? i0 + 1 : 0;
        const auto frac = static_cast<float> (p - static_cast<double> (i0));
        return ring[i0] + (ring[i1] - ring[i0]) * frac;
    }

    float LiveFx::noise() noexcept
    {
        // A xorshift generator: a state of zero would stay zero for good, so the seed must not be
        // zero. The top 24 bits fit a float exactly and are scaled to the range from -1 up to, but
        // not including, 1.
        auto& x = riser.rng;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float> (x >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

    void LiveFx::process (float& l, float& r, const FxParams& p, double beat, double bpm, bool stutterOn,
                          bool tapeOn, bool gateOn, bool riserOn) noexcept
    {
        if (ringL.empty())
            return;

        const int n = static_cast<int> (ringL.size());
        const int before = write;
        // Non-finite input is stored as zero so that a loop or a slowing tape cannot replay it.
        ringL[static_cast<size_t> (write)] = std::isfinite (l) ? l : 0.0f;
        ringR[static_cast<size_t> (write)] = std::isfinite (r) ? r : 0.0f;
        if (++write >= n)
            write = 0;

        // A tempo that is not usable falls back to 120 BPM rather than giving a loop of no length.
        const double tempo = (std::isfinite (bpm) && bpm > 0.0) ? bpm : 120.0;

        if (stutterOn)
        {
            if (! stutter.on)
            {
                stutter.on = true;
                // With a quarter of a beat at 120 BPM and 44100 Hz this is 5512.5, cut to 5512
                // samples. The cap of half the ring bounds slow tempos.
                const double samples = static_cast<double> (sampleRate) * stutterBeats (p.live.stutterDiv) * 60.0 / tempo;
                stutter.length = static_cast<int> (std::clamp (samples, 32.0, static_cast<double> (n / 2)));
                // The slice ends just before the sample written above. Adding n keeps the dividend
                // positive when the slice reaches back across the ring's end.
                stutter.start = (before + n - stutter.length) % n;
                stutter.position = 0;
            }
            const auto k = static_cast<size_t> ((stutter.start + stutter.position) % n);
            // Fades 64 samples in and out at the loop's ends to hide the seam. Slices under 128
            // samples never reach full level.
            const float fade = std::min (1.0f, static_cast<float> (std::min (stutter.length - stutter.position, stutter.position)) / 64.0f);
            l = ringL[k] * fade;
            r = ringR[k] * fade;
            if (++stutter.position >= stutter.length)
                stutter.position = 0;
        }
        else
        {
            stutter.on = false;
        }

        if (tapeOn)
        {
            if (! tape.on)
            {
                tape.on = true;
                // One sample behind the newest one, so that the first reads interpolate between the
                // newest samples and never reach the six-second-old slot ahead of the write position.
                tape.position = static_cast<double> (before) - 1.0;
                tape.speed = 1.0f;
            }
            // Speed falls linearly from 1 to 0 over the tape time and also scales the level, so a
            // held button ends in silence.
            tape.speed = std::max (0.0f, tape.speed - 1.0f / (std::max (0.05f, p.live.tapeTime) * sampleRate));
            tape.position += tape.speed;
            l = readRing (ringL, tape.position) * tape.speed;
            r = readRing (ringR, tape.position) * tape.speed;
        }
        else
        {
            tape.on = false;
        }

        if (gateOn)
        {
            const double cycles = beat / static_cast<double> (gateBeats (p.live.gateDiv));
            // Taking off the floor keeps the phase between 0 and 1 even for negative beats. Beat
            // 1.3 with quarter-beat cycles gives 5.2, so phase 0.2, which is open at a duty of
            // 0.5.
            const auto ph = static_cast<float> (cycles - std::floor (cycles));
            const float target = ph < p.live.gateDuty ? 1.0f : 1.0f - p.live.gateDepth;
            // Moves 2% of the remaining way per sample, a time constant of about 50 samples, so
            // the gate's edges don't click.
            gateGain += (target - gateGain) * 0.02f;
            l *= gateGain;
            r *= gateGain;
        }
        else
        {
            gateGain = 1.0f;
        }

        if (riserOn)
        {
            if (! riser.on)
            {
                riser.on = true;
                riser.elapsed = 0.0f;
                riser.ic1L = riser.ic2L = riser.ic1R = riser.ic2R = 0.0f;
            }
            riser.elapsed += 1.0f / sampleRate;
            const float progress = std::clamp (riser.elapsed / std::max (0.5f, p.live.riserTime), 0.0f, 1.0f);
            // Sweeps from 300 Hz to 12 kHz, passing about 1.9 kHz halfway. The cap keeps the
            // tangent below its pole at half the sample rate.
            const float fc = std::min (300.0f * std::pow (40.0f, progress), 0.45f * sampleRate);
            const float g = std::tan (3.14159265f * fc / sampleRate);
            const float k = 0.4f;
            const float a1 = 1.0f / (1.0f + g * (g + k));
            const float a2 = g * a1;
            const float a3 = g * a2;
            auto bandPass = [&] (float in, float& ic1, float& ic2)
            {
                // One step of a trapezoidal state-variable filter with Q 2.5 (1 / k). Both outputs
                // must be worked out before either state is overwritten.
                const float x3 = in - ic2;
                const float x1 = a1 * ic1 + a2 * x3;
                const float x2 = ic2 + a2 * ic1 + a3 * x3;
                ic1 = 2.0f * x1 - ic1;
                ic2 = 2.0f * x2 - ic2;
                return x1;
            };
            l += 0.35f * progress * bandPass (noise(), riser.ic1L, riser.ic2L);
            r += 0.35f * progress * bandPass (noise(), riser.ic1R, riser.ic2R);
        }
        else
        {
            riser.on = false;
        }
    }
}
