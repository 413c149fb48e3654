/*
 * Saves one small project and loads damaged copies of it into the same live engine, first as
 * changed text, then as changed bytes. Before each load the test keeps the engine's serialised
 * text; a refusal must leave that text as it was, and an acceptance goes through expectSane. An
 * accepted variant replaces the project, so the good file is loaded again before the next one, and
 * each variant starts from the same state.
 */
#include "tests/project/ProjectFixture.h"
#include "tests/support/Mutations.h"

#include <cmath>

// Saved projects fed as seeded malformed variants: no crash; a refused file changes nothing; an
// accepted one holds only finite values within the format's ranges and writes back to text that
// reads back to itself.
namespace
{
    // Keeps failure messages readable: a damaged project can be long, so only its first 80
    // characters are shown, in quotes.
    juce::String shortened (const juce::String& s) { return s.substring (0, 80).quoted(); }

    bool finite (double x) { return std::isfinite (x); }

    // A failing ASSERT returns from this function only, not from the test that called it, so the
    // caller goes on with its next step.
    void expectSane (const zdaw::DawEngine& e, const juce::String& what)
    {
        using zdaw::ProjectXml;
        // Comparisons with NaN are false, so a range check such as this one refuses NaN too and
        // needs no separate finite().
        ASSERT_TRUE (e.bpm.load() >= 40.0 && e.bpm.load() <= 300.0) << what;
        ASSERT_TRUE (e.bars.load() >= 8 && e.bars.load() <= 999) << what;
        // Only the distance from zero is bounded: a negative loop point passes, and the order of
        // the two is not checked.
        ASSERT_TRUE (std::abs (e.loopStart.load()) <= ProjectXml::maxBars && std::abs (e.loopEnd.load()) <= ProjectXml::maxBars) << what;
        for (float v : { e.revSize.load(), e.revDamp.load(), e.revReturn.load(), e.dlyFb.load(), e.dlyReturn.load(),
                         e.dlyTone.load(), e.scAmount.load(), e.scRelease.load(), e.masterGain.load() })
            ASSERT_TRUE (finite (v)) << what;
        ASSERT_TRUE (e.dlyNote.load() >= 0 && e.dlyNote.load() <= 4) << what;
        ASSERT_GE (e.scKey.load(), -1) << what;

        for (const auto& s : e.sections)
        {
            // A section may start before bar 0, down to -maxBars; a clip, checked further on, may
            // not.
            ASSERT_TRUE (s.len >= 1 && s.len <= ProjectXml::maxBars && std::abs (s.start) <= ProjectXml::maxBars) << what;
            ASSERT_TRUE (finite (s.bpm) && finite (s.bpmEnd)) << what;
        }

        ASSERT_LE ((int) e.tracks.size(), ProjectXml::maxTracks) << what;
        for (const auto& t : e.tracks)
        {
            for (float v : { t->vol.load(), t->pan.load(), t->sendA.load(), t->sendB.load() })
                ASSERT_TRUE (finite (v)) << what;
            ASSERT_TRUE (t->extCh.load() >= 0 && t->extCh.load() <= 16) << what;
            for (const auto& c : t->clips)
            {
                ASSERT_TRUE (c.start >= 0 && c.start <= ProjectXml::maxBars && c.len >= 1 && c.len <= ProjectXml::maxBars) << what;
                ASSERT_TRUE (c.slot >= 0 && c.slot <= 7) << what;
                ASSERT_TRUE (finite (c.gain) && finite (c.fadeIn) && finite (c.fadeOut) && finite (c.srcBpm) && finite (c.offset)) << what;
                // Both directions count: an active shape needs its base notes, and an inactive one
                // must not keep any.
                ASSERT_EQ (c.shape.isActive(), ! c.shapeBase.empty()) << what;
                // The base notes are held to the same limits as the notes themselves.
                for (const auto* list : { &c.notes, &c.shapeBase })
                    for (const auto& n : *list)
                        ASSERT_TRUE (finite (n.start) && finite (n.len) && n.len >= 0.01 && n.pitch >= 0 && n.pitch <= 127
                                     && n.vel >= 1 && n.vel <= 127) << what;
            }
        }
    }

