#pragma once

#include "engine/DawEngine.h"
#include "tests/support/StubAudioDevice.h"

#include <memory>

namespace zbench
{
    // Starts the engine on a stand-in device of that rate and block size and sets it playing
    // from bar 0 in a loop of `bars` bars at `bpm`, without the idle stop.
    inline void startLooping (zdaw::DawEngine& engine, double rate, int block, double bpm, int bars)
    {
        ztest::StubAudioDevice device ("Bench", "Bench", rate, block);
        engine.audioDeviceAboutToStart (&device);
        engine.idleStop = false;
        engine.bpm = bpm;
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = bars;
        engine.position = 0.0;
        engine.playing = true;
    }

    // `count` built-in instrument tracks, half synth, half drums, each playing one `bars`-bar
    // pattern clip: synth tracks play slot (i / 2) % 8 with an acid line of their own, drum
    // tracks the drum slot of that number, which holds one of the factory drum patterns.
    inline void addInstrumentTracks (zdaw::DawEngine& engine, int count, int bars)
    {
        for (int i = 0; i < count; ++i)
        {
            const bool drums = (i % 2) == 1;
            auto* track = engine.addTrack (drums ? zdaw::Track::drumsKind : zdaw::Track::instrumentKind,
                                           "T" + juce::String (i), i % 8);
            track->sendA = 0.1f;
            track->vol = 0.3f;

            zdaw::Clip clip;
            clip.start = 0;
            clip.len = bars;
            clip.slot = (i / 2) % 8;
            if (! drums)
            {
                juce::String steps;
                for (int s = 0; s < 16; ++s)
                    steps << (s % 3 == 2 ? juce::String (".") : juce::String ((s * 5 + i) % 12)) << " ";
                track->instrument->slots.seqSlots[(size_t) clip.slot] = steps + "L16";
            }
            track->clips.push_back (clip);
            engine.syncTrack ((int) engine.tracks.size() - 1);
        }
    }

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
