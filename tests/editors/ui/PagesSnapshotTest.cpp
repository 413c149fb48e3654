/*
 * Puts the engine into a fixed, busy state for the kick designer, the session page and the DJ
 * page, and saves a picture of each through saveSnapshot. The checks are few, mainly the picture's
 * width, so the pictures themselves carry the result. State that a page shows has to be set before
 * its snapshot is taken, since that call does the painting.
 */
#include "editors/DJView.h"
#include "editors/KickEditor.h"
#include "editors/SessionView.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    // Adds nothing to the fixture; it gives these tests a suite name of their own.
    class PagesSnapshotTest : public ztest::PagesTest
    {
    };
}

TEST_F (PagesSnapshotTest, KickDesignerSnapshot)
{
    add (0, "ACID BASS", 1);
    auto& kick = add (zdaw::Track::kickKind, "KICK", 7);
    engine.liveTrack = 1;
    kick.kick->params = zdaw::KickParams::fromPreset ("UPTEMPO");
    zdaw::KickEditor page (engine);
    page.setSize (1200, 240);
    page.refresh();
    const auto image = ztest::saveSnapshot (page, "KickDesigner", 1200, 240);
    EXPECT_EQ (image.getWidth(), 1200);
    // Filled while the snapshot was painted, so it shows that the preview was really drawn.
    EXPECT_FALSE (page.previewShape.empty());
}

TEST_F (PagesSnapshotTest, SessionPageSnapshot)
{
    const char* names[] = { "INTRO", "BUILD", "DROP", "BREAK", "DROP 2", "OUTRO" };
    // Sections of 8 bars end to end: BUILD covers bars 8 to 15, and beat 8 x 4 + 10 = 42 falls in
    // bar 10.
    for (int i = 0; i < 6; ++i)
        engine.sections.push_back ({ names[i], i * 8, 8, i, 0.0, 0.0 });
    struct Row { int kind; const char* name; int colour; float level; bool mute; };
    const Row rows[] = { { 1, "DRUMS", 0, 0.7f, false }, { 0, "ACID BASS", 1, 0.55f, false },
                         { 0, "LEAD", 2, 0.3f, true }, { 3, "KICK", 7, 0.9f, false } };
    for (const auto& r : rows)
    {
        auto& t = add (r.kind, r.name, r.colour);
        t.meterL = r.level;
        t.meterR = r.level * 0.9f;
        t.mute = r.mute;
    }
    engine.playing = true;
    engine.position = 8 * 4.0 + 10.0;   // in BUILD
    engine.queuedSection = 2;           // DROP, lit in this frame of its blink
    engine.quantise = 4;
    clockMs = 1000.0;
    zdaw::SessionView page (engine);
    // The index counts from 0 and the label from 1.
    page.sectionTag = [] (int i) { return "> kolom " + juce::String (i + 1); };
    const auto image = ztest::saveSnapshot (page, "SessionPage", 1200, 700);
    EXPECT_EQ (image.getWidth(), 1200);
}

TEST_F (PagesSnapshotTest, DJPageSnapshot)
{
    const auto a = writeClicks ("Hard Anthem.wav", 150.0, 30.0, 0.2);
    // The cues lie on the click grid: at 150 BPM a beat lasts 0.4 s, so 0.2 + 16 x 0.4 = 6.6 and
    // 0.2 + 32 x 0.4 = 13.0. The file is written before the deck loads the track.
    a.withFileExtension ("zavocue").replaceWithText (
        R"({"bpm": 150, "firstBeat": 0.2, "cues": [{"sec": 0.2, "name": "START"}, {"sec": 6.6, "name": "DROP"}, {"sec": 13.0, "name": "BREAK"}]})");
    const auto b = writeClicks ("Warm Up.wav", 128.0, 30.0);
    zdaw::DJView page (engine);
    page.load (0, a);
    page.load (1, b);
    auto& da = engine.dj.decks[0];
    auto& db = engine.dj.decks[1];
    da.position = 7.4;
    da.playing = true;
    da.meter = 0.6f;
    da.volume = 0.9f;
    page.button (0, zdaw::DJView::loop4Button);
    db.position = 3.0;
    db.pitch = 0.35f;
    db.meter = 0.2f;
    db.volume = 0.6f;
    page.hotCue (1, 2, false);
    engine.dj.crossfader = 0.35f;
    const auto image = ztest::saveSnapshot (page, "DJPage", 1400, 800);
    EXPECT_EQ (image.getWidth(), 1400);

    // In the smallest window the page scrolls: the whole of what it scrolls.
    page.setSize (733, 197);
    auto& surface = page.surface();
    // If everything fitted in the 197 pixels there would be nothing to scroll, and the second
    // picture would not show that case.
    ASSERT_GT (surface.getHeight(), page.getHeight());
    ztest::saveSnapshot (surface, "DJPageScrolled", surface.getWidth(), surface.getHeight());
}
