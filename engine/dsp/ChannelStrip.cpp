/*
 * Applies an equaliser and then a compressor to a stereo block in place, and stores the settings
 * as XML attributes. process reads the EQ settings, has design rebuild the filter sections when a
 * value or the sample rate changed, then passes the samples through runFilters and runCompressor.
 * Filter memory, the envelope env and the designed values last from block to block, so the blocks
 * of one stream must arrive in order.
 */
#include "engine/dsp/ChannelStrip.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace zdaw
{
    namespace
    {
        float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
        float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

        // One row per Strip attribute, in the order they are written.
        struct Setting
        {
            const char* name;
            zdsp::RelaxedAtomic<float> ChannelStrip::* field;
            float fallback;
        };

        // The fallbacks equal the member defaults, so a missing attribute loads what a new strip
        // has. Row order also fixes firstCompSetting: an EQ row added before thresh moves that
        // index from 5 to 6.
        const Setting numberSettings[] = {
            { "lowCut", &ChannelStrip::lowCut, 0.0f },   { "low", &ChannelStrip::low, 0.0f },
            { "mid", &ChannelStrip::mid, 0.0f },         { "midHz", &ChannelStrip::midHz, 1000.0f },
            { "high", &ChannelStrip::high, 0.0f },       { "thresh", &ChannelStrip::thresh, -18.0f },
            { "ratio", &ChannelStrip::ratio, 3.0f },     { "attack", &ChannelStrip::attack, 10.0f },
            { "release", &ChannelStrip::release, 120.0f }, { "makeup", &ChannelStrip::makeup, 0.0f },
        };

        // Index of the first compressor setting in numberSettings: comp is written just before it.
        constexpr size_t firstCompSetting = 5;

        float readNumber (const juce::XmlElement& e, const char* name, float fallback)
        {
            if (! e.hasAttribute (name))
                return fallback;

            return finiteOr ((float) e.getDoubleAttribute (name, (double) fallback), fallback);
        }

        using Coefficients = juce::dsp::IIR::ArrayCoefficients<double>;
    }

    void ChannelStrip::toXml (juce::XmlElement& strip) const
    {
        strip.setAttribute ("eq", eq.load() ? 1 : 0);

        for (size_t i = 0; i < std::size (numberSettings); ++i)
        {
            if (i == firstCompSetting)
                strip.setAttribute ("comp", comp.load() ? 1 : 0);

            strip.setAttribute (numberSettings[i].name, (double) (this->*numberSettings[i].field).load());
        }
    }

    // Each setting is overwritten, so none survives from before the load. The filters are left
    // alone: process notices new values at its next block with the EQ on.
    void ChannelStrip::fromXml (const juce::XmlElement& strip)
    {
        eq = strip.getIntAttribute ("eq", 0) != 0;
        comp = strip.getIntAttribute ("comp", 0) != 0;

        for (const auto& s : numberSettings)
            (this->*s.field) = readNumber (strip, s.name, s.fallback);
    }

    void ChannelStrip::process (float* left, float* right, int numSamples, double sampleRate) noexcept
    {
        // The flag stays set while the EQ is off, so a rate change made then still leads to a
        // redesign once it is switched on.
        if (sampleRate != designRate)
        {
            designRate = sampleRate;
            redesign = true;
        }

        if (eq.load())
        {
            // NaN must be replaced before the comparison below: it is unequal even to itself and
            // would force a redesign in every block.
            const float lc = finiteOr (lowCut.load(), 0.0f);
            const float lo = finiteOr (low.load(), 0.0f);
            const float mi = finiteOr (mid.load(), 0.0f);
            const float hi = finiteOr (high.load(), 0.0f);
            const float mhz = finiteOr (midHz.load(), 1000.0f);

            if (redesign || lc != designedLowCut || lo != designedLow || mi != designedMid || hi != designedHigh
                || mhz != designedMidHz)
                design (lc, lo, mi, hi, mhz);

            runFilters (left, right, numSamples);
        }

        if (comp.load())
            runCompressor (left, right, numSamples, sampleRate);
        else
            grMeter = 0.0f;
    }

    // Each section is a transposed direct form II biquad whose output feeds the next one. With
    // numSections at 0 the loop only turns non-finite samples into zeros.
    void ChannelStrip::runFilters (float* left, float* right, int numSamples) noexcept
    {
        const auto n = (size_t) numSections;

        for (int i = 0; i < numSamples; ++i)
        {
            double l = (double) finiteOrZero (left[i]);
            double r = (double) finiteOrZero (right[i]);

            for (size_t k = 0; k < n; ++k)
            {
                auto& sl = sectionsL[k];
                const double yl = sl.b0 * l + sl.s1;
                sl.s1 = sl.b1 * l - sl.a1 * yl + sl.s2;
                sl.s2 = sl.b2 * l - sl.a2 * yl;
                l = yl;

                auto& sr = sectionsR[k];
                const double yr = sr.b0 * r + sr.s1;
                sr.s1 = sr.b1 * r - sr.a1 * yr + sr.s2;
                sr.s2 = sr.b2 * r - sr.a2 * yr;
                r = yr;
            }

            left[i] = (float) l;
            right[i] = (float) r;

            // A result that does not fit (an absurd boost) must not stay in the filters.
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
            {
                clearFilterState();
                left[i] = right[i] = 0.0f;
            }
        }
    }

    void ChannelStrip::runCompressor (float* left, float* right, int numSamples, double sampleRate) noexcept
    {
        const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
        const float att = finiteOr (attack.load(), 10.0f);
        const float rel = finiteOr (release.load(), 120.0f);
        const float mk = finiteOr (makeup.load(), 0.0f);
        const float th = finiteOr (thresh.load(), -18.0f);
        const float ra = finiteOr (ratio.load(), 3.0f);

        // One-pole smoothing factors from times in milliseconds: 10 ms at 48000 Hz is 480 samples,
        // so a = exp(-1/480), about 0.998. The lower limits of 0.1 ms and 5 ms keep the divisor
        // above zero.
        const float a = (float) std::exp (-1.0 / ((double) std::max (att, 0.1f) * 0.001 * fs));
        const float r = (float) std::exp (-1.0 / ((double) std::max (rel, 5.0f) * 0.001 * fs));
        const float makeupGain = mk <= -100.0f ? 0.0f : std::pow (10.0f, mk * 0.05f);
        // Ratio 3 gives a slope of 2/3: with the threshold at -18 dB, a level of -6 dB is 12 dB
        // over and is reduced by 8 dB, a gain of about 0.4. A ratio of 1 or less gives slope 0 and
        // no reduction.
        const float slope = 1.0f - 1.0f / std::max (ra, 1.0f);

        if (! std::isfinite (env))
            env = 0.0f;

        float largest = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float l = finiteOrZero (left[i]);
            const float rr = finiteOrZero (right[i]);
            // The louder channel drives one envelope, so both channels get the same gain and the
            // stereo balance holds.
            const float p = std::max (std::abs (l), std::abs (rr));
            const float k = p > env ? a : r;
            env = k * (env - p) + p;

            const float e = env + 1.0e-9f;
            const float level = e > 0.0f ? std::max (20.0f * std::log10 (e), -100.0f) : -100.0f;
            const float reduction = level > th ? slope * (level - th) : 0.0f;
            const float g = reduction >= 100.0f ? 0.0f : std::pow (10.0f, -reduction * 0.05f);

            largest = std::max (largest, reduction);
            left[i] = finiteOrZero (l * g * makeupGain);
            right[i] = finiteOrZero (rr * g * makeupGain);
        }

        // The meter jumps up to the block's largest reduction and otherwise falls by a tenth per
        // block, for example from 8 to 7.2 dB, so its fall time depends on the block length.
        grMeter = std::max (0.9f * grMeter.load(), largest);
    }

    void ChannelStrip::clearFilterState() noexcept
    {
        for (auto* sections : { &sectionsL, &sectionsR })
            for (auto& s : *sections)
                s.s1 = s.s2 = 0.0;
    }

    void ChannelStrip::design (float lowCutHz, float lowDb, float midDb, float highDb, float midCentreHz) noexcept
    {
        const double rate = designRate > 0.0 ? designRate : 48000.0;
        const double highest = 0.45 * rate; // beyond Nyquist a design would be unstable

        std::array<std::array<double, 6>, maxSections> made {};
        int count = 0;

        // c holds b0, b1, b2, a0, a1, a2. Dividing by a0 makes index 3 equal to 1, so it is not
        // copied into a section. A rejected design does not raise count, so later ones close the
        // gap.
        auto add = [&] (const std::array<double, 6>& c)
        {
            std::array<double, 6> normalised {};

            for (size_t i = 0; i < 6; ++i)
                normalised[i] = c[i] / c[3];

            for (double v : normalised)
                if (! std::isfinite (v))
                    return; // an absurd setting gives no section rather than a broken one

            made[(size_t) count++] = normalised;
        };

        if (lowCutHz > 20.0f)
            add (Coefficients::makeHighPass (rate, std::min ((double) lowCutHz, highest), 0.7071));

        // Gains go from decibels to linear amplitude: +6 dB becomes 10^0.3, about 2. A band within
        // 0.05 dB of flat gets no section.
        if (std::abs (lowDb) > 0.05f)
            add (Coefficients::makeLowShelf (rate, std::min (120.0, highest), 0.7,
                                             lowDb <= -100.0f ? 0.0 : std::pow (10.0, 0.05 * (double) lowDb)));

        if (std::abs (midDb) > 0.05f)
            add (Coefficients::makePeakFilter (rate, std::min (std::clamp ((double) midCentreHz, 100.0, 8000.0), highest),
                                               0.8, std::pow (10.0, 0.05 * (double) midDb)));

        if (std::abs (highDb) > 0.05f)
            add (Coefficients::makeHighShelf (rate, std::min (8000.0, highest), 0.7,
                                              std::pow (10.0, 0.05 * (double) highDb)));

        // With a different count, a slot may now hold another kind of filter that the old memory
        // does not fit, so all start again. With the same count the memory is kept across the
        // coefficient change.
        if (count != numSections)
        {
            clearFilterState();
            env = 0.0f;
        }

        for (size_t k = 0; k < (size_t) count; ++k)
        {
            for (auto* sections : { &sectionsL, &sectionsR })
            {
                auto& s = (*sections)[k];
                s.b0 = made[k][0];
                s.b1 = made[k][1];
                s.b2 = made[k][2];
                s.a1 = made[k][4];
                s.a2 = made[k][5];
            }
        }

        numSections = count;
        // The values are stored as passed in, before any limiting, because process compares them
        // with the unlimited settings. Limited ones could differ each time and cause a redesign in
        // every block.
        designedLowCut = lowCutHz;
        designedLow = lowDb;
        designedMid = midDb;
        designedHigh = highDb;
        designedMidHz = midCentreHz;
        redesign = false;
    }
}
