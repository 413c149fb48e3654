#include "assistant/core/AIGenerator.h"

#include <gtest/gtest.h>

using zdaw::AIGenerator;
using zdaw::AISpec;

namespace
{
    using Layout = std::vector<std::pair<juce::String, int>>;

    Layout layoutOf (const std::vector<zdaw::SecPlan>& plan)
    {
        Layout out;
        for (const auto& s : plan)
        {
            EXPECT_EQ (s.colour, 0);
            out.push_back ({ s.name, s.bars });
        }
        return out;
    }

    AISpec request (int length, bool build, bool brk)
    {
        AISpec spec;
        spec.length = length;
        spec.useBuild = build;
        spec.useBreak = brk;
        return spec;
    }
}

TEST (SongStructure, DefaultLayoutsByLengthBuildAndBreak)
{
    struct Case
    {
        int length;
        bool build, brk;
        Layout expected;
    };
    const std::vector<Case> cases {
        { 64, true, true, { { "INTRO", 8 }, { "BUILD", 4 }, { "DROP", 16 }, { "BREAK", 8 }, { "BUILD 2", 4 }, { "DROP 2", 16 }, { "OUTRO", 8 } } },
        { 64, false, false, { { "INTRO", 8 }, { "DROP", 24 }, { "DROP 2", 24 }, { "OUTRO", 8 } } },
        { 128, true, true, { { "INTRO", 16 }, { "BUILD", 8 }, { "DROP", 32 }, { "BREAK", 16 }, { "BUILD 2", 8 }, { "DROP 2", 32 }, { "OUTRO", 16 } } },
        // Raised to 32 bars; the outro's computed 4 bars become 8, so the song is 36 bars.
        { 20, false, false, { { "INTRO", 4 }, { "DROP", 12 }, { "DROP 2", 12 }, { "OUTRO", 8 } } },
        // Without a break the drops follow the build directly.
        { 64, true, false, { { "INTRO", 8 }, { "BUILD", 4 }, { "DROP", 24 }, { "BUILD 2", 4 }, { "DROP 2", 24 }, { "OUTRO", 8 } } },
        { 64, false, true, { { "INTRO", 8 }, { "DROP", 16 }, { "BREAK", 8 }, { "DROP 2", 16 }, { "OUTRO", 16 } } },
        // 96 bars: the build rounds 6 bars to 8 (halves away from zero).
        { 96, true, true, { { "INTRO", 12 }, { "BUILD", 8 }, { "DROP", 24 }, { "BREAK", 12 }, { "BUILD 2", 8 }, { "DROP 2", 24 }, { "OUTRO", 8 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (layoutOf (AIGenerator::structureFor (request (c.length, c.build, c.brk))), c.expected) << c.length;

    // 0, 31 and 32 all lay out 32 bars; a negative or absurd length stays sane.
    const auto base = layoutOf (AIGenerator::structureFor (request (32, true, true)));
    for (int length : { 0, 31, -5, std::numeric_limits<int>::min() })
        EXPECT_EQ (layoutOf (AIGenerator::structureFor (request (length, true, true))), base) << length;
    for (const auto& [name, bars] : layoutOf (AIGenerator::structureFor (request (std::numeric_limits<int>::max(), true, true))))
        EXPECT_GE (bars, 4) << name;
}

TEST (SongStructure, SectionColoursByNamePrefix)
{
    const std::vector<std::pair<juce::String, int>> cases {
        { "INTRO", 0 }, { "INTRO 2", 0 }, { "BUILD", 5 }, { "BUILD 2", 5 }, { "DROP", 1 }, { "DROPS", 1 },
        { "DROP 2", 4 }, { "DROP 2X", 4 }, { "BREAK", 3 }, { "OUTRO", 6 }, { "drop", 6 }, { "", 6 }, { "VERSE", 6 },
    };
    for (const auto& [name, colour] : cases)
        EXPECT_EQ (AIGenerator::colourFor (name), colour) << name;
}

TEST (SongStructure, SectionKindsByNamePrefix)
{
    const std::vector<std::pair<juce::String, int>> cases {
        { "DROP", 2 }, { "DROP 2", 2 }, { "BUILD 2", 1 }, { "BREAKDOWN", 3 }, { "INTRO", 0 },
        { "OUTRO", 4 }, { "drop", 4 }, { "", 4 }, { " DROP", 4 },
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ (AIGenerator::sectionKind (name), kind) << name;
}

TEST (SongStructure, TitlesAreTwoDrawnWordsAndTheStyle)
{
    const juce::StringArray first { "Dark", "Acid", "Neon", "Iron", "Warehouse", "Midnight", "Toxic", "Steel", "Rave", "Zavo" };
    const juce::StringArray second { "Pulse", "Machine", "Terror", "Signal", "Ritual", "Engine", "Riot", "Storm", "Code", "Frequency" };

    for (const char* style : { "HARDSTYLE", "ACID TECHNO", "UPTEMPO" })
    {
        AISpec spec;
        spec.style = style;
        for (juce::int64 seed : { 1, 7, 12345 })
        {
            juce::Random random (seed), copy (seed);
            const int a = copy.nextInt (10);
            const int b = copy.nextInt (10);
            const auto title = AIGenerator::titleFor (spec, random);
            EXPECT_EQ (title, first[a] + " " + second[b] + " (" + juce::String (style).toLowerCase() + ")");
            // Exactly two draws.
            EXPECT_EQ (random.nextInt (1000000), copy.nextInt (1000000));
        }
    }

    // Every pair is reachable: "Neon Storm (hardstyle)" among them.
    AISpec spec;
    spec.style = "HARDSTYLE";
    juce::StringArray seen;
    juce::Random random (3);
    for (int i = 0; i < 2000; ++i)
        seen.addIfNotAlreadyThere (AIGenerator::titleFor (spec, random));
    EXPECT_EQ (seen.size(), 100);
    EXPECT_TRUE (seen.contains ("Neon Storm (hardstyle)"));
}
