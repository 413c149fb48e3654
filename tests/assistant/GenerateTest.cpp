/*
 * Composes whole songs with AIGenerator::generate and compares sections, tracks, clips, notes,
 * sounds and mix values with expected ones. A request (AISpec) and an optional JSON plan go in,
 * and the result lands in a DawEngine whose earlier song is replaced, so most tests reuse one
 * engine for several songs and look up tracks again after each. Where exact notes matter, they are
 * compared with KickPatterns, with a second engine composed without the feature under test, or
 * with another part of the same clip. The structure test goes the other way and reads rhythms back
 * out of a project. The taste memory lives outside the engines and is emptied before each test,
 * since it can steer the composing.
 */
#include "assistant/core/AIGenerator.h"
#include "editors/core/KickPatterns.h"
#include "engine/DawEngine.h"
#include "project/ProjectXml.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using zdaw::AIGenerator;
using zdaw::AISpec;
using zdaw::Clip;
using zdaw::Note;
using zdaw::Track;

namespace
{
    // Text that does not parse gives a void var, the same value as the {} passed for no plan. A
    // typing error in a plan literal therefore does not stop here but composes as if there were no
    // plan.
    juce::var json (const char* text)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (text));
    }

    // (start, len) of every clip of a track.
    std::vector<std::pair<int, int>> clipSpans (const Track& track)
    {
        // The clips keep their order in the track, so comparing two lists also checks the order in
        // which the clips were added.
        std::vector<std::pair<int, int>> spans;
        for (const auto& clip : track.clips)
            spans.push_back ({ clip.start, clip.len });
        return spans;
    }

    std::vector<std::pair<juce::String, int>> sectionList (const zdaw::DawEngine& engine)
    {
        // Holds names and lengths in bars only; where starts matter they are checked apart from
        // this.
        std::vector<std::pair<juce::String, int>> out;
        for (const auto& s : engine.sections)
            out.push_back ({ s.name, s.len });
        return out;
    }

    // For instrument tracks only: instrument is used without a null check, so a kick or drum track
    // must not be passed. The track is not const because JUCE's program getters are not.
    juce::String programOf (Track& track)
    {
        return track.instrument->getProgramName (track.instrument->getCurrentProgram());
    }

    // Compares position by position and with exact doubles, so the same notes in another order
    // count as different. That suits notes that come out of the same arithmetic; a value reached
    // by another route could differ in its last bits.
    bool sameNotes (const std::vector<Note>& a, const std::vector<Note>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].start != b[i].start || a[i].len != b[i].len || a[i].pitch != b[i].pitch || a[i].vel != b[i].vel)
                return false;
        return true;
    }

    // Compares start, length and notes of the clips; name, sound, mix values, gain and note shape
    // play no part. The size check comes first, as the loop indexes both tracks with one counter.
    bool sameClips (const Track& a, const Track& b)
    {
        if (a.clips.size() != b.clips.size())
            return false;
        for (size_t i = 0; i < a.clips.size(); ++i)
            if (a.clips[i].start != b.clips[i].start || a.clips[i].len != b.clips[i].len || ! sameNotes (a.clips[i].notes, b.clips[i].notes))
                return false;
        return true;
    }

    // A kick rhythm as a clip of that many bars holds it: notes cut at the clip end.
    std::vector<Note> kickClipNotes (int type, int bars)
    {
        auto notes = zdaw::KickPatterns::pattern (type, bars);
        // Four beats to a bar: in a clip of 4 bars a note at beat 15.9 with length 0.25 would end
        // at 16.15 and is cut to 0.1. Starts are left alone, so the pattern must already begin its
        // notes inside the clip.
        for (auto& n : notes)
            n.len = std::min (n.len, bars * 4.0 - n.start);
        return notes;
    }

    // Returns the first track with exactly this name, or nullptr. The engine keeps ownership, and
    // generate replaces the track list, so a pointer must be looked up again after each song.
    Track* trackNamed (zdaw::DawEngine& engine, const juce::String& name)
    {
        for (auto& t : engine.tracks)
            if (t->name == name)
                return t.get();
        return nullptr;
    }

    // GoogleTest builds a new fixture for each test, so engine starts fresh there, but it is
    // shared by the songs inside one test. aiMemory() is not a member and would carry its contents
    // from one test to the next, which is why SetUp clears it.
    class Generate : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            // Every case starts from an empty taste memory.
            zdaw::aiMemory().structs.clear();
        }

        // One string for the whole saved project lets two engines be compared in a single check.
        // It sees just what toXml writes, so playback state that is not saved would not show.
        juce::String projectText (zdaw::DawEngine& e)
        {
            return zdaw::ProjectXml::toText (*e.toXml());
        }

        zdaw::DawEngine engine;
    };
}

