#include "editors/DJView.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/TextFitCheck.h"

#include <limits>

namespace
{
    class DJViewTest : public ztest::PagesTest
    {
    protected:
        DJViewTest()
        {
            page.setSize (1400, 800);
            page.onStatus = [this] (const juce::String& t) { statuses.add (t); };
        }

        // A 120 BPM click track with its side file (first beat 0.1 s, two named cues).
        juce::File clicksWithSideFile()
        {
            const auto file = writeClicks ("click120.wav", 120.0, 20.0, 0.1);
            file.withFileExtension ("zavocue").replaceWithText (
                R"({"bpm": 120, "firstBeat": 0.1, "cues": [{"sec": 2.1, "name": "BREAKDOWN"}, {"sec": 4.1, "name": ""}]})");
            return file;
        }

        void down (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1)
        {
            c.mouseDown (event (c, p, p, mods, clicks));
        }

        zdaw::DJDeck& deckA() { return engine.dj.decks[0]; }
        zdaw::DJDeck& deckB() { return engine.dj.decks[1]; }

        zdaw::DJView page { engine };
        juce::StringArray statuses;
    };
}

TEST_F (DJViewTest, CueSnapsToTheBeatGridAndLoopsStartOnTheirBeat)
{
    auto& d = deckA();
    d.bpm = 120.0;
    d.firstBeat = 0.1;
    d.position = 10.26;
    page.button (0, zdaw::DJView::cueButton);
    EXPECT_NEAR (d.cuePoint.load(), 10.1, 1.0e-9);
    EXPECT_NEAR (d.position.load(), 10.1, 1.0e-9);
    d.playing = true;
    d.position = 12.0;
    page.button (0, zdaw::DJView::cueButton);
    EXPECT_FALSE (d.playing.load());
    EXPECT_NEAR (d.position.load(), 10.1, 1.0e-9) << "CUE while playing stops and returns";

    // Exactly on a beat line the loop starts there, not a beat earlier.
    d.position = 0.1 + 0.5 * 7;
    page.button (0, zdaw::DJView::loop4Button);
    EXPECT_NEAR (d.loopStart.load(), 3.6, 1.0e-9);
    EXPECT_NEAR (d.loopEnd.load(), 5.6, 1.0e-9);
    ztest::paintPage (page, 1400, 800);
    EXPECT_TRUE (page.decks[0].buttons[zdaw::DJView::loop4Button]->lit);
    EXPECT_FALSE (page.decks[0].buttons[zdaw::DJView::loop8Button]->lit);
    page.button (0, zdaw::DJView::loop8Button);
    EXPECT_NEAR (d.loopEnd.load(), 7.6, 1.0e-9);
    page.button (0, zdaw::DJView::loopOffButton);
    EXPECT_EQ (d.loopStart.load(), -1.0);
    EXPECT_EQ (d.loopEnd.load(), -1.0);

    // An empty deck without tempo works on the half-second beat; PLAY does nothing on it.
    auto& b = deckB();
    b.position = 1.3;
    page.button (1, zdaw::DJView::cueButton);
    EXPECT_NEAR (b.cuePoint.load(), 1.5, 1.0e-9);
    page.button (1, zdaw::DJView::playButton);
    EXPECT_FALSE (b.playing.load());
    page.button (1, 42);   // only repaints

    // The range button: 8 % and 16 %, its text following the deck.
    page.button (1, zdaw::DJView::rangeButton);
    EXPECT_FLOAT_EQ (b.pitchRange.load(), 0.16f);
    ztest::paintPage (page, 1400, 800);
    EXPECT_EQ (page.decks[1].buttons[zdaw::DJView::rangeButton]->text, juce::String::fromUTF8 ("\xc2\xb1" "16%"));
    b.bpm = 100.0;
    b.pitch = 1.0f;
    EXPECT_NEAR (page.effectiveTempo (1), 116.0, 1.0e-4);
    page.button (1, zdaw::DJView::rangeButton);
    EXPECT_FLOAT_EQ (b.pitchRange.load(), 0.08f);
}

