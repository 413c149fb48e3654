#include "editors/core/KickPatterns.h"

#include <gtest/gtest.h>

#include <map>

using zdaw::KickPatterns;
using zdaw::Note;

namespace
{
    std::vector<double> startsOf (const std::vector<Note>& notes)
    {
        std::vector<double> starts;
        for (const auto& n : notes)
            starts.push_back (n.start);
        return starts;
    }

    // Velocity -> number of notes.
    std::map<int, int> velocityCounts (const std::vector<Note>& notes)
    {
        std::map<int, int> counts;
        for (const auto& n : notes)
            ++counts[n.vel];
        return counts;
    }

    bool equalNotes (const std::vector<Note>& a, const std::vector<Note>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].start != b[i].start || a[i].len != b[i].len || a[i].pitch != b[i].pitch || a[i].vel != b[i].vel)
                return false;
        return true;
    }
}

TEST (KickPatterns, EveryRhythmIsOrderedSixteenthsOnTheKickKeyInsideTheClip)
{
    for (int type = 0; type <= 9; ++type)
    {
        for (int bars : { 1, 3, 4, 8, 17 })
        {
            const auto notes = KickPatterns::pattern (type, bars);
            ASSERT_FALSE (notes.empty()) << type << " " << bars;
            for (size_t i = 0; i < notes.size(); ++i)
            {
                EXPECT_EQ (notes[i].pitch, 36);
                EXPECT_EQ (notes[i].len, 0.25);
                EXPECT_GE (notes[i].start, 0.0);
                EXPECT_LT (notes[i].start, 4.0 * bars);
                if (i > 0)
                {
                    EXPECT_LT (notes[i - 1].start, notes[i].start) << type << " " << bars << " " << i;
                }
            }
        }
    }
}

TEST (KickPatterns, OneBarOfEachRhythm)
{
    struct Case
    {
        int type;
        std::vector<double> starts;
        std::map<int, int> velocities;
    };
    const std::vector<Case> cases {
        { 1, { 0, 1, 2, 3 }, { { 120, 4 } } },
        { 2, { 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5 }, { { 120, 4 }, { 64, 4 } } },
        { 3, { 0, 0.75, 1, 1.75, 2, 2.75, 3 }, { { 122, 4 }, { 92, 3 } } },
        { 4, { 0, 0.5, 0.75, 1, 1.5, 1.75, 2, 2.5, 2.75, 3, 3.5, 3.75 }, { { 120, 4 }, { 40, 4 }, { 52, 4 } } },
        { 5, { 0, 2 }, { { 124, 2 } } },
        { 7, { 0, 1.5, 2.5 }, { { 124, 1 }, { 110, 1 }, { 116, 1 } } },
        { 8, { 0, 1, 2, 3 }, { { 120, 4 } } },
    };
    for (const auto& c : cases)
    {
        const auto notes = KickPatterns::pattern (c.type, 1);
        EXPECT_EQ (startsOf (notes), c.starts) << c.type;
        EXPECT_EQ (velocityCounts (notes), c.velocities) << c.type;
    }
}

TEST (KickPatterns, BuildRunsQuartersEighthsSixteenthsAndThirtySecondsOverItsLastFourBars)
{
    EXPECT_EQ (velocityCounts (KickPatterns::pattern (6, 4)), (std::map<int, int> { { 90, 4 }, { 108, 8 }, { 117, 16 }, { 122, 32 } }));

    // A one-bar build is only the last bar; a longer one holds quarters before the run.
    const auto one = KickPatterns::pattern (6, 1);
    EXPECT_EQ (velocityCounts (one), (std::map<int, int> { { 122, 32 } }));
    EXPECT_EQ (one.back().start, 3.875);
    EXPECT_EQ (velocityCounts (KickPatterns::pattern (6, 8)), (std::map<int, int> { { 90, 20 }, { 108, 8 }, { 117, 16 }, { 122, 32 } }));
    EXPECT_EQ (velocityCounts (KickPatterns::pattern (6, 2)), (std::map<int, int> { { 117, 16 }, { 122, 32 } }));
}

TEST (KickPatterns, FillOnTheLastTwoBeatsOfEveryEighthBar)
{
    const auto eight = KickPatterns::pattern (8, 8);
    EXPECT_EQ (velocityCounts (eight), (std::map<int, int> { { 120, 30 }, { 80, 2 }, { 90, 2 }, { 100, 2 }, { 110, 2 } }));
    for (const auto& n : eight)
    {
        if (n.vel == 120)
        {
            EXPECT_LT (n.start, 30.0);
        }
        else
        {
            EXPECT_GE (n.start, 30.0);
        }
    }

    EXPECT_EQ (velocityCounts (KickPatterns::pattern (8, 4)), (std::map<int, int> { { 120, 16 } }));
    EXPECT_EQ (velocityCounts (KickPatterns::pattern (8, 16))[80], 4);
}

TEST (KickPatterns, UnknownTypesPlayFourToTheFloorAndEmptyClipsGetNothing)
{
    const auto straight = KickPatterns::pattern (1, 4);
    for (int type : { 0, 9, -1, 1000, std::numeric_limits<int>::min() })
        EXPECT_TRUE (equalNotes (KickPatterns::pattern (type, 4), straight)) << type;

    EXPECT_TRUE (KickPatterns::pattern (1, 0).empty());
    EXPECT_TRUE (KickPatterns::pattern (6, -5).empty());
    EXPECT_TRUE (KickPatterns::pattern (3, std::numeric_limits<int>::min()).empty());

    // An absurd length stays within the bar cap rather than overflowing the beat count.
    const auto huge = KickPatterns::pattern (5, std::numeric_limits<int>::max());
    EXPECT_EQ (huge.size(), static_cast<size_t> (KickPatterns::maxBars) * 2);
}

TEST (KickPatterns, MenuTexts)
{
    EXPECT_EQ (KickPatterns::menuText (1), "4/4 - elke tel");
    EXPECT_EQ (KickPatterns::menuText (6), "Build: 1/4 > 1/8 > 1/16 > 1/32 in de laatste 4 maten");
    EXPECT_EQ (KickPatterns::menuText (8), "4/4 met fill elke 8e maat");
    EXPECT_TRUE (KickPatterns::menuText (0).isEmpty());
    EXPECT_TRUE (KickPatterns::menuText (9).isEmpty());
}
