/*
 * Runs a stereo mastering chain sample by sample: EQ, mono bass and width, a three-band
 * compressor, warmth, then output gain, soft clipping and a lookahead true-peak limiter. Settings
 * reach it in two steps: derive turns them into plain numbers, and apply copies those into the
 * running members. The spin lock is held for a whole process block, so settings, coefficients and
 * ring sizes cannot change halfway through one. prepare fixes the rate, sizes the rings and clears
 * all state; later settings changes leave the filter memory alone.
 */
#include "mixing/core/MasterChain.h"

namespace zdaw
{
    namespace
    {
        // At -100 dB and below the factor is exactly 0. NaN also ends there, since the comparison
        // fails.
        float dbToGain (float db) noexcept
        {
            return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
        }

        // Coefficient of a one-pole smoother: after the given time the distance to the target has
        // shrunk to 1/e, about 37 %. For 0.08 s at 48 kHz it is exp(-1/3840), about 0.99974.
        float coefficientFor (double seconds, double rate) noexcept
        {
            return (float) std::exp (-1.0 / (seconds * rate));
        }

        struct EqBand
        {
            enum Kind { lowShelf, peak, highShelf } kind;
            float freq;
            float q;
        };

        // The order is that of MasterSettings::eq and Derived::eq; derive adds the bass control to
        // the first two bands and the bright control to the last two.
        const EqBand eqBands[6] = {
            { EqBand::lowShelf, 70.0f, 0.7f },
            { EqBand::peak, 110.0f, 0.9f },
            { EqBand::peak, 300.0f, 0.8f },
            { EqBand::peak, 1000.0f, 0.7f },
            { EqBand::peak, 3500.0f, 0.8f },
            { EqBand::highShelf, 8000.0f, 0.7f },
        };

        // Band attack (ms, before the punch stretch), release (ms), ratio base and ratio span.
        struct CompBand
        {
            float attackMs, releaseMs, ratioBase, ratioSpan;
        };

        // Low, mid and high, the same order as thresholdDb and the band array in process.
        const CompBand compBands[3] = {
            { 30.0f, 160.0f, 1.6f, 1.6f },
            { 12.0f, 120.0f, 1.4f, 1.1f },
            { 4.0f, 80.0f, 1.5f, 1.3f },
        };

        // JUCE stores a second-order section already divided by a0, so five values describe it.
        // Copying them out leaves Derived free of reference-counted objects.
        MasterChain::Derived::Coefs coefficientsOf (const juce::dsp::IIR::Coefficients<float>& c)
        {
            const float* raw = c.getRawCoefficients();
            return { raw[0], raw[1], raw[2], raw[3], raw[4] };
        }

        // Touches the coefficients only; the filter keeps its memory, so a settings change during
        // playback does not restart it from silence.
        void setCoefficients (Biquad& b, const MasterChain::Derived::Coefs& c) noexcept
        {
            b.b0 = c.b0;
            b.b1 = c.b1;
            b.b2 = c.b2;
            b.a1 = c.a1;
            b.a2 = c.a2;
        }

        // -0.1 dB: what the limiter leaves below its ceiling for the peaks between samples.
        constexpr float truePeakMargin = 0.98855309f;

        // One NaN in a recursive filter would stay in its state for every later sample.
        float sanitised (float x) noexcept
        {
            return std::isfinite (x) ? x : 0.0f;
        }
    }

    MasterChain::MasterChain()
    {
        // The band split is ready from the start, so a chain that was never prepared still
        // processes (with its neutral values) rather than touching unsized filter state.
        setUpSplit();
        // The rings need lookahead + 1 slots because process wraps its index at that length, also
        // before the first prepare.
        needs.assign ((size_t) lookahead + 1, 1.0f);
        delayL.assign ((size_t) lookahead + 1, 0.0f);
        delayR.assign ((size_t) lookahead + 1, 0.0f);
    }

    MasterChain::~MasterChain() = default;

    void MasterChain::prepare (double newSampleRate)
    {
        // Held while the rings are resized, so process never indexes a ring of another length.
        const juce::SpinLock::ScopedLockType sl (lock);

        sampleRate = newSampleRate;
        setUpSplit();

        // 3 ms, which is 144 samples at 48 kHz. At least one sample remains at very low rates,
        // giving a ring of two slots.
        lookahead = (int) (sampleRate * 0.003);
        if (lookahead < 2)
            lookahead = 1;

        needs.assign ((size_t) lookahead + 1, 1.0f);
        delayL.assign ((size_t) lookahead + 1, 0.0f);
        delayR.assign ((size_t) lookahead + 1, 0.0f);

        // Also puts writeIndex back to 0; an index left from a longer ring could lie outside a
        // shorter one.
        clearState();
        update();
    }