TEST_F (Generate, TheDefaultRequestsSong)
{
    // Something to wipe: the song replaces it whole.
    engine.addTrack (2, "OUD", 3);
    // The old section carries numbers of its own, 4 bars and 170.0, so anything left of it would
    // break the section list or the tempo checks below.
    engine.sections.push_back ({ "OUD", 0, 4, 2, 170.0, 0.0 });
    engine.projectFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("oud.zavodaw");
    // Loop and position are moved off their resting values, so the checks for false and 0.0 below
    // prove that generate resets them.
    engine.loop.store (true);
    engine.position.store (33.0);

    const AISpec spec;
    AIGenerator::generate (engine, spec, {});

    // Only the ending is compared, because the rest of a generated title is drawn from the seed;
    // the style stands there in lower case.
    EXPECT_TRUE (engine.projectName.endsWith (" (uptempo)")) << engine.projectName;
    EXPECT_EQ (engine.projectFile, juce::File());
    EXPECT_EQ (engine.bpm.load(), 205.0);
    EXPECT_FALSE (engine.loop.load());
    EXPECT_EQ (engine.position.load(), 0.0);
    EXPECT_FLOAT_EQ (engine.scAmount.load(), 0.87f);
    EXPECT_FLOAT_EQ (engine.revSize.load(), 0.85f);
    EXPECT_EQ (engine.tempoCount.load(), 0);
    EXPECT_EQ (engine.baseBpm.load(), 205.0);

    // Sections: the default layout of 96 bars, back to back, coloured by name, no tempo of their own.
    const std::vector<std::pair<juce::String, int>> layout {
        { "INTRO", 12 }, { "BUILD", 8 }, { "DROP", 24 }, { "BREAK", 12 }, { "BUILD 2", 8 }, { "DROP 2", 24 }, { "OUTRO", 8 }
    };
    // The lengths add up to the requested 96 bars: 12 + 8 + 24 + 12 + 8 + 24 + 8.
    EXPECT_EQ (sectionList (engine), layout);
    // Both builds share colour 5, but DROP has 1 and DROP 2 has 4, so the number in a section's
    // name matters here.
    const int colours[] = { 0, 5, 1, 3, 5, 4, 6 };
    int bar = 0;
    for (size_t i = 0; i < engine.sections.size(); ++i)
    {
        // bar is the sum of the lengths so far, so a gap or an overlap between sections fails
        // here, for example BREAK at 12 + 8 + 24 = 44.
        EXPECT_EQ (engine.sections[i].start, bar);
        EXPECT_EQ (engine.sections[i].colour, colours[i]);
        EXPECT_EQ (engine.sections[i].bpm, 0.0);
        EXPECT_EQ (engine.sections[i].bpmEnd, 0.0);
        bar += engine.sections[i].len;
    }

    // Tracks in order with kinds and colours.
    ASSERT_EQ (engine.tracks.size(), 4u);
    // Name, kind and colour. Kind 3 is the kick, 1 the drums and 0 an instrument track; the order
    // is also the order of the tracks in the engine.
    const std::vector<std::tuple<juce::String, int, int>> tracks {
        { "ZAVOKICK", 3, 7 }, { "DRUMS", 1, 2 }, { "ACID", 0, 0 }, { "LEAD", 0, 1 }
    };
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        EXPECT_EQ (engine.tracks[i]->name, std::get<0> (tracks[i]));
        EXPECT_EQ (engine.tracks[i]->kind, std::get<1> (tracks[i]));
        EXPECT_EQ (engine.tracks[i]->colour, std::get<2> (tracks[i]));
    }
    // These references hold for the rest of this test because no second song is generated into the
    // engine.
    auto& kick = *engine.tracks[0];
    auto& drums = *engine.tracks[1];
    auto& acid = *engine.tracks[2];
    auto& lead = *engine.tracks[3];

    // Clips: the kick in every section but the break, drums everywhere, the acid in builds,
    // drops and (energy 4) the outro, the lead in the break and the second drop.
    const std::vector<std::pair<int, int>> kickSpans { { 0, 12 }, { 12, 8 }, { 20, 24 }, { 56, 8 }, { 64, 24 }, { 88, 8 } };
    // The jump from bar 44 to 56 is the break. The kick therefore has six clips for seven
    // sections, and the rhythm list further down goes by clip, not by section.
    EXPECT_EQ (clipSpans (kick), kickSpans);
    const std::vector<std::pair<int, int>> drumSpans { { 0, 12 }, { 12, 8 }, { 20, 24 }, { 44, 12 }, { 56, 8 }, { 64, 24 }, { 88, 8 } };
    EXPECT_EQ (clipSpans (drums), drumSpans);
    const std::vector<std::pair<int, int>> acidSpans { { 12, 8 }, { 20, 24 }, { 56, 8 }, { 64, 24 }, { 88, 8 } };
    EXPECT_EQ (clipSpans (acid), acidSpans);
    const std::vector<std::pair<int, int>> leadSpans { { 44, 12 }, { 64, 24 } };
    EXPECT_EQ (clipSpans (lead), leadSpans);

    // The kick rhythms: four to the floor (energy 4), the build run, the uptempo gallop.
    const int kickTypes[] = { 1, 6, 3, 6, 3, 1 };
    // Clip by clip this is 1 for the intro, 6 for both builds, 3 for both drops and 1 for the
    // outro.
    for (size_t i = 0; i < kick.clips.size(); ++i)
    {
        EXPECT_TRUE (kick.clips[i].noteClip);
        EXPECT_TRUE (sameNotes (kick.clips[i].notes, kickClipNotes (kickTypes[i], kick.clips[i].len))) << i;
    }
    for (auto* t : { &kick, &drums, &acid, &lead })
        for (const auto& clip : t->clips)
        {
            EXPECT_TRUE (clip.noteClip);
            EXPECT_FALSE (clip.notes.empty());
            // The default request has no active note shape, so a clip keeps no separate unshaped
            // notes either.
            EXPECT_FALSE (clip.shape.isActive());
            EXPECT_TRUE (clip.shapeBase.empty());
            EXPECT_EQ (clip.gain, 1.0f);
            EXPECT_TRUE (clip.file.isEmpty());
            for (const auto& n : clip.notes)
            {
                EXPECT_GE (n.start, 0.0);
                EXPECT_LT (n.start, clip.len * 4.0);
                // The sum of two doubles can land a hair past the end, hence the 1e-9. The start
                // gets no such slack: a note at the very end would belong to the next clip.
                EXPECT_LE (n.start + n.len, clip.len * 4.0 + 1e-9);
                // In MIDI a note-on with velocity 0 means note off, so 1 is the lowest value that
                // still sounds.
                EXPECT_GE (n.vel, 1);
                EXPECT_LE (n.vel, 127);
            }
        }

    // Sounds.
    const auto preset = AIGenerator::kickParams (spec, 0);
    EXPECT_EQ (kick.kick->params.preset, "UPTEMPO");
    // The request raises the preset's drive by 0.06, held to the range 0 to 1, so a preset above
    // 0.94 would end at 1.
    EXPECT_FLOAT_EQ (kick.kick->params.drive, juce::jlimit (0.0f, 1.0f, zdaw::KickParams::fromPreset ("UPTEMPO").drive + 0.06f));
    EXPECT_EQ (kick.kick->params.pe, 50.0f);
    EXPECT_EQ (kick.kick->params.crunch, preset.crunch);
    EXPECT_EQ (programOf (acid), "Uptempo Acid Drill");
    EXPECT_EQ (programOf (lead), "Distorted Melody Lead");
    // getValue gives JUCE's normalised value from 0 to 1, so 0.0 is the low end of the parameter
    // whatever its own range is.
    for (auto* t : { &acid, &lead })
        EXPECT_EQ (t->instrument->apvts.getParameter ("play_mode")->getValue(), 0.0f);

    // Mix values.
    EXPECT_FLOAT_EQ (kick.vol.load(), 0.8f);
    EXPECT_FALSE (kick.duck.load());
    EXPECT_FLOAT_EQ (drums.vol.load(), 0.7f);
    EXPECT_FLOAT_EQ (drums.pan.load(), 0.0f);
    EXPECT_FLOAT_EQ (acid.vol.load(), 0.75f);
    EXPECT_TRUE (acid.duck.load());
    EXPECT_FLOAT_EQ (acid.sendA.load(), 0.0f);
    EXPECT_FLOAT_EQ (acid.sendB.load(), 0.18f);
    EXPECT_FLOAT_EQ (lead.vol.load(), 0.48f);
    EXPECT_TRUE (lead.duck.load());
    EXPECT_FLOAT_EQ (lead.sendA.load(), 0.3f);
    EXPECT_FLOAT_EQ (lead.sendB.load(), 0.18f);

    // Every track's play list is published.
    for (auto& t : engine.tracks)
        EXPECT_FALSE (t->playNotes.empty()) << t->name;
}

