/*
 * Feeds damaged and oddly typed plans to AIGenerator::generate and inspects the engine after each
 * one. One test mutates a valid plan text, the other puts values of many types and sizes into the
 * plan's members; both hand the result to expectWholeProject. The fixture's engine lives for a
 * whole test, so each plan is generated over the project that the previous one left, and leftovers
 * would show up as well.
 */
#include "assistant/core/AIGenerator.h"
#include "engine/DawEngine.h"
#include "platform/TextInput.h"
#include "tests/support/Mutations.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

// Plans from the language model are outside input: seeded malformed variants of a valid plan
// never crash the generator, and every one gives a whole, playable project.
namespace
{
    class MalformedPlan : public ztest::TempHomeTest
    {
    protected:
        zdaw::DawEngine engine;
    };

    const char* const samplePlan =
        "{\"title\": \"Nachtwerk\", \"bpm\": 200, \"sections\": [{\"name\": \"INTRO\", \"bars\": 8},"
        " {\"name\": \"BUILD\", \"bars\": 4}, {\"name\": \"DROP\", \"bars\": 16}, {\"name\": \"BREAK\", \"bars\": 8},"
        " {\"name\": \"DROP 2\", \"bars\": 16}, {\"name\": \"OUTRO\", \"bars\": 8}],"
        " \"acidRiff\": [{\"step\": 0, \"note\": 0, \"len\": 2, \"accent\": true, \"slide\": false},"
        " {\"step\": 6, \"note\": 12, \"len\": 1, \"accent\": false, \"slide\": true}],"
        " \"leadRiff\": [{\"beat\": 0, \"note\": 7, \"len\": 1.5}, {\"beat\": 2.5, \"note\": -5, \"len\": 0.5}],"
        " \"kickPattern\": {\"DROP\": 3, \"DROP 2\": 7, \"INTRO\": 5}}";

    // A project the engine, the project file and the audio thread can take as it is.
    void expectWholeProject (const zdaw::DawEngine& engine, const juce::String& text)
    {
        const auto label = text.substring (0, 80).quoted();
        // A failing ASSERT leaves only this helper, not the calling test, so the loop there still
        // goes on to the next plan.
        ASSERT_FALSE (engine.sections.empty()) << label;
        ASSERT_LE (engine.sections.size(), 64u) << label;
        int bar = 0;
        // Sections must join without gap or overlap: lengths 8, 4 and 16 need starts 0, 8 and 12,
        // and leave bar at 28.
        for (const auto& s : engine.sections)
        {
            ASSERT_EQ (s.start, bar) << label;
            ASSERT_GE (s.len, 4) << label;
            ASSERT_LE (s.name.length(), 64) << label;
            bar += s.len;
        }
        ASSERT_LE (bar, 999) << label;

        const double bpm = engine.bpm.load();
        ASSERT_TRUE (std::isfinite (bpm) && bpm > 40.0 && bpm <= 999.0) << label;
        ASSERT_LE (engine.projectName.length(), 64) << label;
        ASSERT_TRUE (engine.projectName.isNotEmpty()) << label;
        // A member that is no text is missing, never the framework's debug text of a value.
        auto debugText = [] (const juce::String& s)
        {
            const auto upper = s.toUpperCase();
            return upper.contains ("OBJECT 0X") || upper.contains ("[ARRAY]");
        };
        ASSERT_FALSE (debugText (engine.projectName)) << label << " " << engine.projectName;
        for (const auto& s : engine.sections)
            ASSERT_FALSE (debugText (s.name)) << label << " " << s.name;

        // Exactly four, also after many runs on the same engine, so tracks must not pile up from
        // plan to plan.
        ASSERT_EQ (engine.tracks.size(), 4u) << label;
        for (const auto& t : engine.tracks)
        {
            for (const auto& clip : t->clips)
            {
                // A clip may start one bar ahead of the project, at -1, but its end may at most
                // touch the last section's end.
                ASSERT_GE (clip.start, -1) << label;
                ASSERT_GE (clip.len, 1) << label;
                ASSERT_LE (clip.start + clip.len, bar) << label;
                for (const auto& n : clip.notes)
                {
                    ASSERT_TRUE (std::isfinite (n.start) && std::isfinite (n.len)) << label;
                    ASSERT_GE (n.start, 0.0) << label;
                    // Note times count in beats from the clip start: a clip of 2 bars allows
                    // starts from 0 up to, but not including, 8. Only the start is bounded, so a
                    // note may ring on past the clip.
                    ASSERT_LT (n.start, clip.len * 4.0) << label;
                    ASSERT_GT (n.len, 0.0) << label;
                    ASSERT_GE (n.pitch, 0) << label;
                    ASSERT_LE (n.pitch, 127) << label;
                    ASSERT_GE (n.vel, 1) << label;
                    ASSERT_LE (n.vel, 127) << label;
                }
            }
        }
    }
}

TEST_F (MalformedPlan, MutatedPlansGiveAWholeProject)
{
    zdaw::AISpec spec;
    spec.bpm = 180.0;
    const juce::String sample (samplePlan);
    ASSERT_TRUE (juce::JSON::parse (sample).isObject());

    auto texts = ztest::Mutations::ofText (sample, 30, 120);
    texts.addArray (ztest::Mutations::junkTexts());
    for (const auto& text : texts)
    {
        // Through the guarded entry, as every answer of the plan service is read.
        juce::var plan;
        // A fresh plan each round and no look at the result: a text that fails to parse still
        // reaches generate, with whatever plan then holds.
        zplat::parseJsonText (text, zplat::textLimits::general, plan);
        zdaw::AIGenerator::generate (engine, spec, plan);
        expectWholeProject (engine, text);
    }
}

TEST_F (MalformedPlan, PlanMembersOfEveryType)
{
    zdaw::AISpec spec;
    // -2147483649 is one below the 32-bit int range, the run of nines exceeds 64 bits, and 1e999
    // is beyond the range of a double.
    const juce::StringArray values { "null", "true", "-1", "0", "1e999", "-1e999", "99999999999999999999", "-2147483649",
                                     "\"\"", "\"x\"", "[]", "[1]", "[[]]", "{}", "{\"a\": 1}", "[{}]", "[null]", "1.5" };
    const juce::StringArray members { "title", "bpm", "sections", "acidRiff", "leadRiff", "kickPattern" };
    for (const auto& member : members)
    {
        for (const auto& value : values)
        {
            const auto text = "{\"" + member + "\": " + value + "}";
            const auto plan = juce::JSON::parse (text);
            zdaw::AIGenerator::generate (engine, spec, plan);
            expectWholeProject (engine, text);
            // A title of another type must not become its own text: 1.5 may not name the project
            // "1.5". Null reads as void, like a missing title, and is left out.
            if (member == "title" && ! plan["title"].isString() && ! plan["title"].isVoid())
            {
                EXPECT_NE (engine.projectName, plan["title"].toString().substring (0, 64)) << text;
            }

            // Here one value stands as name and as bar count, and also as the pattern of a kick
            // entry whose key is empty.
            const auto inSection = "{\"sections\": [{\"name\": " + value + ", \"bars\": " + value + "}], \"kickPattern\": {\"\": " + value + "}}";
            zdaw::AIGenerator::generate (engine, spec, juce::JSON::parse (inSection));
            expectWholeProject (engine, inSection);
        }
    }
}
