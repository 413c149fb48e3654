/*
 * Renders the mixer view into named images through ztest::saveSnapshot: a five-track song in four
 * themes, once wide and once compact, and a page with 24 tracks. The views take their tracks and
 * levels from the fixture's engine, so each test fills that first, then picks the theme where it
 * needs one, and then builds the view. The wide page checks its image width; the other two tests
 * expect nothing of the result themselves.
 */
#include "mixing/MixerView.h"
#include "tests/mixing/ui/MixingFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    // The page over the window background, as the shell shows it.
    struct Backdrop : juce::Component
    {
        // Keeps a plain reference, so the page must be declared before its Backdrop and thus be
        // destroyed after it.
        explicit Backdrop (juce::Component& page) : content (page) { addAndMakeVisible (content); }
        void paint (juce::Graphics& g) override { g.fillAll (zdaw::look().pal.bg); }
        void resized() override { content.setBounds (getLocalBounds()); }
        juce::Component& content;
    };

    class MixerSnapshotTest : public ztest::MixingTest
    {
    protected:
        // A small song mid-play: drums, bass, lead, vocals and kick with moving meters.
        void buildSong()
        {
            // The fields after the colour are volume, pan, the two sends and the two meter levels,
            // as the loop copies them.
            struct Row { int kind; const char* name; int colour; float vol, pan, a, b, l, r; };
            const Row rows[] {
                { 1, "DRUMS", 0, 0.8f, 0.0f, 0.1f, 0.0f, 0.62f, 0.58f },
                { 0, "ACID BASS", 1, 0.7f, -0.2f, 0.0f, 0.15f, 0.74f, 0.71f },
                { 0, "SUPERSAW LEAD MET EEN LANGE NAAM", 2, 0.65f, 0.35f, 0.3f, 0.25f, 0.45f, 0.52f },
                { 2, "ZANG", 4, 0.9f, 0.0f, 0.25f, 0.1f, 0.33f, 0.3f },
                { 3, "KICK", 7, 1.0f, 0.0f, 0.0f, 0.0f, 0.95f, 0.93f },
            };
            for (const auto& row : rows)
            {
                auto& t = add (row.kind, row.name, row.colour);
                t.vol = row.vol;
                t.pan = row.pan;
                t.sendA = row.a;
                t.sendB = row.b;
                t.meterL = row.l;
                t.meterR = row.r;
            }
            // Indices follow the rows above: 1 is the bass, 2 the lead, 3 the vocals.
            engine.tracks[1]->duck = true;
            engine.tracks[3]->mute = true;
            engine.tracks[2]->solo = true;
            engine.liveTrack = 1;
            engine.masterPeakL = 0.81f;
            engine.masterPeakR = 0.78f;
            engine.sendAPeak = 0.35f;
            engine.sendBPeak = 0.22f;
            engine.cpuLoad = 0.23f;
            engine.dlyNote = 3;
        }
    };

    TEST_F (MixerSnapshotTest, MixerPageSnapshot)
    {
        buildSong();
        for (int theme = 0; theme < 4; ++theme)
        {
            useTheme (theme);
            zdaw::MixerView page (engine);
            page.wide = true;
            Backdrop back (page);
            const auto image = ztest::saveSnapshot (back, "MixerPage-theme" + juce::String (theme), 1100, 460);
            EXPECT_EQ (image.getWidth(), 1100);
        }
    }

    TEST_F (MixerSnapshotTest, CompactMixerSnapshot)
    {
        buildSong();
        for (int theme = 0; theme < 4; ++theme)
        {
            useTheme (theme);
            zdaw::MixerView compact (engine);
            Backdrop back (compact);
            ztest::saveSnapshot (back, "CompactMixer-theme" + juce::String (theme), 760, 290);
        }
    }

    TEST_F (MixerSnapshotTest, ManyTracksSnapshot)
    {
        for (int i = 0; i < 24; ++i)
        {
            // Tracks 3, 7, 11 and so on get kind 2. The levels climb from 0 to 6/7 and start over
            // every seven tracks.
            auto& t = add (i % 4 == 3 ? 2 : 0, "SPOOR " + juce::String (i + 1), i);
            t.meterL = t.meterR = (float) (i % 7) / 7.0f;
        }
        zdaw::MixerView page (engine);
        page.wide = true;
        Backdrop back (page);
        // 74 * 24 + 238 gives an image 2014 px wide.
        ztest::saveSnapshot (back, "MixerPage-24tracks", 74 * 24 + 238, 420);
    }
}
