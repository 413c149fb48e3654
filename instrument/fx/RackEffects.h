#pragma once

#include "instrument/fx/BitCrusher.h"
#include "instrument/fx/DjFilter.h"
#include "instrument/fx/Flanger.h"
#include "instrument/fx/FxParams.h"
#include "instrument/fx/LiveFx.h"
#include "instrument/fx/Phaser.h"
#include "instrument/fx/Reverb.h"
#include "instrument/fx/StereoDelay.h"

namespace zavo
{
    // The effect rack: one set of effects for each of the three targets (synth, drums, both) and
    // the shared ring-modulator oscillator. Effects that are off cost one comparison per sample.
    struct RackEffects
    {
        DjFilter djFilters[3];
        Phaser phasers[3];
        Flanger flangers[3];
        BitCrusher crushers[3];
        zdsp::StereoDelay fxDelays[3];
        zdsp::Reverb fxReverbs[3];
        LiveFx liveFx[3];
        float ringPhase = 0.0f;
        float sampleRate = 44100.0f;

        // Sizes every line and ring for the rate and clears them (not on the audio thread).
        void prepare (double rate);

        // Once per sample before the targets: moves the ring modulator's oscillator on.
        void advance (const FxParams& p) noexcept;

        // Runs, in rack order, every effect that is on and aimed at this target: DJ filter, ring
        // modulator, bit crusher, phaser, flanger, delay 2 (delaySeconds long), reverb 2.
        void apply (float& l, float& r, int target, const FxParams& p, float delaySeconds) noexcept;

        // Whether any effect is on and aimed at this target: apply does nothing otherwise.
        static bool anyOn (const FxParams& p, int target) noexcept
        {
            return (p.filter.on && p.filter.target == target) || (p.ring.on && p.ring.target == target)
                   || (p.crusher.on && p.crusher.target == target) || (p.phaser.on && p.phaser.target == target)
                   || (p.flanger.on && p.flanger.target == target) || (p.delay.on && p.delay.target == target)
                   || (p.reverb.on && p.reverb.target == target);
        }

        // The live effects of the target chosen by the live target setting, if it is this one.
        void applyLive (float& l, float& r, int target, const FxParams& p, double beat, double bpm, bool stutter,
                        bool tape, bool gate, bool riser) noexcept;
    };
}
