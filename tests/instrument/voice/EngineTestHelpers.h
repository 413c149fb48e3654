#pragma once

#include "instrument/voice/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ztest
{
    // A prepared synth engine at 48 kHz with a plain, steady voice: sine oscillator 1, open
    // low-pass, full sustain, no drift, effects off, play mode "Keys".
    class EngineTest : public ::testing::Test
    {
    protected:
        static constexpr double rate = 48000.0;

        std::unique_ptr<zavo::Engine> engine = std::make_unique<zavo::Engine>();

        void SetUp() override
        {
            engine->params = zavo::EngineParams {};
            engine->prepare (rate);
            auto& p = engine->params;
            p.playMode = zavo::Engine::keysMode;
            p.o1Shape = 0.0f;
            p.o1Level = 0.5f;
            p.filterType = 2;
            p.cutoff = 18000.0f;
            p.reso = 0.0f;
            p.envAmt = 0.0f;
            p.keyTrack = 0.0f;
            p.drive = 0.0f;
            p.drift = 0.0f;
            p.e2S = 1.0f;
            p.velSens = 0.0f;
        }

        // Renders n samples and returns the left channel.
        std::vector<float> render (int n)
        {
            std::vector<float> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
            for (int done = 0; done < n;)
            {
                const int block = std::min (256, n - done);
                engine->process (l.data() + done, r.data() + done, block);
                done += block;
            }
            return l;
        }

        static double rms (const std::vector<float>& x, size_t from = 0)
        {
            double sum = 0.0;
            for (size_t i = from; i < x.size(); ++i)
                sum += static_cast<double> (x[i]) * x[i];
            return std::sqrt (sum / static_cast<double> (std::max<size_t> (1, x.size() - from)));
        }

        // Magnitude of the Hann-windowed signal at one frequency.
        static double magnitudeAt (const std::vector<float>& x, double hz)
        {
            const double w = 2.0 * 3.141592653589793 * hz / rate;
            double re = 0.0, im = 0.0;
            const double n = static_cast<double> (x.size());
            for (size_t i = 0; i < x.size(); ++i)
            {
                const double window = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * static_cast<double> (i) / n);
                re += window * x[i] * std::cos (w * static_cast<double> (i));
                im += window * x[i] * std::sin (w * static_cast<double> (i));
            }
            return std::sqrt (re * re + im * im) / n;
        }

        // Frequencies of the local maxima of the magnitude between lo and hi (step in Hz) that reach
        // a tenth of the strongest one.
        static std::vector<double> peaks (const std::vector<float>& x, double lo, double hi, double step)
        {
            std::vector<double> mags;
            for (double f = lo; f <= hi; f += step)
                mags.push_back (magnitudeAt (x, f));
            const double top = *std::max_element (mags.begin(), mags.end());
            std::vector<double> found;
            for (size_t i = 1; i + 1 < mags.size(); ++i)
                if (mags[i] > mags[i - 1] && mags[i] >= mags[i + 1] && mags[i] > 0.1 * top)
                    found.push_back (lo + step * static_cast<double> (i));
            return found;
        }

        static double hzOf (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
    };
}
