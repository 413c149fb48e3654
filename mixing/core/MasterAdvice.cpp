/*
 * Turns a measured mix into mastering settings plus the Dutch report lines. The song is measured
 * first, then the target curve and loudness are settled, then masterSuggest fills in EQ, mono bass
 * and thresholds, and last the output gain is searched by rendering the loudest excerpt through
 * the chain. That order matters: EQ and compression change the loudness, so the gain can only be
 * found once they are fixed. Each render gets a newly built MasterChain, so no filter or limiter
 * state leaks from one pass into the next.
 */
#include "mixing/core/MasterAdvice.h"

#include "mixing/core/MasterChain.h"
#include "mixing/core/TruePeak.h"
#include "platform/AudioFiles.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // The EQ share of the measured difference for each "SLIMME EQ" value 0 .. 5.
        constexpr float eqAmounts[6] = { 0.0f, 0.25f, 0.45f, 0.65f, 0.8f, 0.95f };
        // Limits the correction per band in both directions: a 10 dB difference at amount 0.65
        // asks for 6.5 dB and gets 4.5.
        constexpr float eqLimitDb = 4.5f;
        constexpr float bandLineDb = 1.5f;
        // Index of the chain's 1000 Hz peak. masterSuggest writes 0 dB there whatever the curves
        // say, and gives it no report line.
        constexpr int untouchedBand = 3;
        constexpr float wideBassShare = 0.12f;

        constexpr double excerptSeconds = 30.0;
        constexpr double referenceSeconds = 600.0;
        constexpr int chainBlock = 2048;
        constexpr int limitedPasses = 5;
        constexpr double closeEnoughLu = 0.3;

        juce::String d1 (double v) { return juce::String (v, 1); }

        // Calling an empty std::function throws, so a caller without a progress display is served
        // by this check.
        void report (const std::function<void (float)>& progress, float p)
        {
            if (progress)
                progress (p);
        }

        // A fresh chain with the settings over a fresh copy of the excerpt.
        juce::AudioBuffer<float> throughChain (const juce::AudioBuffer<float>& excerpt, double rate,
                                               const MasterSettings& settings, bool limit)
        {
            // The chain works in place; the copy keeps the excerpt unchanged for the next pass.
            juce::AudioBuffer<float> work (excerpt);
            MasterChain chain;
            chain.prepare (rate);
            chain.setSettings (settings);
            auto* left = work.getWritePointer (0);
            // For a mono excerpt both pointers name the same channel. That works because process
            // reads left and right of a sample before writing either, and equal inputs give equal
            // outputs.
            auto* right = work.getWritePointer (work.getNumChannels() > 1 ? 1 : 0);
            // Filter and limiter state carries over between blocks, and the last block is the
            // remainder: 5000 samples run as 2048, 2048 and 904.
            for (int offset = 0; offset < work.getNumSamples(); offset += chainBlock)
                chain.process (left + offset, right + offset, juce::jmin (chainBlock, work.getNumSamples() - offset), limit);
            return work;
        }
    }

    juce::StringArray masterSuggest (const MasterAnalysis& mix, const std::array<float, 6>& target,
                                     MasterSettings& settings, const juce::String& targetName)
    {
        juce::StringArray lines;
        // The clamp keeps an out-of-range setting from indexing outside the table.
        const float amount = eqAmounts[juce::jlimit (0, 5, settings.eqAmt)];

        lines.add ("Mix: " + d1 (mix.lufs) + " LUFS, piek " + d1 (mix.peakDb) + " dB, dynamiek " + d1 (mix.crestDb)
                   + " dB.  Doel: " + targetName + ", " + d1 (settings.lufs) + " LUFS");

        bool bandLine = false;
        for (int i = 0; i < numMasterBands; ++i)
        {
            const auto band = (size_t) i;
            if (i == untouchedBand)
            {
                settings.eq[band] = 0.0f;
                continue;
            }

            // Positive when the mix is softer than the target in this band, so a positive
            // difference asks for a boost.
            const float d = target[band] - mix.curve[band];
            // + 0.0f: no amount of nothing reads "-0.0".
            const float eq = juce::jlimit (-eqLimitDb, eqLimitDb, amount * d) + 0.0f;
            settings.eq[band] = eq;
            // The line depends on the measured difference, not on the EQ applied: with amount 0 a
            // band 2 dB off is still reported, with "+0.0 dB" as its correction.
            if (std::abs (d) >= bandLineDb)
            {
                lines.add (juce::String (masterBandName (i)) + " (" + juce::String (masterBandHz (i)) + " Hz): "
                           + d1 (std::abs (d)) + (d > 0.0f ? " dB te zacht  ->  " : " dB te hard  ->  ")
                           + (eq >= 0.0f ? "+" : "") + d1 (eq) + " dB");
                bandLine = true;
            }
        }

        if (! bandLine)
            lines.add ("De klankbalans zit al dicht bij het doel: de EQ doet bijna niets.");

        // Only ever switches mono bass on; a mix with narrow bass leaves the user's own choice as
        // it was.
        if (mix.sideRatioLow > wideBassShare)
        {
            settings.mono = true;
            lines.add ("De bas is breed in stereo (" + juce::String (juce::roundToInt (mix.sideRatioLow * 100.0f))
                       + " % zijkant): MONO BAS onder " + juce::String (juce::roundToInt (settings.monoHz))
                       + " Hz staat aan.");
        }

        const float g = mix.crestDb < 9.0 ? -1.5f : (mix.crestDb > 15.0 ? 1.5f : 0.0f);
        // Punch 3 is neutral. A larger h lowers all three thresholds, so more gets compressed:
        // punch 5 with a crest of 16 dB gives h = 3 + 1.5 = 4.5, which puts each threshold 1.5 dB
        // above its band's measured level instead of 6.
        const float h = (float) (settings.punch - 3) * 1.5f + g;
        settings.thresholdDb = { mix.lowDb + 6.0f - h, mix.midDb + 6.0f - h, mix.highDb + 6.0f - h };

        if (mix.crestDb > 15.0)
            lines.add ("Veel dynamiek (" + d1 (mix.crestDb) + " dB): de compressor pakt iets steviger aan.");
        else if (mix.crestDb < 8.0)
            lines.add ("De mix is al erg plat (" + d1 (mix.crestDb) + " dB): de compressor blijft rustig.");

        lines.add ("Luidheid: " + d1 (mix.lufs) + "  ->  " + d1 (settings.lufs) + " LUFS, pieken max "
                   + d1 (settings.ceiling) + " dB.");

        settings.analysed = true;
        return lines;
    }

    bool readTrackForMeasuring (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& buffer,
                                double& sampleRate)
    {
        zplat::AudioLimits limits;
        limits.maxSeconds = maxSeconds;
        limits.maxRate = 768000.0;
        zplat::DecodedAudio decoded;
        // The outputs are assigned only after this check, so a failed read leaves the caller's
        // buffer and rate untouched.
        if (! zplat::decodeAudioFile (file, limits, decoded) || decoded.sampleRate <= 0.0)
            return false;
        buffer = std::move (decoded.buffer);
        sampleRate = decoded.sampleRate;
        return true;
    }

    juce::StringArray analyseMasterBuffer (const juce::AudioBuffer<float>& song, double rate,
                                           const MasterProfile& profile, MasterSettings& settings,
                                           MasterAnalysis& mix, MasterAnalysis& mastered,
                                           std::array<float, 6>& curve,
                                           const std::function<void (float)>& progress, int* chainsRun)
    {
        // A NaN rate fails the comparison too. mix is overwritten even when the function returns
        // early.
        mix = song.getNumChannels() > 0 && rate > 0.0 ? analyseMix (song, rate) : MasterAnalysis {};
        if (! mix.valid)
            return { masteradvice::tooShortOrSilent() };

        // From here progress goes 0.7, then 0.74 to 0.86 for gain passes two to five, 0.9 before
        // the preview and 1.0 at the end.
        report (progress, 0.7f);

        juce::String targetName = profile.name;
        curve = profile.curve;

        juce::String note;
        if (settings.useRef && settings.ref.isNotEmpty())
        {
            juce::AudioBuffer<float> reference;
            double referenceRate = 0.0;
            // juce::File expects an absolute path, so anything else becomes an empty File.
            const juce::File file (juce::File::isAbsolutePath (settings.ref) ? settings.ref : juce::String());
            if (! readTrackForMeasuring (file, referenceSeconds, reference, referenceRate))
            {
                note = "Kon de referentie niet lezen (gebruik WAV, AIFF of FLAC): profiel " + targetName + " gebruikt";
            }
            else
            {
                const auto measured = analyseMix (reference, referenceRate);
                if (measured.valid)
                {
                    curve = measured.curve;
                    // A reference outside this range still supplies its curve, but the loudness is
                    // held: one at -20 LUFS sets a target of -16. The value stays in the settings.
                    settings.lufs = juce::jlimit (-16.0, -5.0, measured.lufs);
                    targetName = "referentie " + file.getFileNameWithoutExtension();
                }
                else
                {
                    note = "De referentie is te kort of stil: profiel " + targetName + " gebruikt";
                }
            }
        }

        // Must follow the reference step, because the advice and its text use the final curve,
        // loudness and target name. The note then goes directly below the "Mix:" line, which
        // masterSuggest always adds first.
        auto lines = masterSuggest (mix, curve, settings, targetName);
        if (note.isNotEmpty())
            lines.insert (1, note);

        const auto excerpt = loudestExcerpt (song, rate, excerptSeconds);

        // The output gain: one pass without the limiter, then limited passes until the chain's
        // output lands within 0.3 LU of the target.
        auto work = settings;
        work.outputGainDb = 0.0f;
        int chains = 1;
        double measured = integratedLoudness (throughChain (excerpt, rate, work, false), rate);
        // Without the limiter the chain stops before its output gain, so this is the exact gain a
        // linear output stage would need: -18 LUFS measured and -9 wanted gives 9 dB.
        double gain = settings.lufs - measured;
        for (int pass = 0; pass < limitedPasses; ++pass)
        {
            // A step per further pass, where a job that is told to stop can leave.
            if (pass > 0)
                report (progress, 0.7f + 0.2f * (float) pass / (float) limitedPasses);
            work.outputGainDb = (float) gain;
            ++chains;
            measured = integratedLoudness (throughChain (excerpt, rate, work, true), rate);
            // Leaves before the correction, so the gain kept is the one that was just measured.
            if (std::abs (measured - settings.lufs) < closeEnoughLu)
                break;
            // Clipper and limiter swallow part of each added dB, hence the step of 1.2 times the
            // error: a 9 dB gain that lands 1.5 LU short becomes 10.8. After a fifth miss this
            // last correction is kept, and the preview below shows its result.
            gain = juce::jlimit (-24.0, 30.0, (settings.lufs - measured) * 1.2 + gain);
        }
        settings.outputGainDb = (float) gain;
        if (chainsRun != nullptr)
            *chainsRun = chains;

        report (progress, 0.9f);

        // Uses the caller's settings, which now hold the found gain. This render is not included
        // in chainsRun.
        const auto chained = throughChain (excerpt, rate, settings, true);
        const auto preview = analyseMix (chained, rate);
        mastered = preview;
        // The peak a player reconstructs: the true peak, which the chain's limiter holds.
        if (preview.valid)
            lines.add ("Voorbeeld (luidste 30 s door de keten): " + d1 (preview.lufs) + " LUFS, piek "
                       + d1 (truepeak::db (chained)) + " dB.");

        report (progress, 1.0f);
        return lines;
    }
}
