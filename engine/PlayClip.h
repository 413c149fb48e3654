#pragma once

#include "engine/Sample.h"

#include <memory>

namespace zdaw
{
    // An audio clip as the audio thread plays it: absolute beats, its share of the decoded file
    // (null when the clip names no file or the file could not be decoded) and the clip's playback
    // settings.
    struct PlayClip
    {
        double startBeat = 0.0;
        double endBeat = 0.0;
        std::shared_ptr<Sample> sample;
        float gain = 1.0f;
        bool loop = false;
        bool fit = false;
        double offset = 0.0;   // seconds into the file
        double fadeIn = 0.0;   // beats
        double fadeOut = 0.0;  // beats
        double srcBpm = 0.0;
    };
}
