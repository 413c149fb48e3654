/*
 * Drives a session page with synthetic clicks and keys and checks its layout, the engine state and
 * the painted pixels. The page and the tests share one engine: clicks write into it, while other
 * steps change it directly and expect the page to show that after its next refresh or paint.
 * Sections and tracks have to be added before their pad rectangles are asked for, because the
 * layout follows their count. Blinking depends on clockMs, which is set by hand to pick a phase.
 * Hold pads need a press and a later release, since their effect lives between the two.
 */
#include "editors/SessionView.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/RepaintScreen.h"

namespace
{
    class SessionViewTest : public ztest::PagesTest
    {
    protected:
        SessionViewTest() { page.setSize (1200, 700); }

        // Appends n sections laid end to end, each 8 bars long: section i starts at bar i * 8 and
        // has colour i, so the third one starts at bar 16. It does not clear what is there, so a
        // caller that wants exactly n has to empty the list first.
        void addSections (int n)
        {
            for (int i = 0; i < n; ++i)
                engine.sections.push_back ({ "S" + juce::String (i + 1), i * 8, 8, i, 0.0, 0.0 });
        }

        // Sends the mouse-down alone, so an effect pad stays held until release() is called. The
        // tests change the engine in between.
        void press (juce::Point<float> p)
        {
            page.mouseDown (event (page, p, p, juce::ModifierKeys::leftButtonModifier));
        }

        void release (juce::Point<float> p) { page.mouseUp (event (page, p, p, {})); }

        // Asks for the rectangles anew at each call. k has to be 0 to 3, as there are four effect
        // pads and the index is not checked.
        juce::Point<float> fxCentre (int k) { return page.fxRects()[(size_t) k].getCentre(); }

        zdaw::SessionView page { engine };
    };
}

TEST_F (SessionViewTest, AreasAndPadRectanglesFollowTheSectionCount)
{
    EXPECT_EQ (page.padArea, juce::Rectangle<int> (16, 64, 1168, 456));
    EXPECT_EQ (page.trackArea, juce::Rectangle<int> (16, 530, 1168, 78));
    EXPECT_EQ (page.fxArea, juce::Rectangle<int> (16, 618, 1168, 70));
    EXPECT_EQ (page.quantumButtons[0]->getBounds(), juce::Rectangle<int> (246, 12, 100, 40));
    EXPECT_EQ (page.stopButton.getBounds(), juce::Rectangle<int> (246 + 5 * 104 + 16, 12, 150, 40));
    EXPECT_TRUE (page.padRects().empty());

    struct Case
    {
        int sections;
        int probe;                       // the pad checked
        juce::Rectangle<float> rect;     // where it lies
    };
    // Six columns with five gaps of 12 between them: (1168 - 60) / 6 is about 184.67.
    const float w6 = (1168.0f - 60.0f) / 6.0f;
    // Five sections give four columns of (1168 - 3 * 12) / 4 = 283, a step of 295 with the gap, so
    // pad 3 ends the first row and pad 4 starts the second at y = 64 + 180 + 12 = 256. Nine and
    // ten sections give six columns: pad 8 is then the third of the second row and pad 9 the
    // fourth.
    const Case cases[] = {
        { 1, 0, { 16.0f, 64.0f, 1168.0f, 180.0f } },
        { 5, 3, { 16.0f + 3 * 295.0f, 64.0f, 283.0f, 180.0f } },
        { 5, 4, { 16.0f, 256.0f, 283.0f, 180.0f } },
        { 9, 8, { 16.0f + 2 * (w6 + 12.0f), 256.0f, w6, 180.0f } },
        { 10, 9, { 16.0f + 3 * (w6 + 12.0f), 256.0f, w6, 180.0f } },
    };
    for (const auto& c : cases)
    {
        engine.sections.clear();
        addSections (c.sections);
        const auto pads = page.padRects();
        // Fatal on a wrong count, because the next line indexes the list with the probe.
        ASSERT_EQ ((int) pads.size(), c.sections);
        const auto r = pads[(size_t) c.probe];
        EXPECT_NEAR (r.getX(), c.rect.getX(), 0.01f) << c.sections;
        EXPECT_NEAR (r.getY(), c.rect.getY(), 0.01f) << c.sections;
        EXPECT_NEAR (r.getWidth(), c.rect.getWidth(), 0.01f) << c.sections;
        EXPECT_NEAR (r.getHeight(), c.rect.getHeight(), 0.01f) << c.sections;
    }

    // Tracks: at most 150 wide, left-aligned under their heading; the four effect pads share the row.
    add (0, "A");
    add (1, "B");
    const auto tracks = page.trackRects();
    ASSERT_EQ (tracks.size(), 2u);
    // The second pad starts one pad width and a gap of 8 further on: 150 + 8 = 158. Both rows of
    // pads begin 14 below the top of their area, here 530 + 14 = 544.
    EXPECT_EQ (tracks[1], juce::Rectangle<float> (16.0f + 158.0f, 544.0f, 150.0f, 64.0f));
    // Four pads with three gaps of 10 fill the width: (1168 - 30) / 4 = 284.5.
    EXPECT_EQ (page.fxRects()[3], juce::Rectangle<float> (16.0f + 3 * (284.5f + 10.0f), 632.0f, 284.5f, 56.0f));
}