    void MasterChain::setUpSplit()
    {
        // The two channels size the per-channel state that processSample indexes.
        const juce::dsp::ProcessSpec spec { sampleRate, 4096, 2 };
        for (auto* f : { &split150, &split2500, &allPass2500 })
            f->prepare (spec);

        split150.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        split150.setCutoffFrequency (150.0f);
        split2500.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        split2500.setCutoffFrequency (2500.0f);
        // The mid and high bands pass the 2500 Hz split, which turns their phase. This all-pass
        // gives the low band the same turn, so the three bands add up to a flat response when
        // nothing is compressed.
        allPass2500.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
        allPass2500.setCutoffFrequency (2500.0f);
    }

    // Returns to silence with no gain reduction while keeping settings, coefficients and ring
    // sizes. It only fills existing storage, so process can call it on the audio thread.
    void MasterChain::clearState()
    {
        for (auto* f : { &split150, &split2500, &allPass2500 })
            f->reset();

        std::fill (needs.begin(), needs.end(), 1.0f);
        std::fill (delayL.begin(), delayL.end(), 0.0f);
        std::fill (delayR.begin(), delayR.end(), 0.0f);
        writeIndex = 0;
        limiterGain = 1.0f;
        historyL.fill (0.0f);
        historyR.fill (0.0f);
        historyIndex = 0;

        for (auto& b : bands)
            b.env = 0.0f;

        for (auto& channel : eq)
            for (auto& b : channel)
                b.reset();

        for (auto& b : sideHighPass)
            b.reset();
    }

    // The split filters are not looked at here: a bad value in them shows up in the band sum,
    // where process sets its overflowed flag.
    bool MasterChain::stateIsFinite() const noexcept
    {
        for (const auto& channel : eq)
            for (const auto& b : channel)
                if (! b.stateIsFinite())
                    return false;

        for (const auto& b : sideHighPass)
            if (! b.stateIsFinite())
                return false;

        for (const auto& b : bands)
            if (! std::isfinite (b.env))
                return false;

        return std::isfinite (limiterGain);
    }

    // Works from its arguments and the tables above, not from the running chain, so it can be
    // called without the lock. The JUCE coefficient factories allocate, which is why publish calls
    // it before locking.
    MasterChain::Derived MasterChain::derive (const MasterSettings& s, double rate)
    {
        Derived d;

        // 3 is the neutral position of both controls. Bass 5 adds 2.4 dB to the two lowest bands;
        // bright 5 adds 2.0 dB at 3500 Hz and 2.8 dB at 8000 Hz.
        const float gainsDb[6] = {
            (float) (s.bass - 3) * 1.2f + s.eq[0],
            (float) (s.bass - 3) * 1.2f + s.eq[1],
            s.eq[2],
            s.eq[3],
            (float) (s.bright - 3) + s.eq[4],
            (float) (s.bright - 3) * 1.4f + s.eq[5],
        };

        for (size_t i = 0; i < 6; ++i)
        {
            const auto& band = eqBands[i];
            // The limit applies to control and advised EQ together: bass 5 with an advised 4.5 dB
            // makes 6.9 dB and passes. A value that is not finite leaves the band flat.
            const float db = std::isfinite (gainsDb[i]) ? juce::jlimit (-8.0f, 8.0f, gainsDb[i]) : 0.0f;
            const float gain = dbToGain (db);

            using Coefs = juce::dsp::IIR::Coefficients<float>;
            Coefs::Ptr c;
            if (band.kind == EqBand::lowShelf)
                c = Coefs::makeLowShelf (rate, band.freq, band.q, gain);
            else if (band.kind == EqBand::highShelf)
                c = Coefs::makeHighShelf (rate, band.freq, band.q, gain);
            else
                c = Coefs::makePeakFilter (rate, band.freq, band.q, gain);

            d.eq[i] = coefficientsOf (*c);
        }

        // A corner the filter cannot be designed for at this rate is held inside the band.
        float monoHz = std::isfinite (s.monoHz) ? s.monoHz : 120.0f;
        monoHz = juce::jlimit (MasterSettings::minMonoHz, (float) (rate * 0.45), monoHz);
        // process runs this section twice in a row, which makes a 24 dB per octave slope that is 6
        // dB down at the corner.
        d.sideHighPass = coefficientsOf (*juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, monoHz, 0.7071f));

        // Width 3 leaves the stereo image as it is, 1 scales the side signal by 0.76 and 5 by
        // 1.24.
        d.widthFactor = 1.0f + (float) (s.width - 3) * 0.12f;

