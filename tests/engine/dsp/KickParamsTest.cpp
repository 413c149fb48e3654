/*
 * Checks the kick parameter record: its preset table, its fallback for unknown names and its XML
 * form. The tests flatten a record into its list of values and compare whole lists, so a swapped
 * or forgotten field shows up. The preset name is text beside those values and is compared
 * separately.
 */
#include "engine/dsp/KickParams.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // The order is that of value(i): ps, pe, pd, ad, drive, tone, click, tail, level, rumble,
    // crunch. The expected lists below depend on it.
    std::vector<float> valuesOf (const zdaw::KickParams& p)
    {
        std::vector<float> v;
        for (int i = 0; i < zdaw::KickParams::numValues; ++i)
            v.push_back (p.value (i));
        return v;
    }
}

TEST (KickParams, PresetsComeFromTheTable)
{
    const auto& names = zdaw::KickParams::presetNames();
    ASSERT_EQ (names.size(), 17);
    EXPECT_EQ (names[0], "GABBER");
    EXPECT_EQ (names[4], "UPTEMPO");
    EXPECT_EQ (names[16], "808 BOOM");

    const auto defaults = valuesOf (zdaw::KickParams());

    // Every name has its own row; none changes the level.
    std::set<std::vector<float>> distinct;
    for (const auto& name : names)
    {
        const auto p = zdaw::KickParams::fromPreset (name);
        EXPECT_EQ (p.preset, name);
        EXPECT_EQ (p.level.load(), 0.8f) << name;
        // An unknown name falls back to the defaults without an error, so a row that differs from
        // them proves the name was found.
        EXPECT_NE (valuesOf (p), defaults) << name;
        distinct.insert (valuesOf (p));
    }
    // The set drops duplicates, so 17 entries mean that no two names share a row.
    EXPECT_EQ (distinct.size(), 17u);

    const auto s = zdaw::KickParams::fromPreset ("SCHRANZ");
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 380, 55, 24, 260, 0.9f, 0.8f, 0.6f, 0.05f, 0.8f, 0, 0.8f }));

    // This row has rumble but no crunch and the one above has the reverse, so swapping the last
    // two values would fail.
    const auto r = zdaw::KickParams::fromPreset ("RUMBLE TECHNO");
    EXPECT_EQ (valuesOf (r), (std::vector<float> { 200, 44, 50, 450, 0.35f, 0.4f, 0.25f, 0.22f, 0.8f, 0.85f, 0 }));
}

TEST (KickParams, UnknownNamesKeepTheDefaults)
{
    // The lookup is case-sensitive: "SCHRANZ" has a row, "schranz" does not. The name is kept even
    // when no row matches.
    for (const char* name : { "schranz", "", "EIGEN" })
    {
        const auto p = zdaw::KickParams::fromPreset (name);
        EXPECT_EQ (p.preset, name);
        EXPECT_EQ (valuesOf (p), valuesOf (zdaw::KickParams())) << name;
    }
}

TEST (KickParams, KickElementRoundTripsInOrder)
{
    auto p = zdaw::KickParams::fromPreset ("INDUSTRIAL");
    p.level = 0.65f;
    // This name has no row, so the values read back can only come from the attributes and not from
    // a lookup by preset.
    p.preset = "EIGEN";

    juce::XmlElement e ("Kick");
    p.toXml (e);

    // The 11 values plus the preset name, which sits between level and rumble.
    const char* order[] = { "ps", "pe", "pd", "ad", "drive", "tone", "click", "tail", "level",
                            "preset", "rumble", "crunch" };
    ASSERT_EQ (e.getNumAttributes(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (e.getAttributeName (i), order[i]);

    zdaw::KickParams back;
    back.fromXml (e);
    EXPECT_EQ (valuesOf (back), valuesOf (p));
    EXPECT_EQ (back.preset, "EIGEN");
}

TEST (KickParams, KickElementKeepsCurrentValuesForGaps)
{
    struct Case
    {
        const char* xml;
        std::vector<float> values;
        const char* preset;
    };

    // Read over a record that is everything but the defaults.
    const Case cases[] = {
        // An older project: no rumble or crunch, and those must not keep what was set.
        { "<Kick ps=\"300\" level=\"0.5\"/>", { 300, 50, 60, 520, 0.62f, 0.5f, 0.35f, 0.25f, 0.5f, 0, 0 }, "HARDSTYLE" },
        // Not-a-number and overflowing values count as missing; finite ones are taken unclamped.
        { "<Kick ps=\"nan\" pe=\"inf\" pd=\"1e999\" ad=\"-5\" drive=\"7\" rumble=\"nan\" crunch=\"2\" preset=\"X\"/>",
          { 260, 50, 60, -5, 7, 0.5f, 0.35f, 0.25f, 0.9f, 0, 2 }, "X" },
    };

    for (const auto& c : cases)
    {
        // Three values are moved off the preset to tell the two rules apart. Level stays at 0.9
        // when its attribute is missing, while rumble and crunch drop from 0.7 and 0.4 to 0 when
        // theirs are missing or not a number.
        auto p = zdaw::KickParams::fromPreset ("HARDSTYLE");
        p.level = 0.9f;
        p.rumble = 0.7f;
        p.crunch = 0.4f;
        p.fromXml (*juce::parseXML (c.xml));

        EXPECT_EQ (valuesOf (p), c.values) << c.xml;
        EXPECT_EQ (p.preset, c.preset) << c.xml;
    }
}