TEST_F (Generate, SameRequestGivesTheSameProjectAndTheWholeTempoSeedsIt)
{
    AISpec spec;
    spec.style = "HARDTECHNO";   // a rolling bass line that draws
    spec.bpm = 150.0;
    spec.bassTracks = 2;
    spec.padTracks = 2;
    spec.fxTracks = 2;
    spec.acidTracks = 2;
    // The extra tracks and the high complexity bring more of the drawing parts into the comparison
    // than the default request would.
    spec.complexity = 5;

    zdaw::DawEngine other;
    AIGenerator::generate (engine, spec, {});
    AIGenerator::generate (other, spec, {});
    // Kept as the reference for the next steps; engine itself is not composed again in this test.
    const auto text = projectText (engine);
    EXPECT_EQ (text, projectText (other));

    // 150.9 seeds as 150: the same song at another tempo.
    spec.bpm = 150.9;
    AIGenerator::generate (other, spec, {});
    EXPECT_EQ (other.bpm.load(), 150.9);
    // Setting the tempo back removes the one difference that is expected, so the rest of the text
    // must match to the letter.
    other.bpm.store (150.0);
    EXPECT_EQ (projectText (other), text);

    // 151 changes every part but the pads.
    spec.bpm = 151.0;
    AIGenerator::generate (other, spec, {});
    ASSERT_EQ (other.tracks.size(), engine.tracks.size());
    for (size_t i = 0; i < engine.tracks.size(); ++i)
    {
        const auto& name = engine.tracks[i]->name;
        // The two flags are compared with each other, so the check works both ways: pads, effects
        // and the kick must stay the same, and each other track must change.
        const bool same = sameClips (*engine.tracks[i], *other.tracks[i]);
        // Pads have their own source; effects and the kick (empty memory) draw nothing.
        const bool unseeded = name.startsWith ("PAD") || name.startsWith ("FX") || name == "ZAVOKICK";
        EXPECT_EQ (same, unseeded) << name;
    }
    // The title is drawn from the seed as well, so it moves with the whole tempo.
    EXPECT_NE (other.projectName, engine.projectName);
}

// Feeds plans with missing, malformed and extreme values and checks for each one which parts are
// taken and which fall back to the request.
TEST_F (Generate, PlanFallbacks)
{
    AISpec spec;
    spec.bpm = 180.0;
    struct Case
    {
        const char* plan;
        double bpm;
        std::vector<std::pair<juce::String, int>> sections;   // empty: the default layout
        const char* title;                                    // nullptr: a generated title
    };
    // The tempo bounds are exclusive: 40 and 1000 fall back to the request's 180, while 41 and 999
    // are taken. Bars are held to 4 to 64, so 2 becomes 4 and 100 becomes 64; 9.9 loses its
    // fraction, the text "12" counts as 12, and a missing value gives 4. An entry that is no
    // object, such as the bare 7, still takes a place as a nameless section of 4 bars. Names come
    // out in upper case.
    const std::vector<Case> cases {
        { "[1, 2]", 180.0, {}, nullptr },
        { "\"plan\"", 180.0, {}, nullptr },
        { "{}", 180.0, {}, nullptr },
        { "{\"bpm\": 40}", 180.0, {}, nullptr },
        { "{\"bpm\": 41}", 41.0, {}, nullptr },
        { "{\"bpm\": 300}", 300.0, {}, nullptr },
        { "{\"bpm\": 400}", 400.0, {}, nullptr },
        { "{\"bpm\": 999}", 999.0, {}, nullptr },
        { "{\"bpm\": 1000}", 180.0, {}, nullptr },
        { "{\"bpm\": 1e999}", 180.0, {}, nullptr },
        { "{\"bpm\": -1e999}", 180.0, {}, nullptr },
        { "{\"bpm\": \"fast\"}", 180.0, {}, nullptr },
        { "{\"bpm\": null}", 180.0, {}, nullptr },
        { "{\"title\": \"\"}", 180.0, {}, nullptr },
        { "{\"title\": \"Nachtwerk\", \"bpm\": 160.5}", 160.5, {}, "Nachtwerk" },
        { "{\"sections\": []}", 180.0, {}, nullptr },
        { "{\"sections\": \"INTRO\"}", 180.0, {}, nullptr },
        { "{\"sections\": [{\"name\": \"drop\", \"bars\": 2}, {\"name\": \"Break\", \"bars\": 100}, {\"name\": \"outro\", \"bars\": 6}]}", 180.0,
          { { "DROP", 4 }, { "BREAK", 64 }, { "OUTRO", 6 } }, nullptr },
        { "{\"sections\": [{\"bars\": 8}, {\"name\": \"DROP\"}, 7, {\"name\": \"X\", \"bars\": 1e300}, {\"name\": \"Y\", \"bars\": -1e300}]}", 180.0,
          { { "", 8 }, { "DROP", 4 }, { "", 4 }, { "X", 64 }, { "Y", 4 } }, nullptr },
        { "{\"sections\": [{\"name\": \"A\", \"bars\": 99999999999999999999}, {\"name\": \"B\", \"bars\": -99999999999}, {\"name\": \"C\", \"bars\": \"12\"}, {\"name\": \"D\", \"bars\": 9.9}]}", 180.0,
          { { "A", 64 }, { "B", 4 }, { "C", 12 }, { "D", 9 } }, nullptr },
    };
    // The song without a plan supplies the default sections and the generated title that the rows
    // fall back to.
    zdaw::DawEngine plain;
    AIGenerator::generate (plain, spec, {});
    for (const auto& c : cases)
    {
        // The rows share one engine, so a title, tempo or section list left over from the row
        // before would fail as well.
        AIGenerator::generate (engine, spec, json (c.plan));
        EXPECT_EQ (engine.bpm.load(), c.bpm) << c.plan;
        const auto expectedSections = c.sections.empty() ? sectionList (plain) : c.sections;
        EXPECT_EQ (sectionList (engine), expectedSections) << c.plan;
        // Rows that change the tempo still expect the title of the song at 180, so the title
        // follows the request's tempo and not the plan's.
        const juce::String expectedTitle = c.title != nullptr ? juce::String (c.title) : plain.projectName;
        EXPECT_EQ (engine.projectName, expectedTitle) << c.plan;
        EXPECT_EQ (engine.tracks.size(), 4u) << c.plan;
    }

    // A plan that is no object composes exactly as no plan does.
    AIGenerator::generate (engine, spec, json ("[{\"title\": \"x\"}]"));
    EXPECT_EQ (projectText (engine), projectText (plain));

    // The request's title wins over the plan's; the plan's title and section names are cut to 64
    // characters.
    spec.title = "Mijn Titel";
    AIGenerator::generate (engine, spec, json ("{\"title\": \"Plan\"}"));
    EXPECT_EQ (engine.projectName, "Mijn Titel");
    // With a title in the request the plan's title would not show, so it has to be emptied before
    // the cut can be tested.
    spec.title = {};
    const auto longName = juce::String::repeatedString ("a", 300);
    // DynamicObject is reference counted and a var made from the raw pointer shares in the
    // ownership, so section lives on inside plan. The var must be made from an object that a Ptr
    // already holds, as here.
    juce::DynamicObject::Ptr plan = new juce::DynamicObject();
    plan->setProperty ("title", longName);
    juce::DynamicObject::Ptr section = new juce::DynamicObject();
    section->setProperty ("name", "drop " + longName);
    section->setProperty ("bars", 8);
    plan->setProperty ("sections", juce::Array<juce::var> { juce::var (section.get()) });
    AIGenerator::generate (engine, spec, juce::var (plan.get()));
    EXPECT_EQ (engine.projectName, longName.substring (0, 64));
    ASSERT_EQ (engine.sections.size(), 1u);
    // "DROP " takes 5 of the 64 characters, which leaves room for 59 letters. The long name still
    // gets the drop's colour, checked next.
    EXPECT_EQ (engine.sections[0].name, ("DROP " + longName).toUpperCase().substring (0, 64));
    EXPECT_EQ (engine.sections[0].colour, 1);

    // A non-finite tempo given directly (not through the text reader) falls back too.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // JSON has no way to write NaN or infinity, so the value is put straight into the object.
        plan = new juce::DynamicObject();
        plan->setProperty ("bpm", bad);
        AIGenerator::generate (engine, spec, juce::var (plan.get()));
        EXPECT_EQ (engine.bpm.load(), 180.0);
    }
}

