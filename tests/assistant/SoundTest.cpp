/*
 * Checks how AIGenerator turns a request into instrument sounds, in two stages. The plain test
 * compares the chosen preset names with fixed tables; the fixture tests then load names into a
 * real engine track through setPreset and look at which program became current. What ties the two
 * together is that setPreset searches by text, so a chosen name that matches no program would
 * leave the old sound in place. The helpers work on a track's instrument directly and need a track
 * that has one.
 */
#include "assistant/core/AIGenerator.h"
#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using zdaw::AIGenerator;
using zdaw::AISpec;

namespace
{
    AISpec request (const char* style, int hardness, int darkness)
    {
        AISpec spec;
        spec.style = style;
        spec.hardness = hardness;
        spec.darkness = darkness;
        return spec;
    }

    juce::String currentProgram (zdaw::Track& track)
    {
        auto& instrument = *track.instrument;
        return instrument.getProgramName (instrument.getCurrentProgram());
    }

    float playMode (zdaw::Track& track)
    {
        // Host parameters run from 0 to 1 in normalised form, whatever the parameter's own range;
        // 0 is Keys here.
        return track.instrument->apvts.getParameter ("play_mode")->getValue();
    }

    void setPlayMode (zdaw::Track& track, float normalised)
    {
        track.instrument->apvts.getParameter ("play_mode")->setValueNotifyingHost (normalised);
    }

    class SoundChoice : public ztest::TempHomeTest
    {
    protected:
        zdaw::DawEngine engine;
    };
}

