/*
 * Runs the master analysis on either a mix the caller has already rendered or a fresh dry render
 * of the song, then hands the samples, their rate and the chosen profile to analyseMasterBuffer.
 */
#include "engine/DawEngine.h"
#include "mixing/core/MasterAdvice.h"
#include "mixing/core/MasterProfile.h"

namespace zdaw
{
    juce::StringArray DawEngine::analyseZavoMaster (MasterSettings& settings, MasterAnalysis& mix,
                                                    MasterAnalysis& mastered, std::array<float, 6>& curve,
                                                    std::function<void (float)> progress,
                                                    const juce::AudioBuffer<float>* prerendered,
                                                    double prerenderedRate, const MasterProfile* profile)
    {
        juce::AudioBuffer<float> song;
        // Counts as the rate of the prerendered mix; without one, renderDry overwrites it.
        double rate = prerenderedRate;
        if (prerendered != nullptr)
        {
            song.makeCopyOf (*prerendered);
        }
        else
        {
            // Rendering fills the first 60 percent of the progress, so a half-finished render
            // reports 0.3.
            const auto renderShare = [progress] (float p)
            {
                if (progress)
                    progress (p * 0.6f);
            };
            // A failed render leaves settings and the result arguments as they were and returns a
            // single message.
            if (! renderDry (song, rate, renderShare))
                return { masteradvice::nothingToAnalyse() };
        }

        // A profile passed by the caller wins over the one named in the settings.
        const auto target = profile != nullptr ? *profile : masterProfileCopy (settings.profile);
        return analyseMasterBuffer (song, rate, target, settings, mix, mastered, curve, progress);
    }
}