    class ProjectMalformedInput : public ztest::ProjectTest
    {
    protected:
        // A small project of every track kind but the plug-in ones, with shapes and tempo sections.
        void buildSample()
        {
            engine.projectName = "Proef";
            // Section A has no tempo of its own (0.0), B has 140 and 160, so the sample holds both
            // cases.
            engine.sections.push_back ({ "A", 0, 8, 1, 0.0, 0.0 });
            engine.sections.push_back ({ "B", 8, 8, 2, 140.0, 160.0 });
            auto* drums = engine.addTrack (1, "DRUMS", 0);
            drums->clips.push_back (ztest::patternClip (0, 4, 3));
            auto* kick = engine.addTrack (3, "KICK", 1);
            auto clip = ztest::noteClip (0, 2, { note (0.0, 0.5, 36, 120), note (1.5, 0.25, 38, 90), note (2.0, 2.0, 41, 60) });
            // The shape is set and applied before push_back, because the track stores a copy:
            // later changes to this local would not reach it.
            clip.shape.on[2] = true;
            clip.shape.stars[2] = 5;
            clip.reshape (false);
            kick->clips.push_back (clip);
            kick->extCh = 3;
            kick->strip.eq = true;
            auto* audio = engine.addTrack (2, "AUDIO", 2);
            zdaw::Clip a;
            a.start = 1;
            a.file = "/geen/bestand.wav";
            a.fadeIn = 0.5;
            audio->clips.push_back (a);
            auto* orphan = engine.addTrack (4, "WEG", 3);
            // The plug-in and the insert exist only as stored XML, so the sample needs no
            // installed plug-in.
            orphan->missingPluginXml = foreignPlugin ("Plugin", "Old Synth");
            orphan->missingInserts.push_back (foreignPlugin ("Insert", "Old Reverb"));
            // Clips and sections were put straight into the engine's lists, so the tracks are
            // synced and the tempo rebuilt once everything is in place.
            for (int i = 0; i < (int) engine.tracks.size(); ++i)
                engine.syncTrack (i);
            engine.rebuildTempo();
        }
    };
}

TEST_F (ProjectMalformedInput, MutatedProjectsLoadSaneOrChangeNothing)
{
    buildSample();
    const auto file = tempHome.home().getChildFile ("proef.zavodaw");
    // Saving must also set engine.projectFile to this path: the refusal check below compares with
    // it, possibly before any reload.
    ASSERT_TRUE (engine.save (file));
    const auto sample = file.loadFileAsString();
    // Variants go to a file of their own, so the good one stays intact for reloading.
    const auto target = tempHome.home().getChildFile ("kapot.zavodaw");

    int accepted = 0;
    for (const auto& damaged : ztest::Mutations::ofText (sample, 61, 200))
    {
        const auto before = text (engine);
        ASSERT_TRUE (target.replaceWithText (damaged));
        if (! engine.load (target))
        {
            ASSERT_EQ (text (engine), before) << shortened (damaged);
            // A refused load must not move the project to the damaged file either, or a later save
            // could go there.
            ASSERT_EQ (engine.projectFile, file) << shortened (damaged);
            continue;
        }

        ++accepted;
        expectSane (engine, shortened (damaged));
        const auto written = text (engine);
        // A fresh engine, so that nothing still held by the first one can hide a value lost in the
        // text.
        zdaw::DawEngine again;
        ASSERT_TRUE (again.fromXml (*zdaw::ProjectXml::parse (written))) << shortened (damaged);
        // Compared with what was written, not with the damaged text, which may differ from it even
        // when accepted.
        ASSERT_EQ (text (again), written) << shortened (damaged);

        // Back to the good file for the next variant.
        ASSERT_TRUE (engine.load (file));
    }
    EXPECT_GT (accepted, 50);   // the mutations reach the reader, not only the parser

    // The byte count leaves out the terminating zero, so only the text itself is mutated.
    for (const auto& bytes : ztest::Mutations::ofBytes (juce::MemoryBlock (sample.toRawUTF8(), sample.getNumBytesAsUTF8()), 62, 100))
    {
        const auto before = text (engine);
        // Written as raw bytes, since a mutated block need not be valid UTF-8 any more.
        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
        if (engine.load (target))
        {
            expectSane (engine, "binary");
            // Needed only after an acceptance; a refusal has left the good project in place.
            ASSERT_TRUE (engine.load (file));
        }
        else
        {
            ASSERT_EQ (text (engine), before);
        }
    }
}
