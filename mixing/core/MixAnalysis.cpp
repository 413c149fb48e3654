/*
 * Measures a finished mix: its gated loudness, peak and crest, tonal curve over six bands, and how
 * much side signal its low end holds. integratedLoudness works on overlapping blocks in time,
 * while analyseMix calls it and then adds up mid and side spectra, from which the band figures are
 * taken as ratios. loudestExcerpt is separate and cuts out the stretch with the most energy. The
 * input buffers are only read and no state is kept between calls. Channels after the second are
 * ignored.
 */
#include "mixing/core/MixAnalysis.h"

#include "engine/dsp/KWeighting.h"

#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <vector>

namespace zdaw
{
    namespace
    {
        struct Band
        {
            const char* name;
            float lowHz, highHz;
            int displayHz;
        };

        // Ordered as the curve in MasterProfile, with MID at index 3, the reference analyseMix
        // subtracts. Neighbours share an edge, so the bin holding that edge counts in both bands.
        const Band bands[numMasterBands] = {
            { "SUB",       20.0f,   70.0f,    45 },
            { "BAS",       70.0f,   160.0f,   100 },
            { "LAAG-MID",  160.0f,  600.0f,   300 },
            { "MID",       600.0f,  2000.0f,  1000 },
            { "PRESENCE",  2000.0f, 6000.0f,  3500 },
            { "LUCHT",     6000.0f, 16000.0f, 10000 },
        };

        constexpr int fftOrder = 12;
        constexpr int fftSize = 1 << fftOrder;   // 4096
        constexpr int fftHop = fftSize / 2;
        constexpr int numBins = fftSize / 2;     // bins 0 .. 2047 are measured
        // Room for three half-overlapping frames, starting at 0, 2048 and 4096.
        constexpr int minSamples = 8192;
        // Equals -70 dB.
        constexpr double silentFrame = 1.0e-7;   // mean of left squared below this: frame skipped

        bool inRange (int band) { return band >= 0 && band < numMasterBands; }

        // Reads one channel with non-finite samples as silence.
        struct Channel
        {
            const float* data;

            float operator[] (int i) const noexcept
            {
                // A single NaN would otherwise spread through the running sums and spoil every
                // later result.
                const float v = data[i];
                return std::isfinite (v) ? v : 0.0f;
            }
        };

        Channel leftOf (const juce::AudioBuffer<float>& b) { return { b.getReadPointer (0) }; }
        // A mono buffer serves as both sides, which makes its side signal zero. Needs at least one
        // channel, so callers check that first.
        Channel rightOf (const juce::AudioBuffer<float>& b) { return { b.getReadPointer (b.getNumChannels() > 1 ? 1 : 0) }; }

        // For power, hence 10 and not 20. Zero would give minus infinity, so callers test for it
        // or add a tiny floor.
        double toDb (double power) { return 10.0 * std::log10 (power); }
    }

    const char* masterBandName (int band) { return inRange (band) ? bands[band].name : ""; }
    int masterBandHz (int band) { return inRange (band) ? bands[band].displayHz : 0; }
    float masterBandLow (int band) { return inRange (band) ? bands[band].lowHz : 0.0f; }
    float masterBandHigh (int band) { return inRange (band) ? bands[band].highHz : 0.0f; }