TEST (SoundNames, AcidLeadBassPadAndEffectTablesPerStyle)
{
    struct Case
    {
        const char* style;
        int hardness, darkness;
        juce::StringArray acids, leads, basses;
    };
    // Position n in a list is the variant asked for, with 0 as the main choice. A short or empty
    // list checks only what it names. HARDSTYLE appears twice because its lead changes between
    // darkness 2 and 3; the second INDUSTRIAL lead equals the first, so an alternative is not sure
    // to differ.
    const std::vector<Case> cases {
        { "UPTEMPO", 4, 4, { "Uptempo Acid Drill", "Distorted Warehouse", "High Acid Line", "Deep Hypnotic" },
          { "Distorted Melody Lead", "Supersaw-ish Lead", "Anthem Saw Lead", "FM Bell Lead" },
          { "Analog Bass", "Reese Bass", "Pure Sub" } },
        { "TERRORCORE", 4, 4, { "Uptempo Acid Drill" }, { "Distorted Melody Lead", "Supersaw-ish Lead", "Hardcore Screech" },
          { "Gabber Rolling Bass", "Dirty Rave Bass", "Pure Sub" } },
        { "HARD TRANCE", 3, 2, { "2000 Hard Trance Acid (150)", "Rubber Squelch", "Acid Arp Lead", "Liquid Acid" },
          { "2023 Rave Trance Lead (155)", "Supersaw-ish Lead", "Anthem Saw Lead", "FM Bell Lead" },
          { "Punchy Seq Bass", "Saw Bass", "Pure Sub" } },
        { "TECHNO", 3, 4, { "Techno Acid Line", "Rubber Squelch", "High Acid Line", "Deep Hypnotic" },
          { "Warehouse Lead", "Trance Gate Stab", "Rave Hoover Lead", "Hypnotic Sequence" },
          { "Rolling Techno Bass", "Industrial Rolling Bass", "Pure Sub" } },
        { "HARDTECHNO", 3, 4, { "Hard Acid Loop" }, { "Warehouse Lead" }, { "Rolling Techno Bass" } },
        { "SCHRANZ", 3, 3, { "Hard Rave Acid" }, { "Peak Time Stab", "Trance Gate Stab" }, { "Rolling Techno Bass" } },
        { "INDUSTRIAL", 5, 4, { "Screaming 303", "Distorted Warehouse" }, { "Supersaw-ish Lead", "Supersaw-ish Lead", "Anthem Saw Lead" },
          { "Analog Bass", "Reese Bass", "Pure Sub" } },
        { "MILLENNIUM", 2, 2, { "Squelch Machine" }, { "Supersaw-ish Lead" }, { "Gabber Rolling Bass", "Dirty Rave Bass" } },
        { "RAWSTYLE", 4, 4, { "Screaming 303" }, { "FM Raw Lead", "Hardstyle Pluck", "Raw Screech" }, { "Raw Tonal Bass", "Reverse Bass", "Pure Sub" } },
        { "HARDSTYLE", 4, 2, { "Screaming 303" }, { "Euphoric Lead", "Hardstyle Pluck", "Anthem Saw Lead" }, { "Reverse Bass Melodic", "Saw Bass" } },
        { "HARDSTYLE", 4, 3, {}, { "Hardstyle Screech" }, {} },
        { "GABBER", 4, 4, { "Hardcore Acid" }, { "Mentasm Hoover", "Supersaw-ish Lead", "Hardcore Screech" }, { "Gabber Rolling Bass" } },
        { "HARDCORE", 4, 3, { "Hardcore Acid" }, { "Rotterdam Piano" }, { "Gabber Rolling Bass" } },
        { "FRENCHCORE", 4, 3, { "Hardcore Acid" }, { "Distorted Melody Lead" }, {} },
        { "ACID TECHNO", 4, 3, { "Techno Acid Line" }, { "Peak Time Stab" }, { "Rolling Techno Bass" } },
    };
    for (const auto& c : cases)
    {
        const auto spec = request (c.style, c.hardness, c.darkness);
        for (int n = 0; n < c.acids.size(); ++n)
            EXPECT_EQ (AIGenerator::acidPresetFor (spec, n), c.acids[n]) << c.style << " acid " << n;
        // acidPreset has no index and must agree with variant 0. An empty list, as in one
        // HARDSTYLE case, has no first name to compare.
        if (! c.acids.isEmpty())
        {
            EXPECT_EQ (AIGenerator::acidPreset (spec), c.acids[0]) << c.style;
        }
        for (int n = 0; n < c.leads.size(); ++n)
            EXPECT_EQ (n == 0 ? AIGenerator::leadPreset (spec) : AIGenerator::altLeadPreset (spec, n), c.leads[n]) << c.style << " lead " << n;
        for (int n = 0; n < c.basses.size(); ++n)
            EXPECT_EQ (AIGenerator::bassPreset (spec, n), c.basses[n]) << c.style << " bass " << n;
    }

    // Index 7 lies beyond the four names listed above; for TECHNO it gives the same name as index
    // 3.
    EXPECT_EQ (AIGenerator::altLeadPreset (request ("TECHNO", 3, 3), 7), "Hypnotic Sequence");
    EXPECT_EQ (AIGenerator::altLeadPreset (request ("GABBER", 3, 3), 7), "FM Bell Lead");
    // For GABBER the first pad turns dark between darkness 3 and 4; the second pad differs between
    // RAWSTYLE and HARDSTYLE at equal darkness.
    EXPECT_EQ (AIGenerator::padPreset (request ("GABBER", 3, 4), 0), "Dark Drone");
    EXPECT_EQ (AIGenerator::padPreset (request ("GABBER", 3, 3), 0), "Warm Pad");
    EXPECT_EQ (AIGenerator::padPreset (request ("RAWSTYLE", 3, 3), 1), "Raw Atmos Pad");
    EXPECT_EQ (AIGenerator::padPreset (request ("HARDSTYLE", 3, 3), 1), "Sweep Pad");
    EXPECT_EQ (AIGenerator::fxPreset (0), "Riser");
    EXPECT_EQ (AIGenerator::fxPreset (1), "Down Sweep");
}

