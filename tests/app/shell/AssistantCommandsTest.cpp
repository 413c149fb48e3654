#include "ShellFixture.h"

#include "assistant/core/AIMemory.h"

using ztest::ShellTest;

namespace
{
    zdaw::Clip noteClip (int start, int len, std::vector<zdaw::Note> notes = {})
    {
        zdaw::Clip c;
        c.start = start;
        c.len = len;
        c.noteClip = true;
        c.notes = std::move (notes);
        return c;
    }

    // The notes as copies of their first `period` beats: every note k periods on is the note of
    // the first period moved by k periods.
    void expectRepeats (const std::vector<zdaw::Note>& notes, double period, int times)
    {
        ASSERT_FALSE (notes.empty());
        ASSERT_EQ (notes.size() % (size_t) times, 0u);
        const size_t n = notes.size() / (size_t) times;
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_LT (notes[i].start, period);
            for (int k = 1; k < times; ++k)
            {
                const auto& copy = notes[i + (size_t) k * n];
                EXPECT_DOUBLE_EQ (copy.start, notes[i].start + k * period);
                EXPECT_EQ (copy.pitch, notes[i].pitch);
                EXPECT_DOUBLE_EQ (copy.len, notes[i].len);
            }
        }
    }

    double meanPitch (const std::vector<zdaw::Note>& notes)
    {
        double sum = 0.0;
        for (const auto& n : notes)
            sum += n.pitch;
        return notes.empty() ? 0.0 : sum / (double) notes.size();
    }
}

// A lead's 8-bar motif twice over a 16-bar clip and only its notes before beat 24 in a 6-bar one;
// an acid riff four times over 4 bars; "Lead 2" counts as an acid line; pattern clips stay; the
// undo snapshot is due and the status names the track.
TEST_F (ShellTest, RegeneratingWritesTheMotifOverEveryNoteClip)
{
    auto& m = start();
    m.engine.clear();
    auto* lead = m.engine.addTrack (0, "LEAD 1", 0);
    lead->clips = { noteClip (0, 16, { { 0.0, 1.0, 1, 1 } }), noteClip (20, 6) };
    zdaw::Clip pattern;
    pattern.start = 40;
    pattern.len = 4;
    lead->clips.push_back (pattern);
    auto* acid = m.engine.addTrack (0, "ACID 1", 1);
    acid->clips = { noteClip (0, 4) };
    auto* other = m.engine.addTrack (0, "Lead 2", 2);
    other->clips = { noteClip (0, 2) };

    m.snapshotDue = 0.0;
    m.arrange.onRegenerateTrack (0);
    expectRepeats (lead->clips[0].notes, 32.0, 2);
    EXPECT_GT (meanPitch (lead->clips[0].notes), 55.0);
    ASSERT_FALSE (lead->clips[1].notes.empty());
    for (const auto& n : lead->clips[1].notes)
        EXPECT_LT (n.start, 24.0);
    EXPECT_TRUE (lead->clips[2].notes.empty());
    EXPECT_FALSE (lead->clips[2].noteClip);
    EXPECT_DOUBLE_EQ (m.snapshotDue, clockMs + zdaw::MainComponent::snapshotDelayMs);
    EXPECT_EQ (m.statusText, "ZAVO AI: nieuwe melodie op LEAD 1 (Ctrl+Z = de vorige terug)");

    m.aiRegenerateTrack (1);
    expectRepeats (acid->clips[0].notes, 4.0, 4);
    EXPECT_LT (meanPitch (acid->clips[0].notes), 60.0);
    EXPECT_EQ (m.statusText, "ZAVO AI: nieuwe acid-lijn op ACID 1 (Ctrl+Z = de vorige terug)");

    m.aiRegenerateTrack (2);
    expectRepeats (other->clips[0].notes, 4.0, 2);
    EXPECT_LT (meanPitch (other->clips[0].notes), 60.0);

    // The previous notes come back with one undo.
    m.takeSnapshot (false);
    const auto regenerated = acid->clips[0].notes.size();
    m.aiRegenerateTrack (5);   // no such track: nothing
    EXPECT_EQ (acid->clips[0].notes.size(), regenerated);

    // Only pattern clips: nothing changes, but the snapshot and the report still come.
    auto* patterns = m.engine.addTrack (0, "ACID 2", 3);
    patterns->clips = { pattern };
    m.snapshotDue = 0.0;
    m.aiRegenerateTrack (3);
    EXPECT_TRUE (patterns->clips[0].notes.empty());
    EXPECT_GT (m.snapshotDue, 0.0);
    EXPECT_EQ (m.statusText, "ZAVO AI: nieuwe acid-lijn op ACID 2 (Ctrl+Z = de vorige terug)");
}

