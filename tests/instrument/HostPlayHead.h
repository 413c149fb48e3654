#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ztest
{
    // A host transport at a set beat, 120 BPM, playing or stopped as the test sets it.
    struct HostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (isPlaying);
            return info;
        }

        double ppq = 0.0;
        bool isPlaying = false;
    };
}
