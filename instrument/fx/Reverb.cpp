/*
 * Runs a stereo reverb one sample at a time: the two inputs are summed to mono, fed to a bank of
 * parallel combs per channel, and each bank's sum then passes through a chain of all-pass filters.
 * prepare must size the lines before any sound comes out; until then process leaves the sample
 * alone. While the lines hold nothing but zeros, process only counts samples, and takePendingSteps
 * later moves every position by that count, so a silent stretch costs almost nothing yet ends at
 * the same positions as a full run.
 */
#include "instrument/fx/Reverb.h"

#include "engine/dsp/SilenceSkip.h"

#include <algorithm>
#include <cmath>

namespace zdsp
{
    namespace
    {
        // Line lengths in samples at 44100 Hz; lengthFor scales them to the running rate.
        constexpr int combTunings[8] { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
        constexpr int allPassTunings[4] { 556, 441, 341, 225 };
        // Added to every right-channel tuning, so the same mono input gives different echoes on
        // each side: the first comb is 1116 samples on the left and 1139 on the right at 44100 Hz.
        constexpr int stereoSpread = 23;

        // Scales a tuning and rounds down: 1116 at 48000 Hz gives 1214.69, so 1214. The result is
        // at least 1, also for a zero or non-finite rate, so a prepared line always has a cell to
        // read.
        size_t lengthFor (int tuning, float sampleRate)
        {
            const double length = std::floor (static_cast<double> (tuning) * sampleRate / 44100.0);
            return static_cast<size_t> (std::max (1.0, std::isfinite (length) ? std::min (length, 1.0e7) : 1.0));
        }

        // written collects whether anything but zero went into a line.
        float runComb (Reverb::Comb& c, float input, float feedback, float damp, bool& written) noexcept
        {
            // The cell is read before it is overwritten, which makes the delay exactly one buffer
            // length.
            const float y = c.buffer[static_cast<size_t> (c.position)];
            // One-pole low-pass inside the loop: at damp 0 the state is simply y, and higher
            // values keep more of the old state, so highs die sooner than lows.
            c.state = y * (1.0f - damp) + c.state * damp;
            const float w = input + c.state * feedback;
            c.buffer[static_cast<size_t> (c.position)] = w;
            // The state counts as well as the written sample: feedback could round a tiny state
            // down to zero in w while the state itself is still alive.
            written = written || w != 0.0f || c.state != 0.0f;
            if (++c.position >= static_cast<int> (c.buffer.size()))
                c.position = 0;
            return y;
        }

        float runAllPass (Reverb::AllPass& a, float x, bool& written) noexcept
        {
            const float b = a.buffer[static_cast<size_t> (a.position)];
            // A single 1 into an empty line gives -1 at once and stores 1; one line length later
            // it gives 1 and stores 0.5, then 0.5, and so on, halving each time round.
            const float w = x + 0.5f * b;
            a.buffer[static_cast<size_t> (a.position)] = w;
            written = written || w != 0.0f;
            if (++a.position >= static_cast<int> (a.buffer.size()))
                a.position = 0;
            return b - x;
        }

        template <typename Line>
        void step (Line& line, int steps) noexcept
        {
            const auto length = static_cast<int> (line.buffer.size());
            // Wraps any number of steps in one go: position 1100 in a line of 1116 cells moved by
            // 40 lands on 24. An empty line yields 0 rather than a division by zero.
            line.position = length > 0 ? static_cast<int> ((static_cast<long long> (line.position) + steps) % length) : 0;
        }
    }

    void Reverb::takePendingSteps() noexcept
    {
        for (int i = 0; i < 8; ++i)
        {
            step (combsL[i], pendingSteps);
            step (combsR[i], pendingSteps);
        }
        for (int i = 0; i < 4; ++i)
        {
            step (allPassL[i], pendingSteps);
            step (allPassR[i], pendingSteps);
        }
        pendingSteps = 0;
    }