TEST_F (SessionViewTest, PadsQueueSectionsAndDigitKeysReachTheFirstNine)
{
    addSections (10);
    // While the engine plays, a pad only queues its section; the last part of this test covers the
    // stopped engine, where it starts at once.
    engine.playing = true;
    ztest::click (page, page.padRects()[9].getCentre());
    EXPECT_EQ (engine.queuedSection.load(), 9) << "the tenth pad by mouse";

    for (int key = 1; key <= 9; ++key)
    {
        // Key '1' stands for section 0, so key '9' reaches index 8.
        EXPECT_TRUE (page.keyPressed (juce::KeyPress ('0' + key, 0, (juce::juce_wchar) ('0' + key))));
        EXPECT_EQ (engine.queuedSection.load(), key - 1);
    }
    // '0' is not a shortcut for the tenth pad. Keys the page has no use for return false, and the
    // queue keeps the 8 that key '9' left there.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('0', 0, '0')));
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('x', 0, 'x')));
    EXPECT_EQ (engine.queuedSection.load(), 8);

    // Stopped, a pad loops its section and starts there.
    engine.playing = false;
    ztest::click (page, page.padRects()[2].getCentre());
    EXPECT_TRUE (engine.playing.load());
    // The position counts beats and loopStart counts bars: the third section starts at bar 16,
    // which is beat 64 at four beats to the bar.
    EXPECT_EQ (engine.position.load(), 16 * 4.0);
    EXPECT_EQ (engine.loopStart.load(), 16);
}

TEST_F (SessionViewTest, QuantumButtonsLightByValueAndStopOnlyWhilePlaying)
{
    addSections (2);
    for (int i = 0; i < 5; ++i)
    {
        ztest::click (*page.quantumButtons[i], { 10.0f, 10.0f });
        EXPECT_EQ (engine.quantise.load(), zdaw::SessionView::quantumValues[i]);
    }
    // The value is written straight into the engine, so the buttons have to follow it by the time
    // the page is painted and not just after their own clicks. Expectations are computed from
    // quantumValues: a value that no button carries must leave all five dark.
    for (int value : { 0, 1, 2, 4, 8, 3, 16 })
    {
        engine.quantise = value;
        ztest::paintPage (page, 1200, 700);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (page.quantumButtons[i]->lit, zdaw::SessionView::quantumValues[i] == value) << value << " " << i;
    }

    // Playback has not been started yet, so the click must leave the flag alone.
    ztest::click (page.stopButton, { 10.0f, 10.0f });
    EXPECT_FALSE (engine.stopAtBoundary.load()) << "stopped: nothing to stop";
    engine.playing = true;
    ztest::click (page.stopButton, { 10.0f, 10.0f });
    EXPECT_TRUE (engine.stopAtBoundary.load());
    ztest::paintPage (page, 1200, 700);
    EXPECT_TRUE (page.stopButton.lit);
    ztest::click (page.stopButton, { 10.0f, 10.0f });
    EXPECT_TRUE (engine.stopAtBoundary.load()) << "the button never clears the flag";
    // Queueing and stopping both wait for a boundary, so the later request has to cancel the
    // earlier one.
    ztest::click (page, page.padRects()[1].getCentre());
    EXPECT_FALSE (engine.stopAtBoundary.load()) << "a queued section wins over the stop";
}

