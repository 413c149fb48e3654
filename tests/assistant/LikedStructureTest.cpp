#include "app/core/Settings.h"
#include "assistant/core/AIGenerator.h"
#include "editors/core/KickPatterns.h"
#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

// The generator takes a liked structure and kick choices from the taste memory file.
namespace
{
    class LikedStructure : public ztest::TempHomeTest
    {
    protected:
        void TearDown() override
        {
            // Leave the process-wide memory empty for the next test.
            zdaw::aiMemory().load();
        }

        void writeMemory (const juce::String& text)
        {
            const auto folder = zdaw::Settings::folder();
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_TRUE (folder.getChildFile ("ai-leren.json").replaceWithText (text));
            zdaw::aiMemory().load();
        }

        static std::vector<std::pair<juce::String, int>> sectionList (const zdaw::DawEngine& engine)
        {
            std::vector<std::pair<juce::String, int>> out;
            for (const auto& s : engine.sections)
                out.push_back ({ s.name, s.len });
            return out;
        }

        zdaw::DawEngine engine;
    };
}

TEST_F (LikedStructure, ALikedStructureOfTheFamilyIsTakenThreeTimesInFour)
{
    // Liked by the HARD family (UPTEMPO): INTRO 16, DROP 32, OUTRO 16, drops on the breakbeat.
    writeMemory ("{\"version\": 1, \"leads\": [], \"acids\": [], \"structs\": ["
                 "{\"family\": \"HARD\", \"rating\": 1, \"sections\": [{\"n\": \"INTRO\", \"b\": 16}, {\"n\": \"DROP\", \"b\": 32}, {\"n\": \"OUTRO\", \"b\": 16}],"
                 " \"kick\": {\"2\": 7}},"
                 "{\"family\": \"STYLE\", \"rating\": 1, \"sections\": [{\"n\": \"A\", \"b\": 8}, {\"n\": \"B\", \"b\": 8}, {\"n\": \"C\", \"b\": 8}]},"
                 "{\"family\": \"HARD\", \"rating\": -1, \"sections\": [{\"n\": \"X\", \"b\": 8}, {\"n\": \"Y\", \"b\": 8}, {\"n\": \"Z\", \"b\": 8}]}]}");

    const std::vector<std::pair<juce::String, int>> liked { { "INTRO", 24 }, { "DROP", 48 }, { "OUTRO", 24 } };
    int taken = 0, breakbeats = 0;
    const int seeds = 40;
    for (int seed = 1; seed <= seeds; ++seed)
    {
        zdaw::AISpec spec;
        spec.seed = seed;
        zdaw::AIGenerator::generate (engine, spec, {});
        const auto sections = sectionList (engine);
        if (sections == liked)
        {
            ++taken;
            EXPECT_EQ (engine.sections[1].colour, 1);
        }
        else
        {
            EXPECT_EQ (sections.size(), 7u) << seed;   // the default layout otherwise
        }

        // The drop's kick: the learned breakbeat, or the style's gallop.
        const auto& kick = *engine.tracks[0];
        for (const auto& clip : kick.clips)
            if (clip.start == engine.sections[engine.sections.size() == 3 ? 1 : 2].start)
                breakbeats += clip.notes.size() == zdaw::KickPatterns::pattern (7, clip.len).size() ? 1 : 0;
    }
    EXPECT_GT (taken, seeds / 2);
    EXPECT_LT (taken, seeds);
    EXPECT_GT (breakbeats, seeds / 2);

    // The same memory and request give the same song; a plan's sections win over the memory.
    zdaw::DawEngine again;
    zdaw::AISpec spec;
    spec.seed = 3;
    zdaw::AIGenerator::generate (engine, spec, {});
    zdaw::AIGenerator::generate (again, spec, {});
    EXPECT_EQ (sectionList (engine), sectionList (again));
    zdaw::AIGenerator::generate (engine, spec, juce::JSON::parse ("{\"sections\": [{\"name\": \"DROP\", \"bars\": 8}]}"));
    EXPECT_EQ (engine.sections.size(), 1u);

    // Another family's liked structure is never taken.
    spec.style = "TECHNO";
    for (int seed = 1; seed <= 10; ++seed)
    {
        spec.seed = seed;
        zdaw::AIGenerator::generate (engine, spec, {});
        EXPECT_EQ (engine.sections.size(), 7u);
    }
}

TEST_F (LikedStructure, AHugeRememberedStructureIsCutToTheProjectsLimits)
{
    // 300 sections scaled to the request's length: at most 64 are used, and only while the song
    // stays within 999 bars.
    juce::String sections;
    for (int i = 0; i < 300; ++i)
        sections << (i > 0 ? "," : "") << "{\"n\": \"DROP\", \"b\": 4}";
    writeMemory ("{\"structs\": [{\"family\": \"HARD\", \"rating\": 1, \"sections\": [" + sections + "]}]}");

    zdaw::AISpec spec;
    spec.length = 96;
    for (int seed = 1; seed <= 8; ++seed)
    {
        spec.seed = seed;
        zdaw::AIGenerator::generate (engine, spec, {});
        ASSERT_LE (engine.sections.size(), 64u);
        const auto& last = engine.sections.back();
        EXPECT_LE (last.start + last.len, 999);
    }

    // A length no page can ask for is held to the longest song, 320 bars: ten sections scaled
    // to it are 32 bars each.
    sections.clear();
    for (int i = 0; i < 10; ++i)
        sections << (i > 0 ? "," : "") << "{\"n\": \"DROP\", \"b\": 8}";
    writeMemory ("{\"structs\": [{\"family\": \"HARD\", \"rating\": 1, \"sections\": [" + sections + "]}]}");
    spec.length = 4000;
    int liked = 0;
    for (int seed = 1; seed <= 8; ++seed)
    {
        spec.seed = seed;
        zdaw::AIGenerator::generate (engine, spec, {});
        if (engine.sections.size() == 10)
        {
            ++liked;
            EXPECT_EQ (engine.sections[9].start + engine.sections[9].len, 320);
        }
    }
    EXPECT_GT (liked, 0);
}
