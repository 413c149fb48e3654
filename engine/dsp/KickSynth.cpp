/*
 * Synthesises a kick drum from note-on events and adds it to the output buffers. render cuts the
 * block at each note, run produces the stretch in between, and runDry makes the samples: a sine
 * with a pitch sweep plus a noise click, shaped, faded and low-passed. With rumble on, runDry also
 * copies its output to buffers that run sends through a reverb, a band filter and saturation.
 * There is one voice, so a new note replaces the last. prepare must come first, as it sets the
 * rate and sizes the rumble buffers.
 */
#include "engine/dsp/KickSynth.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    namespace
    {
        constexpr double twoPi = 6.283185307179586;
        constexpr double halfPi = 1.5707963267948966;

        float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

        // The values of one call, read once each; a value that is not a number reads as its default.
        struct Snapshot
        {
            explicit Snapshot (const KickParams& p) noexcept
                : ps (finiteOr (p.ps, 420.0f)), pe (finiteOr (p.pe, 52.0f)), pd (finiteOr (p.pd, 35.0f)),
                  ad (finiteOr (p.ad, 900.0f)), drive (finiteOr (p.drive, 0.85f)), tone (finiteOr (p.tone, 0.55f)),
                  click (finiteOr (p.click, 0.3f)), tail (finiteOr (p.tail, 0.25f)), level (finiteOr (p.level, 0.8f)),
                  rumble (finiteOr (p.rumble, 0.0f)), crunch (finiteOr (p.crunch, 0.0f))
            {
            }

            float ps, pe, pd, ad, drive, tone, click, tail, level, rumble, crunch;
        };

        double decaySeconds (float ad) noexcept { return (double) std::max (ad, 10.0f) / 1000.0; }
    }

    void KickSynth::prepare (double sampleRate)
    {
        rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
        // An age far beyond any normal end keeps the voice silent until trigger sets it to 0.
        age = 1.0e9;
        toneLp1 = toneLp2 = 0.0f;
        rumbleLp1 = rumbleLp2 = rumbleHp = 0.0f;
        // A fixed seed: the click's noise is the same in every render of a project.
        noise.setSeed (0x4b49434b);

        rumbleReverb.setSampleRate (rate);
        juce::Reverb::Parameters p;
        p.roomSize = 0.82f;
        p.damping = 0.6f;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = 0.4f;
        p.freezeMode = 0.0f;
        rumbleReverb.setParameters (p);
        rumbleReverb.reset();

        rumbleL.assign ((size_t) rumbleBufferSize, 0.0f);
        rumbleR.assign ((size_t) rumbleBufferSize, 0.0f);
    }

    float KickSynth::velocityGain (int velocity) noexcept
    {
        return (float) velocity / 127.0f * 0.65f + 0.35f;
    }

    // Key 36 plays the set pitch, and pitch follows the keys at half rate: key 60, two octaves up,
    // gives 2, not 4.
    float KickSynth::keyPitch (int note) noexcept
    {
        return std::pow (2.0f, (float) (note - 36) / 24.0f);
    }

    // The tone filter and reverb keep their contents, so the filter softens the jump when a note
    // cuts off the one before.
    void KickSynth::trigger (float newVelGain, float newPitchMul) noexcept
    {
        velGain = newVelGain;
        pitchMul = newPitchMul;
        age = 0.0;
        phase = 0.0;
    }

    // Must match end in runDry: for ad 900 it is 0.06 + 2.25 = 2.31 seconds. The reverb tail of
    // the rumble is not counted.
    bool KickSynth::isSounding() const noexcept
    {
        return age < 0.06 + 2.5 * decaySeconds (finiteOr (params.ad, 900.0f));
    }

    void KickSynth::render (const juce::MidiBuffer& midi, float* left, float* right, int numSamples) noexcept
    {
        int done = 0;

        for (const auto event : midi)
        {
            // Read the bytes directly: building a MidiMessage could allocate for a long message.
            const auto* data = event.data;
            const bool noteOn = event.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;

            if (! noteOn)
                continue;

            // A position before the last note or past the block moves to the nearest valid one.
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires.
            const int at = std::clamp (event.samplePosition, done, std::max (done, numSamples));
            run (left, right, done, at);
            trigger (velocityGain (data[2]), keyPitch (data[1]));
            done = at;
        }

        run (left, right, done, numSamples);
    }

    void KickSynth::run (float* left, float* right, int from, int to) noexcept
    {
        const float rumble = finiteOr (params.rumble, 0.0f);

        if (rumble <= 0.001f || rumbleL.empty() || rumbleR.size() != rumbleL.size())
        {
            runDry (left, right, from, to);
            return;
        }

        // Two low-passes at 140 Hz, less a 30 Hz low-pass of their result, leave the band in
        // between. The tanh limits what the layer adds to rumble * 0.55.
        const float cL = (float) std::exp (-twoPi * 140.0 / rate);
        const float cH = (float) std::exp (-twoPi * 30.0 / rate);
        const float shape = 6.0f * rumble + 2.0f;
        const int chunkLength = (int) rumbleL.size();

        for (int start = from; start < to; start += chunkLength)
        {
            const int k = std::min (chunkLength, to - start);
            // The reverb leaves its own output in these buffers. runDry reads rumble again and
            // skips the send if it has just dropped to 0, so without the fill old output would be
            // fed back in.
            std::fill (rumbleL.begin(), rumbleL.begin() + k, 0.0f);
            std::fill (rumbleR.begin(), rumbleR.begin() + k, 0.0f);

            runDry (left, right, start, start + k);
            rumbleReverb.processStereo (rumbleL.data(), rumbleR.data(), k);

            for (int i = 0; i < k; ++i)
            {
                const auto n = (size_t) i;
                const float x = (rumbleL[n] + rumbleR[n]) * 0.5f;
                rumbleLp1 += (x - rumbleLp1) * (1.0f - cL);
                rumbleLp2 += (rumbleLp1 - rumbleLp2) * (1.0f - cL);
                rumbleHp += (rumbleLp2 - rumbleHp) * (1.0f - cH);

                const float y = std::tanh ((rumbleLp2 - rumbleHp) * shape) * rumble * 0.55f;
                left[start + i] += y;
                right[start + i] += y;
            }

            // An absurd level can overflow the reverb; start it afresh instead of ringing nonsense.
            if (! std::isfinite (rumbleLp1) || ! std::isfinite (rumbleLp2) || ! std::isfinite (rumbleHp))
            {
                rumbleReverb.reset();
                rumbleLp1 = rumbleLp2 = rumbleHp = 0.0f;
            }
        }
    }

    void KickSynth::runDry (float* left, float* right, int from, int to) noexcept
    {
        const Snapshot p (params);

        const float e = p.drive * p.drive * 60.0f + 1.0f;
        const float tanhE = std::tanh (e);
        const float g = (float) (1.0 - std::exp (-twoPi * (400.0 + 17000.0 * (double) (p.tone * p.tone)) / rate));
        const double A = decaySeconds (p.ad);
        const double P = (double) std::max (p.pd, 1.0f) / 1000.0;
        const double fadeStart = 2.5 * A;
        const double end = 0.06 + fadeStart;
        const double dt = 1.0 / rate;
        const bool driven = p.drive > 0.5f;
        const float j = (p.drive - 0.5f) * 8.0f + 1.0f;
        const float tanhJ = std::tanh (j);
        const bool crunchy = p.crunch > 0.001f;
        const bool fold = p.crunch > 0.5f;
        // Each half of the crunch range becomes 0..0.5, so 2k is a blend from 0 to 1. Crunch 0.3
        // mixes 0.6 hard clip with 0.4 tanh; 0.6 mixes 0.2 fold with 0.8 hard clip. Both formulas
        // meet at pure hard clip at 0.5, so there is no jump.
        const float k = fold ? p.crunch - 0.5f : p.crunch;
        const float outGain = p.level * velGain;
        const bool send = p.rumble > 0.001f;
        const int sendLength = (int) std::min (rumbleL.size(), rumbleR.size());

        for (int i = from; i < to; ++i)
        {
            float w = 0.0f;

            if (age < end)
            {
                const double t = age;
                const double f = ((double) p.pe + (double) (p.ps - p.pe) * std::exp (-t / P)) * (double) pitchMul;
                // Summing the phase from the current frequency keeps the sine continuous while the
                // pitch moves. With ps 420, pe 52, pd 35 and pitchMul 1, the pitch is about 187 Hz
                // after 35 ms.
                phase += twoPi * f / rate;

                const float D = (float) std::exp (-t / (0.3 * A));
                const float E = (float) std::exp (-t / A);
                // A number is drawn even with click at 0, so changing click does not shift the
                // noise of later hits.
                const float r = noise.nextFloat();
                const float x = ((float) std::exp (-t / 0.0025) * (2.0f * r - 1.0f) * p.click * 0.8f
                                 + (0.45f * D + 0.55f) * (float) std::sin (phase))
                                * e;

                float y;

                if (crunchy)
                {
                    const float h = std::clamp (x, -1.0f, 1.0f);

                    if (fold)
                    {
                        // The sine folds large values back: 1 gives 1, 2 gives 0 and 3 gives -1.
                        const float s = (float) std::sin (halfPi * (double) std::clamp (x, -8.0f, 8.0f));
                        y = 2.0f * k * s + (1.0f - 2.0f * k) * h;
                    }
                    else
                    {
                        y = 2.0f * k * h + (1.0f - 2.0f * k) * std::tanh (x);
                    }
                }
                else
                {
                    y = std::tanh (x) / tanhE;
                }

                if (driven)
                    y = std::tanh (y * j) / tanhJ;

                w = std::min ((float) (t / 0.0008), 1.0f) * (D * (1.0f - p.tail) + E * p.tail) * y;

                // The fade takes 50 ms but the voice ends 60 ms after fadeStart, so w is already 0
                // when it stops.
                if (t > fadeStart)
                    w *= std::max (0.0f, 1.0f - (float) ((t - fadeStart) / 0.05));

                age += dt;

                if (! std::isfinite (w))
                    w = 0.0f;
            }

            // This also runs after the voice has ended, with w at 0, so the filter dies away
            // instead of stopping dead.
            toneLp1 += (w - toneLp1) * g;
            toneLp2 += (toneLp1 - toneLp2) * g;

            float out = toneLp2 * outGain;

            if (! std::isfinite (out))
            {
                toneLp1 = toneLp2 = 0.0f;
                out = 0.0f;
            }

            left[i] += out;
            right[i] += out;

            const int index = i - from;

            // With rumble off, run passes ranges longer than the buffers may be, and rumble can be
            // turned on before the snapshot is taken, so the index has to be checked.
            if (send && index < sendLength)
            {
                rumbleL[(size_t) index] = out;
                rumbleR[(size_t) index] = out;
            }
        }
    }

    std::vector<float> KickSynth::previewShape (int points, double seconds) const
    {
        constexpr double previewRate = 22050.0;
        std::vector<float> shape ((size_t) std::max (0, points), 0.0f);

        const int n = std::isfinite (seconds) && seconds > 0.0 ? (int) (std::min (seconds, 60.0) * previewRate) : 0;

        if (points <= 0 || n <= 0)
            return shape;

        // A second synth leaves the playing voice untouched.
        KickSynth preview;
        preview.params = params;
        preview.prepare (previewRate);
        preview.trigger (1.0f, 1.0f);

        std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
        preview.run (l.data(), r.data(), 0, n);

        for (int i = 0; i < n; ++i)
        {
            // With 11025 samples and 100 points, sample 110 falls in column 0 and 111 in column 1.
            // The 64-bit product is needed: 60 seconds is 1323000 samples, and times 2000 points
            // that exceeds an int.
            auto& column = shape[(size_t) ((juce::int64) i * points / n)];
            column = std::max (column, std::abs (l[(size_t) i]));
        }

        return shape;
    }
}