TEST_F (SessionViewTest, TrackPadsMuteAtOnce)
{
    auto& a = add (0, "A");
    auto& b = add (3, "KICK");
    // The track pads follow the order of engine.tracks, so index 1 is KICK although its kind is 3.
    ztest::click (page, page.trackRects()[1].getCentre());
    EXPECT_TRUE (b.mute.load());
    EXPECT_FALSE (a.mute.load());
    ztest::click (page, page.trackRects()[1].getCentre());
    EXPECT_FALSE (b.mute.load());
    // Right of the last pad the row is empty.
    ztest::click (page, { page.trackRects()[1].getRight() + 40.0f, page.trackRects()[1].getCentreY() });
    EXPECT_FALSE (a.mute.load() || b.mute.load());
}

TEST_F (SessionViewTest, HoldPadsActWhileHeldAndRestoreOnRelease)
{
    auto& synth = add (0, "SYNTH");
    auto& kick = add (3, "KICK");
    auto& audio = add (2, "VOX");
    const float a0[] = { 0.1f, 0.3f, 0.0f }, b0[] = { 0.2f, 0.4f, 0.05f };
    zdaw::Track* tracks[] = { &synth, &kick, &audio };
    int blackouts = 0;
    page.onBlackout = [&blackouts] { ++blackouts; };

    struct Case
    {
        int pad;
        float a[3], b[3];
        int note;
        float fb, ret;
        int blackouts;
    };
    // Pad 0 raises send A to 1 and pad 1 raises send B to 1, both on the synth and audio tracks
    // but not on the drum track, whose values stay 0.3 and 0.4. Pad 2 raises send B on all three
    // tracks, the drums included, and also changes the delay's note, feedback and return. Pad 3
    // changes no value and calls onBlackout once.
    const Case cases[] = {
        { 0, { 1.0f, 0.3f, 1.0f }, { 0.2f, 0.4f, 0.05f }, 3, 0.55f, 0.6f, 0 },
        { 1, { 0.1f, 0.3f, 0.0f }, { 1.0f, 0.4f, 1.0f }, 3, 0.55f, 0.6f, 0 },
        { 2, { 0.1f, 0.3f, 0.0f }, { 1.0f, 1.0f, 1.0f }, 4, 0.9f, 1.0f, 0 },
        { 3, { 0.1f, 0.3f, 0.0f }, { 0.2f, 0.4f, 0.05f }, 3, 0.55f, 0.6f, 1 },
    };
    for (const auto& c : cases)
    {
        // Each case starts from the same values, so a pad that restored badly cannot disturb the
        // next one.
        for (int i = 0; i < 3; ++i)
        {
            tracks[i]->sendA = a0[i];
            tracks[i]->sendB = b0[i];
        }
        engine.dlyNote = 3;
        engine.dlyFb = 0.55f;
        engine.dlyReturn = 0.6f;
        blackouts = 0;

        press (fxCentre (c.pad));
        EXPECT_EQ (page.heldFx, c.pad);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ (tracks[i]->sendA.load(), c.a[i]) << c.pad << " " << i;
            EXPECT_FLOAT_EQ (tracks[i]->sendB.load(), c.b[i]) << c.pad << " " << i;
        }
        EXPECT_EQ (engine.dlyNote.load(), c.note) << c.pad;
        EXPECT_FLOAT_EQ (engine.dlyFb.load(), c.fb) << c.pad;
        EXPECT_FLOAT_EQ (engine.dlyReturn.load(), c.ret) << c.pad;
        EXPECT_EQ (blackouts, c.blackouts) << c.pad;

        // A send a controller moves while the pad is held returns to its value at the press.
        synth.sendA = 0.77f;
        // The release puts back both sends whichever pad was held. Pad 1 does not touch send A,
        // yet the 0.77 written during the hold still has to become 0.1 again.
        release (fxCentre (c.pad));
        EXPECT_EQ (page.heldFx, -1);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ (tracks[i]->sendA.load(), a0[i]) << c.pad << " " << i;
            EXPECT_FLOAT_EQ (tracks[i]->sendB.load(), b0[i]) << c.pad << " " << i;
        }
        EXPECT_EQ (engine.dlyNote.load(), 3);
        EXPECT_FLOAT_EQ (engine.dlyFb.load(), 0.55f);
        EXPECT_FLOAT_EQ (engine.dlyReturn.load(), 0.6f);
    }
}