TEST_F (Generate, PlanSectionsStayWithinSixtyFourSectionsAndTheProjectsBarLimit)
{
    const AISpec spec;
    // Builds a plan of count sections that take turns as DROP and BREAK, all with the same number
    // of bars, so the count and the total length can be driven to their limits apart from each
    // other.
    auto sections = [] (int count, int bars)
    {
        juce::Array<juce::var> list;
        for (int i = 0; i < count; ++i)
        {
            juce::DynamicObject::Ptr s = new juce::DynamicObject();
            s->setProperty ("name", i % 2 == 0 ? "DROP" : "BREAK");
            s->setProperty ("bars", bars);
            list.add (juce::var (s.get()));
        }
        juce::DynamicObject::Ptr plan = new juce::DynamicObject();
        plan->setProperty ("sections", list);
        return juce::var (plan.get());
    };

    // 80 bars in 10 sections stay below both limits, so nothing may be dropped.
    AIGenerator::generate (engine, spec, sections (10, 8));
    EXPECT_EQ (engine.sections.size(), 10u);
    // 64 sections of 4 bars are just 256 bars, so here it is the count that stops the list and not
    // the length.
    AIGenerator::generate (engine, spec, sections (5000, 4));
    EXPECT_EQ (engine.sections.size(), 64u);
    AIGenerator::generate (engine, spec, sections (40, 64));
    EXPECT_EQ (engine.sections.size(), 15u);   // 15 x 64 = 960 bars; one more would pass 999
    EXPECT_LE (engine.sections.back().start + engine.sections.back().len, 999);
}

TEST_F (Generate, KickPatternsFromThePlan)
{
    AISpec spec;
    const auto plan = json ("{\"sections\": [{\"name\": \"INTRO\", \"bars\": 8}, {\"name\": \"DROP\", \"bars\": 8}, {\"name\": \"DROP 2\", \"bars\": 8},"
                            " {\"name\": \"OUTRO\", \"bars\": 8}, {\"name\": \"BUILD\", \"bars\": 4}, {\"name\": \"BREAK\", \"bars\": 4}],"
                            " \"kickPattern\": {\"DROP\": 7, \"INTRO\": 1e300, \"OUTRO\": 99999999999, \"BUILD\": \"4\", \"BREAK\": 2, \"drop 2\": 5}}");
    // Keys are matched with the section's name as it stands after the change to upper case, so
    // "drop 2" finds nothing and DROP 2 keeps the gallop, 3. The entry for BREAK is a usable
    // number but gives no clip, because a break has no kick.
    AIGenerator::generate (engine, spec, plan);
    const auto& kick = *engine.tracks[0];
    // The clips now run INTRO, DROP, DROP 2, OUTRO, BUILD; the indexes below follow that order.
    ASSERT_EQ (kick.clips.size(), 5u);   // no clip for the break
    EXPECT_TRUE (sameNotes (kick.clips[0].notes, zdaw::KickPatterns::pattern (1, 8)));   // not an integer
    EXPECT_TRUE (sameNotes (kick.clips[1].notes, zdaw::KickPatterns::pattern (7, 8)));
    EXPECT_TRUE (sameNotes (kick.clips[2].notes, zdaw::KickPatterns::pattern (3, 8)));   // "DROP" is not "DROP 2"
    EXPECT_TRUE (sameNotes (kick.clips[3].notes, zdaw::KickPatterns::pattern (1, 8)));   // out of range plays as 1
    EXPECT_TRUE (sameNotes (kick.clips[4].notes, kickClipNotes (6, 4)));   // a text is no integer
}

TEST_F (Generate, EmptyPlanRiffsGiveTracksWithoutClips)
{
    const AISpec spec;
    // An empty riff is not the same as a missing one: without the key a riff is composed, with an
    // empty list the part stays silent. The tracks are still made and get their sound and volume.
    AIGenerator::generate (engine, spec, json ("{\"acidRiff\": [], \"leadRiff\": []}"));
    auto* acid = trackNamed (engine, "ACID");
    auto* lead = trackNamed (engine, "LEAD");
    ASSERT_NE (acid, nullptr);
    ASSERT_NE (lead, nullptr);
    EXPECT_TRUE (acid->clips.empty());
    EXPECT_TRUE (lead->clips.empty());
    EXPECT_EQ (programOf (*acid), "Uptempo Acid Drill");
    EXPECT_FLOAT_EQ (lead->vol.load(), 0.48f);
}