    void Reverb::prepare (float sampleRate)
    {
        for (int i = 0; i < 8; ++i)
        {
            // assign may allocate, so this cannot run alongside process, which reads the same
            // buffers.
            combsL[i].buffer.assign (lengthFor (combTunings[i], sampleRate), 0.0f);
            combsR[i].buffer.assign (lengthFor (combTunings[i] + stereoSpread, sampleRate), 0.0f);
            combsL[i].position = combsR[i].position = 0;
            combsL[i].state = combsR[i].state = 0.0f;
        }
        for (int i = 0; i < 4; ++i)
        {
            allPassL[i].buffer.assign (lengthFor (allPassTunings[i], sampleRate), 0.0f);
            allPassR[i].buffer.assign (lengthFor (allPassTunings[i] + stereoSpread, sampleRate), 0.0f);
            allPassL[i].position = allPassR[i].position = 0;
        }
        // Found from the real buffers rather than the tables, since the scaling and the spread
        // decide it. At 44100 Hz it is 1640, the last right comb (1617 + 23).
        longestLine = 1;
        for (const auto* bank : { combsL, combsR })
            for (int i = 0; i < 8; ++i)
                longestLine = std::max (longestLine, static_cast<int> (bank[i].buffer.size()));
        for (const auto* bank : { allPassL, allPassR })
            for (int i = 0; i < 4; ++i)
                longestLine = std::max (longestLine, static_cast<int> (bank[i].buffer.size()));
        quiet = true;
        zeroRun = 0;
        pendingSteps = 0;
    }

    void Reverb::reset() noexcept
    {
        for (auto* bank : { combsL, combsR })
            for (int i = 0; i < 8; ++i)
            {
                std::fill (bank[i].buffer.begin(), bank[i].buffer.end(), 0.0f);
                bank[i].state = 0.0f;
            }
        for (auto* bank : { allPassL, allPassR })
            for (int i = 0; i < 4; ++i)
                std::fill (bank[i].buffer.begin(), bank[i].buffer.end(), 0.0f);
        // pendingSteps is left as it is: the positions survive a reset, so steps still owed to
        // them must survive too.
        quiet = true;
        zeroRun = 0;
    }

    void Reverb::process (float& left, float& right, float size, float damp, float width, float mix) noexcept
    {
        if (mix <= 0.0001f || combsL[0].buffer.empty())
            return;

        // A sample that is not finite would ring in the combs for good.
        const float input = std::isfinite (left + right) ? (left + right) * 0.015f : 0.0f;
        // Size 0 to 1 maps to a loop gain of 0.7 to 0.98; staying below 1 is what makes the tail
        // decay.
        const float feedback = size * 0.28f + 0.7f;
        const float d = damp * 0.4f;
        const float dryL = left, dryR = right;

        if (quiet && skipSilence)
        {
            if (input == 0.0f)
            {
                // Every line reads zero: the wet signal is zero and the lines stay silent. The
                // positions move on by one, taken later all at once.
                if (++pendingSteps >= (1 << 30))
                    takePendingSteps();
                // Adding 0.0f turns a negative zero into a positive one, standing in for the zero
                // wet sum that the full path adds.
                left = dryL * (1.0f - 0.5f * mix) + 0.0f;
                right = dryR * (1.0f - 0.5f * mix) + 0.0f;
                return;
            }
            quiet = false;
        }

        // Must come before the first comb is read: each line wraps at its own length, so reading
        // with old positions would shift the lines against each other.
        if (pendingSteps > 0)
            takePendingSteps();

        bool written = input != 0.0f;
        float wetL = 0.0f, wetR = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            wetL += runComb (combsL[i], input, feedback, d, written);
            wetR += runComb (combsR[i], input, feedback, d, written);
        }
        for (int i = 0; i < 4; ++i)
        {
            wetL = runAllPass (allPassL[i], wetL, written);
            wetR = runAllPass (allPassR[i], wetR, written);
        }
        // One non-zero write restarts the count. Only after longestLine zero samples in a row has
        // every cell, even in the longest line, been overwritten with zero.
        zeroRun = written ? 0 : zeroRun + 1;
        if (zeroRun >= longestLine)
            quiet = true;

        // Width 1 gives 1 and 0, so each side keeps its own wet signal; width 0 gives 0.5 and 0.5,
        // the same wet signal on both; width 0.5 gives 0.75 and 0.25.
        const float wet1 = (width + 1.0f) * 0.5f;
        const float wet2 = (1.0f - width) * 0.5f;
        left = dryL * (1.0f - 0.5f * mix) + (wetL * wet1 + wetR * wet2) * mix;
        right = dryR * (1.0f - 0.5f * mix) + (wetR * wet1 + wetL * wet2) * mix;
    }
}
