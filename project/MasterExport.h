#pragma once

#include "mixing/core/MasterSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>

namespace zdaw
{
    class DawEngine;

    // The steps the loudness masters share with the DJ export.
    namespace masterexport
    {
        // The plain master under a given name (jobs pass the project name they copied): the dry
        // song up to bar songEnd (exclusive; 0 or less: the song's end as the engine has it), gain
        // and the -1 dBFS limiter until within 0.2 LU of the target (at most four passes), written
        // as nextFreeExportFile (projectName + " master <target> LUFS"). The limiter holds the
        // true peak; truePeakDb (when given) receives the file's true peak in dBTP.
        juce::File writeLoudnessMaster (DawEngine& engine, const juce::String& projectName, int songEnd,
                                        double targetLufs, const std::function<void (float)>& progress,
                                        double& before, double& after, double* truePeakDb = nullptr);

        // The chain master under a given name, rendered up to songEnd as above: a fresh mastering
        // chain with the settings, soft knee and limiter to their loudness and ceiling.
        juce::File writeZavoMaster (DawEngine& engine, const juce::String& projectName, int songEnd,
                                    const MasterSettings& settings, const std::function<void (float)>& progress,
                                    double& before, double& after);

        // The profile part of a chain master's name: "ref" for a reference track in use, else the
        // profile's name with "/" as "-".
        juce::String zavoMasterTag (const MasterSettings& settings);

        // Writes the buffer as a new 24-bit stereo WAV file (a mono buffer in both channels):
        // beside the destination first, moved there when whole and never over an existing file;
        // false, leaving nothing behind, otherwise.
        bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
    }
}
