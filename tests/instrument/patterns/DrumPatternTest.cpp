/*
 * Checks the text form of a drum pattern, nine rows of sixteen steps joined by bars, and the
 * preset table that uses the same row notation. Each row is a 16-bit mask with step 0 in the
 * lowest bit, so the text reads in the opposite direction to the binary number.
 */
#include "instrument/patterns/DrumPattern.h"
#include "instrument/presets/DrumPresets.h"
#include <gtest/gtest.h>

using zavo::DrumPattern;

TEST (DrumPatternText, EmptyPatternIsNineRowsOfDots)
{
    const auto text = DrumPattern().toString();
    // Nine rows of 16 characters plus eight separators: 9 * 16 + 8 = 152.
    EXPECT_EQ (text.length(), 152);

    juce::StringArray rows;
    rows.addTokens (text, "|", "");
    ASSERT_EQ (rows.size(), 9);

    for (const auto& row : rows)
        EXPECT_EQ (row, juce::String::repeatedString (".", 16));
}

TEST (DrumPatternText, BitsAreStepsFromTheLeft)
{
    DrumPattern p;
    p.rows[0] = 0x1111;   // steps 0, 4, 8, 12
    p.rows[8] = 0x8001;   // steps 0 and 15

    const auto text = p.toString();
    EXPECT_TRUE (text.startsWith ("x...x...x...x...|"));
    EXPECT_TRUE (text.endsWith ("|x..............x"));

    DrumPattern back;
    back.fromString (text);
    EXPECT_EQ (back, p);
}

TEST (DrumPatternText, MalformedTextsReadAsSilence)
{
    DrumPattern p;
    // Starts with every step set, so a row the parser failed to clear would show.
    p.rows.fill (0xffff);

    // Fewer than nine rows clear the rest; X counts; extra characters and rows are ignored.
    p.fromString ("X.x.xxxxxxxxxxxxxxxxxxxx|.x-x||x");
    // Steps 1 and 3 are off, so the mask is 0xffff - 2 - 8 = 0xfff5. The characters after the
    // sixteenth are dropped.
    EXPECT_EQ (p.rows[0], 0xfff5);
    EXPECT_EQ (p.rows[1], 0x000a);
    EXPECT_EQ (p.rows[2], 0);
    EXPECT_EQ (p.rows[3], 0x0001);

    for (size_t r = 4; r < 9; ++r)
        EXPECT_EQ (p.rows[r], 0) << r;

    p.fromString ("x|x|x|x|x|x|x|x|x|x|x");
    for (size_t r = 0; r < 9; ++r)
        EXPECT_EQ (p.rows[r], 1) << r;

    p.fromString ({});
    EXPECT_EQ (p, DrumPattern());
}

TEST (DrumPresetTable, RowsAndPatterns)
{
    const auto& presets = zavo::drumPresets();
    ASSERT_EQ (presets.size(), 13u);
    EXPECT_STREQ (presets.front().name, "Four To The Floor");
    EXPECT_STREQ (presets.back().name, "Empty");

    for (const auto& preset : presets)
        for (const auto* row : preset.rows)
        {
            const juce::String text (row);
            EXPECT_EQ (text.length(), 16) << preset.name;
            EXPECT_TRUE (text.containsOnly ("x.")) << preset.name;
        }

    EXPECT_EQ (zavo::patternFromPreset (presets.back()), DrumPattern());

    // Looked up by name so that reordering the table does not break the test.
    const auto rolling = std::find_if (presets.begin(), presets.end(),
                                       [] (const zavo::DrumPreset& p) { return juce::String (p.name) == "Rolling Techno"; });
    ASSERT_NE (rolling, presets.end());
    const auto pattern = zavo::patternFromPreset (*rolling);
    EXPECT_EQ (pattern.rows[3], 0xffff);   // closed hat on every step
    EXPECT_EQ (pattern.rows[0], 0x1111);
    // Bits 0, 2, 4 and so on: every second step.
    EXPECT_EQ (pattern.rows[8], 0x5555);
}