TEST_F (Generate, KickRampsIntoAnotherKickTrack)
{
    AISpec spec;
    spec.kickTracks = 2;
    AIGenerator::generate (engine, spec, {});
    ASSERT_EQ (engine.tracks[0]->name, "ZAVOKICK");
    ASSERT_EQ (engine.tracks[1]->name, "ZAVOKICK 2");
    EXPECT_EQ (engine.tracks[1]->kind, 3);

    // Intro, builds, first drop and outro on the first track, the second drop on the second; the
    // second drop and the outro reach one bar back at 0.6 of the pattern's velocities.
    const std::vector<std::pair<int, int>> first { { 0, 12 }, { 12, 8 }, { 20, 24 }, { 56, 8 }, { 87, 9 } };
    // The outro starts at bar 88, so one bar of ramp makes it start at 87 and last 9 bars; the
    // second drop goes from 64 and 24 bars to 63 and 25. During the ramp bar both tracks have a
    // clip, the old part ending while the new one comes in.
    const std::vector<std::pair<int, int>> second { { 63, 25 } };
    EXPECT_EQ (clipSpans (*engine.tracks[0]), first);
    EXPECT_EQ (clipSpans (*engine.tracks[1]), second);

    const auto& drop2 = engine.tracks[1]->clips[0];
    // 24 bars are 96 beats, so the last bar of the pattern begins at beat 92. The ramp plays that
    // bar moved to beat 0, which lets it run on into the pattern's first bar.
    const auto gallop = zdaw::KickPatterns::pattern (3, 24);
    std::vector<Note> expected;
    for (const auto& n : gallop)
        if (n.start >= 92.0)
            expected.push_back ({ n.start - 92.0, n.len, n.pitch, static_cast<int> (std::round (n.vel * 0.6)) });
    // The full pattern follows one bar later, at its own velocities. Ramp notes must come first in
    // the list, as sameNotes goes by position.
    for (const auto& n : gallop)
        expected.push_back ({ n.start + 4.0, n.len, n.pitch, n.vel });
    EXPECT_TRUE (sameNotes (drop2.notes, expected));
    EXPECT_EQ (drop2.notes.front().vel, 73);

    const auto& outro = engine.tracks[0]->clips.back();
    ASSERT_FALSE (outro.notes.empty());
    EXPECT_EQ (outro.notes.front().vel, 72);   // 120 x 0.6
    EXPECT_EQ (outro.notes.back().vel, 120);

    // The kick sounds: UPTEMPO, then the preset after it.
    EXPECT_EQ (engine.tracks[1]->kick->params.preset, "FRENCHCORE");
}

TEST_F (Generate, AcidRampsRoundThreeTracks)
{
    AISpec spec;
    spec.acidTracks = 3;
    // With the other parts off, the three acid tracks are tracks 0 to 2, which the indexes in
    // check rely on.
    spec.useLead = false;
    spec.useKick = false;
    spec.useDrums = false;

    // Holds what both songs below have in common, track 2's clip above all, and returns the spans
    // of tracks 1 and 3 for the caller to compare. It reads the engine as it stands, so it has to
    // run after each generate.
    auto check = [this]()
    {
        auto& a1 = *engine.tracks[0];
        auto& a2 = *engine.tracks[1];
        auto& a3 = *engine.tracks[2];
        EXPECT_EQ (a1.name, "ACID");
        EXPECT_EQ (a3.name, "ACID 3");
        EXPECT_EQ (a1.colour, 0);
        EXPECT_EQ (a2.colour, 6);
        EXPECT_EQ (a3.colour, 0);

        // Track 2's clip: two ramp bars playing phrase bars 6 and 7, faded to 0.517 and 0.683;
        // clip bars 8 and 9 play the same phrase bars at full strength.
        const auto& clip = a2.clips.back();
        EXPECT_EQ (clip.start, 6);
        EXPECT_EQ (clip.len, 10);
        // Velocities at full strength by beat within the two phrase bars. Beat 32 of the clip is
        // its bar 8: two ramp bars and then phrase bars 0 to 5 come before it.
        std::map<double, int> full;
        for (const auto& n : clip.notes)
            if (n.start >= 32.0)
                full[n.start - 32.0] = n.vel;
        int checked = 0;
        for (const auto& n : clip.notes)
        {
            if (n.start >= 8.0)
                continue;
            // The fade is 0.35 plus a step of 0.5 / 3 for each ramp bar. A note of velocity 100 is
            // thus expected at 52 in the first ramp bar and at 68 in the second.
            const double factor = n.start < 4.0 ? 0.5 / 3.0 + 0.35 : 1.0 / 3.0 + 0.35;
            // Asked before the lookup below, because operator[] on a map would add a missing beat
            // with velocity 0.
            EXPECT_TRUE (full.count (n.start));
            EXPECT_EQ (n.vel, juce::jlimit (1, 127, static_cast<int> (std::round (full[n.start] * factor))));
            ++checked;
        }
        // Without this a clip with an empty ramp would pass, as the loop would have compared
        // nothing.
        EXPECT_GT (checked, 0);
        return std::make_pair (clipSpans (a1), clipSpans (a3));
    };

    // One 24-bar drop: bars 0-7, 6-15 and 14-23.
    AIGenerator::generate (engine, spec, json ("{\"sections\": [{\"name\": \"DROP\", \"bars\": 24}]}"));
    ASSERT_EQ (engine.tracks.size(), 3u);
    auto [first, third] = check();
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    EXPECT_EQ (first, (std::vector<std::pair<int, int>> { { 0, 8 } }));
    EXPECT_EQ (clipSpans (*engine.tracks[1]), (std::vector<std::pair<int, int>> { { 6, 10 } }));
    EXPECT_EQ (third, (std::vector<std::pair<int, int>> { { 14, 10 } }));

    // After an 8-bar build on track 1, the drop's first chunk goes to track 2 and reaches two
    // bars back into the build.
    AIGenerator::generate (engine, spec, json ("{\"sections\": [{\"name\": \"BUILD\", \"bars\": 8}, {\"name\": \"DROP\", \"bars\": 24}]}"));
    std::tie (first, third) = check();
    // The drop covers bars 8 to 31 in chunks of 8. The third chunk, bars 24 to 31, comes round to
    // track 1 again and reaches back to bar 22, which gives 10 bars.
    EXPECT_EQ (first, (std::vector<std::pair<int, int>> { { 0, 8 }, { 22, 10 } }));
    EXPECT_EQ (clipSpans (*engine.tracks[1]), (std::vector<std::pair<int, int>> { { 6, 10 } }));
    EXPECT_EQ (third, (std::vector<std::pair<int, int>> { { 14, 10 } }));

    // With one acid track a drop is one clip over the whole section, without ramps.
    spec.acidTracks = 1;
    AIGenerator::generate (engine, spec, json ("{\"sections\": [{\"name\": \"BUILD\", \"bars\": 8}, {\"name\": \"DROP\", \"bars\": 24}]}"));
    EXPECT_EQ (clipSpans (*engine.tracks[0]), (std::vector<std::pair<int, int>> { { 0, 8 }, { 8, 24 } }));
}

