/*
 * Runs the template functions on engines built in memory and reads the outcome back from the
 * tracks, the files on disk or the XML. The style lookups come first, then the shaping of tracks
 * already in an engine, then saving and loading. The saving test is a chain: each save depends on
 * the files left by the saves before it, and two fresh engines load the first two files to compare
 * them with the source engine. The last test covers a save that must fail without leaving anything
 * behind.
 */
#include "engine/DawEngine.h"
#include "project/ProjectXml.h"
#include "project/Templates.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using TemplatesTest = ztest::TempHomeTest;
namespace templates = zdaw::templates;

TEST_F (TemplatesTest, TheElevenStylesTheirRumbleAndTheirProjectNames)
{
    // The size and both ends are pinned, so a style added, dropped or moved at either end shows up
    // here.
    const auto& styles = templates::builtInStyles();
    ASSERT_EQ (styles.size(), 11);
    EXPECT_EQ (styles[0], "UPTEMPO");
    EXPECT_EQ (styles[10], "HARD TRANCE");
    // "TECHNO" is on while "ACID TECHNO" is off, so the whole style name has to decide; a search
    // for "TECHNO" inside the name would get the acid style wrong.
    const std::pair<const char*, bool> rumble[] = { { "HARDTECHNO", true },  { "TECHNO", true },  { "ACID TECHNO", false },
                                                    { "SCHRANZ", false },    { "UPTEMPO", false } };
    for (const auto& [style, on] : rumble)
        EXPECT_EQ (templates::rumbleFor (style), on) << style;
    // The style goes in lower case between "Nieuw " and " project".
    EXPECT_EQ (templates::projectNameFor ("ACID TECHNO"), "Nieuw acid techno project");
}

// The melodic tracks lose their notes (clips, lengths and source notes stay) and get the 150 Hz
// row; kick and drum tracks get their rows; a melodic name on a drum track gets both, kind last.
TEST_F (TemplatesTest, ShapingEmptiesTheMelodicPartsAndSetsTheEqRows)
{
    zdaw::DawEngine e;
    e.clear();
    // Notes and shapeBase start out equal with two notes each, so emptying the one and keeping the
    // other can be told apart afterwards.
    auto noteClip = [] (int start, int len) {
        zdaw::Clip c;
        c.start = start;
        c.len = len;
        c.noteClip = true;
        c.notes = { { 0.0, 1.0, 60, 100 }, { 2.0, 1.0, 62, 100 } };
        c.shapeBase = c.notes;
        return c;
    };
    // The returned pointers are used after more tracks are added, so a track has to keep its
    // address while the list grows.
    auto* acid = e.addTrack (0, "ACID 1", 0);
    acid->clips = { noteClip (8, 8), noteClip (24, 4) };
    auto* bas = e.addTrack (0, "BAS", 1);
    bas->clips = { noteClip (0, 4) };
    // A value off the usual 1000 Hz shows that the melodic row leaves midHz alone: it must still
    // be 777 after shaping.
    bas->strip.midHz = 777.0f;
    auto* lead = e.addTrack (0, "Lead 2", 2);   // not upper case: not melodic
    lead->clips = { noteClip (0, 4) };
    auto* kick = e.addTrack (3, "KICK", 3);
    // The name makes this one melodic and the kind makes it a drum track: its notes go, and the
    // low cut ends at 300 Hz because the drum row is set after the 150 Hz one.
    auto* drums = e.addTrack (1, "FX DRUMS", 4);
    drums->clips = { noteClip (0, 2) };

    templates::shapeTracks (e);

    // An assert, since the lines below index the second clip.
    ASSERT_EQ (acid->clips.size(), 2u);
    EXPECT_EQ (acid->clips[1].start, 24);
    EXPECT_EQ (acid->clips[1].len, 4);
    for (const auto& c : acid->clips)
    {
        EXPECT_TRUE (c.notes.empty());
        EXPECT_EQ (c.shapeBase.size(), 2u);
    }
    EXPECT_EQ (lead->clips[0].notes.size(), 2u);
    EXPECT_FALSE (lead->strip.eq.load());

    struct Row
    {
        zdaw::Track* track;
        float lowCut, low, mid, midHz, high;
    };
    const Row rows[] = { { acid, 150.0f, 0.0f, 0.0f, 1000.0f, 0.0f },
                         { bas, 150.0f, 0.0f, 0.0f, 777.0f, 0.0f },
                         { kick, 30.0f, 2.0f, -2.0f, 400.0f, 0.0f },
                         { drums, 300.0f, 0.0f, 0.0f, 1000.0f, 2.5f } };
    for (const auto& r : rows)
    {
        // All four rows share the same check lines, so the track's name is added to a failure
        // message to tell them apart.
        SCOPED_TRACE (r.track->name);
        EXPECT_TRUE (r.track->strip.eq.load());
        EXPECT_FLOAT_EQ (r.track->strip.lowCut.load(), r.lowCut);
        EXPECT_FLOAT_EQ (r.track->strip.low.load(), r.low);
        EXPECT_FLOAT_EQ (r.track->strip.mid.load(), r.mid);
        EXPECT_FLOAT_EQ (r.track->strip.midHz.load(), r.midHz);
        EXPECT_FLOAT_EQ (r.track->strip.high.load(), r.high);
    }
    EXPECT_TRUE (drums->clips[0].notes.empty());
}

