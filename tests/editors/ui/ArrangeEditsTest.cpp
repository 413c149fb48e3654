#include "tests/editors/ui/ArrangeFixture.h"

namespace
{
    using zdaw::ArrangeView;

    using ArrangeEditsTest = ztest::RecordingArrangeTest;

    TEST_F (ArrangeEditsTest, TargetsAreTheSelectionOrTheCurrentClipWithoutStalePairs)
    {
        add (0).clips = {clip (0, 4), clip (4, 4)};
        add (0).clips = {clip (8, 4)};
        engine.liveTrack = 1;
        view.selectedClip = 0;
        EXPECT_EQ (view.targets(), (std::vector<std::pair<int, int>>{{1, 0}}));
        view.selection = {{0, 1}, {0, 7}, {1, 0}, {4, 0}};
        EXPECT_EQ (view.targets(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
        view.selection.clear();
        view.selectedClip = 3;
        EXPECT_TRUE (view.targets().empty());
    }

    TEST_F (ArrangeEditsTest, SelectAllDuplicateAndDeleteAGroup)
    {
        add (0).clips = {clip (4, 4)};
        add (0).clips = {clip (8, 4)};
        add (2);
        view.selectAll();
        EXPECT_EQ (view.selection, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));

        ASSERT_TRUE (view.duplicateGroup());
        EXPECT_EQ (layout (0), "4:4 12:4");
        EXPECT_EQ (layout (1), "8:4 16:4");
        EXPECT_EQ (view.selection, (std::set<std::pair<int, int>>{{0, 1}, {1, 1}})); // the copies
        EXPECT_EQ (statuses.strings.getLast(), "2 clips gedupliceerd (8 maten verder)");
        EXPECT_EQ (changes, 1);

        ASSERT_TRUE (view.deleteGroup());
        EXPECT_EQ (layout (0), "4:4");
        EXPECT_EQ (layout (1), "8:4");
        EXPECT_TRUE (view.selection.empty());
        EXPECT_EQ (view.selectedClip, -1);
        EXPECT_EQ (statuses.strings.getLast(), "2 clips verwijderd");

        // One selected pair is no group: both leave the single-clip commands to the window.
        view.selection = {{0, 0}};
        EXPECT_FALSE (view.duplicateGroup());
        EXPECT_FALSE (view.deleteGroup());
        EXPECT_EQ (layout (0), "4:4");
    }

    TEST_F (ArrangeEditsTest, CopyTakesTheCurrentClipOrNothing)
    {
        add (0).clips = {clip (6, 2)};
        engine.liveTrack = 0;
        view.selectedClip = -1;
        EXPECT_FALSE (view.copySelected (false));
        EXPECT_TRUE (ArrangeView::clipboard.empty());
        EXPECT_EQ (ArrangeView::clipboardKind, -1);

        view.selectedClip = 0;
        ASSERT_TRUE (view.copySelected (false));
        ASSERT_EQ (ArrangeView::clipboard.size(), 1u);
        EXPECT_EQ (ArrangeView::clipboard[0].clip.start, 0);
        EXPECT_EQ (ArrangeView::clipboardKind, 0);
        EXPECT_EQ (changes, 0); // a copy changes nothing

        ASSERT_TRUE (view.copySelected (true));
        EXPECT_TRUE (engine.tracks[0]->clips.empty());
        EXPECT_EQ (changes, 1);
        EXPECT_EQ (view.selectedClip, -1);
    }

    TEST_F (ArrangeEditsTest, PasteKeepsTheGroupsLayoutAndSkipsWhatDoesNotFit)
    {
        for (int i = 0; i < 6; ++i)
            add (0);
        engine.tracks[3]->clips = {clip (8, 4)};
        engine.tracks[5]->clips = {clip (12, 2)};
        view.selection = {{3, 0}, {5, 0}};
        ASSERT_TRUE (view.copySelected (false));
        EXPECT_EQ (ArrangeView::clipboard[1].trackOffset, 2);

        ASSERT_TRUE (view.paste (0, 0));
        EXPECT_EQ (layout (0), "0:4");
        EXPECT_EQ (layout (2), "4:2");
        EXPECT_TRUE (view.selection.empty());
        EXPECT_EQ (view.selectedClip, -1);
        EXPECT_TRUE (statuses.isEmpty());

        // On track 4 the second row falls below the last track.
        ASSERT_TRUE (view.paste (4, 20));
        EXPECT_EQ (layout (4), "20:4");
        EXPECT_EQ (statuses.strings.getLast(), "1 geplakt, 1 pasten niet op die sporen");

        EXPECT_FALSE (view.paste (6, 0));
        EXPECT_FALSE (view.paste (-1, 0));
    }

    TEST_F (ArrangeEditsTest, PasteFitsByClipAndTrackKind)
    {
        auto& synth = add (0);
        auto& audio = add (2);
        auto& kick = add (3);
        auto& video = add (5);
        // Tracks 0 synth, 1 audio, 2 kick, 3 video. An audio clip on an instrument track, a pattern
        // clip on a kick track, a note clip or an audio clip on a video track do not fit and change
        // nothing.
        struct Case
        {
            int from, clipFrom, to;
            bool fits;
        };
        synth.clips = {clip (0, 4), noteClip (4, 4)};
        audio.clips = {fileClip (0, 4, "/a.wav")};
        video.clips = {fileClip (0, 4, "/v.mp4")};
        const Case cases[]{
            {1, 0, 0, false}, {0, 0, 2, false}, {0, 1, 2, true}, {0, 1, 3, false}, {1, 0, 3, false},
            {3, 0, 3, true},  {3, 0, 1, false}, {1, 0, 1, true}, {0, 0, 0, true},
        };
        for (const auto& c : cases)
        {
            engine.liveTrack = c.from;
            view.selectedClip = c.clipFrom;
            view.selection.clear();
            ASSERT_TRUE (view.copySelected (false));
            statuses.clear();
            const auto before = engine.tracks[(size_t) c.to]->clips.size();
            EXPECT_EQ (view.paste (c.to, 40), c.fits) << c.from << " to " << c.to;
            EXPECT_EQ (engine.tracks[(size_t) c.to]->clips.size(), before + (c.fits ? 1u : 0u));
            if (! c.fits)
            {
                EXPECT_EQ (statuses.strings.getLast(), "Deze clip past niet op dit soort spoor");
            }
        }
        EXPECT_EQ (kick.clips.size(), 1u);
    }

    TEST_F (ArrangeEditsTest, PastedClipsWinOverExistingOnesWithoutTrimmingEachOther)
    {
        auto& source = add (0);
        auto& target = add (0);
        source.clips = {clip (0, 4), clip (2, 4)}; // overlapping rows of one copy
        target.clips = {clip (0, 16)};
        view.selection = {{0, 0}, {0, 1}};
        ASSERT_TRUE (view.copySelected (false));
        // The selected clip index points at the target's clip: it must not decide anything.
        engine.liveTrack = 1;
        view.selectedClip = 0;
        ASSERT_TRUE (view.paste (1, 4));
        // The old clip is cut around both pasted clips (4..10); the pasted clips stay whole.
        EXPECT_EQ (layout (1), "0:4 10:6 4:4 6:4");
        EXPECT_EQ (view.selectedClip, -1);
        EXPECT_TRUE (view.selection.empty());
    }

    TEST_F (ArrangeEditsTest, ResolveOverlapsKeepsTheCurrentClipAndMovesAudioOffsets)
    {
        auto& audio = add (2);
        struct Case
        {
            const char* what;
            bool fit;
            double srcBpm;
            double offset;
        };
        // 120 BPM: 2 s a bar; a clip following a 100 BPM source reads 2.4 s a bar.
        const Case cases[]{{"plain", false, 0.0, 0.5 + 16.0},
                           {"fit", true, 0.0, 0.5},
                           {"source tempo", false, 100.0, 0.5 + 19.2}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto under = fileClip (0, 16, "/a.wav");
            under.offset = 0.5;
            under.fit = c.fit;
            under.srcBpm = c.srcBpm;
            audio.clips = {under, fileClip (4, 4, "/b.wav")};
            view.selectedClip = 1;
            view.selection = {{0, 0}, {0, 1}};
            view.resolveOverlaps (0);
            EXPECT_EQ (layout (0), "4:4 0:4 8:8");
            EXPECT_EQ (view.selectedClip, 0);
            EXPECT_DOUBLE_EQ (audio.clips[1].offset, 0.5);
            EXPECT_NEAR (audio.clips[2].offset, c.offset, 1e-9);
            EXPECT_TRUE (view.selection.empty());   // the indices changed: no group survives
            EXPECT_EQ (audio.playClips.size(), 3u); // published
        }

        // A clip covered completely goes; without a current clip nothing is trimmed.
        audio.clips = {clip (4, 2), clip (0, 16)};
        view.selectedClip = 1;
        view.resolveOverlaps (0);
        EXPECT_EQ (layout (0), "0:16");
        audio.clips = {clip (0, 8), clip (4, 8)};
        view.selectedClip = -1;
        view.resolveOverlaps (0);
        EXPECT_EQ (layout (0), "0:8 4:8");
        view.resolveOverlaps (5); // no such track: nothing
    }

    TEST_F (ArrangeEditsTest, TrimmedNoteClipsKeepTheNotesStartingInside)
    {
        auto& synth = add (0);
        auto under = noteClip (0, 16);
        under.notes = {{2.0, 1.0, 60, 100}, {15.5, 2.0, 62, 100}, {20.0, 1.0, 64, 100}, {40.0, 1.0, 65, 100}};
        synth.clips = {under, noteClip (4, 4)};
        view.selectedClip = 1;
        view.resolveOverlaps (0);
        ASSERT_EQ (layout (0), "4:4 0:4 8:8");
        const auto& left = synth.clips[1].notes;
        ASSERT_EQ (left.size(), 2u); // the note at 15.5 starts inside and stays whole
        EXPECT_DOUBLE_EQ (left[1].len, 2.0);
        const auto& right = synth.clips[2].notes;
        ASSERT_EQ (right.size(), 1u);
        EXPECT_DOUBLE_EQ (right[0].start, 8.0); // 40 beats, shifted to the new start at bar 8
    }

    TEST_F (ArrangeEditsTest, AChangedTrackListClearsTheSelection)
    {
        add (0).clips = {clip (0, 4)};
        add (0).clips = {clip (4, 4)};
        add (0).clips = {clip (8, 4)};
        view.selection = {{1, 0}, {2, 0}};
        paintView();            // the window repaints the page at 30 Hz
        engine.removeTrack (0); // the pairs would now name the clip of the track below
        EXPECT_FALSE (view.deleteGroup());
        EXPECT_TRUE (view.selection.empty());
        EXPECT_EQ (layout (0), "4:4");
        EXPECT_EQ (layout (1), "8:4");

        // A selection made over the list as it is now stays.
        view.selection = {{0, 0}, {1, 0}};
        EXPECT_TRUE (view.deleteGroup());
    }
} // namespace