TEST_F (Generate, TrackCountsAndNames)
{
    struct Case
    {
        std::function<void (AISpec&)> set;
        juce::StringArray names;
    };
    // The counts stop at 3 kicks, 3 drum tracks, 4 acids, 4 leads, 3 basses, 2 pads and 2 effects.
    // Kick, drums, acid and lead give one track even for 0 or a negative count and disappear only
    // through their switches, which also win over a count of 4. Bass and pads give none for a
    // negative count.
    const std::vector<Case> cases {
        { [] (AISpec& s) { s.fxTracks = 5; }, { "ZAVOKICK", "DRUMS", "ACID", "LEAD", "FX", "FX 2" } },
        { [] (AISpec& s) { s.bassTracks = -1; s.padTracks = -3; }, { "ZAVOKICK", "DRUMS", "ACID", "LEAD" } },
        { [] (AISpec& s) { s.kickTracks = 0; s.drumTracks = 0; s.acidTracks = -2; s.leadTracks = 0; }, { "ZAVOKICK", "DRUMS", "ACID", "LEAD" } },
        { [] (AISpec& s) { s.kickTracks = 9; s.drumTracks = 9; s.acidTracks = 9; s.leadTracks = 9; s.bassTracks = 9; s.padTracks = 9; s.fxTracks = 9; },
          { "ZAVOKICK", "ZAVOKICK 2", "ZAVOKICK 3", "DRUMS", "PERCUSSIE", "FILLS", "ACID", "ACID 2", "ACID 3", "ACID 4",
            "LEAD", "LEAD 2", "LEAD 3", "LEAD 4", "BAS", "BAS 2", "BAS 3", "PAD", "PAD 2", "FX", "FX 2" } },
        { [] (AISpec& s) { s.useAcid = false; s.acidTracks = 4; s.useKick = false; s.bassTracks = 1; }, { "DRUMS", "LEAD", "BAS" } },
        { [] (AISpec& s) { s.useKick = s.useDrums = s.useAcid = s.useLead = false; }, {} },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        AISpec spec;
        cases[i].set (spec);
        AIGenerator::generate (engine, spec, {});
        juce::StringArray names;
        for (const auto& t : engine.tracks)
            names.add (t->name);
        EXPECT_EQ (names, cases[i].names) << i;
        // The layout does not depend on the parts: the last row has no tracks at all and still
        // gets its seven sections.
        EXPECT_EQ (engine.sections.size(), 7u) << i;
    }

    // The full set: kinds, colours, mix values and sounds per part.
    AISpec full;
    // Each count sits at its limit: 3 + 3 + 4 + 4 + 3 + 2 + 2 makes the 21 tracks asserted below.
    full.kickTracks = full.drumTracks = 3;
    full.acidTracks = full.leadTracks = 4;
    full.bassTracks = 3;
    full.padTracks = full.fxTracks = 2;
    AIGenerator::generate (engine, full, {});
    ASSERT_EQ (engine.tracks.size(), 21u);
    auto* percussion = trackNamed (engine, "PERCUSSIE");
    auto* fills = trackNamed (engine, "FILLS");
    EXPECT_FLOAT_EQ (percussion->vol.load(), 0.45f);
    EXPECT_FLOAT_EQ (percussion->pan.load(), 0.2f);
    EXPECT_FLOAT_EQ (fills->pan.load(), -0.15f);
    // From ACID 2 on the colours take turns within a part: the even acids have 6, LEAD 2 has 4 and
    // LEAD 3 is back at the first lead's 1.
    const std::map<juce::String, int> colours { { "ACID 2", 6 }, { "ACID 4", 6 }, { "LEAD 2", 4 }, { "LEAD 3", 1 }, { "BAS 3", 3 }, { "PAD 2", 5 }, { "FX 2", 6 } };
    for (const auto& [name, colour] : colours)
        EXPECT_EQ (trackNamed (engine, name)->colour, colour) << name;
    EXPECT_FLOAT_EQ (trackNamed (engine, "ACID 3")->vol.load(), 0.68f);
    EXPECT_FLOAT_EQ (trackNamed (engine, "LEAD 4")->vol.load(), 0.44f);
    EXPECT_FLOAT_EQ (trackNamed (engine, "BAS 2")->vol.load(), 0.58f);
    EXPECT_TRUE (trackNamed (engine, "BAS 2")->duck.load());
    EXPECT_FLOAT_EQ (trackNamed (engine, "PAD")->sendA.load(), 0.4f);
    EXPECT_FLOAT_EQ (trackNamed (engine, "FX 2")->sendB.load(), 0.3f);
    EXPECT_EQ (programOf (*trackNamed (engine, "BAS 3")), "Pure Sub");
    EXPECT_EQ (programOf (*trackNamed (engine, "FX")), "Riser");
    EXPECT_EQ (programOf (*trackNamed (engine, "FX 2")), "Down Sweep");
    EXPECT_EQ (programOf (*trackNamed (engine, "PAD")), "Dark Drone");
    EXPECT_EQ (engine.tracks[2]->kick->params.preset, "MILLENNIUM");

    // Sends and ducking follow their switches.
    full.useSends = false;
    full.useSidechain = false;
    AIGenerator::generate (engine, full, {});
    for (const auto& t : engine.tracks)
    {
        EXPECT_EQ (t->sendA.load(), 0.0f) << t->name;
        EXPECT_EQ (t->sendB.load(), 0.0f) << t->name;
        // Bass tracks duck even with the sidechain switched off; for the other tracks, ducking
        // follows the switch.
        EXPECT_EQ (t->duck.load(), t->name.startsWith ("BAS")) << t->name;
    }
}

TEST_F (Generate, EffectsRiseIntoDropsAndBassNeedsDropsOrEnergeticBuilds)
{
    AISpec spec;
    spec.fxTracks = 2;
    spec.bassTracks = 1;
    spec.padTracks = 1;
    AIGenerator::generate (engine, spec, {});
    // The default key, 9, which places the riser at pitch 69 and the down sweep at 57.
    const int root = 9;

    // The riser ends with the section before each drop, over its last (up to) 8 bars; the down
    // sweep starts each drop.
    auto* riser = trackNamed (engine, "FX");
    auto* sweep = trackNamed (engine, "FX 2");
    const std::vector<std::pair<int, int>> beforeDrops { { 12, 8 }, { 56, 8 } };
    // Both builds are exactly 8 bars long, so the riser fills them from their first bar.
    EXPECT_EQ (clipSpans (*riser), beforeDrops);
    ASSERT_EQ (riser->clips[0].notes.size(), 1u);
    EXPECT_EQ (riser->clips[0].notes[0].start, 0.0);
    // One held note over the whole clip: 8 bars of 4 beats.
    EXPECT_EQ (riser->clips[0].notes[0].len, 32.0);
    EXPECT_EQ (riser->clips[0].notes[0].pitch, root + 60);
    EXPECT_EQ (riser->clips[0].notes[0].vel, 110);
    const std::vector<std::pair<int, int>> drops { { 20, 24 }, { 64, 24 } };
    EXPECT_EQ (clipSpans (*sweep), drops);
    // The clip spans the whole drop of 24 bars, but its note sounds for the first 8 beats, or two
    // bars.
    EXPECT_EQ (sweep->clips[1].notes[0].len, 8.0);
    EXPECT_EQ (sweep->clips[1].notes[0].pitch, root + 48);
    EXPECT_EQ (sweep->clips[1].notes[0].vel, 120);

    // Bass in builds (energy 3 or more) and drops; pads in the intro, break and outro.
    const std::vector<std::pair<int, int>> bass { { 12, 8 }, { 20, 24 }, { 56, 8 }, { 64, 24 } };
    EXPECT_EQ (clipSpans (*trackNamed (engine, "BAS")), bass);
    const std::vector<std::pair<int, int>> pads { { 0, 12 }, { 44, 12 }, { 88, 8 } };
    EXPECT_EQ (clipSpans (*trackNamed (engine, "PAD")), pads);

    // A song without drops: no effect notes, and bass only with an energetic build.
    spec.energy = 2;
    AIGenerator::generate (engine, spec, json ("{\"sections\": [{\"name\": \"INTRO\", \"bars\": 8}, {\"name\": \"BUILD\", \"bars\": 8}, {\"name\": \"OUTRO\", \"bars\": 8}]}"));
    EXPECT_TRUE (trackNamed (engine, "FX")->clips.empty());
    EXPECT_TRUE (trackNamed (engine, "FX 2")->clips.empty());
    EXPECT_TRUE (trackNamed (engine, "BAS")->clips.empty());
    // One step above the run before, which had energy 2 and no bass; the plan is the same, so
    // energy alone makes the difference.
    spec.energy = 3;
    AIGenerator::generate (engine, spec, json ("{\"sections\": [{\"name\": \"INTRO\", \"bars\": 8}, {\"name\": \"BUILD\", \"bars\": 8}, {\"name\": \"OUTRO\", \"bars\": 8}]}"));
    EXPECT_EQ (clipSpans (*trackNamed (engine, "BAS")), (std::vector<std::pair<int, int>> { { 8, 8 } }));
}

