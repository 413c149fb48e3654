#pragma once

#include "mixing/core/MasterProfile.h"
#include "mixing/core/MasterSettings.h"
#include "mixing/core/MixAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <functional>

namespace zdaw
{
    // The mastering analysis's advice: from the measured mix and a target curve, sets the EQ
    // (by the "SLIMME EQ" amount), mono bass and compressor thresholds of the settings, marks
    // them analysed and returns the Dutch report lines in their fixed order.
    juce::StringArray masterSuggest (const MasterAnalysis& mix, const std::array<float, 6>& target,
                                     MasterSettings& settings, const juce::String& targetName);

    // The analysis after the render, on a song already in a buffer: measures it, takes the
    // target (the given profile, or the reference track named in the settings), lets
    // masterSuggest advise, searches the output gain that brings the chain to the target on the
    // loudest 30 s and plays that excerpt through the finished chain. Runs on any thread; every
    // chain is its own. `chainsRun`, when given, counts the chains of the gain search.
    //
    // The two early failures (a song too short or silent to measure) return one line and leave
    // settings, mastered and curve alone.
    juce::StringArray analyseMasterBuffer (const juce::AudioBuffer<float>& song, double sampleRate,
                                           const MasterProfile& profile, MasterSettings& settings,
                                           MasterAnalysis& mix, MasterAnalysis& mastered,
                                           std::array<float, 6>& curve,
                                           const std::function<void (float)>& progress, int* chainsRun = nullptr);

    // A reference or own-profile track read whole for measuring, at most maxSeconds from its
    // start, through the guarded decoder (regular files, sane headers, the frames the file
    // really holds, rates above 0 and up to 768 kHz). False when it cannot be read.
    bool readTrackForMeasuring (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& buffer,
                                double& sampleRate);

    // The report texts the analysis gives instead of a report.
    namespace masteradvice
    {
        inline const char* nothingToAnalyse() { return "Er valt niets te analyseren: zet eerst clips in het project"; }
        inline const char* tooShortOrSilent() { return "Het nummer is te kort of stil om te analyseren"; }
    }
}
