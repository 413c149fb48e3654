/*
 * Checks how the master settings travel to and from XML, first in memory and then on disk. Most
 * loads go through a helper that reads an element over a given starting set, which lets a test
 * tell a value that was taken from one that was left alone. Out-of-range values, unusable numbers
 * and computed fields each have their own rule. The file tests run inside a temporary home, so the
 * default file resolves there.
 */
#include "mixing/core/MasterProfile.h"
#include "mixing/core/MasterSettings.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using zdaw::MasterSettings;

namespace
{
    // The starting set is taken by value, so a caller can load many snippets over the same
    // settings without one load leaking into the next.
    MasterSettings parsed (const char* xml, MasterSettings start = {})
    {
        auto e = juce::parseXML (juce::String (xml));
        // An ASSERT cannot be used in a function that returns a value, so the null check below
        // guards the dereference.
        EXPECT_NE (e, nullptr);
        if (e != nullptr)
            start.fromXml (*e);
        return start;
    }
}

TEST (MasterSettings, OutOfRangeValuesAreClampedOnLoad)
{
    // Each number lands on the nearest end of its range: -30 rises to -20, ceiling 0 drops to
    // -0.1, eqAmt 0 and warmth -4 rise to 1, and punch 9 drops to 5.
    auto s = parsed (R"(<ZAVOMASTER lufs="-30" ceiling="0" eqAmt="0" punch="9" warmth="-4" profile="99"/>)");
    EXPECT_DOUBLE_EQ (s.lufs, -20.0);
    EXPECT_FLOAT_EQ (s.ceiling, -0.1f);
    EXPECT_EQ (s.eqAmt, 1);
    EXPECT_EQ (s.punch, 5);
    EXPECT_EQ (s.warmth, 1);
    EXPECT_EQ (s.profile, (int) zdaw::masterProfiles().size() - 1);

    // The tag name plays no part in loading: an element called Anything is read too, and its -3
    // becomes 0.
    EXPECT_EQ (parsed (R"(<Anything profile="-3"/>)").profile, 0);
}

TEST (MasterSettings, NonFiniteOrUndesignableNumbersCountAsNotGiven)
{
    MasterSettings start;
    start.lufs = -9.0;
    start.ceiling = -0.5f;
    start.monoHz = 90.0f;

    struct Case { const char* xml; };
    // 1e999 overflows a double to infinity. A monoHz of 0, -50 or 250000 is finite, yet it is
    // dropped rather than clamped, so the earlier 90 stays.
    const Case cases[] = {
        { R"(<ZAVOMASTER lufs="nan" ceiling="inf" monoHz="nan"/>)" },
        { R"(<ZAVOMASTER lufs="1e999" ceiling="-1e999" monoHz="1e999"/>)" },
        { R"(<ZAVOMASTER monoHz="0"/>)" },
        { R"(<ZAVOMASTER monoHz="-50"/>)" },
        { R"(<ZAVOMASTER monoHz="250000"/>)" },
    };

    for (const auto& c : cases)
    {
        auto s = parsed (c.xml, start);
        EXPECT_DOUBLE_EQ (s.lufs, -9.0) << c.xml;
        EXPECT_FLOAT_EQ (s.ceiling, -0.5f) << c.xml;
        EXPECT_FLOAT_EQ (s.monoHz, 90.0f) << c.xml;
    }

    // A usable number does replace the 90, which shows that the attribute is read.
    EXPECT_FLOAT_EQ (parsed (R"(<ZAVOMASTER monoHz="85.5"/>)", start).monoHz, 85.5f);
}

TEST (MasterSettings, RoundTripKeepsStoredFieldsAndLeavesComputedOnes)
{
    MasterSettings a;
    a.profile = 4;
    a.lufs = -11.5;
    a.ceiling = -0.3f;
    a.eqAmt = 5;
    a.warmth = 1;
    a.width = 4;
    a.punch = 2;
    a.bright = 5;
    a.bass = 1;
    a.mono = false;
    a.monoHz = 95.5f;
    a.useRef = true;
    a.ref = "/muziek/ref \"track\" & co.wav";
    a.autoAI = false;
    // The eq curve and the analysed flag are set here but must not be written; the attribute count
    // and the checks on b show that.
    a.eq[2] = 4.0f;
    a.analysed = true;

    const auto xml = a.toXml();
    EXPECT_EQ (xml->getTagName(), "ZAVOMASTER");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    const char* order[] = { "profile", "lufs", "ceiling", "eqAmt", "warmth", "width", "punch",
                            "bright", "bass", "mono", "monoHz", "useRef", "ref", "autoAI" };
    // The order is fixed as well as the count, so a new stored field needs its place in the list
    // above.
    ASSERT_EQ (xml->getNumAttributes(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);
    EXPECT_EQ (xml->getStringAttribute ("mono"), "0");
    EXPECT_EQ (xml->getStringAttribute ("useRef"), "1");

    MasterSettings b;
    // Set before loading, because a load must leave these computed values as they were.
    b.outputGainDb = 2.5f;
    b.thresholdDb[1] = -30.0f;
    b.fromXml (*xml);

    EXPECT_EQ (b.profile, 4);
    EXPECT_DOUBLE_EQ (b.lufs, -11.5);
    EXPECT_FLOAT_EQ (b.ceiling, -0.3f);
    EXPECT_EQ (b.eqAmt, 5);
    EXPECT_EQ (b.warmth, 1);
    EXPECT_EQ (b.width, 4);
    EXPECT_EQ (b.punch, 2);
    EXPECT_EQ (b.bright, 5);
    EXPECT_EQ (b.bass, 1);
    EXPECT_FALSE (b.mono);
    EXPECT_FLOAT_EQ (b.monoHz, 95.5f);
    EXPECT_TRUE (b.useRef);
    EXPECT_EQ (b.ref, a.ref);
    EXPECT_FALSE (b.autoAI);

    EXPECT_FLOAT_EQ (b.outputGainDb, 2.5f);
    EXPECT_FLOAT_EQ (b.thresholdDb[1], -30.0f);
    EXPECT_FLOAT_EQ (b.eq[2], 0.0f);
    EXPECT_FALSE (b.analysed);
}

class MasterSettingsFile : public ztest::TempHomeTest {};

TEST_F (MasterSettingsFile, SavesAndLoadsInTheWorkstationFolder)
{
    const auto file = MasterSettings::defaultFile();
    EXPECT_EQ (file, tempHome.documents().getChildFile ("ZavoStudio/master.xml"));

    MasterSettings missing;
    EXPECT_FALSE (missing.loadFile (file));

    MasterSettings a;
    a.punch = 5;
    a.lufs = -8.25;
    ASSERT_TRUE (a.saveFile (file));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));

    MasterSettings b;
    ASSERT_TRUE (b.loadFile (file));
    EXPECT_EQ (b.punch, 5);
    EXPECT_DOUBLE_EQ (b.lufs, -8.25);
}

TEST_F (MasterSettingsFile, BrokenFileLeavesTheSettingsAlone)
{
    const auto file = MasterSettings::defaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The text breaks off after a complete punch="5", so a reader that applied values as it went
    // would leave 5 instead of 2.
    ASSERT_TRUE (file.replaceWithText ("<ZAVOMASTER punch=\"5\" lufs="));

    MasterSettings s;
    s.punch = 2;
    EXPECT_FALSE (s.loadFile (file));
    EXPECT_EQ (s.punch, 2);
}
