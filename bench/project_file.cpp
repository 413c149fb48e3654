// Save and load time of a large project (64 tracks over 200 bars: 16 built-in instrument tracks
// with their instrument states, 24 kick tracks and 24 audio tracks, 20,000 notes in 1,000 note
// clips) as a fraction of the 600 ms after which an edit's undo snapshot is taken: the snapshot
// (model to element to text), the save (the same, written beside the file and moved over it),
// the guarded parse of the text, and the load (parse, then the new model built and swapped in, with
// every track's play list rebuilt). Ratios against the same steps on an empty project, in the
// same process; best of three runs.

#include "engine/DawEngine.h"
#include "bench/BenchUtil.h"
#include "project/ProjectXml.h"

#include <cstdio>

namespace
{
    constexpr double budgetSeconds = 0.6;
    constexpr int runs = 3;

    void buildLargeProject (zdaw::DawEngine& engine, const juce::File& folder)
    {
        engine.bars = 200;
        for (int s = 0; s < 10; ++s)
            engine.sections.push_back ({ "Deel " + juce::String (s + 1), s * 20, 20, s, s % 3 == 0 ? 140.0 + s : 0.0, 0.0 });

        juce::Random random (20);
        int notes = 0;
        for (int i = 0; i < 64; ++i)
        {
            const int kind = i < 8 ? 0 : i < 16 ? 1 : i < 40 ? 3 : 2;
            auto* track = engine.addTrack (kind, "SPOOR " + juce::String (i + 1), i % 8);
            track->vol = 0.5f + 0.01f * (float) i;
            track->pan = random.nextFloat() * 2.0f - 1.0f;
            track->sendA = random.nextFloat();

            for (int bar = 0; bar < 200; bar += 8)
            {
                zdaw::Clip clip;
                clip.start = bar;
                clip.len = 8;
                if (kind == zdaw::Track::audioKind)
                {
                    clip.file = folder.getChildFile ("loop " + juce::String (i) + ".wav").getFullPathName();
                    clip.gain = 0.9f;
                    clip.fit = true;
                }
                else
                {
                    clip.noteClip = true;
                    for (int n = 0; n < 20; ++n, ++notes)
                        clip.notes.push_back ({ n * 1.5 + random.nextDouble() * 0.01, 0.25 + random.nextDouble(),
                                                36 + random.nextInt (60), 40 + random.nextInt (88) });
                }
                track->clips.push_back (std::move (clip));
            }
        }

        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            engine.syncTrack (i);
        engine.rebuildTempo();
        std::printf ("project: %d tracks, %d notes, %d bars\n", (int) engine.tracks.size(), notes, engine.bars.load());
    }

    struct Times
    {
        double snapshot = 1.0e30, save = 1.0e30, parse = 1.0e30, build = 1.0e30, load = 1.0e30;
        int bytes = 0;
    };

    Times measure (zdaw::DawEngine& engine, const juce::File& file)
    {
        Times t;
        juce::String text;
        for (int run = 0; run < runs; ++run)
        {
            t.snapshot = std::min (t.snapshot, zbench::seconds ([&] { text = zdaw::ProjectXml::toText (*engine.toXml()); }));
            t.save = std::min (t.save, zbench::seconds ([&] { engine.save (file); }));
            t.parse = std::min (t.parse, zbench::seconds ([&] { zbench::sink = (float) (zdaw::ProjectXml::parse (text) != nullptr); }));
            const auto root = zdaw::ProjectXml::parse (text);
            t.build = std::min (t.build, zbench::seconds ([&] { engine.fromXml (*root); }));
            t.load = std::min (t.load, zbench::seconds ([&] { engine.load (file); }));
        }
        t.bytes = (int) file.getSize();
        return t;
    }

    void print (const char* what, double seconds, double baseline)
    {
        std::printf ("  %-44s %8.1f ms = %.3f of the 600 ms undo step (%.0fx the empty project)\n", what,
                     seconds * 1000.0, seconds / budgetSeconds, seconds / baseline);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();

    zdaw::DawEngine empty;
    const auto baseline = measure (empty, folder.getChildFile ("leeg.zavodaw"));

    zdaw::DawEngine engine;
    buildLargeProject (engine, folder);
    const auto large = measure (engine, folder.getChildFile ("groot.zavodaw"));

    std::printf ("file: %.2f MB\n", large.bytes / 1048576.0);
    print ("undo snapshot (toXml and text)", large.snapshot, baseline.snapshot);
    print ("save (toXml, text, write beside, move over)", large.save, baseline.save);
    print ("guarded parse of the text", large.parse, baseline.parse);
    print ("the model built and swapped in (fromXml)", large.build, baseline.build);
    print ("load (read, parse, fromXml)", large.load, baseline.load);

    folder.deleteRecursively();
    return 0;
}
