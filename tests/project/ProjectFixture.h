/*
 * Builds the largest project the tests can save and load, and supplies the small helpers for it. A
 * test first has the two plug-ins copied and scanned into an engine, then fills that same engine,
 * because the plug-in track and the insert are looked up in its known list. Settings and clips are
 * written straight into the engine's fields, with the tracks synced and the tempo rebuilt at the
 * end. The helpers take the engine as a parameter, so they also work on one other than the
 * fixture's own.
 */
#pragma once

#include "engine/DawEngine.h"
#include "project/ProjectXml.h"
#include "tests/engine/TestClips.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/TempHome.h"

namespace ztest
{
    // Engines under a temporary HOME, with the gain and synth test plug-ins scanned, and a
    // project that uses every element of the file.
    class ProjectTest : public TempHomeTest
    {
    protected:
        juce::File pluginFolder() const { return tempHome.home().getChildFile ("vst3"); }

        // Copies and scans the two test plug-ins into the engine's known list (and plugins.xml).
        void scanTestPlugins (zdaw::DawEngine& e)
        {
            TestPlugins::copyInto (TestPlugins::gain(), pluginFolder());
            TestPlugins::copyInto (TestPlugins::synth(), pluginFolder());
            // The expected count of 2 holds only while the folder contains just these two copies.
            // A failed ASSERT leaves this helper, not the test that called it.
            ASSERT_EQ (e.scanPlugins (nullptr, { pluginFolder().getFullPathName() }), 2);
        }

        juce::PluginDescription known (const zdaw::DawEngine& e, const juce::String& name) const
        {
            for (const auto& d : e.knownPlugins.getTypes())
                if (d.name == name)
                    return d;
            // ASSERT_* needs a function returning void, so the failure is recorded with
            // ADD_FAILURE and an empty description goes back to the caller.
            ADD_FAILURE() << "not scanned: " << name;
            return {};
        }

        static juce::String text (const zdaw::DawEngine& e) { return zdaw::ProjectXml::toText (*e.toXml()); }

        static zdaw::Note note (double s, double l, int p, int v) { return { s, l, p, v }; }

        // A stored plug-in element as another machine would have written it: the description of
        // a plug-in this machine does not have, with some state.
        static std::unique_ptr<juce::XmlElement> foreignPlugin (const char* tag, const juce::String& name)
        {
            juce::PluginDescription d;
            d.name = name;
            d.pluginFormatName = "VST3";
            d.fileOrIdentifier = "C:\\Program Files\\Common Files\\VST3\\" + name + ".vst3";
            d.manufacturerName = "Elders";
            d.uniqueId = 1234;
            auto e = std::make_unique<juce::XmlElement> (tag);
            // The length is given because of the zero byte in the middle: 7 counts a, b, c, the
            // zero, d, e and f, and leaves out the literal's own terminator.
            e->setAttribute ("state", juce::MemoryBlock ("abc\0def", 7).toBase64Encoding());
            // The parent element takes ownership of the child, hence the release.
            e->addChildElement (d.createXml().release());
            // An element outside the description, which shows whether the stored XML is kept
            // whole.
            e->createNewChildElement ("Extra")->setAttribute ("keep", "exactly");
            return e;
        }

