#pragma once

#include <cmath>
#include <type_traits>
#include <initializer_list>

namespace zdsp
{
    // Whether the effects, strips and master buses skip work they can prove changes nothing:
    // silence fed into stages that hold only zeros, and equaliser sections at 0 dB whose states
    // are at zero; the synth voice likewise skips the values of an oscillator at level 0 and of
    // LFOs no matrix slot reads (their phases run on). The output is the same to the bit either
    // way; tests turn it off to render the reference. (The proofs take the products and sums as
    // the build rounds them, without fused multiply-adds, as for the x86-64 baseline the project
    // builds for.)
    inline bool skipSilence = true;

    // A tail that has fallen below this (400 dB under full scale) has ended. Float filters fed
    // silence do not always reach zero on their own: at the flush-to-zero threshold their states
    // can keep a cycle of about 1e-37 for ever. Once a silent stretch finds every state of a
    // stage below the floor, the stage sets them to zero, skipping or not.
    inline constexpr double tailFloor = 1.0e-20;

    // Sets every value to zero when each lies below the floor; true when they are all zero then.
    template <typename T>
    bool settleTail (std::initializer_list<T*> states) noexcept
    {
        for (auto* s : states)
            if (! (std::abs (*s) < (T) tailFloor))
                return false;
        for (auto* s : states)
            *s = (T) 0;
        return true;
    }

    // The same for the states a walk reaches: forEach (visit) calls visit on every state (float
    // or double) of the stage's running parts, once to look and, when all lie below the floor,
    // once more to set them to zero. True when they are all zero then.
    template <typename ForEach>
    bool settleStates (ForEach&& forEach) noexcept
    {
        bool below = true;
        forEach ([&below] (auto& v) { below = below && std::abs (v) < (std::decay_t<decltype (v)>) tailFloor; });
        if (! below)
            return false;
        forEach ([] (auto& v) { v = 0; });
        return true;
    }

    // Watches the input of a stage for silence: after restCheck silent samples in a row it asks
    // the stage to settle its tail (see settleTail), and while that holds and the input stays
    // silent the stage rests: its states are zero and stay zero. A sound, or a change of what
    // the stage runs (wake), ends the rest. Settling happens whether or not silence is skipped,
    // so the two give the same samples.
    struct SilenceWatch
    {
        static constexpr int restCheck = 64;
        int silentRun = 0;
        bool resting = false;

        // Per sample; true when the stage may skip its work for this silent sample.
        template <typename Settle>
        bool rests (bool silentInput, Settle&& settle) noexcept
        {
            if (! silentInput)
            {
                resting = false;
                silentRun = 0;
                return false;
            }
            if (! resting && ++silentRun >= restCheck)
            {
                silentRun = 0;
                resting = settle();
            }
            return resting && skipSilence;
        }

        void wake() noexcept
        {
            resting = false;
            silentRun = 0;
        }
    };
}
