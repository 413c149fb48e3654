#include "editors/core/NoteShape.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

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

namespace
{
    using zdaw::Note;

    NoteShape only (int aspect, int stars)
    {
        NoteShape shape;
        shape.on[(size_t) aspect] = true;
        shape.stars[(size_t) aspect] = stars;
        return shape;
    }

    // A beat value to four decimals, without trailing zeros.
    juce::String beats (double x)
    {
        auto text = juce::String (std::round (x * 10000.0) / 10000.0, 4);
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
    }

    juce::String describe (const std::vector<Note>& notes)
    {
        juce::StringArray parts;
        for (const auto& n : notes)
            parts.add (beats (n.start) + "/" + beats (n.len) + "/" + juce::String (n.pitch) + "/" + juce::String (n.vel));
        return parts.joinIntoString (" ");
    }
}

TEST (NoteShapeApplyTest, EmptyListStaysEmptyAndNeutralStarsOnlySort)
{
    EXPECT_TRUE (NoteShape::apply ({}, only (NoteShape::velocity, 5), 16.0, false).empty());

    NoteShape neutral;
    for (auto& on : neutral.on)
        on = true;
    neutral.on[NoteShape::velocity] = false;   // velocity acts even at three stars
    const std::vector<Note> notes { { 2.0, 1.0, 60, 100 }, { 0.5, 0.3, 64, 90 } };
    EXPECT_EQ (describe (NoteShape::apply (notes, neutral, 16.0, false)), "0.5/0.3/64/90 2/1/60/100");
}