TEST_F (DJViewTest, JogNudgesThePlayingTempoAndMovesAStoppedDeck)
{
    auto& d = deckA();
    d.bpm = 128.0;
    d.playing = true;
    page.jog (0, 3);
    EXPECT_NEAR (d.nudge.load(), 0.012, 1.0e-12);
    EXPECT_NEAR (page.effectiveTempo (0), 128.0 * 1.012, 1.0e-9);
    page.jog (0, 100);
    EXPECT_NEAR (d.nudge.load(), 0.12, 1.0e-12) << "at most 12 %";
    page.tick();
    EXPECT_NEAR (d.nudge.load(), 0.102, 1.0e-12);
    for (int i = 0; i < 60; ++i)   // two seconds of the 30 Hz timer
        page.tick();
    EXPECT_EQ (d.nudge.load(), 0.0);

    d.playing = false;
    d.position = 0.05;
    page.jog (0, 2);
    EXPECT_NEAR (d.position.load(), 0.07, 1.0e-12);
    page.jog (0, -20);
    EXPECT_EQ (d.position.load(), 0.0) << "never before the start";
    EXPECT_EQ (d.nudge.load(), 0.0);
    page.jog (5, 1);   // no such deck
}

TEST_F (DJViewTest, HotCuesSetJumpAndClearAlsoByRightClick)
{
    page.load (0, clicksWithSideFile());
    auto& d = deckA();
    ASSERT_NE (d.sample, nullptr);
    EXPECT_NEAR (d.cues[0], 2.1, 1.0e-9);

    // An empty pad stores the position; a set one jumps there and starts the stopped deck.
    d.position = 7.5;
    auto& pad = *page.decks[0].cuePads[5];
    ztest::click (pad, { 5.0f, 5.0f });
    EXPECT_NEAR (d.cues[5], 7.5, 1.0e-9);
    EXPECT_FALSE (d.playing.load());
    d.position = 1.0;
    ztest::click (pad, { 5.0f, 5.0f });
    EXPECT_NEAR (d.position.load(), 7.5, 1.0e-9);
    EXPECT_TRUE (d.playing.load());

    // A right click clears: the release no longer holds the right button, the press decides.
    down (pad, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier);
    pad.mouseUp (event (pad, { 5.0f, 5.0f }, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (d.cues[5], -1.0);
    // Shift-click clears as well.
    auto& first = *page.decks[0].cuePads[0];
    down (first, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    first.mouseUp (event (first, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (d.cues[0], -1.0);

    // The controller's path never clears.
    page.hotCue (0, 1, false);
    EXPECT_NEAR (d.position.load(), 4.1, 1.0e-9);
    page.hotCue (0, 1, true);
    EXPECT_EQ (d.cues[1], -1.0);
    page.hotCue (0, 8, false);
    page.hotCue (2, 0, false);

    // The pads show a set cue lit with the first seven letters of its name, else its number.
    page.hotCue (0, 0, false);
    d.cueNames.set (0, "BREAKDOWN");
    ztest::paintPage (page, 1400, 800);
    EXPECT_TRUE (first.lit);
    EXPECT_EQ (first.text, "BREAKDO");
    EXPECT_FALSE (pad.lit);
    EXPECT_EQ (pad.text, "6");

    // Names of cues close together on a narrow waveform keep clear of each other: a name that
    // would run into one before it takes another row.
    {
        const juce::SpinLock::ScopedLockType held (engine.djLock);
        d.cues[0] = 3.0;
        d.cues[1] = 3.6;
        d.cues[2] = 4.2;
    }
    d.cueNames.set (1, "MAINDROP");
    d.cueNames.set (2, "OUTRO");
    d.position = 3.5;
    page.setSize (733, 400);
    const auto drawn = ztest::drawnTexts (page);
    const auto w = page.decks[0].wave.toFloat();
    const juce::Font font (10.0f, juce::Font::bold);
    std::vector<juce::Rectangle<float>> inked;
    for (const auto& [index, name] : { std::pair { 0, "BREAKDOWN" }, std::pair { 1, "MAINDROP" }, std::pair { 2, "OUTRO" } })
    {
        const auto found = std::find_if (drawn.begin(), drawn.end(), [&] (const zfit::Note& n) {
            return n.text == name && ! n.owner.contains ("CuePad");
        });
        ASSERT_NE (found, drawn.end()) << name;
        // Right of its mark, or left of it where the waveform ends.
        const float mark = w.getX() + (float) ((d.cues[(size_t) index] - (3.5 - 4.0)) / 8.0) * w.getWidth();
        const float width = font.getStringWidthFloat (name);
        const bool right = mark + 84.0f <= w.getRight();
        inked.push_back ({ right ? mark + 4.0f : mark - 4.0f - width, found->box.getY(), width, found->box.getHeight() });
        EXPECT_TRUE (w.contains (found->box)) << name;
    }
    for (size_t a = 0; a < inked.size(); ++a)
        for (size_t b = a + 1; b < inked.size(); ++b)
            EXPECT_FALSE (inked[a].intersects (inked[b])) << a << " / " << b;
}

TEST_F (DJViewTest, FadersPitchCrossfaderOverviewAndWaveByMouse)
{
    page.load (0, clicksWithSideFile());
    auto& a = deckA();
    auto& b = deckB();
    ztest::paintPage (page, 1400, 800);

    // Volume: the whole fader height is the whole range, upwards is louder; the region is widened.
    const auto f = page.faderArea[1];
    ASSERT_GT (f.getHeight(), 100.0f);
    b.volume = 0.5f;
    const juce::Point<float> from (f.getX() - 15.0f, f.getCentreY());
    ztest::drag (page, from, from.translated (0.0f, -f.getHeight() / 4.0f));
    EXPECT_NEAR (b.volume.load(), 0.75f, 1.0e-4f);
    ztest::drag (page, from, from.translated (0.0f, f.getHeight() * 2.0f));
    EXPECT_EQ (b.volume.load(), 0.0f);

    // Pitch: half the height down from the centre is the full range; a double click returns to 0.
    const auto p = page.decks[0].pitchArea.toFloat();
    ztest::drag (page, p.getCentre(), p.getCentre().translated (0.0f, p.getHeight() / 2.0f));
    EXPECT_FLOAT_EQ (a.pitch.load(), 1.0f);
    down (page, p.getCentre(), juce::ModifierKeys::leftButtonModifier, 2);
    page.mouseUp (event (page, p.getCentre(), p.getCentre(), {}));
    EXPECT_EQ (a.pitch.load(), 0.0f);

    // Crossfader: the press sets it, a double click centres it.
    const auto c = page.xfadeArea;
    ztest::click (page, { c.getX() + c.getWidth() * 0.25f, c.getBottom() + 8.0f });
    EXPECT_NEAR (engine.dj.crossfader.load(), 0.25f, 1.0e-4f);
    ztest::drag (page, { c.getX() + 1.0f, c.getCentreY() }, { c.getRight() + 50.0f, c.getCentreY() });
    EXPECT_EQ (engine.dj.crossfader.load(), 1.0f);
    down (page, { c.getX() + 3.0f, c.getCentreY() }, juce::ModifierKeys::leftButtonModifier, 2);
    EXPECT_EQ (engine.dj.crossfader.load(), 0.5f);
    page.mouseUp (event (page, c.getCentre(), c.getCentre(), {}));

    // Overview: a press places the play position; the waveform follows the hand (8 s wide).
    const auto o = page.decks[0].overview.toFloat();
    ztest::click (page, { o.getX() + o.getWidth() * 0.5f, o.getCentreY() });
    EXPECT_NEAR (a.position.load(), 10.0, 0.05);
    const auto w = page.decks[0].wave.toFloat();
    ztest::drag (page, w.getCentre(), w.getCentre().translated (-w.getWidth() / 8.0f, 0.0f));
    EXPECT_NEAR (a.position.load(), 11.0, 0.01);
    EXPECT_EQ (page.dragType, 0);

    // The overview of an empty deck is no target.
    const auto ob = page.decks[1].overview.toFloat();
    b.position = 3.0;
    ztest::click (page, ob.getCentre());
    EXPECT_EQ (b.position.load(), 3.0);
}

TEST_F (DJViewTest, LoadsReadTheSideFileOrDetectTheTempoAndReportFailures)
{
    page.load (0, clicksWithSideFile());
    auto& a = deckA();
    EXPECT_EQ (statuses.joinIntoString ("|"), "Deck A: click120.wav  120 BPM");
    EXPECT_NEAR (a.firstBeat, 0.1, 1.0e-9);
    EXPECT_NEAR (a.position.load(), 0.1, 1.0e-9);
    EXPECT_EQ (a.cueNames[0], "BREAKDOWN");

    const auto detected = writeClicks ("click128.wav", 128.0, 20.0);
    page.browserFile = [detected] { return detected; };
    page.button (1, zdaw::DJView::loadButton);
    EXPECT_EQ (statuses[1], "Deck B: click128.wav  128 BPM");
    EXPECT_NEAR (deckB().bpm, 128.0, 0.01);

    // A file that cannot be decoded leaves the deck as it was; folders and missing files say nothing.
    const auto broken = tempHome.home().getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF this is no audio");
    page.load (0, broken);
    EXPECT_EQ (statuses[2], "Kon broken.wav niet laden");
    EXPECT_EQ (a.name, "click120");
    page.load (0, tempHome.home());
    page.load (0, tempHome.home().getChildFile ("missing.wav"));
    EXPECT_EQ (statuses.size(), 3);
}

TEST_F (DJViewTest, DropsGoToTheDeckOfTheirHalfAndKeysDriveTheDecks)
{
    const auto file = clicksWithSideFile();
    EXPECT_TRUE (page.isInterestedInFileDrag ({ file.getFullPathName() }));
    EXPECT_TRUE (page.isInterestedInFileDrag ({ "/x/a.FLAC", "/x/b.txt" }));
    EXPECT_FALSE (page.isInterestedInFileDrag ({ "/x/b.txt", "/x/a.wav" }));
    EXPECT_FALSE (page.isInterestedInFileDrag ({}));

    // The half of the page decides, not the deck panel under the drop.
    page.filesDropped ({ file.getFullPathName() }, 699, 400);
    EXPECT_NE (deckA().sample, nullptr);
    EXPECT_EQ (deckB().sample, nullptr);
    const auto other = writeClicks ("other.wav", 128.0, 12.0);
    page.browserFile = [other] { return other; };
    juce::Component source;
    EXPECT_TRUE (page.isInterestedInDragSource ({ "zdfile", &source, { 700, 10 } }));
    EXPECT_FALSE (page.isInterestedInDragSource ({ "clip", &source, { 700, 10 } }));
    page.itemDropped ({ "zdfile", &source, { 700, 10 } });
    ASSERT_NE (deckB().sample, nullptr);
    EXPECT_EQ (deckB().name, "other");

    // q and p play and pause; a and l sync one deck to the other.
    engine.dj.active = false;
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('q', 0, 'q')));
    EXPECT_TRUE (deckA().playing.load());
    EXPECT_TRUE (engine.dj.active.load());
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('p', 0, 'p')));
    EXPECT_TRUE (deckB().playing.load());
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('q', 0, 'q')));
    EXPECT_FALSE (deckA().playing.load());
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('a', 0, 'a')));
    EXPECT_NEAR (page.effectiveTempo (0), page.effectiveTempo (1), 0.05);
    ztest::paintPage (page, 1400, 800);
    EXPECT_TRUE (page.decks[0].buttons[zdaw::DJView::syncButton]->lit);
    deckA().pitch = 0.0f;
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('l', 0, 'l')));
    EXPECT_NEAR (page.effectiveTempo (1), 120.0, 0.05);
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('z', 0, 'z')));

    // On an empty deck the keys still count as handled and start nothing.
    zdaw::DawEngine fresh;
    zdaw::DJView empty (fresh);
    EXPECT_TRUE (empty.keyPressed (juce::KeyPress ('q', 0, 'q')));
    EXPECT_FALSE (fresh.dj.decks[0].playing.load());
}