TEST_F (SessionViewTest, ATrackRemovedWhileAPadIsHeldLendsItsSendsToNoOther)
{
    auto& a = add (0, "A");
    add (0, "B");
    auto& c = add (0, "C");
    a.sendA = 0.1f;
    engine.tracks[1]->sendA = 0.2f;
    c.sendA = 0.3f;
    c.sendB = 0.35f;

    press (fxCentre (0));
    // Removing B moves C from index 1 + 1 = 2 down to index 1. If the saved sends were matched by
    // index, C would get B's 0.2 on release.
    engine.removeTrack (1);
    // D takes index 2, where C was at the press, so matching by index would also give D the 0.3
    // that belongs to C.
    auto& d = add (0, "D");
    d.sendA = 0.5f;
    release (fxCentre (0));

    EXPECT_FLOAT_EQ (a.sendA.load(), 0.1f);
    EXPECT_FLOAT_EQ (c.sendA.load(), 0.3f) << "C keeps its own send, not B's";
    EXPECT_FLOAT_EQ (c.sendB.load(), 0.35f);
    EXPECT_FLOAT_EQ (d.sendA.load(), 0.5f) << "a track added while held is left alone";
}

TEST_F (SessionViewTest, PlayingAndQueuedPadsLightTheQueuedOneBlinking)
{
    addSections (2);
    engine.sections[0].colour = 0;
    engine.sections[1].colour = 2;
    engine.playing = true;
    // Beat 8 is bar 2, inside the first section, which makes pad 0 the playing one. Pad 1 is the
    // queued one.
    engine.position = 2.0 * 4.0;
    engine.queuedSection = 1;
    const auto pads = page.padRects();
    const auto probe = [&pads] (int i) {
        return juce::Point<int> ((int) pads[(size_t) i].getRight() - 20, (int) pads[(size_t) i].getCentreY());
    };

    clockMs = 1000.0;   // 1000 / 250 is even: blink on
    auto image = ztest::paintPage (page, 1200, 700);
    const auto lit0 = image.getPixelAt (probe (0).x, probe (0).y);
    const auto lit1 = image.getPixelAt (probe (1).x, probe (1).y);
    // 1250 / 250 is 5, which is odd: the blink is off. Nothing else changes between the two
    // paints, so a difference comes from the clock.
    clockMs = 1250.0;
    image = ztest::paintPage (page, 1200, 700);
    const auto still0 = image.getPixelAt (probe (0).x, probe (0).y);
    const auto off1 = image.getPixelAt (probe (1).x, probe (1).y);

    EXPECT_EQ (lit0, still0) << "the playing pad stays lit";
    EXPECT_GT (lit1.getBrightness(), off1.getBrightness() + 0.2f) << "the queued pad flashes";
    EXPECT_NEAR (lit1.getHue(), zdaw::trackColour (2).getHue(), 0.08f);
    EXPECT_NEAR (lit0.getHue(), zdaw::trackColour (0).getHue(), 0.08f);

    // The progress bar of the playing section: a quarter through (bar 2 of 8).
    const auto r = pads[0];
    // The bar runs from 12 inside the left edge to 12 inside the right edge. One sample lies 4
    // pixels before the quarter mark and the other 8 pixels after it, clear of the edge itself.
    // The filled part is the darker of the two.
    const int barY = (int) r.getBottom() - 32;
    const int filledX = (int) (r.getX() + 12.0f + (r.getWidth() - 24.0f) * 0.25f) - 4;
    const int emptyX = (int) (r.getX() + 12.0f + (r.getWidth() - 24.0f) * 0.25f) + 8;
    image = ztest::paintPage (page, 1200, 700);
    EXPECT_LT (image.getPixelAt (filledX, barY).getBrightness(), image.getPixelAt (emptyX, barY).getBrightness());
}