        // Every kind of track, section, clip, note and shape, the kick, the strip, a loaded and a
        // missing insert, a loaded and a missing plug-in instrument, and instrument states.
        void buildFullProject (zdaw::DawEngine& e)
        {
            // Quotes, an ampersand and angle brackets have to be escaped in XML.
            e.projectName = "Volledig \"project\" & <meer>";
            e.bpm = 128.5;
            e.baseBpm = 128.5;   // as a load leaves it: the tempo outside the tempo sections
            e.bars = 96;
            e.loop = true;
            e.loopStart = 4;
            e.loopEnd = 12;
            e.revSize = 0.55f;
            e.dlyNote = 3;
            e.scKey = 1;
            e.scRelease = 90.0f;
            e.masterGain = 0.9f;

            // The sections join up: 0 + 8 = 8, 8 + 16 = 24, and the last ends at 32, within the 96
            // bars. Their last two values cover both zero, both set and only the first set.
            e.sections.push_back ({ "Intro", 0, 8, 2, 0.0, 0.0 });
            e.sections.push_back ({ "Opbouw", 8, 16, 5, 140.0, 170.0 });
            e.sections.push_back ({ "Drop", 24, 8, 1, 170.0, 0.0 });

            // Added first to an engine without tracks, this one gets index 0, which the insert
            // steps further down rely on.
            auto* synth = e.addTrack (0, "SYNTH", 3);
            synth->vol = 0.65f;
            synth->pan = -0.25f;
            synth->sendA = 0.3f;
            synth->extCh = 5;
            synth->instrument->slots.selectSeqSlot (2);
            synth->clips.push_back (patternClip (0, 4, 2));
            zdaw::Clip melody;
            melody.start = 4;
            melody.len = 2;
            melody.noteClip = true;
            // 1.0 / 3.0 has no finite decimal form, so text that drops digits reads back as a
            // different start.
            melody.notes = { note (0.0, 1.0, 60, 100), note (1.0 / 3.0, 0.1, 67, 90), note (4.5, 2.0, 64, 70) };
            melody.shape.on[0] = true;
            melody.shape.stars[0] = 4;
            melody.shape.on[2] = true;
            melody.shape.stars[2] = 5;
            // Reshaping comes after the notes and shape are set, and before push_back, which
            // stores a copy that later changes to melody would not reach.
            melody.reshape (false);
            synth->clips.push_back (melody);

            auto* drums = e.addTrack (1, "DRUMS", 0);
            drums->mute = true;
            drums->duck = true;
            drums->clips.push_back (patternClip (0, 8, 7));
            drums->strip.eq = true;
            drums->strip.low = 2.5f;

            auto* audio = e.addTrack (2, "LOOP", 6);
            zdaw::Clip a;
            a.start = 2;
            a.len = 3;
            a.file = tempHome.home().getChildFile ("geen bestand.wav").getFullPathName();
            a.gain = 0.7f;
            a.loop = true;
            a.fit = true;
            a.offset = 1.25;
            a.fadeIn = 0.5;
            a.fadeOut = 1.5;
            a.srcBpm = 174.0;
            audio->clips.push_back (a);
            audio->solo = true;
            audio->sendB = 0.45f;

            auto* kick = e.addTrack (3, "KICK", 1);
            kick->kick->params = zdaw::KickParams::fromPreset ("GABBER");
            // Set after the preset, since assigning the preset replaces all the params.
            kick->kick->params.rumble = 0.4f;
            kick->clips.push_back (noteClip (0, 1, { note (0.0, 0.5, 36, 127), note (1.0, 0.5, 36, 110) }));
            kick->strip.comp = true;

            juce::String error;
            auto* plugged = e.addPluginTrack (known (e, "ZTest Multi-Out Synth"), error);
            ASSERT_NE (plugged, nullptr) << error;
            plugged->clips.push_back (noteClip (0, 2, { note (0.25, 0.5, 72, 64) }));

            ASSERT_TRUE (e.addInsert (0, known (e, "ZTest Gain"), error)) << error;
            e.tracks[0]->missingInserts.push_back (foreignPlugin ("Insert", "Old Reverb"));

            auto* orphan = e.addTrack (4, "WEG", 4);
            orphan->missingPluginXml = foreignPlugin ("Plugin", "Old Synth");
            orphan->pluginName = "Old Synth";

            auto* video = e.addTrack (5, "VIDEO", 7);
            zdaw::Clip v;
            v.start = 1;
            v.file = "/films/clip.mp4";
            video->clips.push_back (v);

            // Runs after the last track is added; a track added below this loop would be missed.
            for (int i = 0; i < (int) e.tracks.size(); ++i)
                e.syncTrack (i);
            e.rebuildTempo();
        }

        // The base class is constructed before this member and destroyed after it.
        zdaw::DawEngine engine;
    };
}
