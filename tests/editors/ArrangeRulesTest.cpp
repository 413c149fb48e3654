#include "editors/core/ArrangeRules.h"

#include <gtest/gtest.h>

namespace
{
    using namespace zdaw::arrange;

    TEST (ArrangeRules, RulerNumbersEveryFourthEighthOrSixteenthBar)
    {
        struct Case
        {
            float width;
            int every;
        };
        const Case cases[]{{4.0f, 16}, {7.0f, 16}, {7.99f, 16}, {8.0f, 8},
                           {13.0f, 8}, {14.0f, 4}, {120.0f, 4}};
        for (const auto& c : cases)
            EXPECT_EQ (majorBarEvery (c.width), c.every) << c.width;
    }

    TEST (ArrangeRules, KindLabelsAndBadges)
    {
        struct Case
        {
            int kind;
            bool plugin;
            const char* label;
        };
        const Case cases[]{{0, false, "ZavoVST"},  {1, false, "ZavoDrums"}, {2, false, "Audio"},
                           {3, false, "ZavoKick"}, {4, true, "VST3"},       {4, false, "ONTBREEKT"},
                           {5, false, "Video"},    {9, false, ""}};
        for (const auto& c : cases)
            EXPECT_EQ (kindLabel (c.kind, c.plugin), juce::String (c.label)) << c.kind;
        EXPECT_EQ (trackBadge (0), "01");
        EXPECT_EQ (trackBadge (11), "12");
        EXPECT_EQ (trackBadge (99), "100");
    }

    TEST (ArrangeRules, FileSecondsPerBarFollowTheSourceTempoWhenGiven)
    {
        EXPECT_DOUBLE_EQ (fileSecondsPerBar (0.0, 120.0), 2.0);
        EXPECT_DOUBLE_EQ (fileSecondsPerBar (1.0, 120.0), 2.0);  // 1 or below: not a tempo
        EXPECT_DOUBLE_EQ (fileSecondsPerBar (60.0, 120.0), 4.0); // the file's own bars
        EXPECT_DOUBLE_EQ (fileSecondsPerBar (0.0, 5.0), 12.0);   // the engine's slowest tempo, 20
    }

    TEST (ArrangeRules, WaveTimesForPlainLoopAndFit)
    {
        // A 4 s clip over a 2 s file in 8 columns, half a second each at speed 1.
        EXPECT_DOUBLE_EQ (waveTime (3, 8, 4.0, 1.0, 0.0, 2.0, false), 1.5);
        EXPECT_DOUBLE_EQ (waveTime (5, 8, 4.0, 1.0, 0.0, 2.0, false), -1.0);
        EXPECT_DOUBLE_EQ (waveTime (5, 8, 4.0, 1.0, 0.0, 2.0, true), 0.5);
        EXPECT_DOUBLE_EQ (waveTime (5, 8, 4.0, 1.0, 0.5, 2.0, true),
                          0.5 + std::fmod (2.5, 1.5)); // loops from the offset
        const double fit = waveSpeed (0.0, true, 2.0, 0.0, 4.0, 120.0);
        EXPECT_DOUBLE_EQ (fit, 0.5);
        EXPECT_DOUBLE_EQ (waveTime (7, 8, 4.0, fit, 0.0, 2.0, false), 1.75);
        EXPECT_DOUBLE_EQ (waveSpeed (60.0, true, 2.0, 0.0, 4.0, 120.0), 2.0); // a source tempo wins over fit
        EXPECT_DOUBLE_EQ (waveSpeed (0.0, false, 2.0, 0.0, 4.0, 120.0), 1.0);
    }

    TEST (ArrangeRules, NoteWindowCentresNarrowClips)
    {
        struct Case
        {
            int lo, hi, bottom, top;
        };
        const Case cases[]{{60, 67, 57, 69}, {60, 60, 54, 66}, {40, 52, 40, 52}, {60, 71, 59, 71}};
        for (const auto& c : cases)
        {
            int b = 0, t = 0;
            noteWindow (c.lo, c.hi, b, t);
            EXPECT_EQ (b, c.bottom) << c.lo << ".." << c.hi;
            EXPECT_EQ (t, c.top) << c.lo << ".." << c.hi;
        }
    }

    TEST (ArrangeRules, PasteFitTable)
    {
        struct Case
        {
            ClipKind clip;
            int from;
            bool fits[6];
        };
        // Target kinds 0..5; every target but the audio and video tracks has an instrument only
        // for kinds 0 and 1.
        const Case cases[]{
            {ClipKind::media, 2, {false, false, true, false, false, false}},
            {ClipKind::media, 0, {false, false, true, false, false, false}},
            {ClipKind::media, 5, {false, false, false, false, false, true}},
            {ClipKind::note, 0, {true, true, false, true, true, false}},
            {ClipKind::note, 3, {true, true, false, true, true, false}},
            {ClipKind::pattern, 1, {true, true, false, false, false, false}},
            {ClipKind::note, 5, {false, false, false, false, false, false}},
            {ClipKind::pattern, 5, {false, false, false, false, false, false}},
        };
        for (const auto& c : cases)
            for (int to = 0; to < 6; ++to)
                EXPECT_EQ (pasteFits (c.clip, c.from, to, to <= 1), c.fits[to])
                    << (int) c.clip << " from " << c.from << " to " << to;
        EXPECT_FALSE (
            pasteFits (ClipKind::pattern, 0, 0, false)); // an instrument track that lost its instrument
    }

    TEST (ArrangeRules, DialogFieldsAreClampedOrCleared)
    {
        struct Len
        {
            const char* text;
            int max, value;
        };
        const Len lens[]{{"8", 128, 8},   {"0", 128, 1},     {"500", 128, 128}, {"300", 256, 256},
                         {"abc", 128, 1}, {" 12 ", 128, 12}, {"-5", 128, 1}};
        for (const auto& l : lens)
            EXPECT_EQ (sectionLength (l.text, l.max), l.value) << l.text;

        struct Tempo
        {
            const char* text;
            double value;
        };
        const Tempo tempos[]{{"128,5", 128.5}, {"30", 0.0}, {"450", 0.0},  {"40", 40.0},
                             {"400", 400.0},   {"", 0.0},   {"snel", 0.0}, {"140", 140.0}};
        for (const auto& t : tempos)
            EXPECT_DOUBLE_EQ (sectionTempo (t.text), t.value) << t.text;

        EXPECT_EQ (sectionName ("een heel lange naam voor"), "EEN HEEL LANGE N");
        EXPECT_EQ (sectionName ("drop"), "DROP");
    }
} // namespace