    // Averages the power of the blocks that pass two gates, a fixed one at -70 and one set from
    // the mix itself. Returns -70 for unusable input, for a buffer shorter than one block and when
    // no block passes.
    double integratedLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        constexpr double floorLufs = -70.0;
        const int n = buffer.getNumSamples();
        if (buffer.getNumChannels() < 1 || n < 1 || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return floorLufs;

        const auto block = (int) (0.4 * sampleRate);
        // At 48000 Hz a block is 19200 samples and the hop 4800, so one second gives seven blocks.
        // A hop of 0 at a very low rate would keep the block loop from ending.
        const auto hop = juce::jmax (1, (int) (0.1 * sampleRate));
        if (block < 1 || n < block)
            return floorLufs;

        // Running sum of the weighted power of every sample, so each block mean costs two reads.
        const zdsp::KWeighting weighting (sampleRate);
        const int channels = juce::jmin (2, buffer.getNumChannels());
        // One entry more than there are samples, with a leading 0, so the block at s is sum[s +
        // block] - sum[s] even for s = 0. Both channels add into the same entries, so their powers
        // are summed, not averaged.
        std::vector<double> sum ((size_t) n + 1, 0.0);
        for (int ch = 0; ch < channels; ++ch)
        {
            const Channel x { buffer.getReadPointer (ch) };
            // Fresh for each channel, so the filter memory of one does not run into the next.
            zdsp::KWeighting::ChannelState state;
            for (int i = 0; i < n; ++i)
            {
                const double y = weighting.process (state, (double) x[i]);
                sum[(size_t) i + 1] += y * y;
            }
        }
        for (size_t i = 1; i < sum.size(); ++i)
            sum[i] += sum[i - 1];

        std::vector<double> power;
        power.reserve ((size_t) ((n - block) / hop + 1));
        for (int s = 0; s + block <= n; s += hop)
            power.push_back ((sum[(size_t) (s + block)] - sum[(size_t) s]) / (double) block);

        const auto loudness = [] (double p) { return toDb (p) - 0.691; };
        // Zero is ruled out before the logarithm is taken.
        const auto passesAbsolute = [&] (double p) { return p > 0.0 && std::isfinite (p) && loudness (p) > floorLufs; };

        double gatedSum = 0.0;
        int gated = 0;
        for (double p : power)
        {
            if (passesAbsolute (p))
            {
                gatedSum += p;
                ++gated;
            }
        }
        if (gated == 0)
            return floorLufs;

        // The mean is taken over power, not over decibels. With half the blocks at -10 and half at
        // -40 it lies near -13, the gate at -23, and the quiet half drops out, leaving -10.
        const double relative = loudness (gatedSum / gated) - 10.0;
        double keptSum = 0.0;
        int kept = 0;
        for (double p : power)
        {
            if (passesAbsolute (p) && loudness (p) > relative)
            {
                keptSum += p;
                ++kept;
            }
        }

        return kept > 0 ? loudness (keptSum / kept) : floorLufs;
    }

    // Sets valid as its last step. An early return leaves it unset, even though lufs, peakDb and
    // crestDb may already be filled in.
    MasterAnalysis analyseMix (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        MasterAnalysis a;
        const int n = buffer.getNumSamples();
        if (buffer.getNumChannels() < 1 || n < minSamples || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return a;

        a.lufs = integratedLoudness (buffer, sampleRate);

        const auto left = leftOf (buffer);
        const auto right = rightOf (buffer);

        float peak = 0.0f;
        double squares = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const float l = left[i], r = right[i];
            peak = juce::jmax (peak, std::abs (l), std::abs (r));
            // The mean of both channels' power, so a mono mix gives the same figure as its one
            // channel.
            squares += ((double) l * l + (double) r * r) * 0.5;
        }
        const double meanSquare = squares / n;
        // The -100 dB floor keeps digital silence finite, here and for the RMS level.
        a.peakDb = peak > 0.0f ? juce::jmax (20.0 * std::log10 ((double) peak), -100.0) : -100.0;
        const double root = std::sqrt (meanSquare);
        const double rmsDb = root > 0.0 ? juce::jmax (20.0 * std::log10 (root), -100.0) : -100.0;
        // A full-scale sine gives about 3 dB: peak 0, RMS -3.
        a.crestDb = a.peakDb - rmsDb;

        // Spectra: 4096-point frames, half overlapping, Hann-windowed mid and side.
        juce::dsp::FFT fft (fftOrder);
        std::vector<float> window ((size_t) fftSize);
        for (int k = 0; k < fftSize; ++k)
            window[(size_t) k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) (fftSize - 1));

        // Twice the frame length, because the transform works in place and needs the extra room.
        std::vector<float> midWork ((size_t) fftSize * 2), sideWork ((size_t) fftSize * 2);
        std::vector<double> midPower ((size_t) numBins, 0.0), sidePower ((size_t) numBins, 0.0);
        int frames = 0;

        for (int s = 0; s + fftSize <= n; s += fftHop)
        {
            double leftSquares = 0.0;
            for (int k = 0; k < fftSize; ++k)
                leftSquares += (double) left[s + k] * left[s + k];
            if (leftSquares / fftSize < silentFrame)
                continue;

            for (int k = 0; k < fftSize; ++k)
            {
                const float l = left[s + k], r = right[s + k], w = window[(size_t) k];
                // With these halves, mid squared plus side squared is the mean power of left and
                // right: for l = 1 and r = 0 that is 0.25 + 0.25 = 0.5.
                midWork[(size_t) k] = (l + r) * 0.5f * w;
                sideWork[(size_t) k] = (l - r) * 0.5f * w;
            }
            // Clears what the previous frame's transform may have left behind the new input.
            std::fill (midWork.begin() + fftSize, midWork.end(), 0.0f);
            std::fill (sideWork.begin() + fftSize, sideWork.end(), 0.0f);
            fft.performFrequencyOnlyForwardTransform (midWork.data());
            fft.performFrequencyOnlyForwardTransform (sideWork.data());

            for (int k = 0; k < numBins; ++k)
            {
                midPower[(size_t) k] += (double) midWork[(size_t) k] * midWork[(size_t) k];
                sidePower[(size_t) k] += (double) sideWork[(size_t) k] * sideWork[(size_t) k];
            }
            ++frames;
        }

