// Cost of one 512-sample chunk of the mixing core for a project of 16 tracks (8 audio tracks with
// a clip each, 8 kick tracks with four kicks a bar, every track on both sends, half of them
// ducked), with the channel strips off and on and with inserts off and on (one hosted VST3 stereo
// gain plug-in on every track). Printed as a multiple of real time, as a ratio against a baseline
// of a plain 16-track stereo sum and as a ratio against the same project with strips and inserts
// off, all measured in the same process.

#include "engine/DawEngine.h"
#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr int chunk = 512;
    constexpr double rate = 48000.0;
    constexpr int chunksPerRun = 400;
    constexpr int runs = 8;   // best of; the cases take turns, so a busy spell hits them alike
    using zbench::sink;

    // Seconds per chunk of one run of the body over chunksPerRun chunks.
    template <typename Body>
    double timeOneRun (Body&& body)
    {
        return zbench::secondsPerCall (chunksPerRun, body);
    }

    template <typename Body>
    double secondsPerChunk (Body&& body)
    {
        return zbench::bestSecondsPerCall (runs, chunksPerRun, body);
    }

    void buildProject (zdaw::DawEngine& engine)
    {
        engine.sampleRate = rate;
        engine.bpm = 150.0;
        engine.playheadPlaying = true;

        const auto sample = zbench::noiseSample (rate);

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

    // The gain plug-in's bundle (<name>.vst3/Contents/x86_64-linux/<name>.so), or none when the
    // build has no test plug-ins.
    juce::File gainBundle()
    {
       #ifdef ZAVO_BENCH_GAIN_SO
        return juce::File (ZAVO_BENCH_GAIN_SO).getParentDirectory().getParentDirectory().getParentDirectory();
       #else
        return {};
       #endif
    }

    // Puts one gain plug-in on every track, loaded as a file the user chose, its gain a little
    // below unity so it really scales the signal. False, with the reason printed, when it cannot.
    bool addGainInserts (zdaw::DawEngine& engine, const juce::File& bundle)
    {
        juce::VST3PluginFormat vst3;
        juce::OwnedArray<juce::PluginDescription> found;
        vst3.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
        {
            std::printf ("no plug-in found in %s\n", bundle.getFullPathName().toRawUTF8());
            return false;
        }

        engine.pluginHost.allowUserFile (bundle);
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
        {
            juce::String error;
            if (! engine.addInsert (i, *found[0], error))
            {
                std::printf ("insert on track %d refused: %s\n", i + 1, error.toRawUTF8());
                return false;
            }
            const auto& parameters = engine.tracks[(size_t) i]->inserts.back()->getParameters();
            if (! parameters.isEmpty())
                parameters[0]->setValueNotifyingHost (0.45f);   // 0.9 on the 0..2 range
        }
        return true;
    }

    struct Case
    {
        const char* name;
        bool strips;
        bool inserts;
    };

    const Case cases[] = {
        { "strips off, inserts off", false, false },
        { "strips on,  inserts off", true,  false },
        { "strips off, inserts on ", false, true  },
        { "strips on,  inserts on ", true,  true  },
    };
}

static void run()
{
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

    const auto bundle = gainBundle();
    struct Measured
    {
        const Case* what;
        std::unique_ptr<zdaw::DawEngine> engine;
        double best = 1.0e30;
    };
    std::vector<Measured> measured;
    for (const auto& c : cases)
    {
        if (c.inserts && bundle == juce::File())
        {
            std::printf ("16 tracks, %s: skipped (built without the test plug-ins)\n", c.name);
            continue;
        }

        auto engine = std::make_unique<zdaw::DawEngine>();
        buildProject (*engine);
        for (auto& t : engine->tracks)
        {
            t->strip.eq = c.strips;
            t->strip.comp = c.strips;
            t->strip.low = 3.0f;
        }
        if (c.inserts && ! addGainInserts (*engine, bundle))
        {
            std::printf ("16 tracks, %s: skipped\n", c.name);
            continue;
        }
        measured.push_back ({ &c, std::move (engine) });
    }

    juce::MidiBuffer none;
    std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
    for (int run = 0; run < runs; ++run)
        for (auto& m : measured)
        {
            auto& engine = *m.engine;
            m.best = std::min (m.best, timeOneRun ([&] (int n)
            {
                engine.playheadBeat = std::fmod (n * chunk * 150.0 / 60.0 / rate, 200.0);
                engine.renderChunk (left.data(), right.data(), chunk, true, none);
                sink = left[3];
            }));
        }

    const double plain = measured.front().best;   // strips and inserts off
    for (const auto& m : measured)
        std::printf ("16 tracks, %s: %.1f us per chunk = %.2f %% of real time (%.0fx faster than real time), %.1fx the baseline, %.2fx strips and inserts off\n",
                     m.what->name, m.best * 1.0e6, 100.0 * m.best / realTime, realTime / m.best,
                     m.best / baseline, m.best / plain);
}

int main()
{
    // The engine writes its log under the home folder: keep that out of the user's own.
    const auto home = juce::File::createTempFile ("bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        run();
    }
    home.deleteRecursively();
    return 0;
}