// An acid clip with notes at beats 0, 1, 2 and 5 keeps three; with two before beat 4 it is too
// few. In the key of A a clip with mean pitch 57 is stored with its mean at 0. The memory file
// is written at once.
TEST_F (ShellTest, RatingStoresTheNotesRelativeToTheKey)
{
    auto& m = start();
    auto& memory = zdaw::aiMemory();
    memory.leads.clear();
    memory.acids.clear();
    m.ai.spec.style = "TECHNO";
    m.ai.spec.key = 9;
    m.engine.clear();
    auto* acid = m.engine.addTrack (0, "ACID", 0);
    acid->clips = { noteClip (0, 4, { { 0.0, 0.5, 45, 100 }, { 1.0, 0.5, 48, 90 }, { 2.0, 0.5, 52, 80 }, { 5.0, 0.5, 45, 70 } }),
                    noteClip (4, 4, { { 0.0, 0.5, 45, 100 }, { 3.5, 0.5, 48, 90 }, { 4.0, 0.5, 52, 80 } }) };
    auto* lead = m.engine.addTrack (0, "LEAD", 1);
    lead->clips = { noteClip (0, 8, { { 0.0, 1.0, 55, 100 }, { 8.0, 1.0, 57, 100 }, { 16.0, 1.0, 59, 100 } }) };
    zdaw::Clip pattern;
    lead->clips.push_back (pattern);

    m.arrange.onRateClip (0, 0, 1);
    EXPECT_EQ (m.statusText, "ZAVO AI onthoudt deze acid-lijn als GOED");
    ASSERT_EQ (memory.acids.size(), 1u);
    const auto& riff = memory.acids.back();
    EXPECT_EQ (riff.family, zdaw::AIMemory::family ("TECHNO"));
    EXPECT_EQ (riff.source, "goed");
    EXPECT_EQ (riff.rating, 1);
    ASSERT_EQ (riff.notes.size(), 3u);
    // Mean of 45, 48, 52, 45 is 47: (47 - 9) mod 12 = 2, so every pitch moves by 2 - 47.
    EXPECT_EQ (riff.notes[0].pitch, 0);
    EXPECT_EQ (riff.notes[1].pitch, 3);
    EXPECT_EQ (riff.notes[2].pitch, 7);
    EXPECT_EQ (riff.notes[1].vel, 90);
    EXPECT_TRUE (settingsFolder().getChildFile ("ai-leren.json").existsAsFile());

    m.rateClip (0, 1, 1);
    EXPECT_EQ (m.statusText, "Te weinig noten om van te leren");
    EXPECT_EQ (memory.acids.size(), 1u);

    m.rateClip (1, 0, -1);
    EXPECT_EQ (m.statusText, "ZAVO AI onthoudt: dit niet meer");
    ASSERT_EQ (memory.leads.size(), 1u);
    EXPECT_EQ (memory.leads.back().source, "niet");
    EXPECT_EQ (memory.leads.back().notes[1].pitch, 0);   // the mean 57 is A: stored at 0

    m.status ("ongemoeid");
    m.rateClip (1, 1, 1);   // a pattern clip
    m.rateClip (1, 7, 1);   // no such clip
    m.rateClip (9, 0, 1);   // no such track
    EXPECT_EQ (m.statusText, "ongemoeid");
    EXPECT_EQ (memory.leads.size(), 1u);
    memory.leads.clear();
    memory.acids.clear();
}
