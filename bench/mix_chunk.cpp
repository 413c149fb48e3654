// Cost of one 512-sample chunk of the mixing core for a project of 16 tracks (8 audio tracks with
// a clip each, 8 kick tracks with four kicks a bar, every track on both sends, half of them
// ducked), with the channel strips off and on. Printed as a multiple of real time and as a ratio
// against a baseline of a plain 16-track stereo sum in the same process.

#include "engine/DawEngine.h"

#include <chrono>
#include <cstdio>

namespace
{
    constexpr int chunk = 512;
    constexpr double rate = 48000.0;
    constexpr int chunksPerRun = 400;
    volatile float sink = 0.0f;

    template <typename Body>
    double secondsPerChunk (Body&& body)
    {
        double best = 1.0e30;
        for (int run = 0; run < 5; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int c = 0; c < chunksPerRun; ++c)
                body (c);
            const auto end = std::chrono::steady_clock::now();
            best = std::min (best, std::chrono::duration<double> (end - start).count() / chunksPerRun);
        }
        return best;
    }

    void buildProject (zdaw::DawEngine& engine)
    {
        engine.sampleRate = rate;
        engine.bpm = 150.0;
        engine.playheadPlaying = true;

        auto sample = std::make_shared<zdaw::Sample>();
        sample->buffer.setSize (2, (int) rate * 8);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sample->buffer.getNumSamples(); ++i)
                sample->buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
        sample->rate = 44100.0;
        sample->seconds = sample->buffer.getNumSamples() / 44100.0;

        for (int i = 0; i < 16; ++i)
        {
            auto t = std::make_unique<zdaw::Track>();
            t->kind = i % 2 == 0 ? zdaw::Track::audioKind : zdaw::Track::kickKind;
            t->sendA = 0.2f;
            t->sendB = 0.1f;
            t->duck = i >= 8;
            if (t->kind == zdaw::Track::kickKind)
            {
                t->kick = std::make_unique<zdaw::KickSynth>();
                t->kick->prepare (rate);
                for (int beat = 0; beat < 256; ++beat)
                    t->playNotes.push_back ({ (double) beat, beat + 0.5, 36, 100 });
            }
            else
            {
                zdaw::PlayClip clip;
                clip.startBeat = 0.0;
                clip.endBeat = 256.0;
                clip.sample = sample;
                clip.loop = true;
                clip.srcBpm = 140.0;
                t->playClips.push_back (clip);
            }
            engine.tracks.push_back (std::move (t));
        }
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Baseline: a plain sum of 16 stereo tracks into a mix.
    std::vector<std::vector<float>> tracks (32, std::vector<float> ((size_t) chunk, 0.25f));
    std::vector<float> mixL ((size_t) chunk), mixR ((size_t) chunk);
    const double baseline = secondsPerChunk ([&] (int)
    {
        std::fill (mixL.begin(), mixL.end(), 0.0f);
        std::fill (mixR.begin(), mixR.end(), 0.0f);
        for (size_t t = 0; t < 16; ++t)
            for (size_t k = 0; k < (size_t) chunk; ++k)
            {
                mixL[k] += tracks[2 * t][k] * 0.7f;
                mixR[k] += tracks[2 * t + 1][k] * 0.7f;
            }
        sink = mixL[7];
    });

    const double realTime = chunk / rate;
    std::printf ("baseline (plain 16-track sum): %.2f us per chunk\n", baseline * 1.0e6);

    for (const bool strips : { false, true })
    {
        zdaw::DawEngine engine;
        buildProject (engine);
        for (auto& t : engine.tracks)
        {
            t->strip.eq = strips;
            t->strip.comp = strips;
            t->strip.low = 3.0f;
        }

        juce::MidiBuffer none;
        std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
        const double cost = secondsPerChunk ([&] (int c)
        {
            engine.playheadBeat = std::fmod (c * chunk * 150.0 / 60.0 / rate, 200.0);
            engine.renderChunk (left.data(), right.data(), chunk, true, none);
            sink = left[3];
        });

        std::printf ("16 tracks, strips %s: %.1f us per chunk = %.2f %% of real time (%.0fx faster than real time), %.1fx the baseline\n",
                     strips ? "on " : "off", cost * 1.0e6, 100.0 * cost / realTime, realTime / cost, cost / baseline);
    }
    return 0;
}
