#pragma once

namespace zdsp
{
    // The K-weighting of ITU-R BS.1770: a high-shelf pre-filter (+4 dB above about 1.7 kHz)
    // followed by a high-pass near 38 Hz, both designed for the sample rate, in double precision.
    // The coefficients are shared by every channel; each channel keeps its own State.
    struct KWeighting
    {
        struct Section
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        };

        struct State
        {
            double s1 = 0.0, s2 = 0.0;

            bool isFinite() const noexcept;
        };

        Section shelf, highPass;

        // A channel's state through both filters.
        struct ChannelState
        {
            State shelf, highPass;

            bool isFinite() const noexcept { return shelf.isFinite() && highPass.isFinite(); }
        };

        KWeighting() noexcept { design (48000.0); }
        explicit KWeighting (double sampleRate) noexcept { design (sampleRate); }

        void design (double sampleRate) noexcept;

        // One sample through both filters (transposed direct form II).
        double process (ChannelState& s, double x) const noexcept
        {
            return run (highPass, s.highPass, run (shelf, s.shelf, x));
        }

        static double run (const Section& c, State& s, double x) noexcept
        {
            const double y = c.b0 * x + s.s1;
            s.s1 = c.b1 * x - c.a1 * y + s.s2;
            s.s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };
}
