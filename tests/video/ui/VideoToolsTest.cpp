#include "tests/video/VideoFixtures.h"

#include "engine/DawEngine.h"

using namespace ztest::video;

namespace
{
    class VideoToolsTest : public ScratchTest
    {
    protected:
        VideoToolsTest()
        {
            engine.clear();
            engine.bpm.store (120.0);   // 2 s a bar
        }

        // A copy of a fixture under a name of its own.
        juce::File copyAs (const juce::File& source, const juce::String& name)
        {
            const auto file = scratch (name);
            EXPECT_TRUE (source.copyFileTo (file));
            return file;
        }

        zdaw::DawEngine engine;
    };
}

// A clip as long in whole bars as its video at the current tempo (an exact bar length does not
// gain a bar), 1 to 256 bars; an unreadable file still gets a clip of 8 bars. A new track "VIDEO"
// takes it when the index names no video track.
TEST_F (VideoToolsTest, AddVideoClipTakesItsLengthFromTheVideo)
{
    const auto broken = scratch ("broken.mp4");
    ASSERT_TRUE (broken.replaceWithText ("not a video"));
    struct Case
    {
        juce::File file;
        int bars;
    };
    const Case cases[] = {
        { timedVideo (30.0), 15 }, { timedVideo (31.0), 16 }, { timedVideo (2.0), 1 },
        { timedVideo (7200.0, 1), 256 }, { broken, 8 }, { scratch ("missing.mp4"), 8 },
    };

    auto* audio = engine.addTrack (zdaw::Track::audioKind, "AUDIO", 2);
    auto* track = engine.addVideoClip (0, cases[0].file, -3);   // not a video track: a new one
    ASSERT_NE (track, audio);
    EXPECT_EQ (track->kind, zdaw::Track::videoKind);
    EXPECT_EQ (track->name, "VIDEO");
    EXPECT_EQ (track->colour, 1);
    EXPECT_EQ (track->clips[0].start, 0);
    EXPECT_EQ (track->clips[0].file, cases[0].file.getFullPathName());
    EXPECT_EQ (track->clips[0].offset, 0.0);

    for (size_t i = 1; i < std::size (cases); ++i)
        EXPECT_EQ (engine.addVideoClip (1, cases[i].file, 0), track);
    ASSERT_EQ (track->clips.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (track->clips[i].len, cases[i].bars) << cases[i].file.getFileName();
    EXPECT_EQ (engine.tracks.size(), 2u);
    EXPECT_NEAR (zdaw::DawEngine::videoDuration (cases[0].file), 30.0, 0.05);
    EXPECT_EQ (zdaw::DawEngine::videoDuration (broken), 0.0);
}

// Files in order: A, B, C, A over bars 0 to 8, each shot going on where that file's last shot
// ended; a shot that would run past its video's end starts it over.
TEST_F (VideoToolsTest, MontageInOrderTakesTheFilesInTurn)
{
    const auto a = copyAs (timedVideo (30.0), "A.mp4");
    const auto b = copyAs (timedVideo (30.0), "B.mp4");
    const auto c = copyAs (timedVideo (5.0), "C.mp4");
    const juce::StringArray files { a.getFullPathName(), b.getFullPathName(), c.getFullPathName() };

    engine.videoMontage (-1, files, 0, 16, 2, false);
    ASSERT_EQ (engine.tracks.size(), 1u);
    const auto& track = *engine.tracks[0];
    EXPECT_EQ (track.name, "MONTAGE");
    EXPECT_EQ (track.kind, zdaw::Track::videoKind);
    const std::vector<std::pair<juce::String, double>> expected {
        { files[0], 0.0 }, { files[1], 0.0 }, { files[2], 0.0 }, { files[0], 4.0 },
        { files[1], 4.0 }, { files[2], 0.0 }, { files[0], 8.0 }, { files[1], 8.0 },
    };
    ASSERT_EQ (track.clips.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (track.clips[i].start, 2 * (int) i);
        EXPECT_EQ (track.clips[i].len, 2);
        EXPECT_EQ (track.clips[i].file, expected[i].first) << i;
        EXPECT_DOUBLE_EQ (track.clips[i].offset, expected[i].second) << i;
    }
}

// Random shots with a seeded generator: never one file twice in a row, each starting somewhere
// its shot still fits in the video; one file fills every shot; a seed repeats its montage.
TEST_F (VideoToolsTest, MontageAtRandomNeverRepeatsAFileInARow)
{
    const auto a = copyAs (timedVideo (30.0), "A.mp4");
    const auto b = copyAs (timedVideo (5.0), "B.mp4");
    const juce::StringArray two { a.getFullPathName(), b.getFullPathName() };
    auto* track = engine.addTrack (zdaw::Track::videoKind, "VIDEO", 1);

    engine.videoMontage (0, two, 0, 64, 1, true, 1234);
    ASSERT_EQ (track->clips.size(), 64u);
    std::vector<zdaw::Clip> first = track->clips;
    int fromA = 0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        const auto& shot = first[i];
        if (i > 0)
        {
            EXPECT_NE (shot.file, first[i - 1].file) << i;
        }
        const double room = (shot.file == two[0] ? 30.0 : 5.0) - 2.0;
        EXPECT_GE (shot.offset, 0.0);
        EXPECT_LE (shot.offset, room + 0.05);
        fromA += shot.file == two[0] ? 1 : 0;
    }
    EXPECT_EQ (fromA, 32);   // with two files the rule alternates them

    track->clips.clear();
    engine.videoMontage (0, two, 0, 64, 1, true, 1234);
    ASSERT_EQ (track->clips.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_DOUBLE_EQ (track->clips[i].offset, first[i].offset);

    track->clips.clear();
    engine.videoMontage (0, { two[0] }, 0, 8, 1, true, 99);
    ASSERT_EQ (track->clips.size(), 8u);
    for (const auto& shot : track->clips)
        EXPECT_EQ (shot.file, two[0]);

    // An unreadable file starts every shot at 0.
    track->clips.clear();
    engine.videoMontage (0, { scratch ("missing.mp4").getFullPathName(), "not/absolute.mp4" }, 0, 4, 1, true, 5);
    ASSERT_EQ (track->clips.size(), 4u);
    for (const auto& shot : track->clips)
        EXPECT_EQ (shot.offset, 0.0);
}

// A range inside the track cuts its clips at the edges (the part after the range shows the video
// from where it was there) and fills the range; shots are cut at the range's end.
TEST_F (VideoToolsTest, MontageOverARangeCutsTheTracksClipsAtItsEdges)
{
    const auto a = copyAs (timedVideo (30.0), "A.mp4");
    auto* track = engine.addTrack (zdaw::Track::videoKind, "VIDEO", 1);
    zdaw::Clip longClip;
    longClip.file = scratch ("X.mp4").getFullPathName();
    longClip.start = 0;
    longClip.len = 16;
    longClip.offset = 1.0;
    track->clips.push_back (longClip);
    zdaw::Clip before = longClip;
    before.start = 20;
    before.len = 2;
    track->clips.push_back (before);

    engine.videoMontage (0, { a.getFullPathName() }, 4, 10, 4, false);
    ASSERT_EQ (track->clips.size(), 5u);
    struct Expect
    {
        int start, len;
        double offset;
        bool shot;
    };
    const Expect expected[] = {
        { 0, 4, 1.0, false }, { 10, 6, 21.0, false }, { 20, 2, 1.0, false }, { 4, 4, 0.0, true }, { 8, 2, 8.0, true },
    };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (track->clips[i].start, expected[i].start) << i;
        EXPECT_EQ (track->clips[i].len, expected[i].len) << i;
        EXPECT_DOUBLE_EQ (track->clips[i].offset, expected[i].offset) << i;
        EXPECT_EQ (track->clips[i].file == a.getFullPathName(), expected[i].shot) << i;
    }

    // Nothing for an empty range, no files, or shots of no length.
    const auto count = track->clips.size();
    engine.videoMontage (0, { a.getFullPathName() }, 10, 10, 4, false);
    engine.videoMontage (0, {}, 0, 8, 4, false);
    engine.videoMontage (0, { a.getFullPathName() }, 0, 8, 0, true);
    EXPECT_EQ (track->clips.size(), count);
    EXPECT_EQ (engine.tracks.size(), 1u);
}
