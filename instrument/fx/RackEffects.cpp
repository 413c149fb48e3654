/*
 * Routes a stereo sample through the effects aimed at one target, in series, each working on what
 * the one before it wrote. Every target has its own effect instances, so their histories don't
 * mix, while one oscillator phase serves the ring modulator. prepare comes first; then advance
 * moves that phase once per sample before apply uses it.
 */
#include "instrument/fx/RackEffects.h"

#include "engine/dsp/SilenceSkip.h"

#include <cmath>

namespace zavo
{
    void RackEffects::prepare (double rate)
    {
        sampleRate = static_cast<float> (rate);
        ringPhase = 0.0f;
        for (int t = 0; t < 3; ++t)
        {
            djFilters[t].prepare (rate);
            phasers[t].prepare (rate);
            flangers[t].prepare (rate);
            crushers[t].reset();
            fxDelays[t].prepare (sampleRate);
            fxReverbs[t].prepare (sampleRate);
            liveFx[t].prepare (rate);
        }
    }

    void RackEffects::advance (const FxParams& p) noexcept
    {
        // Runs whether or not the ring modulator is on, so the phase does not depend on when it is
        // switched in.
        ringPhase += p.ring.freq / sampleRate;
        ringPhase -= std::floor (ringPhase);
    }

    void RackEffects::apply (float& l, float& r, int target, const FxParams& p, float delaySeconds) noexcept
    {
        // The target indexes arrays of three, so other values leave the sample as it is.
        if (target < 0 || target > 2)
            return;
        const auto t = static_cast<size_t> (target);

        // An effect that is off is not called, so its state stands still until it is switched on
        // again.
        if (p.filter.on && p.filter.target == target)
            djFilters[t].process (l, r, p.filter.freq, p.filter.reso);

        // At mix 0 the ring modulator adds exactly nothing to a finite sample.
        if (p.ring.on && p.ring.target == target
            && (! zdsp::skipSilence || p.ring.mix != 0.0f || ! std::isfinite (l) || ! std::isfinite (r)))
        {
            const float m = std::sin (6.28318530717958647692f * ringPhase);
            // Crossfades from the input to its product with the sine: at mix 0.5 and m = -1 the
            // two cancel to zero.
            l += (m * l - l) * p.ring.mix;
            r += (m * r - r) * p.ring.mix;
        }

        if (p.crusher.on && p.crusher.target == target)
            crushers[t].process (l, r, p.crusher.bits, p.crusher.down, p.crusher.mix);

        if (p.phaser.on && p.phaser.target == target)
            phasers[t].process (l, r, p.phaser.rate, p.phaser.depth, p.phaser.feedback, p.phaser.mix);

        if (p.flanger.on && p.flanger.target == target)
            flangers[t].process (l, r, p.flanger.rate, p.flanger.depth, p.flanger.feedback, p.flanger.mix);

        // The caller works out delaySeconds; the division setting is not read here.
        if (p.delay.on && p.delay.target == target)
            fxDelays[t].process (l, r, delaySeconds, p.delay.feedback, 0.35f, p.delay.pingPong, p.delay.mix);

        if (p.reverb.on && p.reverb.target == target)
            fxReverbs[t].process (l, r, p.reverb.size, p.reverb.damp, 1.0f, p.reverb.mix);
    }

    void RackEffects::applyLive (float& l, float& r, int target, const FxParams& p, double beat, double bpm,
                                 bool stutter, bool tape, bool gate, bool riser) noexcept
    {
        // Call this for each sample even with no button held, because LiveFx records its ring
        // there and a stutter needs the recent past. anyOn does not cover the live effects, so it
        // must not decide whether to call this.
        if (target < 0 || target > 2 || p.live.target != target)
            return;
        liveFx[target].process (l, r, p, beat, bpm, stutter, tape, gate, riser);
    }
}