        const float punch = (float) (s.punch - 1) * 0.25f;
        // Punch 1 to 5 maps to 0 to 1. At 5 the low band's attack grows from 30 to 48 ms and its
        // ratio from 1.6 to 3.2: transients get through before a stronger reduction sets in.
        const float stretch = 1.0f + 0.6f * punch;
        for (size_t i = 0; i < 3; ++i)
        {
            d.attack[i] = coefficientFor (compBands[i].attackMs * 0.001 * stretch, rate);
            d.release[i] = coefficientFor (compBands[i].releaseMs * 0.001, rate);
            d.ratio[i] = compBands[i].ratioBase + compBands[i].ratioSpan * punch;
        }

        // Warmth 1 gives a blend of 0, which makes process skip the stage; warmth 5 gives 0.44
        // with a drive of 3.5.
        d.warmthBlend = (float) (s.warmth - 1) * 0.11f;
        d.warmthDrive = (float) s.warmth * 0.5f + 1.0f;
        // Divides the saturated signal in process, so that an input of 1.0 still comes out as 1.0
        // at any drive.
        d.tanhDrive = std::tanh (d.warmthDrive);

        d.outputGain = std::isfinite (s.outputGainDb) ? dbToGain (s.outputGainDb) : 1.0f;
        d.ceilingGain = std::isfinite (s.ceiling) ? dbToGain (s.ceiling) : dbToGain (-1.0f);

