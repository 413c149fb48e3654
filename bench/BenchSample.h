#pragma once

#include "engine/Sample.h"

#include <memory>

namespace zbench
{
    // Eight seconds (at `rate`) of quiet stereo noise, stored as a 44.1 kHz sample, for the
    // audio tracks of the engine benchmarks.
    inline std::shared_ptr<zdaw::Sample> noiseSample (double rate)
    {
        auto sample = std::make_shared<zdaw::Sample>();
        sample->buffer.setSize (2, (int) rate * 8);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sample->buffer.getNumSamples(); ++i)
                sample->buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
        sample->rate = 44100.0;
        sample->seconds = sample->buffer.getNumSamples() / 44100.0;
        return sample;
    }
}
