// Load of the real-time audio callback at 48 kHz and 256 samples for a project of 16 tracks (4
// built-in synth tracks, 4 built-in drum tracks, 4 kick tracks and 4 audio tracks, all on both
// sends), looping, with MIDI clock out and the metronome, with live mastering off and on. The
// load is the callback's time as a fraction of the block's duration, and a ratio against a
// baseline of the same callback on an empty project in the same process.

#include "engine/DawEngine.h"
#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"

#include <cstdio>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr int blocksPerRun = 1875;   // 10 s of audio
    constexpr double blockSeconds = block / rate;

    void addNoteClip (zdaw::DawEngine& engine, int index, int firstPitch, double step, double length)
    {
        auto& track = *engine.tracks[(size_t) index];
        zdaw::Clip clip;
        clip.noteClip = true;
        clip.start = 0;
        clip.len = 16;
        for (double beat = 0.0; beat < 64.0; beat += step)
            clip.notes.push_back ({ beat, length, firstPitch + (int) (beat * 7) % 12, 100 });
        track.clips.push_back (clip);
        engine.syncTrack (index);
    }

    void buildProject (zdaw::DawEngine& engine)
    {
        const auto sample = zbench::noiseSample (rate);

        const int kinds[] = { 0, 0, 0, 0, 1, 1, 1, 1, 3, 3, 3, 3, 2, 2, 2, 2 };
        for (int kind : kinds)
        {
            auto* track = engine.addTrack (kind, "T" + juce::String (engine.tracks.size()), 0);
            track->sendA = 0.2f;
            track->sendB = 0.1f;
        }

        for (int i = 0; i < 16; ++i)
        {
            const int kind = kinds[i];
            if (kind == zdaw::Track::instrumentKind)
                addNoteClip (engine, i, 48 + 5 * i, 0.5, 0.4);
            else if (kind == zdaw::Track::drumsKind)
                addNoteClip (engine, i, 36, 0.25, 0.1);
            else if (kind == zdaw::Track::kickKind)
                addNoteClip (engine, i, 36, 1.0, 0.5);
            else
            {
                zdaw::PlayClip clip;
                clip.startBeat = 0.0;
                clip.endBeat = 64.0;
                clip.sample = sample;
                clip.loop = true;
                clip.srcBpm = 140.0;
                engine.tracks[(size_t) i]->playClips.push_back (clip);
            }
        }
    }

    struct Result
    {
        double seconds;   // best time per callback
        float reported;   // the engine's own cpuLoad afterwards
    };

    Result measure (bool withTracks, bool mastering)
    {
        zdaw::DawEngine engine;
        if (withTracks)
            buildProject (engine);

        zbench::startLooping (engine, rate, block, 150.0, 16);
        engine.metronome = true;
        engine.clockOut = true;
        engine.masterLive = mastering;

        std::vector<float> left ((size_t) block), right ((size_t) block);
        float* outs[] = { left.data(), right.data() };

        const double best = zbench::bestSecondsPerCall (3, blocksPerRun, [&] (int)
        {
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, block, {});
        });
        return { best, engine.cpuLoad.load() };
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto baseline = measure (false, false);
    std::printf ("baseline (empty project): %.1f us per callback = %.2f %% of the %d-sample block\n",
                 baseline.seconds * 1.0e6, 100.0 * baseline.seconds / blockSeconds, block);

    for (const bool mastering : { false, true })
    {
        const auto r = measure (true, mastering);
        std::printf ("16 tracks, live mastering %s: %.1f us per callback = load %.3f of the block "
                     "(engine's cpuLoad %.3f), %.1fx the baseline\n",
                     mastering ? "on " : "off", r.seconds * 1.0e6, r.seconds / blockSeconds, (double) r.reported,
                     r.seconds / baseline.seconds);
    }
    return 0;
}