// Saved "zonder clips" the tracks, sounds and sections come back without a clip; "met clips"
// keeps them. One name twice gives the plain file and then " x02"; an empty name "Mijn sjabloon";
// nothing is ever written over an existing template.
TEST_F (TemplatesTest, SavingNamesNeverReplacesAndLeavesTheClipsOutWhenAsked)
{
    zdaw::DawEngine e;
    e.newDefaultProject();
    // Asking for the folder must not create it; the first save has to.
    const auto folder = templates::folder();
    EXPECT_FALSE (folder.exists());

    juce::File first, second, empty, withClips;
    // The fourth argument says whether clips are kept. The spaces around the name are trimmed, so
    // this save and the next ask for the same file.
    ASSERT_TRUE (templates::save (e, folder, "  Mijn acid  ", false, first));
    ASSERT_TRUE (templates::save (e, folder, "Mijn acid", true, second));
    ASSERT_TRUE (templates::save (e, folder, "   ", false, empty));
    EXPECT_EQ (first, folder.getChildFile ("Mijn acid.zavodaw"));
    EXPECT_EQ (second, folder.getChildFile ("Mijn acid x02.zavodaw"));
    EXPECT_EQ (empty, folder.getChildFile ("Mijn sjabloon.zavodaw"));
    // Only the free name is worked out here, no file is made: the plain name and x02 are taken, so
    // x03 comes next.
    EXPECT_EQ (templates::freeFile (folder, "Mijn acid"), folder.getChildFile ("Mijn acid x03.zavodaw"));
    EXPECT_EQ (templates::nameFor ("a/b:c"), juce::File::createLegalFileName ("a/b:c"));

    // The text is kept to prove that a further save under the same name leaves the first file as
    // it was.
    const auto before = first.loadFileAsString();
    ASSERT_TRUE (templates::save (e, folder, "Mijn acid", false, withClips));
    EXPECT_EQ (first.loadFileAsString(), before);
    EXPECT_EQ (templates::list (folder).size(), 4);

    zdaw::DawEngine bare, full;
    ASSERT_TRUE (bare.load (first));
    ASSERT_TRUE (full.load (second));
    // The loops below index three tracks, so a wrong count stops the test here.
    ASSERT_EQ (bare.tracks.size(), 3u);
    EXPECT_EQ (bare.sections.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (bare.tracks[i]->name, e.tracks[i]->name);
        EXPECT_TRUE (bare.tracks[i]->clips.empty());
        EXPECT_EQ (full.tracks[i]->clips.size(), e.tracks[i]->clips.size());
    }
    // The sounds come back: each instrument's program and pattern slots.
    const auto saved = e.toXml(), reread = bare.toXml();
    // Steps to the given Track element, counting from 0, and joins two attributes of the
    // instrument's state. A missing element gives an empty string instead of a crash.
    auto sound = [] (const juce::XmlElement& root, int track) {
        auto* t = root.getChildByName ("Track");
        for (int i = 0; i < track && t != nullptr; ++i)
            t = t->getNextElementWithTagName ("Track");
        auto* vst = t != nullptr ? t->getChildByName ("ZavoVST") : nullptr;
        auto* state = vst != nullptr ? vst->getFirstChildElement() : nullptr;
        return state != nullptr ? state->getStringAttribute ("presetName") + "|" + state->getStringAttribute ("seqSlots")
                                : juce::String();
    };
    for (int i = 0; i < 3; ++i)
    {
        // Without this check two missing states would compare as equal empty strings and pass.
        EXPECT_TRUE (sound (*saved, i).isNotEmpty());
        EXPECT_EQ (sound (*reread, i), sound (*saved, i)) << i;
    }
    EXPECT_TRUE (sound (*reread, 0).startsWith ("Squelch Machine|"));
    EXPECT_FLOAT_EQ (bare.tracks[1]->vol.load(), 0.6f);
    // The project itself is untouched.
    EXPECT_EQ (e.tracks[0]->clips.size(), 4u);
    // Saving a template must not turn it into the file of the open project.
    EXPECT_EQ (e.projectFile, juce::File());
}

// A folder that cannot be made (a file stands in its place) is a failure, not a template.
TEST_F (TemplatesTest, AFolderThatCannotBeMadeFails)
{
    zdaw::DawEngine e;
    e.newDefaultProject();
    const auto blocker = tempHome.home().getChildFile ("Sjablonen");
    // A plain file at the folder's path makes creating the directory fail.
    ASSERT_TRUE (blocker.replaceWithText ("geen map"));
    juce::File written;
    EXPECT_FALSE (templates::save (e, blocker, "x", false, written));
    // On failure the output argument keeps its empty value, and the file in the way keeps its
    // text.
    EXPECT_EQ (written, juce::File());
    EXPECT_EQ (blocker.loadFileAsString(), "geen map");
}