TEST_F (SessionViewTest, RefreshRepaintsWhatMovedAndTheScreenStaysAWholePaint)
{
    addSections (9);
    for (int i = 0; i < 12; ++i)
        engine.addTrack (zdaw::Track::audioKind, "T" + juce::String (i), i % 8);
    engine.playing = true;
    engine.position = 0.0;
    clockMs = 1000.0;
    const auto meters = [&] (int frame)
    {
        // Gives each track its own level from 0.00 to 0.99 that moves by 0.07 a frame: track 2 in
        // frame 1 gets (7 + 26) % 100 / 100 = 0.33.
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            engine.tracks[i]->meterL = (float) ((frame * 7 + (int) i * 13) % 100) / 100.0f;
    };
    meters (0);
    page.refresh();
    ztest::RepaintScreen screen (page);
    const auto whole = page.getLocalBounds();

    // Each frame: a 30 Hz tick of playback (the play position, the meters, the blink of the
    // queued pad), and on some frames a press.
    double most = 0.0;
    for (int frame = 1; frame <= 60; ++frame)
    {
        clockMs = 1000.0 + frame * 1000.0 / 30.0;
        // Covers 40 beats in 60 frames. Frame 48 reaches beat 32, the end of the first 8 bars, so
        // the playing pad changes during the run.
        engine.position = 4.0 * 10.0 * frame / 60.0; // the first section and into the second
        meters (frame);
        if (frame == 10)
            engine.queueSection (4);
        if (frame == 20)
            press (page.trackRects()[3].getCentre());
        if (frame == 30)
            press (fxCentre (1));
        if (frame == 35)
            release (fxCentre (1));
        if (frame == 40)
            engine.tracks[5]->mute = true; // from elsewhere: a controller
        page.refresh();
        // Fifty frames further is 350 % 100 = 50, so each level jumps by half its range. If paint
        // read the live meters, a pad repainted for another reason or by the whole paint would
        // show a level that refresh never saw, and the comparison below would fail.
        meters (frame + 50); // the audio thread moves them again before the paint
        // Keeps the largest share of the page that one frame repainted, so a single costly frame
        // is enough to fail the limit after the loop.
        most = std::max (most, screen.update (whole));
        const auto differs = screen.againstWhole();
        ASSERT_TRUE (differs.empty()) << "frame " << frame << ": " << differs;
    }
    EXPECT_LT (most, 0.2) << "a frame of playback repaints the pads that moved, not the page";

    // A renamed track is a new layout: the whole page again.
    engine.tracks[2]->name = "BAS";
    page.refresh();
    EXPECT_GT (screen.update (whole), 0.99);
    EXPECT_TRUE (screen.againstWhole().empty());
    page.refresh();
    EXPECT_LT (screen.update (whole), 0.2) << "and after it only what moves";

    // The pads' kept faces follow the theme: the page then paints as a fresh one does.
    for (const int theme : { 1, 2, 3 })
    {
        useTheme (theme);
        page.refresh();
        screen.update (whole);
        EXPECT_TRUE (screen.againstWhole().empty()) << theme;
        // The new view has no kept faces from an earlier theme. It shares the engine and the theme
        // with the page, so a differing pixel points to something stale in the page.
        zdaw::SessionView fresh (engine);
        const auto a = ztest::paintPage (page, page.getWidth(), page.getHeight());
        const auto b = ztest::paintPage (fresh, page.getWidth(), page.getHeight());
        int differ = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differ += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differ, 0) << "theme " << theme;
    }
}
