#include "tests/app/shell/ShellFixture.h"

using ztest::ShellTest;

// The window's own clip commands keep the arrangement's group selection honest and trim audio
// clips as the engine plays them.
TEST_F (ShellTest, SingleClipDeleteClearsTheGroupSelection)
{
    auto& m = start();
    auto* t = m.engine.addTrack (0, "SYNTH", 0);
    t->clips.resize (3);
    for (int i = 0; i < 3; ++i)
        t->clips[(size_t) i].start = 4 * i;
    const int index = (int) m.engine.tracks.size() - 1;
    m.engine.liveTrack.store (index);
    m.arrange.selectedClip = 0;
    m.arrange.selection = {{index, 2}}; // one pair: no group, so the single delete runs
    m.deleteSelection();
    EXPECT_EQ (t->clips.size(), 2u);
    // The pair would now name a clip past the end, or another clip after more edits.
    EXPECT_TRUE (m.arrange.selection.empty());
}

TEST_F (ShellTest, SplittingAClipAtItsOwnTempoMovesTheOffsetByItsBars)
{
    auto& m = start();
    m.engine.bpm.store (120.0);
    auto* t = m.engine.addTrack (2, "AUDIO", 0);
    zdaw::Clip c;
    c.start = 0;
    c.len = 8;
    c.file = "/loops/a.wav";
    c.srcBpm = 100.0;
    t->clips = {c};
    m.engine.liveTrack.store ((int) m.engine.tracks.size() - 1);
    m.arrange.selectedClip = 0;
    m.menuItemSelected (205, 0);
    ASSERT_EQ (t->clips.size(), 2u);
    EXPECT_NEAR (t->clips[1].offset, 4 * 2.4, 1e-9); // 4 bars of a 100 BPM file, not of 120 BPM
}