TEST_F (Generate, BreakLeadsAreHeldInTheMelodicStylesOnly)
{
    // The second section is DROP 2 because the lead plays there and in the break but not in a
    // first drop. The riff's last note starts at beat 22, inside the 32 beats of each section, so
    // both clips hold the seven notes once.
    const auto plan = json ("{\"sections\": [{\"name\": \"BREAK\", \"bars\": 8}, {\"name\": \"DROP 2\", \"bars\": 8}],"
                            " \"leadRiff\": [{\"beat\": 0, \"note\": 0, \"len\": 0.25}, {\"beat\": 1, \"note\": 2, \"len\": 0.25},"
                            " {\"beat\": 4, \"note\": 3, \"len\": 0.5}, {\"beat\": 4.25, \"note\": 5, \"len\": 1}, {\"beat\": 12, \"note\": 7, \"len\": 0.5},"
                            " {\"beat\": 16, \"note\": 0, \"len\": 4}, {\"beat\": 22, \"note\": 2, \"len\": 0.5}]}");
    struct Case
    {
        const char* style;
        bool legato;
    };
    for (const auto& c : std::vector<Case> { { "HARDSTYLE", true }, { "RAWSTYLE", true }, { "HARD TRANCE", true }, { "FRENCHCORE", true },
                                             { "GABBER", false }, { "TECHNO", false } })
    {
        AISpec spec;
        spec.style = c.style;
        AIGenerator::generate (engine, spec, plan);
        auto* lead = trackNamed (engine, "LEAD");
        ASSERT_NE (lead, nullptr);
        ASSERT_EQ (lead->clips.size(), 2u) << c.style;
        // The notes start at beats 0, 1, 4, 4.25, 12, 16 and 22, so the gaps are 1, 3, 0.25, 7.75,
        // 4 and 6. Held, the first grows from 0.25 to its gap of 1, and the second stops at 2
        // although 3 beats are free. The third keeps 0.5, since its gap of 0.25 would shorten it.
        std::vector<double> lengths;
        for (const auto& n : lead->clips[0].notes)
            lengths.push_back (n.len);
        // Held to the next note at most 2 beats; a note longer than its gap, one already
        // longer than 2 beats (4 beats before a 6-beat gap) and the last stay.
        const std::vector<double> held { 1.0, 2.0, 0.5, 2.0, 2.0, 4.0, 0.5 };
        const std::vector<double> plain { 0.25, 0.25, 0.5, 1.0, 0.5, 4.0, 0.5 };
        EXPECT_EQ (lengths, c.legato ? held : plain) << c.style;

        // The drop's clip is never held.
        lengths.clear();
        // The same list is used again, so it has to be emptied first or the break's lengths would
        // stand in front.
        for (const auto& n : lead->clips[1].notes)
            lengths.push_back (n.len);
        EXPECT_EQ (lengths, plain) << c.style;
    }
}

TEST_F (Generate, ANoteShapeWithOnlyTheMelodyLeavesDrumAndKickClipsNeutral)
{
    AISpec spec;
    spec.drumTracks = 2;
    spec.shape.on[zdaw::NoteShape::melody] = true;
    spec.shape.stars[zdaw::NoteShape::melody] = 5;
    AIGenerator::generate (engine, spec, {});

    // The same request without a shape gives the notes as composed, to tell what the shape changed
    // and what it left alone.
    zdaw::DawEngine plain;
    AISpec unshaped = spec;
    unshaped.shape.reset();
    AIGenerator::generate (plain, unshaped, {});

    for (size_t i = 0; i < engine.tracks.size(); ++i)
    {
        const auto& t = *engine.tracks[i];
        ASSERT_FALSE (t.clips.empty()) << t.name;
        // One index serves both engines, which relies on the shape changing notes but not the
        // number or order of tracks and clips.
        for (size_t k = 0; k < t.clips.size(); ++k)
        {
            const auto& clip = t.clips[k];
            if (t.kind == Track::instrumentKind)
            {
                EXPECT_EQ (clip.shape, spec.shape) << t.name;
                // The clip keeps its composed notes in shapeBase beside the shaped ones, so the
                // shape can be worked out again from the originals rather than on top of its own
                // result.
                EXPECT_TRUE (sameNotes (clip.shapeBase, plain.tracks[i]->clips[k].notes)) << t.name;
                EXPECT_TRUE (sameNotes (clip.notes, zdaw::NoteShape::apply (clip.shapeBase, spec.shape, clip.len * 4.0, false))) << t.name;
            }
            else
            {
                EXPECT_EQ (clip.shape, zdaw::NoteShape()) << t.name;
                EXPECT_TRUE (clip.shapeBase.empty()) << t.name;
                EXPECT_TRUE (sameNotes (clip.notes, plain.tracks[i]->clips[k].notes)) << t.name;
            }
        }
    }

    // Speed and velocity reach the drums but not the kick.
    spec.shape.reset();
    spec.shape.on[zdaw::NoteShape::velocity] = true;
    spec.shape.on[zdaw::NoteShape::speed] = true;
    spec.shape.on[zdaw::NoteShape::length] = true;
    AIGenerator::generate (engine, spec, {});
    // What a clip of each kind may keep of the requested shape: instruments keep it whole, other
    // kinds lose length and melody, and the kick (3) loses speed too. With the three switches set
    // here, drums end up with velocity and speed and the kick with velocity alone.
    auto expectedFor = [&spec] (int kind)
    {
        auto shape = spec.shape;
        if (kind != 0)
            shape.on[zdaw::NoteShape::length] = shape.on[zdaw::NoteShape::melody] = false;
        if (kind == 3)
            shape.on[zdaw::NoteShape::speed] = false;
        return shape;
    };
    for (const auto& t : engine.tracks)
        for (const auto& clip : t->clips)
            EXPECT_EQ (clip.shape, expectedFor (t->kind)) << t->name;
}