TEST (NoteShapeApplyTest, SpeedThinsOutAndRepeats)
{
    struct Case
    {
        const char* what;
        std::vector<Note> notes;
        int stars;
        bool drum;
        const char* expected;
    };

    const Case cases[] = {
        { "one star keeps the notes on whole beats", { { 0.0, 0.5, 60, 100 }, { 0.5, 0.5, 61, 100 }, { 1.01, 0.5, 62, 100 }, { 2.03, 0.5, 63, 100 } }, 1, false,
          "0/0.5/60/100 1.01/0.5/62/100" },
        { "two stars keep the half beats", { { 0.0, 0.5, 60, 100 }, { 0.5, 0.5, 61, 100 }, { 0.75, 0.5, 62, 100 } }, 2, false,
          "0/0.5/60/100 0.5/0.5/61/100" },
        { "nothing on the grid keeps only the earliest", { { 1.3, 0.2, 62, 100 }, { 0.3, 0.2, 60, 100 }, { 0.7, 0.2, 61, 100 } }, 1, false,
          "0.3/0.2/60/100" },
        { "five stars on one beat", { { 0.0, 1.0, 60, 100 } }, 5, false,
          "0/0.225/60/100 0.25/0.225/60/86 0.5/0.225/60/100 0.75/0.225/60/86" },
        { "four stars on two beats", { { 0.0, 2.0, 60, 100 } }, 4, false, "0/0.9/60/100 1/0.9/60/86" },
        { "0.48 beat at four stars", { { 0.0, 0.48, 60, 100 } }, 4, false, "0/0.225/60/100 0.25/0.225/60/86" },
        { "0.48 beat at five stars", { { 0.0, 0.48, 60, 100 } }, 5, false, "0/0.225/60/100 0.25/0.225/60/86" },
        { "0.48 beat at four stars on drums stays", { { 0.0, 0.48, 60, 100 } }, 4, true, "0/0.48/60/100" },
        { "0.4 beat at four stars stays", { { 0.0, 0.4, 60, 100 } }, 4, false, "0/0.4/60/100" },
        { "0.4 beat at five stars stays", { { 0.0, 0.4, 60, 100 } }, 5, false, "0/0.4/60/100" },
        { "odd repeats never drop below velocity 1", { { 0.0, 0.5, 60, 10 } }, 5, true, "0/0.225/60/10 0.25/0.225/60/1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (NoteShape::apply (c.notes, only (NoteShape::speed, c.stars), 16.0, c.drum)), juce::String (c.expected)) << c.what;

    // Eight beats at five stars: sixteen repeats, 0 to 3.75, and no more.
    const auto repeats = NoteShape::apply ({ { 0.0, 8.0, 60, 100 } }, only (NoteShape::speed, 5), 32.0, false);
    ASSERT_EQ (repeats.size(), 16u);
    EXPECT_DOUBLE_EQ (repeats.back().start, 3.75);
}

TEST (NoteShapeApplyTest, MelodyScalesIntervalsFromEachBarsFirstNote)
{
    const std::vector<Note> bar { { 0.0, 1.0, 60, 100 }, { 1.0, 1.0, 67, 100 }, { 2.0, 1.0, 64, 100 } };
    const auto pitches = [] (const std::vector<Note>& notes)
    {
        juce::StringArray p;
        for (const auto& n : notes)
            p.add (juce::String (n.pitch));
        return p.joinIntoString (",");
    };

    EXPECT_EQ (pitches (NoteShape::apply (bar, only (NoteShape::melody, 1), 16.0, false)), "60,60,60");
    EXPECT_EQ (pitches (NoteShape::apply (bar, only (NoteShape::melody, 5), 16.0, false)), "60,72,67");
    EXPECT_EQ (pitches (NoteShape::apply (bar, only (NoteShape::melody, 5), 16.0, true)), "60,67,64");   // not on drums

    // Each bar has its own anchor; results stay within 12..120.
    const std::vector<Note> wide { { 0.0, 1.0, 100, 100 }, { 1.0, 1.0, 125, 100 }, { 4.0, 1.0, 20, 100 }, { 5.0, 1.0, 2, 100 } };
    EXPECT_EQ (pitches (NoteShape::apply (wide, only (NoteShape::melody, 5), 16.0, false)), "100,120,20,12");
}

TEST (NoteShapeApplyTest, LengthScalesAndKeepsClearOfTheNextNote)
{
    const auto lengths = [] (const std::vector<Note>& notes)
    {
        juce::StringArray l;
        for (const auto& n : notes)
            l.add (beats (n.len));
        return l.joinIntoString (",");
    };

    EXPECT_EQ (lengths (NoteShape::apply ({ { 0.0, 0.5, 60, 100 }, { 1.0, 0.5, 62, 100 } }, only (NoteShape::length, 5), 16.0, false)), "1.02,1.1");
    EXPECT_EQ (lengths (NoteShape::apply ({ { 0.0, 0.5, 60, 100 }, { 0.5, 0.5, 62, 100 } }, only (NoteShape::length, 4), 16.0, false)), "0.48,0.75");
    EXPECT_EQ (lengths (NoteShape::apply ({ { 0.0, 0.05, 60, 100 }, { 15.0, 2.0, 62, 100 } }, only (NoteShape::length, 1), 16.0, false)), "0.03,0.6");
    EXPECT_EQ (lengths (NoteShape::apply ({ { 15.5, 2.0, 62, 100 } }, only (NoteShape::length, 2), 16.0, false)), "0.5");   // to the clip end
    EXPECT_EQ (lengths (NoteShape::apply ({ { 0.0, 0.5, 60, 100 } }, only (NoteShape::length, 5), 16.0, true)), "0.5");    // not on drums
}

TEST (NoteShapeApplyTest, VelocitySpreadsAroundTheTargetAtEveryStarValue)
{
    const std::vector<Note> notes { { 0.0, 1.0, 60, 60 }, { 1.0, 1.0, 60, 100 } };   // mean 80
    const auto velocities = [&notes] (int stars, bool drum)
    {
        const auto shaped = NoteShape::apply (notes, only (NoteShape::velocity, stars), 16.0, drum);
        return juce::String (shaped[0].vel) + "," + juce::String (shaped[1].vel);
    };
    EXPECT_EQ (velocities (1, false), "29,61");
    EXPECT_EQ (velocities (3, false), "69,101");
    EXPECT_EQ (velocities (5, true), "106,127");   // 138 clamped
}

TEST (NoteShapeApplyTest, LengthFindsTheNextStartInListOrderEvenWhenRepeatsLeaveItUnsorted)
{
    // Repeats of long notes take their note's place, so the list reaches the length step out of
    // start order; each note still looks for the first later note in the list that starts more
    // than 0.01 beat after it.
    juce::Random random (9);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<Note> notes;
        for (int i = 0; i < 40; ++i)
            notes.push_back ({ random.nextInt (32) * 0.25 + (random.nextBool() ? 0.005 : 0.0), 0.1 + random.nextInt (12) * 0.25,
                               60, 100 });

        NoteShape shape = only (NoteShape::speed, 5);
        shape.on[NoteShape::length] = true;
        shape.stars[NoteShape::length] = 4 + round % 2;
        const auto repeated = NoteShape::apply (notes, only (NoteShape::speed, 5), 64.0, false);
        const auto shaped = NoteShape::apply (notes, shape, 64.0, false);
        ASSERT_EQ (shaped.size(), repeated.size());

        for (size_t i = 0; i < repeated.size(); ++i)
        {
            double next = 64.0;
            for (size_t j = i + 1; j < repeated.size(); ++j)
                if (repeated[j].start > repeated[i].start + 0.01)
                {
                    next = repeated[j].start;
                    break;
                }
            double len = repeated[i].len * (shape.stars[NoteShape::length] == 4 ? 1.5 : 2.2);
            len = std::min (len, next - repeated[i].start + (shape.stars[NoteShape::length] == 4 ? -0.02 : 0.02));
            len = len < 0.03 ? 0.03 : std::min (len, std::max (64.0 - repeated[i].start, 0.03));
            ASSERT_DOUBLE_EQ (shaped[i].len, len) << "round " << round << ", note " << i;
        }
    }
}

TEST (NoteShapeApplyTest, AHugeChordIsShapedInReasonableTime)
{
    // Every note on one start: a scan from each note to the next start would take n squared steps.
    std::vector<Note> chord (200000, Note { 0.0, 1.0, 60, 100 });
    chord.push_back ({ 2.0, 1.0, 62, 100 });
    const auto shaped = NoteShape::apply (chord, only (NoteShape::length, 5), 16.0, false);
    EXPECT_DOUBLE_EQ (shaped.front().len, 2.02);
    EXPECT_DOUBLE_EQ (shaped.back().len, 2.2);
}
