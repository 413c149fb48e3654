/*
 * Renders the song dry into memory, brings it to a target loudness and writes the result as a
 * 24-bit stereo WAV. The loudness master does this with gain and limiting alone, repeated until it
 * is close enough; the other route runs the mix through MasterChain first and takes its ceiling
 * from the settings. Both report the loudness before and after, and return an empty File when
 * rendering or writing fails.
 */
#include "project/MasterExport.h"

#include "project/Export.h"

#include "engine/DawEngine.h"
#include "mixing/core/LoudnessTarget.h"
#include "mixing/core/MasterChain.h"
#include "mixing/core/MasterProfile.h"
#include "mixing/core/MixAnalysis.h"
#include "mixing/core/TruePeak.h"
#include "platform/FileOut.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        constexpr float masterCeilingDb = -1.0f;
        // Includes the first pass, so at most three corrections follow it.
        constexpr int maxMasterPasses = 4;
        constexpr double masterTolerance = 0.2;
        constexpr int chainPiece = 2048;

        juce::String oneDecimal (double v) { return juce::String (v, 1); }

        // Progress of a sub-step scaled into [0, share] of the whole job.
        std::function<void (float)> scaled (const std::function<void (float)>& progress, float share)
        {
            // The callback is captured by value, so the wrapper stays valid after the caller's
            // reference is gone.
            return [progress, share] (float p)
            {
                if (progress)
                    progress (p * share);
            };
        }

        // Calling an empty std::function throws, hence the test before each report.
        void report (const std::function<void (float)>& progress, float p)
        {
            if (progress)
                progress (p);
        }
    }

    namespace masterexport
    {
        // A mono buffer goes to both sides; channels beyond the second are left out.
        bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
        {
            if (buffer.getNumChannels() < 1)
                return false;

            // Written beside the destination and moved there only when whole.
            zplat::PendingFile pending (file.getParentDirectory());
            bool failed = false;
            auto stream = pending.takeStream (32768, &failed);
            if (stream == nullptr)
                return false;

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
            // The writer takes the stream over only on success, so here the unique_ptr still owns
            // it and closes it.
            if (writer == nullptr)
                return false;
            stream.release();   // the writer owns it now

            const float* channels[2] = { buffer.getReadPointer (0),
                                         buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0) };
            const bool wrote = writer->writeFromFloatArrays (channels, 2, buffer.getNumSamples());
            // Closing must come before the test of failed and before the move, as the last bytes
            // and the final header are written here.
            writer.reset();   // writes the header and closes the file
            return wrote && ! failed && pending.moveTo (file);
        }

        // The tag becomes part of the file name, so a slash in a profile name turns into a dash. A
        // reference counts only when it is both switched on and filled in.
        juce::String zavoMasterTag (const MasterSettings& settings)
        {
            if (settings.useRef && settings.ref.isNotEmpty())
                return "ref";

            return masterProfileCopy (settings.profile).name.replace ("/", "-");
        }

        juce::File writeLoudnessMaster (DawEngine& engine, const juce::String& projectName, int songEnd,
                                        double targetLufs, const std::function<void (float)>& progress,
                                        double& before, double& after, double* truePeakDb)
        {
            // These values stand if the render fails. After a failed write they hold the loudness
            // that was measured.
            before = after = -70.0;

            juce::AudioBuffer<float> buffer;
            double rate = 48000.0;
            if (! renderDryTo (engine, buffer, rate, scaled (progress, 0.8f), songEnd))
                return {};

            before = integratedLoudness (buffer, rate);
            report (progress, 0.85f);

            // A difference in LUFS equals the gain in dB: from -20 to a target of -14 takes +6 dB.
            gainAndLimit (buffer, rate, (float) (targetLufs - before), masterCeilingDb);
            double reached = integratedLoudness (buffer, rate);
            // Limiting can take back part of the gain, so the remainder is applied again. With a
            // target of -14 and -14.5 reached, another pass adds 0.5 dB; at -14.1 the loop stops.
            // After the last pass the result is kept even outside the tolerance.
            for (int pass = 1; pass < maxMasterPasses && std::abs (reached - targetLufs) > masterTolerance; ++pass)
            {
                gainAndLimit (buffer, rate, (float) (targetLufs - reached), masterCeilingDb);
                reached = integratedLoudness (buffer, rate);
            }
            after = reached;
            // Measured on the finished buffer, after the last limiting pass, and skipped when the
            // caller passes null.
            if (truePeakDb != nullptr)
                *truePeakDb = truepeak::db (buffer);
            report (progress, 0.95f);

            // The name carries the rounded target, not the loudness reached, so a target of -13.7
            // is also named -14.
            const auto name = projectName + " master " + juce::String (juce::roundToInt (targetLufs)) + " LUFS";
            const auto file = engine.nextFreeExportFile (name);
            if (! writeWav (file, buffer, rate))
            {
                DawEngine::log ("master: kan " + file.getFileName() + " niet schrijven");
                return {};
            }

            DawEngine::log ("master: " + file.getFileName() + "  " + oneDecimal (before) + " -> " + oneDecimal (after) + " LUFS");
            report (progress, 1.0f);
            return file;
        }
    }

    juce::File DawEngine::exportMaster (double targetLufs, std::function<void (float)> progress, double& before, double& after)
    {
        // An end of -1 lies below the starting bar, which makes the render run to the song's end.
        return masterexport::writeLoudnessMaster (*this, projectName, -1, targetLufs, progress, before, after);
    }

    juce::File DawEngine::exportZavoMaster (const MasterSettings& settings, std::function<void (float)> progress,
                                            double& before, double& after)
    {
        return masterexport::writeZavoMaster (*this, projectName, -1, settings, progress, before, after);
    }

    juce::File masterexport::writeZavoMaster (DawEngine& engine, const juce::String& projectName, int songEnd,
                                              const MasterSettings& settings, const std::function<void (float)>& progress,
                                              double& before, double& after)
    {
        before = after = -70.0;

        // The name is settled before the render, from the project as the command found it.
        const auto name = projectName + " ZAVO MASTER " + masterexport::zavoMasterTag (settings) + " "
                          + oneDecimal (settings.lufs) + " LUFS";

        juce::AudioBuffer<float> buffer;
        double rate = 48000.0;
        if (! renderDryTo (engine, buffer, rate, scaled (progress, 0.7f), songEnd))
            return {};

        // Measured ahead of the chain, so it describes the dry mix.
        before = integratedLoudness (buffer, rate);

        {
            MasterChain chain;
            chain.prepare (rate);
            chain.setSettings (settings);
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (buffer.getNumChannels() > 1 ? 1 : 0);
            // The chain keeps its state from piece to piece, so the pieces must go through in
            // order and without gaps. 5000 samples go in as 2048, 2048 and 904.
            for (int offset = 0; offset < buffer.getNumSamples(); offset += chainPiece)
                chain.process (left + offset, right + offset, juce::jmin (chainPiece, buffer.getNumSamples() - offset), false);
        }
        report (progress, 0.8f);

        // Loudness is set after the chain, since the chain's processing can itself change the
        // level.
        after = loudnessToTarget (buffer, rate, settings.lufs, settings.ceiling);
        report (progress, 0.95f);

        // The free number is looked up after the render, so a file that appeared in the meantime
        // is passed over.
        const auto file = DawEngine::nextFreeExportFile (name);
        if (! writeWav (file, buffer, rate))
        {
            DawEngine::log ("ZAVO MASTER: kan " + file.getFileName() + " niet schrijven");
            return {};
        }

        DawEngine::log ("ZAVO MASTER: " + file.getFileName() + "  " + oneDecimal (before) + " -> " + oneDecimal (after) + " LUFS");
        report (progress, 1.0f);
        return file;
    }
}