        // 0.8 ms fits almost four times in the 3 ms lookahead, so the gain has covered about 98 %
        // of its way down when the peak leaves the delay.
        d.limiterAttack = coefficientFor (0.0008, rate);
        d.limiterRelease = coefficientFor (0.08, rate);
        return d;
    }

    // Plain copies without allocation. The caller must hold the lock, as prepare and install do.
    void MasterChain::apply (const Derived& d) noexcept
    {
        for (size_t i = 0; i < 6; ++i)
            for (auto& channel : eq)
                setCoefficients (channel[i], d.eq[i]);
        for (auto& b : sideHighPass)
            setCoefficients (b, d.sideHighPass);

        widthFactor = d.widthFactor;
        for (size_t i = 0; i < 3; ++i)
        {
            bands[i].attack = d.attack[i];
            bands[i].release = d.release[i];
            bands[i].ratio = d.ratio[i];
        }

        warmthBlend = d.warmthBlend;
        warmthDrive = d.warmthDrive;
        tanhDrive = d.tanhDrive;
        outputGain = d.outputGain;
        ceilingGain = d.ceilingGain;
        limiterAttack = d.limiterAttack;
        limiterRelease = d.limiterRelease;
    }

    // Called by prepare with the lock already held. juce::SpinLock is not re-entrant, so taking it
    // here would hang.
    void MasterChain::update()
    {
        apply (derive (settings, sampleRate));
    }

    void MasterChain::install (MasterSettings& newSettings, const Derived& derived) noexcept
    {
        // process reads the thresholds and mono from settings but the ratios and filters from the
        // derived values, so both are replaced under one lock.
        const juce::SpinLock::ScopedLockType sl (lock);
        // A swap: the text of the old reference path is released by the caller, not here.
        std::swap (settings, newSettings);
        apply (derived);
    }

    void MasterChain::publish (MasterSettings newSettings)
    {
        // The rate changes only in prepare, which never runs beside a caller of this.
        const auto derived = derive (newSettings, sampleRate);
        // Afterwards newSettings holds the old settings; they are destroyed when this function
        // ends, with the lock already released.
        install (newSettings, derived);
    }

    void MasterChain::setSettings (const MasterSettings& newSettings)
    {
        publish (newSettings);
    }

    // Works in place. With limit false the output is the signal after warmth, without output gain,
    // clipping or delay; with limit true it comes out later by the lookahead plus the detector's
    // samplesBehind.
    void MasterChain::process (float* left, float* right, int numSamples, bool limit)
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        const bool mono = settings.mono;
        const float ceiling = ceilingGain;
        const float knee = ceiling * 0.5f;
        // The clipper is linear up to the knee and then bends towards knee + k, 1.41 times the
        // ceiling. With a ceiling of 1.0 an input of 1.0 becomes 0.5 + 0.91 * tanh(0.5 / 0.91),
        // about 0.955. The rest, at most about 3 dB on samples, is left to the limiter.
        const float k = 1.41f * ceiling - knee;
        const float aim = ceiling * truePeakMargin;
        const int ringSize = lookahead + 1;
        bool overflowed = false;

        for (int i = 0; i < numSamples; ++i)
        {
            // 1. EQ, double precision; a sample that is not a number enters as silence.
            double l = sanitised (left[i]);
            double r = sanitised (right[i]);
            for (auto& b : eq[0])
                l = b.process (l);
            for (auto& b : eq[1])
                r = b.process (r);

            // 2-3. Mono bass and width.
            double side = (l - r) * 0.5;
            // Removes the low part of the side signal, so both channels carry the same bass.
            if (mono)
                side = sideHighPass[1].process (sideHighPass[0].process (side));
            const double mid = (l + r) * 0.5;
            const float chan[2] = { (float) (mid + widthFactor * side), (float) (mid - widthFactor * side) };

            // 4. Band split per channel.
            float band[3][2];
            for (int c = 0; c < 2; ++c)
            {
                float low1 = 0.0f, rest = 0.0f, midBand = 0.0f, high = 0.0f;
                split150.processSample (c, chan[c], low1, rest);
                split2500.processSample (c, rest, midBand, high);
                band[0][c] = allPass2500.processSample (c, low1);
                band[1][c] = midBand;
                band[2][c] = high;
            }

            // 5. Compressor, one detector per band for both channels.
            float y[2] = { 0.0f, 0.0f };
            for (size_t b = 0; b < 3; ++b)
            {
                auto& st = bands[b];
                // The louder channel sets the level for both, so they get equal gain and the
                // stereo image does not shift.
                const float level = juce::jmax (std::abs (band[b][0]), std::abs (band[b][1]));
                const float c = level > st.env ? st.attack : st.release;
                // Moves towards level by the fraction 1 - c: the attack while rising, the release
                // while falling.
                st.env = level + (st.env - level) * c;
                const float envDb = juce::jmax (20.0f * std::log10 (st.env + 1.0e-9f), -100.0f);
                const float over = envDb - settings.thresholdDb[b];
                // Ratio 2 with the envelope 10 dB over the threshold gives a reduction of 5 dB.
                const float reduction = over > 0.0f ? (1.0f - 1.0f / st.ratio) * over : 0.0f;
                const float g = dbToGain (-reduction);
                y[0] += g * band[b][0];
                y[1] += g * band[b][1];
            }

            // 6. Warmth.
            if (warmthBlend > 0.0f)
                for (auto& v : y)
                    v = v + warmthBlend * (std::tanh (v * warmthDrive) / tanhDrive - v);

            if (! std::isfinite (y[0]) || ! std::isfinite (y[1]))
            {
                // Silenced here, before the value can enter the detector history or the delay
                // ring. The state itself is cleared after the block.
                overflowed = true;
                y[0] = y[1] = 0.0f;
            }

            if (! limit)
            {
                left[i] = y[0];
                right[i] = y[1];
                continue;
            }

            // 8. Output gain and soft clipper.
            for (auto& v : y)
            {
                float s = v * outputGain;
                const float mag = std::abs (s);
                if (mag > knee)
                    s = std::copysign (knee + k * std::tanh ((mag - knee) / k), s);
                v = s;
            }

            // 9. True-peak detector: the sample samplesAhead back is judged by the peak of the
            // oversampled signal from it to the next one.
            const auto h = (size_t) historyIndex;
            // Each sample is written twice, taps apart, so the last taps samples can be read as
            // one contiguous run, oldest first, wherever the index stands.
            historyL[h] = historyL[h + truepeak::taps] = y[0];
            historyR[h] = historyR[h + truepeak::taps] = y[1];
            historyIndex = (historyIndex + 1) % truepeak::taps;
            const float* aroundL = historyL.data() + historyIndex;
            const float* aroundR = historyR.data() + historyIndex;
            const float peak = juce::jmax (truepeak::intervalPeak (aroundL), truepeak::intervalPeak (aroundR));

            // 10. Lookahead limiter on the judged sample. The gain moves within the detector's
            // taps, so it aims a little (0.1 dB) under the ceiling.
            const auto w = (size_t) writeIndex;
            needs[w] = peak > aim ? aim / peak : 1.0f;
            // Stores the judged sample rather than the newest one, so that a slot in needs and the
            // same slot in the delays belong together.
            delayL[w] = aroundL[truepeak::samplesBehind];
            delayR[w] = aroundR[truepeak::samplesBehind];
            writeIndex = (writeIndex + 1) % ringSize;

            float x = 1.0f;
            for (const float n : needs)
                x = juce::jmin (x, n);

            // x is the smallest need among all samples still in the delay. The gain falls towards
            // it with the attack and recovers with the slower release.
            limiterGain = x + (limiterGain - x) * (limiterGain > x ? limiterAttack : limiterRelease);

            // Where the attack has not come down far enough by the time the sample leaves, its
            // own need holds it: a clamp of the sample would make new peaks between samples.
            const auto out = (size_t) writeIndex;
            // Slot out was filled lookahead samples ago, so its need has been steering limiterGain
            // ever since.
            const float gain = juce::jmin (limiterGain, needs[out]);
            left[i] = juce::jlimit (-ceiling, ceiling, delayL[out] * gain);
            right[i] = juce::jlimit (-ceiling, ceiling, delayR[out] * gain);
        }

        // A state that ran away (an overflow somewhere in the chain) would keep the output
        // silent or noisy for good: start the chain over from silence instead.
        if (overflowed || ! stateIsFinite())
            clearState();
    }
}