TEST_F (SoundChoice, EveryChosenNameFindsAFactoryProgram)
{
    auto* track = engine.addTrack (0, "ACID", 0);
    auto& instrument = *track->instrument;

    juce::StringArray names;
    const juce::StringArray styles { "UPTEMPO", "FRENCHCORE", "TERRORCORE", "GABBER", "HARDCORE", "EARLY TERROR",
                                     "MILLENNIUM", "INDUSTRIAL", "RAWSTYLE", "HARDSTYLE", "HARDTECHNO", "SCHRANZ",
                                     "TECHNO", "RUMBLE TECHNO", "ACID TECHNO", "HARD TRANCE", "ANDERS" };
    for (const auto& style : styles)
    {
        // Hardness and darkness move together through a low, a middle and a high value, to reach
        // names that depend on how strong they are.
        for (int stars : { 1, 3, 5 })
        {
            auto spec = request (style.toRawUTF8(), stars, stars);
            for (int n = 0; n < 4; ++n)
            {
                names.addIfNotAlreadyThere (AIGenerator::acidPresetFor (spec, n));
                names.addIfNotAlreadyThere (n == 0 ? AIGenerator::leadPreset (spec) : AIGenerator::altLeadPreset (spec, n));
            }
            for (int n = 0; n < 3; ++n)
                names.addIfNotAlreadyThere (AIGenerator::bassPreset (spec, n));
            for (int n = 0; n < 2; ++n)
            {
                names.addIfNotAlreadyThere (AIGenerator::padPreset (spec, n));
                names.addIfNotAlreadyThere (AIGenerator::fxPreset (n));
            }
        }
    }
    // Without a lower limit, a choice that shrank to a few names would still pass the loop below.
    EXPECT_GE (names.size(), 45);

    // The program number is looked up by name rather than assumed. There is no early stop, so with
    // several programs called Init the last one counts.
    int init = -1;
    for (int i = 0; i < instrument.getNumPrograms(); ++i)
        if (instrument.getProgramName (i) == "Init")
            init = i;
    ASSERT_GE (init, 0);

    for (const auto& name : names)
    {
        // Back to Init before each name: since a failed search keeps the current program, the
        // previous hit could otherwise pass for this one.
        instrument.setCurrentProgram (init);
        AIGenerator::setPreset (*track, name);
        // "2000 Hard Trance Acid (150)" is compared as "2000 Hard Trance Acid"; a name without "
        // (" stays whole.
        const auto key = name.upToFirstOccurrenceOf (" (", false, false);
        EXPECT_TRUE (currentProgram (*track).startsWithIgnoreCase (key)) << name << " -> " << currentProgram (*track);
        EXPECT_NE (instrument.getCurrentProgram(), init) << name;
    }
}

TEST_F (SoundChoice, SetPresetMatchesTheFirstProgramByPrefixIgnoringCase)
{
    auto* track = engine.addTrack (0, "LEAD", 1);
    auto& instrument = *track->instrument;

    // The first match in program order wins: "Reverse Bass" before "Reverse Bass Melodic", and
    // "Rave Hoover Lead" finds the first of the programs that start with it.
    AIGenerator::setPreset (*track, "Reverse Bass");
    EXPECT_EQ (currentProgram (*track), "Reverse Bass");
    AIGenerator::setPreset (*track, "Rave Hoover Lead");
    // The condition first < 0 ends the loop at the first hit, which gives the expected number
    // without fixing the program order in the test.
    int first = -1;
    for (int i = 0; i < instrument.getNumPrograms() && first < 0; ++i)
        if (instrument.getProgramName (i).startsWithIgnoreCase ("Rave Hoover Lead"))
            first = i;
    EXPECT_EQ (instrument.getCurrentProgram(), first);

    // Ignoring case, and searching only up to " (".
    AIGenerator::setPreset (*track, "squelch MACHINE");
    EXPECT_EQ (currentProgram (*track), "Squelch Machine");
    AIGenerator::setPreset (*track, "2000 Hard Trance Acid (150)");
    EXPECT_EQ (currentProgram (*track), "2000 Hard Trance Acid (150)");
    // The search text ends before " (", so 999 plays no part and the 150 program is found.
    AIGenerator::setPreset (*track, "2000 Hard Trance Acid (999)");
    EXPECT_EQ (currentProgram (*track), "2000 Hard Trance Acid (150)");

    // No match keeps the program; "play_mode" goes to Keys every time, whatever a program stores.
    AIGenerator::setPreset (*track, "Warm Pad");
    const int before = instrument.getCurrentProgram();
    // Play mode is first moved away from Keys; otherwise the 0 read afterwards could simply be the
    // value from before.
    setPlayMode (*track, 1.0f);
    AIGenerator::setPreset (*track, "No Such Sound At All");
    EXPECT_EQ (instrument.getCurrentProgram(), before);
    EXPECT_EQ (playMode (*track), 0.0f);

    for (int i = 0; i < instrument.getNumPrograms(); ++i)
    {
        // Each program is tried because loading one may bring its own play mode; the switch to
        // Keys has to come after the load for 0 to remain.
        setPlayMode (*track, 1.0f);
        AIGenerator::setPreset (*track, instrument.getProgramName (i));
        ASSERT_EQ (playMode (*track), 0.0f) << instrument.getProgramName (i);
    }

    // A kick track has no instrument: nothing happens.
    auto* kick = engine.addTrack (3, "ZAVOKICK", 7);
    // The helpers above would follow the null instrument here, so the test looks at the pointer
    // itself.
    AIGenerator::setPreset (*kick, "Warm Pad");
    EXPECT_EQ (kick->instrument, nullptr);
}
