/*
 * Pins down the demo project that newDefaultProject builds, down to exact values, and checks that
 * building it is repeatable. The first test dirties an engine, builds the demo over it, compares
 * song settings, sections, tracks, clips and instrument parameters with literal tables, then sends
 * the result through XML into a second engine. The second test compares the XML text of the
 * fixture's engine with that of an engine which built the demo twice. A deliberate change to the
 * demo's content therefore needs the matching table here changed too.
 */
#include "engine/DawEngine.h"
#include "tests/support/DemoProject.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using DefaultProjectTest = ztest::TempHomeTest;

namespace
{
    // Converts the parameter's normalised 0 to 1 value back to its own range, so callers can
    // compare with plain numbers such as 1.0f. An unknown id gives -1, which fails those
    // comparisons instead of dereferencing null.
    float plain (ZavoVSTProcessor& p, const char* id)
    {
        auto* parameter = p.apvts.getParameter (id);
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : -1.0f;
    }
}

TEST_F (DefaultProjectTest, TheDemoIsAcidNightWithItsSectionsTracksAndClips)
{
    zdaw::DawEngine e;
    // The extra track, the file name and the loop flag are leftovers that newDefaultProject must
    // clear. If this track survived, the count below would be 4 instead of 3.
    e.addTrack (2, "WEG", 0);
    e.projectFile = tempHome.home().getChildFile ("oud.zavodaw");
    e.loop.store (true);
    e.newDefaultProject();

    EXPECT_EQ (e.projectName, "Acid Night");
    EXPECT_EQ (e.projectFile, juce::File());
    EXPECT_DOUBLE_EQ (e.bpm.load(), 150.0);
    EXPECT_EQ (e.bars.load(), 64);
    EXPECT_FALSE (e.loop.load());
    EXPECT_EQ (e.loopStart.load(), 16);
    EXPECT_EQ (e.loopEnd.load(), 32);
    EXPECT_DOUBLE_EQ (e.position.load(), 0.0);

    // Columns are name, start, length and colour. Each section starts where the previous one ends,
    // and the last ends at 56 + 8 = 64, the bar count checked above.
    const std::tuple<const char*, int, int, int> sections[] = { { "INTRO", 0, 8, 3 },  { "BUILD", 8, 8, 5 },
                                                                { "DROP", 16, 16, 1 }, { "BREAK", 32, 8, 6 },
                                                                { "DROP 2", 40, 16, 4 }, { "OUTRO", 56, 8, 3 } };
    // ASSERT rather than EXPECT, because a wrong count must end the test before the loop indexes
    // past the end.
    ASSERT_EQ (e.sections.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& [name, start, len, colour] = sections[i];
        EXPECT_EQ (e.sections[i].name, name);
        EXPECT_EQ (e.sections[i].start, start);
        EXPECT_EQ (e.sections[i].len, len);
        EXPECT_EQ (e.sections[i].colour, colour);
        EXPECT_LE (e.sections[i].bpm, 0.0);
    }

    ASSERT_EQ (e.tracks.size(), 3u);
    struct TrackCase
    {
        const char* name;
        int kind, colour;
        float vol, pan;
        std::vector<std::array<int, 3>> clips;
    };
    // Each clip triple is start, length and slot. Clips need not fill a section: the drum clip {
    // 34, 6, 3 } enters two bars into BREAK, which starts at 32, and ends with it at 40.
    const TrackCase tracks[] = {
        { "ACID 303", 0, 0, 0.8f, 0.0f, { { 8, 8, 0 }, { 16, 16, 1 }, { 40, 16, 1 }, { 56, 4, 0 } } },
        { "ACID LEAD", 0, 4, 0.6f, 0.15f, { { 16, 16, 0 }, { 40, 16, 0 } } },
        { "DRUMS 909", 1, 5, 0.85f, 0.0f, { { 0, 8, 0 }, { 8, 8, 1 }, { 16, 16, 2 }, { 34, 6, 3 }, { 40, 16, 2 }, { 56, 8, 0 } } } };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (tracks[i].name);
        const auto& t = *e.tracks[i];
        EXPECT_EQ (t.name, tracks[i].name);
        EXPECT_EQ (t.kind, tracks[i].kind);
        EXPECT_EQ (t.colour, tracks[i].colour);
        EXPECT_FLOAT_EQ (t.vol.load(), tracks[i].vol);
        EXPECT_FLOAT_EQ (t.pan.load(), tracks[i].pan);
        ASSERT_EQ (t.clips.size(), tracks[i].clips.size());
        for (size_t c = 0; c < t.clips.size(); ++c)
        {
            EXPECT_EQ (t.clips[c].start, tracks[i].clips[c][0]);
            EXPECT_EQ (t.clips[c].len, tracks[i].clips[c][1]);
            EXPECT_EQ (t.clips[c].slot, tracks[i].clips[c][2]);
            EXPECT_FALSE (t.clips[c].noteClip);
            EXPECT_TRUE (t.clips[c].file.isEmpty());
        }
        // Stops here on a null instrument, since the checks after the loop dereference all three.
        ASSERT_NE (t.instrument, nullptr);
    }

    auto& acid = *e.tracks[0]->instrument;
    EXPECT_EQ (acid.getProgramName (acid.getCurrentProgram()), "Squelch Machine");
    auto& lead = *e.tracks[1]->instrument;
    EXPECT_EQ (lead.getProgramName (lead.getCurrentProgram()), "Acid Lead");
    EXPECT_FLOAT_EQ (plain (*e.tracks[2]->instrument, "dm_model"), 1.0f);

    // The acid lines run as sequencers, through the closing sync and a reload of their text.
    EXPECT_FLOAT_EQ (plain (acid, "play_mode"), 1.0f);
    EXPECT_FLOAT_EQ (plain (lead, "play_mode"), 1.0f);
    zdaw::DawEngine reloaded;
    ASSERT_TRUE (reloaded.fromXml (*e.toXml()));
    EXPECT_FLOAT_EQ (plain (*reloaded.tracks[0]->instrument, "play_mode"), 1.0f);
    // Comparing the whole text also catches changes in saved fields that have no check of their
    // own here.
    EXPECT_EQ (reloaded.toXml()->toString(), e.toXml()->toString());

    // Slot 1 is a variation of slot 0: a few steps differ, not the whole pattern.
    const auto slot0 = acid.slots.seqSlots[0];
    const auto slot1 = acid.slots.seqSlots[1];
    // Without this, an empty slot 0 would satisfy the inequality below as long as slot 1 held
    // something.
    EXPECT_TRUE (slot0.isNotEmpty());
    EXPECT_NE (slot0, slot1);
    EXPECT_EQ (acid.slots.seqSlot, 0);
}

using DemoFixtureTest = ztest::DemoProjectTest;

TEST_F (DemoFixtureTest, TheDemoComesOutTheSameEveryTime)
{
    zdaw::DawEngine b;
    b.newDefaultProject();
    // The second call runs on an engine already holding the demo, so content that piled up or
    // carried over into the XML would show as a difference.
    b.newDefaultProject();
    EXPECT_EQ (engine.toXml()->toString(), b.toXml()->toString());
    EXPECT_EQ (engine.projectName, "Acid Night");
}