TEST_F (Generate, StructureOfAProject)
{
    // Without a kick track: the sections, no kick choices.
    engine.sections.push_back ({ "INTRO", 0, 8, 0, 0.0, 0.0 });
    // Start 8 and length 16, then 24 and 16: the clips made further down are matched with these
    // bars, so the two must change together.
    engine.sections.push_back ({ "DROP", 8, 16, 1, 0.0, 0.0 });
    engine.sections.push_back ({ "DROP", 24, 16, 1, 0.0, 0.0 });
    engine.addTrack (0, "LEAD", 1);
    // The last argument comes back unchanged as the rating, and the style decides the family:
    // HARDSTYLE gives STYLE here, UPTEMPO gives HARD below.
    auto structure = AIGenerator::structureOf (engine, "HARDSTYLE", -1);
    EXPECT_EQ (structure.family, "STYLE");
    EXPECT_EQ (structure.rating, -1);
    ASSERT_EQ (structure.sections.size(), 3u);
    EXPECT_EQ (structure.sections[1].first, "DROP");
    EXPECT_EQ (structure.sections[1].second, 16);
    EXPECT_TRUE (structure.kick.empty());

    // Two drops: the first drop's clip matches nothing (every score below 0), so the second's
    // rolling pattern fills the drop kind. The intro's clip does not start on the section.
    auto* kick = engine.addTrack (3, "ZAVOKICK", 7);
    Clip junk;
    junk.noteClip = true;
    junk.start = 8;
    junk.len = 16;
    // Beat 0.1 lies off the grid, so this note fits none of the rhythms and counts against them.
    junk.notes = { { 0.1, 0.25, 36, 100 } };
    Clip rolling = junk;
    rolling.start = 24;
    rolling.notes = zdaw::KickPatterns::pattern (4, 16);
    Clip late = junk;
    late.start = 1;
    late.notes = zdaw::KickPatterns::pattern (5, 4);
    // Stands at the intro's start but has no notes to read a rhythm from, so the intro must be
    // missing from the result.
    Clip empty = junk;
    empty.start = 0;
    empty.notes.clear();
    kick->clips = { empty, late, junk, rolling };
    structure = AIGenerator::structureOf (engine, "TECHNO", 1);
    // A single entry, drop kind 2 with pattern 4. Neither the empty nor the late clip may add an
    // intro, and the unmatched first drop must not block the second.
    EXPECT_EQ (structure.kick, (std::map<int32_t, int32_t> { { 2, 4 } }));

    // A generated song: the intro and outro read as four to the floor, the drops as the gallop;
    // the build's run lies past its first four bars, which read as quarters (pattern 1 on a tie).
    AIGenerator::generate (engine, AISpec(), {});
    structure = AIGenerator::structureOf (engine, "UPTEMPO", 1);
    EXPECT_EQ (structure.family, "HARD");
    EXPECT_EQ (structure.sections.size(), 7u);
    // The map goes by kind of section, not by section: seven sections give four entries, with both
    // drops sharing key 2.
    EXPECT_EQ (structure.kick, (std::map<int32_t, int32_t> { { 0, 1 }, { 1, 1 }, { 2, 3 }, { 4, 1 } }));

    // Each rhythm reads back as itself from a clip of four bars or more.
    for (int type = 1; type <= 8; ++type)
    {
        if (type == 6)
            continue;   // the build's run only shows in its last four bars
        // Looked up again because generate has replaced the tracks, and with them the one added by
        // hand above.
        kick = trackNamed (engine, "ZAVOKICK");
        for (auto& clip : kick->clips)
            clip.notes = zdaw::KickPatterns::pattern (type, clip.len);
        structure = AIGenerator::structureOf (engine, "UPTEMPO", 1);
        // A missing drop entry would be created as 0 by operator[], which matches no type and so
        // fails the check instead of stopping the test.
        EXPECT_EQ (structure.kick[2], type == 8 ? 1 : type) << type;   // a fill every 8th bar is 4/4 in bars 1-4
    }
}

// Every note stays a MIDI note and every request a song the page could have asked for: a plan
// of top notes under the variation and octave steps, tempos that are no number, lengths no song has.
TEST_F (Generate, NotesStayInMidiRangeAndRequestsAreHeldToThePagesRange)
{
    AISpec spec;
    spec.acidTracks = 3;   // the third plays an octave up
    spec.leadTracks = 4;   // the fourth too
    spec.complexity = 5;
    // 127 is the highest MIDI note, so an octave step of 12 would take it to 139 if nothing held
    // it back.
    const auto plan = json ("{\"acidRiff\": [{\"step\": 0, \"note\": 127, \"len\": 2}, {\"step\": 4, \"note\": 90, \"len\": 1}],"
                            " \"leadRiff\": [{\"beat\": 0, \"note\": 127, \"len\": 1}, {\"beat\": 2, \"note\": 60, \"len\": 1}]}");
    AIGenerator::generate (engine, spec, plan);
    int top = 0;
    for (const auto& t : engine.tracks)
        for (const auto& clip : t->clips)
            for (const auto& n : clip.notes)
            {
                ASSERT_GE (n.pitch, 0) << t->name;
                ASSERT_LE (n.pitch, 127) << t->name;
                top = std::max (top, n.pitch);
            }
    // Shows that notes at the upper limit are still in the song, so the range is not kept by
    // leaving high notes out.
    EXPECT_EQ (top, 127);

    struct Case
    {
        double bpm;
        int length;
        double tempo;   // the song's
        int maxBars;
    };
    // The request's tempo is held to 60 to 320, and a value that is no number gives the style's
    // own tempo. This is narrower than for a plan, where 999 is taken. The bar limits are upper
    // bounds and not exact lengths: a request of 1000000 bars may give 420 at most, and one of -7
    // at most 48.
    const Case cases[] = {
        { std::nan (""), 96, AISpec::defaultBpm (spec.style), 130 },
        { std::numeric_limits<double>::infinity(), 96, AISpec::defaultBpm (spec.style), 130 },
        { 1000.0, 96, 320.0, 130 },
        { 5.0, 1000000, 60.0, 420 },
        { 150.0, -7, 150.0, 48 },
    };
    for (const auto& c : cases)
    {
        AISpec request;
        request.bpm = c.bpm;
        request.length = c.length;
        AIGenerator::generate (engine, request, {});
        EXPECT_EQ (engine.bpm.load(), c.tempo) << c.bpm;
        EXPECT_LE (engine.lastBar(), c.maxBars) << c.length;
        // Even a negative length must still give a song with tracks.
        EXPECT_FALSE (engine.tracks.empty());
    }
}