        // The count serves just this test. The summed powers are never divided by it, since the
        // results below are ratios in which it would cancel.
        if (frames == 0)
            return a;

        const double binHz = sampleRate / fftSize;
        std::array<double, numMasterBands> mean {};
        for (int b = 0; b < numMasterBands; ++b)
        {
            const auto lo = (int) std::floor (bands[b].lowHz / binHz);
            const auto hi = (int) std::floor (bands[b].highHz / binHz);
            // Bin 0 is left out because it holds the constant offset. At 48000 Hz a bin is about
            // 11.7 Hz wide, so SUB covers bins 1 to 5.
            const int first = lo < 2 ? 1 : lo;
            const int last = juce::jmin (hi, numBins - 1);
            if (first > hi || lo >= numBins)
            {
                mean[(size_t) b] = 2.0e-20;
                continue;
            }
            double total = 0.0;
            for (int k = first; k <= last; ++k)
                total += midPower[(size_t) k] + sidePower[(size_t) k];
            // Divided by the number of bins, so a wide band does not score higher for its width
            // alone.
            mean[(size_t) b] = total / (last - first + 1) + 1.0e-20;
        }
        for (int b = 0; b < numMasterBands; ++b)
            a.curve[(size_t) b] = (float) (toDb (mean[(size_t) b]) - toDb (mean[3]));

        double total = 0.0, low = 0.0, mid = 0.0, high = 0.0, sideLow = 0.0, midLow = 0.0;
        for (int k = 1; k < numBins; ++k)
        {
            // The three ranges cover every bin once: below 150 Hz, from there to below 2500 Hz,
            // and the rest. The 120 Hz sums are kept apart from them.
            const double f = k * binHz;
            const double p = midPower[(size_t) k] + sidePower[(size_t) k];
            total += p;
            (f < 150.0 ? low : f < 2500.0 ? mid : high) += p;
            if (f < 120.0)
            {
                sideLow += sidePower[(size_t) k];
                midLow += midPower[(size_t) k];
            }
        }

        // Places a part's share of the spectrum on the scale of the overall RMS: a range with half
        // the power reads 3 dB below rmsDb.
        const auto share = [&] (double part) { return (float) (toDb ((part + 1.0e-20) / (total + 1.0e-20)) + rmsDb); };
        a.lowDb = share (low);
        a.midDb = share (mid);
        a.highDb = share (high);
        // 0 when the low end is mono, 0.5 when it sits in one channel alone, near 1 when the
        // channels are opposite.
        a.sideRatioLow = (float) (sideLow / (midLow + sideLow + 1.0e-20));
        a.valid = true;
        return a;
    }

    juce::AudioBuffer<float> loudestExcerpt (const juce::AudioBuffer<float>& buffer, double sampleRate, double seconds)
    {
        const int n = buffer.getNumSamples();
        if (buffer.getNumChannels() < 1 || n < 1 || ! std::isfinite (sampleRate) || ! std::isfinite (seconds))
            return juce::AudioBuffer<float> (2, 0);

        // Limited while still a double, so a huge length cannot overflow the int. A negative
        // length or rate ends as 0 and gives an empty result.
        const int len = (int) juce::jlimit (0.0, (double) n, std::floor (seconds * sampleRate));
        const int step = juce::jmax (1, (int) sampleRate);
        if (len < 1)
            return juce::AudioBuffer<float> (2, 0);

        const auto left = leftOf (buffer);
        int best = 0;
        double bestEnergy = -1.0;
        // Candidates start one second apart, and each must fit whole. If the excerpt is as long as
        // the buffer, just the start at 0 is tried.
        for (int s = 0; s + len <= n; s += step)
        {
            double energy = 0.0;
            // Every sixteenth sample of the left channel is enough to compare candidates and keeps
            // long mixes quick.
            for (int i = s; i < s + len; i += 16)
                energy += (double) left[i] * left[i];
            // Strictly greater, so the earliest of equal stretches wins. Starting from -1 lets a
            // silent buffer settle on 0.
            if (energy > bestEnergy)
            {
                bestEnergy = energy;
                best = s;
            }
        }

        juce::AudioBuffer<float> out (2, len);
        out.copyFrom (0, 0, buffer, 0, best, len);
        // The result has two channels even for mono input, whose one channel is copied twice.
        out.copyFrom (1, 0, buffer, buffer.getNumChannels() > 1 ? 1 : 0, best, len);
        return out;
    }
}