TEST_F (DJViewTest, KnobsWriteTheirDeckValuesAndTheWaveformShowsOnlySetCues)
{
    auto& knob = *page.decks[1].knobs[0];
    knob.mouseDoubleClick (event (knob, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (deckB().trim.load(), 0.5f);
    const juce::Point<float> at (5.0f, 30.0f);
    auto& filter = *page.decks[1].knobs[4];
    EXPECT_TRUE (filter.bipolar);
    filter.mouseDown (event (filter, at, at, juce::ModifierKeys::leftButtonModifier));
    filter.mouseDrag (event (filter, at.translated (0.0f, -32.0f), at, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_NEAR (deckB().filter.load(), 0.7f, 1.0e-4f);

    // A value moved elsewhere (a controller, a load) moves its knob at the next frame.
    page.frameChanges();
    deckB().eqHigh = 0.9f;
    deckB().filter = std::numeric_limits<float>::quiet_NaN();
    auto& high = *page.decks[1].knobs[1];
    EXPECT_TRUE (page.frameChanges().containsRectangle (high.getBounds()));
    EXPECT_FLOAT_EQ (high.value, 0.9f);
    EXPECT_NEAR (filter.value, 0.7f, 1.0e-4f);
    EXPECT_TRUE (page.frameChanges().isEmpty());

    // Near the start the cue window reaches before 0: the empty cues (-1) draw no mark there.
    page.load (0, clicksWithSideFile());
    auto& a = deckA();
    {
        const juce::SpinLock::ScopedLockType held (engine.djLock);
        a.cues.fill (-1.0);
    }
    a.position = 0.5;
    auto image = ztest::paintPage (page, 1400, 800);
    const auto w = page.decks[0].wave;
    const int x = w.getX() + (int) std::lround ((-1.0 - (0.5 - 4.0)) / 8.0 * w.getWidth());
    const auto cueColour = zdaw::look().pal.slot (13);
    for (int y = w.getY() + 4; y < w.getBottom() - 4; y += 7)
        EXPECT_NE (image.getPixelAt (x, y), cueColour) << y;
    {
        const juce::SpinLock::ScopedLockType held (engine.djLock);
        a.cues[0] = 0.0;
    }
    image = ztest::paintPage (page, 1400, 800);
    const int cx = w.getX() + (int) std::lround ((0.0 - (0.5 - 4.0)) / 8.0 * w.getWidth());
    EXPECT_EQ (image.getPixelAt (cx, w.getY() + 40), cueColour);
}

// A frame repaints only what its timer reports as changed; what it shows then is what a page
// built afresh paints whole, also after the kept pictures had to be drawn again.
TEST_F (DJViewTest, FramesRepaintWhatMovedAndKeptPicturesFollowWhatTheyShow)
{
    page.load (0, clicksWithSideFile());
    page.load (1, writeClicks ("click128.wav", 128.0, 60.0));
    auto& a = deckA();
    auto& b = deckB();
    a.playing = true;
    b.playing = true;
    a.position = 3.0;
    b.position = 10.0;
    a.meter = 0.5f;
    auto image = ztest::paintPage (page, 1400, 800);
    page.frameChanges();

    auto frame = [&] {
        const auto changes = page.frameChanges();
        if (changes.isEmpty())
            return;
        juce::Graphics g (image);
        g.reduceClipRegion (changes);
        g.fillAll (zdaw::look().pal.bg);
        page.paintEntireComponent (g, true);
    };
    auto whole = [&] { image = ztest::paintPage (page, page.getWidth(), page.getHeight()); };
    // The same picture, allowing the framework's rounding where a clip edge crosses a text.
    auto expectAsFresh = [&] (const char* step) {
        zdaw::DJView fresh (engine);
        const auto expected = ztest::paintPage (fresh, page.getWidth(), page.getHeight());
        const auto near = [] (juce::Colour p, juce::Colour q) {
            return std::abs (p.getRed() - q.getRed()) <= 2 && std::abs (p.getGreen() - q.getGreen()) <= 2
                   && std::abs (p.getBlue() - q.getBlue()) <= 2;
        };
        int differing = 0;
        juce::Point<int> first;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (! near (image.getPixelAt (x, y), expected.getPixelAt (x, y)) && differing++ == 0)
                    first = { x, y };
        EXPECT_EQ (differing, 0) << step << ": first at " << first.toString();
    };
    const auto draws = [&] (int deck) {
        return std::pair { page.overviewDraws[(size_t) deck], page.waveDraws[(size_t) deck] };
    };

    // Nothing moved: the frame paints nothing.
    EXPECT_TRUE (page.frameChanges().isEmpty());

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool repaintsWhole;         // as a resize does
        std::pair<int, int> drawsA, drawsB;   // overview and waveform pictures drawn again
    };
    const std::vector<Step> steps = {
        { "a second of playback with moving meters",
          [&] {
              for (int i = 0; i < 60; ++i)
              {
                  a.position = a.position.load() + 1.0 / 60.0;
                  b.position = b.position.load() + 1.0 / 60.0;
                  a.meter = 0.01f * (float) (i % 90);
                  frame();
              }
          },
          false, { 0, 0 }, { 0, 0 } },
        { "a jump of 20 s", [&] { page.hotCue (1, 3, false); b.position = 30.0; }, false, { 0, 0 }, { 0, 1 } },
        { "a cue set and the faders moved",
          [&] {
              page.hotCue (0, 6, false);
              b.pitch = 0.4f;
              b.volume = 0.3f;
              engine.dj.crossfader = 0.8f;
              page.jog (0, 5);
          },
          false, { 0, 0 }, { 0, 0 } },
        { "a new track on deck B", [&] { page.load (1, writeClicks ("other.wav", 140.0, 40.0)); }, false, { 0, 0 }, { 1, 1 } },
        { "a narrower page (more seconds a pixel)", [&] { page.setSize (1100, 800); }, true, { 1, 1 }, { 1, 1 } },
    };
    const int backdrops = page.backdropDraws;
    for (const auto& step : steps)
    {
        const auto beforeA = draws (0), beforeB = draws (1);
        step.change();
        if (step.repaintsWhole)
            whole();
        frame();
        expectAsFresh (step.what);
        EXPECT_EQ (draws (0).first - beforeA.first, step.drawsA.first) << step.what;
        EXPECT_EQ (draws (0).second - beforeA.second, step.drawsA.second) << step.what;
        EXPECT_EQ (draws (1).first - beforeB.first, step.drawsB.first) << step.what;
        EXPECT_EQ (draws (1).second - beforeB.second, step.drawsB.second) << step.what;
    }
    EXPECT_EQ (page.backdropDraws - backdrops, 1) << "the still parts are drawn again only for the new size";
    EXPECT_TRUE (page.frameChanges().isEmpty());
}

// The page at the sizes the main window gives it (960 x 600 up to 1920 x 1080) and at full screen:
// every control has room of its own inside its deck or the mixer, and a page lower than the
// surface needs scrolls to every control.
TEST_F (DJViewTest, LayoutGivesEveryControlItsOwnRoomAndScrollsWhereThePageIsLow)
{
    struct Case
    {
        int width, height;
        bool narrow, scrolls;
    };
    const Case cases[] = { { 733, 197, true, true },    { 1053, 305, true, true }, { 1373, 505, false, false },
                           { 1693, 585, false, false }, { 1920, 1080, false, false } };
    for (const auto& c : cases)
    {
        page.setSize (c.width, c.height);
        const auto& surface = page.surface();
        const auto l = zdaw::DJView::computeLayout (surface.getLocalBounds());
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_EQ (l.narrow, c.narrow) << where;
        EXPECT_EQ (surface.getHeight() > c.height, c.scrolls) << where;
        EXPECT_GE (surface.getHeight(), zdaw::DJView::minimumHeight) << where;
        EXPECT_TRUE (page.getLocalBounds().contains (surface.getBounds().withHeight (1))) << where;

        for (int d = 0; d < 2; ++d)
        {
            const auto& deck = l.decks[(size_t) d];
            std::vector<juce::Rectangle<int>> parts { deck.name, deck.lcd.getSmallestIntegerContainer(), deck.overview,
                                                      deck.wave, deck.pitch.withHeight (deck.pitch.getHeight() + zdaw::DJView::pitchTextHeight) };
            parts.insert (parts.end(), deck.buttons.begin(), deck.buttons.end());
            parts.insert (parts.end(), deck.cues.begin(), deck.cues.end());
            parts.insert (parts.end(), deck.knobs.begin(), deck.knobs.end());
            for (size_t i = 0; i < parts.size(); ++i)
            {
                EXPECT_GE (parts[i].getWidth(), 28) << where << " deck " << d << " part " << i;
                EXPECT_GE (parts[i].getHeight(), 16) << where << " deck " << d << " part " << i;
                EXPECT_TRUE (deck.area.contains (parts[i])) << where << " deck " << d << " part " << i;
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE (parts[i].intersects (parts[j])) << where << " deck " << d << " parts " << j << ", " << i;
            }
            EXPECT_FALSE (deck.area.intersects (l.mixer)) << where;
            for (const auto& r : { l.faders[(size_t) d], l.meters[(size_t) d], l.xfade })
                EXPECT_TRUE (l.mixer.toFloat().contains (r)) << where;
        }
    }

    // Scrolled to its end, the low page shows the knobs, and a press lands where it is shown.
    page.load (0, clicksWithSideFile());
    page.setSize (733, 197);
    auto& surface = page.surface();
    page.scroller.setViewPosition (0, surface.getHeight());
    const int offset = surface.getHeight() - page.getHeight();
    ASSERT_EQ (page.scroller.getViewPositionY(), offset);
    const auto knob = page.decks[0].knobs[4]->getBounds().translated (0, -offset);
    EXPECT_TRUE (page.getLocalBounds().contains (knob));
    const auto pitch = page.decks[1].pitchArea.toFloat().getCentre();
    page.scroller.setViewPosition (0, juce::roundToInt (pitch.y) - 40);
    const auto shownAt = pitch.translated (0.0f, (float) -page.scroller.getViewPositionY());
    ztest::drag (page, shownAt, shownAt.translated (0.0f, (float) page.decks[1].pitchArea.getHeight()));
    EXPECT_FLOAT_EQ (deckB().pitch.load(), 1.0f);
}
