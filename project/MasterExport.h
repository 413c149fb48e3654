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
        // The plain master under a given name (the DJ export passes its copied project name):
        // the dry song, gain and the -1 dBFS limiter until within 0.2 LU of the target (at most
        // four passes), written as nextFreeExportFile (baseName + " master <target> LUFS").
        juce::File writeLoudnessMaster (DawEngine& engine, const juce::String& projectName, double targetLufs,
                                        const std::function<void (float)>& progress, double& before, double& after);

        // The profile part of a chain master's name: "ref" for a reference track in use, else the
        // profile's name with "/" as "-".
        juce::String zavoMasterTag (const MasterSettings& settings);

        // Writes the buffer as a new 24-bit stereo WAV file (a mono buffer in both channels):
        // beside the destination first, moved there when whole and never over an existing file;
        // false, leaving nothing behind, otherwise.
        bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
    }
}
