#include "editors/core/NoteShape.h"

#include <gtest/gtest.h>

using zdaw::NoteShape;

TEST (NoteShapeTest, DefaultIsInactiveAndNeutral)
{
    NoteShape shape;
    EXPECT_FALSE (shape.isActive());
    EXPECT_EQ (shape.toString(), "03030303");
    shape.on[2] = true;
    EXPECT_TRUE (shape.isActive());
    shape.stars[0] = 5;
    shape.reset();
    EXPECT_EQ (shape, NoteShape());
}

TEST (NoteShapeTest, TextFormRoundTrips)
{
    NoteShape shape;
    shape.on[0] = true;
    shape.stars[0] = 4;
    EXPECT_EQ (shape.toString(), "14030303");

    NoteShape read;
    read.fromString ("14030303");
    EXPECT_EQ (read, shape);
}

TEST (NoteShapeTest, ReadingTextKeepsStarsInRangeAndStopsAtIncompletePairs)
{
    struct Case
    {
        const char* text;
        const char* expected;   // text form after reading into a shape holding "11121314"
    };

    const Case cases[] = {
        { "", "11121314" },          // too short: nothing changes
        { "1", "11121314" },
        { "05", "05121314" },        // one complete pair
        { "051", "05121314" },       // the incomplete second pair is ignored
        { "09x0a700", "05010501" },  // 9 -> 5, 0 and a non-digit -> 1, "x" is not on
        { "15151515extra", "15151515" },
    };

    for (const auto& c : cases)
    {
        NoteShape shape;
        shape.fromString ("11121314");
        shape.fromString (c.text);
        EXPECT_EQ (shape.toString(), juce::String (c.expected)) << "text: " << c.text;
    }
}
