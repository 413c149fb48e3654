/*
 * Synthesises eight drum voices and mixes them to one mono signal, with an optional lo-fi stage at
 * the end. setParams() turns settings into per-voice coefficients, decay times and end times;
 * trigger() restarts a voice's clock; render() then computes one sample per call from the voices
 * still active. Envelopes are worked out from the time since the hit, so a voice needs no envelope
 * state, but its oscillators and filters carry state from sample to sample. prepare() sets the
 * sample rate that the coefficients and the time step depend on.
 */
#include "instrument/drums/DrumSynth.h"

#include "instrument/fx/EffectMath.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr float twoPi = 6.28318530717958647692f;
        constexpr float pi = 3.14159265358979323846f;

        // Constants that differ between the "TR-808" and the other two models.
        struct ModelConstants
        {
            float kickBase, kickSweep, kickDepth;
            float snare1, snare2, snareCorner;
            float tomFactor, hatFactor;
        };

        constexpr ModelConstants modelTable[2] {
            //  kick base  sweep   depth  snare partials  noise HP  tom   hat
            {   47.0f,     0.028f, 2.2f,  238.0f, 476.0f, 2500.0f,  1.0f, 1.0f },  // "TR-808"
            {   54.0f,     0.01f,  4.5f,  190.0f, 335.0f, 1500.0f,  1.1f, 1.3f },  // "TR-909", "Gabber"
        };

        constexpr float hatFrequencies[6] { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };
        constexpr float tomBase[2] { 92.0f, 158.0f };

        // Phases count cycles and stay in 0 to 1, so they keep their precision however long a
        // voice runs.
        float wrap (float phase) noexcept
        {
            return phase - std::floor (phase);
        }

        float square (float phase) noexcept
        {
            return phase < 0.5f ? 1.0f : -1.0f;
        }

        // Two-state filter with a band-pass output. Its state lives in the voice, so it must run
        // exactly once per sample; a smaller svfDamp rings longer.
        float svf (DrumSynth::VoiceState& v, float input) noexcept
        {
            v.low += v.svfCoef * v.band;
            v.band += v.svfCoef * (input - v.low - v.svfDamp * v.band);
            return v.band;
        }
    }

    DrumSynth::DrumSynth() noexcept
    {
        updateCoefficients();
    }

    // A xorshift generator. The top 24 bits, which a float holds exactly, are scaled to 0 up to
    // but not including 1. A state of zero would stay zero for good, so rng must never be set to
    // it.
    float DrumSynth::draw() noexcept
    {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return static_cast<float> (rng >> 8) * (1.0f / 16777216.0f);
    }

    float DrumSynth::white() noexcept
    {
        return 2.0f * draw() - 1.0f;
    }

    void DrumSynth::prepare (double rate) noexcept
    {
        sampleRate = static_cast<float> (rate);
        // This also wipes the filter coefficients kept in each voice, so updateCoefficients() has
        // to run afterwards.
        for (auto& v : voiceState)
            v = VoiceState {};
        lofiLp = lofiHeld = lofiPop = 0.0f;
        lofiCount = 0;
        updateCoefficients();
    }

    void DrumSynth::setParams (const DrumParams& p) noexcept
    {
        // Compared with the settings of the last design, so changes to level, mute or the other
        // lo-fi controls cost no redesign. params must be stored before the update, which reads
        // from it.
        const bool same = designedFor (p);
        params = p;
        if (! same)
            updateCoefficients();
    }

    // Lists exactly the settings updateCoefficients() reads. A setting newly used there must be
    // added here, or changing it would leave old coefficients in place.
    bool DrumSynth::designedFor (const DrumParams& p) const noexcept
    {
        if (p.model != designed.model || p.lofiTone != designed.lofiTone)
            return false;
        for (int i = 0; i < 8; ++i)
        {
            const auto& a = p.voices[i];
            const auto& b = designed.voices[i];
            if (a.tune != b.tune || a.decay != b.decay || a.tone != b.tone)
                return false;
        }
        return true;
    }

    void DrumSynth::updateCoefficients() noexcept
    {
        designed = params;
        ++designCount;
        const float r = sampleRate;
        // Converts a cutoff in Hz to a one-pole coefficient, with the cutoff held below 0.45 of
        // the sample rate.
        auto onePole = [r] (float fc) { return 1.0f - std::exp (-twoPi * std::min (fc, 0.45f * r) / r); };
        // The cutoff stays between 20 Hz and a fifth of the sample rate. At 48 kHz the limit is
        // 9600 Hz, so a hat with tone 1, which asks for 13000 Hz, gets 9600.
        auto svfCoef = [r] (float fc) { return 2.0f * std::sin (pi * std::min (std::max (fc, 20.0f), 0.2f * r) / r); };

        const int model = std::clamp (params.model, 0, 2);
        const auto& k = modelTable[model == 0 ? 0 : 1];

        for (int i = 0; i < 8; ++i)
        {
            const auto& vp = params.voices[i];
            auto& v = voiceState[i];
            // Tune is in semitones: 12 doubles the frequency, -12 halves it.
            pitch[i] = std::pow (2.0f, vp.tune / 12.0f);
            const float decay = vp.decay;
            const float tone = vp.tone;

            switch (i)
            {
                case 0:
                    if (model == 2)
                    {
                        decayTime[i] = 0.7f * decay + 0.12f;
                        v.lpCoef = onePole (std::max (5000.0f * tone + 2500.0f, 5.0f));
                    }
                    else
                    {
                        decayTime[i] = model == 0 ? 1.3f * decay + 0.12f : 0.55f * decay + 0.08f;
                    }
                    // After five time constants the envelope is below 1% of its start, so the
                    // voice can end without an audible cut.
                    endTime[i] = 5.0f * decayTime[i];
                    break;
                case 1:
                    decayTime[i] = 0.25f * decay + 0.04f;
                    v.noiseLpCoef = onePole (k.snareCorner);
                    endTime[i] = 1.2f * decay + 0.4f;
                    break;
                case 2:
                    decayTime[i] = 0.35f * decay + 0.06f;
                    v.svfCoef = svfCoef (1100.0f * pitch[i]);
                    v.svfDamp = 0.625f;
                    endTime[i] = 1.5f * decay + 0.6f;
                    break;
                case 3:
                case 4:
                    // The closed and open hats differ only in decay: at a decay of 0.5 they get
                    // 0.08 s and 0.47 s.
                    decayTime[i] = i == 3 ? 0.11f * decay + 0.025f : 0.7f * decay + 0.12f;
                    v.svfCoef = svfCoef (4000.0f * tone + 9000.0f);
                    v.svfDamp = 0.8333333f;
                    v.noiseLpCoef = onePole (6500.0f);
                    endTime[i] = 6.0f * decayTime[i];
                    break;
                case 5:
                case 6:
                    decayTime[i] = 0.6f * decay + 0.12f;
                    endTime[i] = 6.0f * decayTime[i];
                    break;
                default:
                    decayTime[i] = 0.4f * decay + 0.08f;
                    v.svfCoef = svfCoef (2640.0f * pitch[i]);
                    v.svfDamp = 0.5f;
                    endTime[i] = 2.0f * decay + 0.5f;
                    break;
            }
        }

        // Tone spans four octaves, from 1200 Hz at 0 to 19200 Hz at 1, before the sample-rate
        // limit in onePole.
        lofiLpCoef = onePole (std::max (1200.0f * std::pow (2.0f, 4.0f * params.lofiTone), 5.0f));
    }

    // Restarts the voice even if it still sounds. Filter states are not cleared, so a retrigger
    // carries on from them.
    void DrumSynth::trigger (int voice, float gain) noexcept
    {
        if (voice < 0 || voice > 7)
            return;

        auto& v = voiceState[voice];
        v.active = true;
        v.time = 0.0f;
        v.gain = gain;
        v.phase = 0.0f;
        // A quarter cycle in, the snare's second partial starts at its peak.
        v.phase2 = 0.25f;
        flash[voice].store (1.0f, std::memory_order_relaxed);

        if (voice == 3)
            voiceState[4].active = false; // the closed hat chokes the open hat
    }

    // Returns one sample before hit gain, voice level and mute, which render() applies. It
    // advances phases and filters but not v.time.
    float DrumSynth::renderVoice (int voice, VoiceState& v) noexcept
    {
        const float r = sampleRate;
        const float t = v.time;
        const float d = pitch[voice];
        const float D = decayTime[voice];
        const auto& vp = params.voices[voice];
        const float tone = vp.tone;
        const int model = std::clamp (params.model, 0, 2);
        const auto& k = modelTable[model == 0 ? 0 : 1];

        switch (voice)
        {
            case 0:
            {
                if (model == 2)
                {
                    // At zero tune the pitch falls from 850 Hz (50 times 1 + 6 + 10) to 50 Hz, the
                    // larger part within a few milliseconds.
                    v.phase = wrap (v.phase + d * 50.0f * (1.0f + 6.0f * std::exp (-t / 0.045f) + 10.0f * std::exp (-t / 0.004f)) / r);
                    const float env = std::exp (-t / D);
                    const float y = std::clamp (1.25f * zdsp::EffectMath::sat ((28.0f * tone + 4.0f) * env * std::sin (twoPi * v.phase)), -0.92f, 0.92f);
                    v.lpState += (y - v.lpState) * v.lpCoef;
                    // The heavy drive flattens the decay, so loudness is shaped again here: full
                    // until env drops below one sixth, then sinking towards a quarter.
                    return (0.75f * std::min (6.0f * env, 1.0f) + 0.25f) * v.lpState;
                }
                // For the first model the sweep runs from about 150 Hz (47 times 3.2) down to 47
                // Hz.
                v.phase = wrap (v.phase + d * k.kickBase * (1.0f + k.kickDepth * std::exp (-t / k.kickSweep)) / r);
                float s = std::exp (-t / D) * std::sin (twoPi * v.phase);
                // A noise click that fades out linearly over 4 ms, scaled by tone.
                if (model == 1 && t < 0.004f)
                    s += (1.0f - t / 0.004f) * 0.35f * white() * tone;
                return 0.95f * zdsp::EffectMath::sat ((2.5f * tone + 1.0f) * s);
            }
            case 1:
            {
                // The first model holds its pitch; the others start 30% sharp and settle within a
                // few hundredths of a second.
                const float m = model == 0 ? 1.0f : 1.0f + 0.3f * std::exp (-t / 0.01f);
                v.phase = wrap (v.phase + d * k.snare1 * m / r);
                v.phase2 = wrap (v.phase2 + d * k.snare2 * m / r);
                const float tonal = std::exp (-t / 0.07f)
                                    * (0.6f * std::sin (twoPi * v.phase) + 0.4f * std::sin (twoPi * v.phase2));
                const float n = white();
                v.noiseLp += (n - v.noiseLp) * v.noiseLpCoef;
                // Noise minus its low-passed copy leaves the high end.
                const float hp = n - v.noiseLp;
                const float noiseEnv = std::exp (-t / D);
                // Tone trades body for noise: from 0 to 1 the noise gain rises from 0.35 to 1.25
                // while the tonal part falls from 1 to 0.4.
                return (0.9f * tone + 0.35f) * noiseEnv * hp + tonal * (1.0f - 0.6f * tone);
            }
            case 2:
            {
                const float band = svf (v, white());
                // Three short bursts at 0, 9 and 18 ms, then a tail from 27 ms that follows the
                // decay setting. Taking the maximum instead of the sum keeps overlapping bursts
                // from adding up.
                float e = std::exp (-t / 0.006f);
                if (t >= 0.009f)
                    e = std::max (e, std::exp (-(t - 0.009f) / 0.006f));
                if (t >= 0.018f)
                    e = std::max (e, std::exp (-(t - 0.018f) / 0.006f));
                if (t > 0.027f)
                    e = std::max (e, 0.7f * std::exp (-(t - 0.027f) / D));
                return (tone + 2.2f) * band * e;
            }
            case 3:
            case 4:
            {
                // Six square waves at unrelated frequencies sum to between -6 and 6, which the
                // factors below scale down before the filter.
                float u = 0.0f;
                for (int i = 0; i < 6; ++i)
                {
                    v.sqPhase[i] = wrap (v.sqPhase[i] + hatFrequencies[i] * k.hatFactor * d / r);
                    u += square (v.sqPhase[i]);
                }
                const float input = model == 0 ? 0.18f * u + 0.08f * white() : 0.12f * u + 0.5f * white();
                const float band = svf (v, input);
                v.noiseLp += (band - v.noiseLp) * v.noiseLpCoef;
                return 2.4f * std::exp (-t / D) * (band - v.noiseLp);
            }
            case 5:
            case 6:
            {
                // Voice 5 uses the 92 Hz base and voice 6 the 158 Hz one; both start 35% sharp.
                v.phase = wrap (v.phase + d * tomBase[voice - 5] * k.tomFactor * (1.0f + 0.35f * std::exp (-t / 0.06f)) / r);
                float s = std::exp (-t / D) * std::sin (twoPi * v.phase);
                if (model != 0)
                    s += (tone + 0.5f) * std::exp (-t / 0.02f) * 0.05f * white();
                return zdsp::EffectMath::sat ((tone + 1.0f) * s);
            }
            default:
            {
                // Tune moves these two squares and, through svfCoef, the band filter together, so
                // the timbre follows the pitch.
                v.sqPhase[0] = wrap (v.sqPhase[0] + 540.0f * d / r);
                v.sqPhase[1] = wrap (v.sqPhase[1] + 800.0f * d / r);
                const float band = svf (v, 0.5f * (square (v.sqPhase[0]) + square (v.sqPhase[1])));
                // A fast decay gives the attack and a slower one the ring; the weights add to 1 at
                // the start.
                return 1.6f * band * (0.6f * std::exp (-t / 0.012f) + 0.4f * std::exp (-t / D));
            }
        }
    }

    void DrumSynth::render (float& left, float& right) noexcept
    {
        const float dt = 1.0f / sampleRate;
        // Read once, so the eight voices of a sample see the same mask. Bit i mutes voice i.
        const uint32_t mask = muteMask.load (std::memory_order_relaxed);
        float sum = 0.0f;

        for (int i = 0; i < 8; ++i)
        {
            auto& v = voiceState[i];
            if (! v.active)
                continue;

            const float out = renderVoice (i, v);
            // Muted voices still run, so that un-muting lets the rest of the hit be heard.
            if (! params.voices[i].mute && (mask & (1u << i)) == 0)
                sum += out * v.gain * params.voices[i].level;

            // Advanced after rendering, so the first sample of a hit is computed at time zero.
            v.time += dt;
            if (v.time > endTime[i])
                v.active = false;
        }

        sum *= params.level;
        left = right = sum;
        if (params.lofiOn)
            lofi (left, right);
    }

    // Drive, sample-and-hold, bit reduction, low-pass and crackle, in that order. Only the left
    // input is read, which is enough because render() passes the same signal on both sides.
    void DrumSynth::lofi (float& left, float& right) noexcept
    {
        const float drive = 6.0f * params.lofiDrive + 1.0f;
        // Sample and hold: a new sample every int(lofiRate) samples, at least every sample.
        if (++lofiCount >= std::max (1, static_cast<int> (params.lofiRate)))
        {
            lofiCount = 0;
            // The divisor offsets the level that drive adds. With lofiDrive at 0 both factors are
            // 1, so an input of 1 comes out as 1.
            lofiHeld = zdsp::EffectMath::sat (left * drive) / zdsp::EffectMath::sat (0.7f * drive + 0.3f);
        }

        // Steps per unit of amplitude: 8 bits give 128, and the minimum of 3 bits gives 4, a step
        // of 0.25.
        const float levels = std::pow (2.0f, std::clamp (params.lofiBits, 3.0f, 16.0f)) * 0.5f;
        const float q = std::round (lofiHeld * levels) / levels;

        lofiLp += (q - lofiLp) * lofiLpCoef;
        float m = lofiLp;

        const float crackle = params.lofiCrackle;
        if (crackle > 0.0f)
        {
            m += 0.004f * crackle * white();
            float p = lofiPop;
            // The chance is taken per sample, so at full crackle and 48 kHz about 19 pops start
            // each second. A new pop replaces what is left of the last one.
            if (draw() < 0.0004f * crackle)
            {
                const float sign = white() < 0.0f ? -1.0f : 1.0f;
                p = sign * crackle * (0.1f + 0.3f * draw());
            }
            // Each pop shrinks to 60% per sample, so it is gone after a handful of samples.
            lofiPop = 0.6f * p;
            m += p;
        }

        // A crossfade: mix 0 leaves the input as it was, 1 replaces it with the processed signal.
        left += (m - left) * params.lofiMix;
        right += (m - right) * params.lofiMix;
    }
}
