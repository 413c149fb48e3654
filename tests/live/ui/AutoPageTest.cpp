/*
 * Tests the page that sets up and watches the automatic camera switching. The client's settings
 * are the shared state: choosers, buttons and stars write to them, load() brings them back into
 * the choosers, and refresh() updates the live parts such as countdown, beat dots and shares.
 * Changes made behind the page's back therefore show only after the matching call. The switching
 * engine is stepped by hand on the test's beat clock, so measured times come out exact. Button
 * clicks go through the message queue and need pumping, while chooser changes are notified
 * synchronously.
 */
#include "PageFixture.h"

#include "live/ui/SvxAutoPage.h"
#include "live/ui/SvxLook.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

using namespace ztest;
namespace zui = svx::zui;

namespace
{
    struct AutoPageTest : LivePageTest
    {
        // Declared before the page because it has to live longer than the component using it.
        zui::Look look;
        std::unique_ptr<svx::AutoPage> page;

        void SetUp() override
        {
            makeCtx();
            page = std::make_unique<svx::AutoPage> (*ctx);
            page->setLookAndFeel (&look);
            page->setSize (1340, 724);
        }

        void TearDown() override
        {
            // JUCE expects a look to have no users left when it is destroyed, so the page lets go
            // of it first; the page in turn goes before its container.
            page->setLookAndFeel (nullptr);
            page.reset();
            ctx.reset();
        }

        svx::zatem::AtemSettings settings() { return atem().getSettings(); }
        void change (std::function<void (svx::zatem::AtemSettings&)> edit)
        {
            // Reads, edits and writes the whole record, so fields the edit doesn't mention keep
            // their values. The page is not told.
            auto s = settings();
            edit (s);
            atem().setSettings (s);
        }

        // Runs AUTO BEAT's steps on the test's beat clock, stepMs apart.
        void runBeats (int steps, double stepMs)
        {
            for (int i = 0; i < steps; ++i)
            {
                // The clock moves before the step, so the engine sees the new time. A step is
                // worth bpm / 60000 * stepMs beats: 100 ms at 150 BPM is a quarter beat.
                beatMs = beatMs.load() + stepMs;
                atem().doAutoSwitch();
            }
        }

        static juce::StringArray items (const juce::ComboBox& box)
        {
            juce::StringArray list;
            for (int i = 0; i < box.getNumItems(); ++i)
                list.add (box.getItemText (i));
            return list;
        }
    };
}

TEST (SvxAutoPageRules, TextsDotsAndStars)
{
    // The singular is for exactly 1, zero takes the plural, and -1 stands for nothing planned.
    EXPECT_EQ (svx::AutoPage::statusText (1), "Volgende cut over 1 tel");
    EXPECT_EQ (svx::AutoPage::statusText (0), "Volgende cut over 0 tellen");
    EXPECT_EQ (svx::AutoPage::statusText (12), "Volgende cut over 12 tellen");
    EXPECT_EQ (svx::AutoPage::statusText (-1), "Auto switch staat uit");

    EXPECT_EQ (svx::AutoPage::shareText (false, 0.5, 0.2), "doet niet mee");
    // Taking part with nothing measured yet shows 0%, which is different from not taking part at
    // all.
    EXPECT_EQ (svx::AutoPage::shareText (true, 0.5, 0.0), "doel 50%   nu 0%");
    EXPECT_EQ (svx::AutoPage::shareText (true, 0.125, 0.335), "doel 12%   nu 34%");   // halves to even
    EXPECT_EQ (svx::AutoPage::shareText (true, 0.135, 1.0), "doel 14%   nu 100%");

    // Mode 2 confirms that the stars count, while mode 0 tells the user how to make them count.
    // Measured beats are cut off, not rounded: 15.9 shows as 15.
    EXPECT_EQ (svx::AutoPage::infoText (2, 15.9),
               "Volgorde staat op \"Op belang\": de schermtijd volgt de sterren.   Gemeten: 15 tellen");
    EXPECT_EQ (svx::AutoPage::infoText (0, 0.0),
               "Zet \"Volgorde camera's\" op \"Op belang (sterren)\" om de sterren te gebruiken.   Gemeten: 0 tellen");

    // The beat is rounded down first and then divided by 4, keeping the sign of the remainder:
    // -5.5 becomes -6 and gives -2. Negative results are left as they are and mean that no dot is
    // lit.
    const std::pair<double, int> beats[] = { { 0.0, 0 }, { 3.99, 3 }, { 4.0, 0 }, { 6.5, 2 }, { -0.5, -1 }, { -4.0, 0 },
                                             { -5.5, -2 }, { 1.0e9 + 1.5, 1 } };
    for (const auto& [beat, k] : beats)
        EXPECT_EQ (svx::AutoPage::beatInBar (beat), k) << beat;

    // At 100 px each star is 20 wide, and a border belongs to the star on its right, so 20.0
    // already gives 2. Positions outside are held to 1 and 5.
    const std::pair<float, int> clicks[] = { { 0.0f, 1 }, { 19.9f, 1 }, { 20.0f, 2 }, { 40.0f, 3 }, { 79.9f, 4 },
                                             { 80.0f, 5 }, { 99.9f, 5 }, { 140.0f, 5 }, { -3.0f, 1 }, { -30.0f, 1 } };
    for (const auto& [x, stars] : clicks)
        EXPECT_EQ (svx::StarRating::starsAt (x, 100), stars) << x;
    // A width of zero, as before the first layout, must give a valid answer and not a division by
    // zero.
    EXPECT_EQ (svx::StarRating::starsAt (10.0f, 0), 1);
}

TEST_F (AutoPageTest, ChoosersCarryTheirItemsAndStoreWhatIsChosen)
{
    EXPECT_EQ (items (page->intervalChooser), (juce::StringArray { "1 tel", "2 tellen", "3 tellen", "1 maat (4)", "6 tellen", "2 maten (8)",
                                                                   "3 maten (12)", "4 maten (16)", "8 maten (32)" }));
    EXPECT_EQ (items (page->lowerChooser), (juce::StringArray { "1 tellen", "2 tellen", "3 tellen", "4 tellen", "6 tellen", "8 tellen",
                                                                "12 tellen", "16 tellen", "32 tellen" }));
    EXPECT_EQ (items (page->clockChooser), (juce::StringArray { "Eigen klok / TAP", "MIDI clock (DJ-set / DAW)" }));
    EXPECT_EQ (items (page->targetChooser), (juce::StringArray { "ATEM", "DaVinci Resolve (multicam)", "ATEM + Resolve" }));
    EXPECT_EQ (items (page->orderChooser), (juce::StringArray { "Op volgorde", "Willekeurig", "Op belang (sterren)" }));
    EXPECT_EQ (items (page->transitionChooser), (juce::StringArray { "Cut", "Mix (auto)" }));

    // The defaults: every 4 beats, random 2..8, order at random, cut, own clock, 128 BPM.
    EXPECT_EQ (page->intervalChooser.getSelectedId(), 4);
    EXPECT_EQ (page->lowerChooser.getSelectedId(), 2);
    EXPECT_EQ (page->upperChooser.getSelectedId(), 6);
    EXPECT_EQ (page->orderChooser.getSelectedId(), 2);
    EXPECT_DOUBLE_EQ (page->tempoSlider.getValue(), 128.0);
    EXPECT_EQ (page->tempoSlider.getTextFromValue (128.0), "128.0 BPM");

    // The synchronous notification runs the store before the next line, so the setting can be
    // checked without pumping.
    page->intervalChooser.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (settings().beats, 16);
    page->lowerChooser.setSelectedId (9, juce::sendNotificationSync);
    page->upperChooser.setSelectedId (2, juce::sendNotificationSync);
    // The bounds are stored just as chosen, even with the lower one above the upper.
    EXPECT_EQ (settings().rmin, 32);   // the engine orders the bounds
    EXPECT_EQ (settings().rmax, 2);
    page->targetChooser.setSelectedId (3, juce::sendNotificationSync);
    page->orderChooser.setSelectedId (3, juce::sendNotificationSync);
    page->transitionChooser.setSelectedId (2, juce::sendNotificationSync);
    page->randomToggle.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return settings().rnd; }));
    const auto s = settings();
    // These three are stored as id minus 1, so the third target is 2 and the second transition 1.
    EXPECT_EQ (s.target, 2);
    EXPECT_EQ (s.mode, 2);
    EXPECT_EQ (s.trans, 1);
    EXPECT_EQ (s.beats, 16);
    // Kept in atem.xml at once.
    EXPECT_TRUE (atem().settingsFile().loadFileAsString().contains ("beats=\"16\""));

    // A stored interval that is not offered: no selection, and a store writes the first length.
    change ([] (auto& st) { st.beats = 5; st.rmin = 7; });
    // Neither 5 nor 7 is in the list. The interval is left without a selection, but the lower
    // bound falls back to its first entry.
    page->load();
    EXPECT_EQ (page->intervalChooser.getSelectedId(), 0);
    EXPECT_EQ (page->lowerChooser.getSelectedId(), 1);
    page->orderChooser.setSelectedId (1, juce::sendNotificationSync);
    // Only the order was touched, yet the interval changed from 5 to 1: each store writes all the
    // choosers, including one with nothing selected.
    EXPECT_EQ (settings().beats, 1);

    // The tempo slider stores while dragged; a tempo set elsewhere shows at the next refresh.
    auto& tempo = page->tempoSlider;
    // Stops short of the right edge; the exact value depends on the slider's layout, so it is only
    // required to be high and equal to what was stored.
    drag (tempo, { 20.0f, 10.0f }, { (float) tempo.getWidth() - 20.0f, 10.0f }, 4);
    EXPECT_GT (settings().bpm, 200.0f);
    EXPECT_NEAR (settings().bpm, tempo.getValue(), 0.001);
    change ([] (auto& st) { st.bpm = 96.5f; });
    page->refresh();
    EXPECT_NEAR (tempo.getValue(), 96.5, 0.001);
    // Showing the tempo must not store it again, or a refresh could replace a tempo set elsewhere
    // with the slider's own version of it.
    EXPECT_NEAR (settings().bpm, 96.5f, 0.001f);
}

TEST_F (AutoPageTest, StatusLiveAutoAndTheBeatDots)
{
    page->refresh();
    EXPECT_EQ (page->statusLine.getText(), "Auto switch staat uit");
    EXPECT_EQ (page->liveAutoButton.getButtonText(), "LIVE AUTO  UIT");

    page->liveAutoButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return atem().autoSwitch.load(); }));
    page->refresh();
    EXPECT_EQ (page->liveAutoButton.getButtonText(), "LIVE AUTO  AAN");
    EXPECT_TRUE (page->liveAutoButton.getToggleState());
    EXPECT_EQ (page->statusLine.getText(), "Auto switch staat uit");   // on, nothing scheduled yet

    struct Case { double next, beat; const char* text; };
    // The rest is rounded up: 12.0 - 4.5 is 7.5 beats and shows as 8, so zero appears only once
    // the beat itself is reached.
    for (const auto& c : { Case { 5.0, 4.0, "Volgende cut over 1 tel" }, Case { 5.0, 5.0, "Volgende cut over 0 tellen" },
                           Case { 12.0, 4.5, "Volgende cut over 8 tellen" } })
    {
        // Written directly, which puts the countdown at exact values without stepping the engine
        // there.
        atem().nextCutBeat = c.next;
        atem().currentBeat = c.beat;
        page->refresh();
        EXPECT_EQ (page->statusLine.getText(), c.text);
    }

    // The dots: the first beat of four red, the others in the accent colour, none for a
    // negative remainder.
    const auto dotColour = [this] (const juce::Image& shot, int k) {
        // Dots lie one area height plus 14 apart. The offset of 4 + 18 from the corner of a dot's
        // cell leads to its middle, where the fill is even and no edge is blended.
        const auto& a = page->beatDots;
        return shot.getPixelAt (a.getX() + k * (a.getHeight() + 14) + 4 + 18, a.getY() + 4 + 18);
    };
    struct Dot { double beat; int lit; };
    for (const auto& d : { Dot { 4.0, 0 }, Dot { 6.5, 2 }, Dot { -0.5, -1 }, Dot { 3.0, 3 } })
    {
        atem().currentBeat = d.beat;
        page->refresh();
        // shownBeat is -1 when no dot is lit, so one value covers every negative remainder.
        EXPECT_EQ (page->shownBeat, d.lit < 0 ? -1 : d.lit) << d.beat;
        const auto shot = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
        for (int k = 0; k < 4; ++k)
        {
            // An unlit dot has the button colour. The tolerance of 2 below allows for rounding
            // when the image is drawn.
            const auto expected = k != d.lit ? zui::col::btn : (k == 0 ? zui::col::red : zui::col::acc);
            const auto got = dotColour (shot, k);
            EXPECT_NEAR (got.getRed(), expected.getRed(), 2) << d.beat << " dot " << k;
            EXPECT_NEAR (got.getGreen(), expected.getGreen(), 2) << d.beat << " dot " << k;
        }
    }

    page->liveAutoButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! atem().autoSwitch.load(); }));
    page->refresh();
    // The countdown that was set by hand is gone too: switched off, the page must not go on
    // announcing a cut.
    EXPECT_EQ (page->statusLine.getText(), "Auto switch staat uit");
    EXPECT_EQ (page->liveAutoButton.getButtonText(), "LIVE AUTO  UIT");
}

TEST_F (AutoPageTest, CamerasStarsSharesAndTheMeasuredTime)
{
    change ([] (auto& s) { s.mask = 0; });
    // Both calls are needed: load() sets the camera buttons from the mask, while refresh() writes
    // the shares and dims the stars.
    page->load();
    page->refresh();
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ (page->shareLines[n]->getText(), "doet niet mee");
        EXPECT_NEAR (page->starWidgets[n]->getAlpha(), 0.35f, 0.01f);
        EXPECT_FALSE (page->cameraButtons[n]->getToggleState());
    }

    // The camera buttons flip their bit; stars go straight into the settings, also when dimmed.
    for (int n : { 0, 1, 2 })
    {
        page->cameraButtons[n]->triggerClick();
        // Waits for each bit before the next click, so that every click starts from the mask the
        // last one left. Camera n + 1 has bit n, so the first three make 1 + 2 + 4 = 7.
        ASSERT_TRUE (pumpUntil ([this, n] { return (settings().mask & (1 << n)) != 0; }));
    }
    EXPECT_EQ (settings().mask, 7);
    EXPECT_TRUE (page->cameraButtons[2]->getToggleState());
    // Camera 8 is not in the mask, so its stars are dimmed; they must take clicks all the same.
    auto& star = *page->starWidgets[7];
    const float w = (float) star.getWidth();
    // Both ends and the exact border at two fifths of the width, which counts as the third star.
    const std::pair<float, int> clicks[] = { { w - 1.0f, 5 }, { 1.0f, 1 }, { w * 2.0f / 5.0f, 3 } };
    for (const auto& [x, stars] : clicks)
    {
        click (star, { x, (float) star.getHeight() / 2.0f });
        EXPECT_EQ (settings().stars[7], stars) << x;
        EXPECT_EQ (star.stars, stars);
    }
    // Aims at the middle of a star, for example at 4.5 / 5 of the width for the fifth, so rounding
    // can't move the click to its neighbour.
    for (const auto& [n, stars] : { std::pair { 0, 5 }, std::pair { 1, 3 }, std::pair { 2, 2 } })
        click (*page->starWidgets[n], { (stars - 0.5f) * (float) page->starWidgets[n]->getWidth() / 5.0f, 5.0f });
    EXPECT_EQ (settings().stars[0], 5);
    EXPECT_EQ (settings().stars[2], 2);

    page->refresh();
    // A target is the camera's stars divided by those of all cameras taking part: 5 / (5 + 3 + 2)
    // = 50%. The stars of the other five don't count.
    EXPECT_EQ (page->shareLines[0]->getText(), "doel 50%   nu 0%");
    EXPECT_EQ (page->shareLines[1]->getText(), "doel 30%   nu 0%");
    EXPECT_EQ (page->shareLines[2]->getText(), "doel 20%   nu 0%");
    EXPECT_EQ (page->shareLines[3]->getText(), "doet niet mee");
    EXPECT_NEAR (page->starWidgets[0]->getAlpha(), 1.0f, 0.01f);
    EXPECT_NEAR (page->starWidgets[7]->getAlpha(), 0.35f, 0.01f);

    // One camera on air for 15.9 beats (own clock at 150 BPM, for Resolve alone so no switcher
    // is needed): shown as 15.
    page->cameraButtons[1]->triggerClick();
    page->cameraButtons[2]->triggerClick();
    // Waits for both clicks, leaving camera 1 alone so that no cut can end its time on air.
    ASSERT_TRUE (pumpUntil ([this] { return settings().mask == 1; }));
    change ([] (auto& s) { s.bpm = 150.0f; s.target = 1; s.mode = 0; s.rnd = false; });
    atem().autoCamera = 1;
    atem().setAutoSwitch (true);
    // The first step only gives the engine its starting point and adds nothing to the measurement.
    runBeats (1, 100.0);
    runBeats (63, 100.0);   // 63 steps of a quarter beat
    // 60 ms at 150 BPM is 0.15 beat, and with 63 * 0.25 = 15.75 that makes the 15.9 expected
    // below.
    runBeats (1, 60.0);     // 0.15 beat
    EXPECT_NEAR (atem().getMeasuredBeats(), 15.9, 1.0e-6);
    page->refresh();
    EXPECT_EQ (page->infoLine.getText(), "Zet \"Volgorde camera's\" op \"Op belang (sterren)\" om de sterren te gebruiken.   Gemeten: 15 tellen");
    // With a single camera taking part, both its target and its measured share are the whole.
    EXPECT_EQ (page->shareLines[0]->getText(), "doel 100%   nu 100%");

    page->resetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return atem().getMeasuredBeats() == 0.0; }));
}

TEST_F (AutoPageTest, MidiClockDisablesTheTempoSliderAndTap)
{
    page->refresh();
    EXPECT_TRUE (page->tempoSlider.isEnabled());
    EXPECT_TRUE (page->tapButton.isEnabled());
    EXPECT_EQ (page->tempoLine.getText(), "Tempo (eigen klok)");

    page->clockChooser.setSelectedId (2, juce::sendNotificationSync);
    // The setting is the id minus 1, so 1 means MIDI clock.
    EXPECT_EQ (settings().clock2, 1);
    page->refresh();
    // With an outside clock in charge, the page's own ways of setting the tempo are locked until
    // the first choice is made again.
    EXPECT_FALSE (page->tempoSlider.isEnabled());
    EXPECT_FALSE (page->tapButton.isEnabled());
    EXPECT_EQ (page->tempoLine.getText(), "Wacht op MIDI clock (MIDI-pagina)");

    // A beat arrived 999 ms ago: the measured tempo; at 1000 ms it is stale again.
    ctx->midi.clockBpm = 123.46f;
    // Age is measured on the test's beat clock, which stands still here, so 999 and 1000 ms hit
    // the two sides of the limit exactly.
    atem().extBeatTime = beatMs.load() - 999.0;
    page->refresh();
    EXPECT_EQ (page->tempoLine.getText(), "MIDI clock: 123.5 BPM");
    atem().extBeatTime = beatMs.load() - 1000.0;
    page->refresh();
    EXPECT_EQ (page->tempoLine.getText(), "Wacht op MIDI clock (MIDI-pagina)");

    page->clockChooser.setSelectedId (1, juce::sendNotificationSync);
    page->refresh();
    EXPECT_TRUE (page->tempoSlider.isEnabled());
    EXPECT_TRUE (page->tapButton.isEnabled());
    EXPECT_EQ (page->tempoLine.getText(), "Tempo (eigen klok)");

    // Three taps half a second apart set 120 BPM, which the slider shows after the refresh.
    for (double t : { 1000.0, 1500.0, 2000.0 })
        ctx->tap (t);
    // The taps carry their own times, so nothing has to wait: 60000 / 500 ms = 120.
    page->refresh();
    EXPECT_NEAR (page->tempoSlider.getValue(), 120.0, 0.001);
}

TEST_F (AutoPageTest, TheQuickSwitchRowsAndTheirCommands)
{
    auto& quick = page->quickSwitch;
    page->refresh();
    // Before a switcher has reported its inputs, the rows offer four cameras with standard names.
    ASSERT_EQ (quick.programButtons.size(), 4);
    EXPECT_EQ (quick.programButtons[3]->getButtonText(), "CAM 4");
    ASSERT_EQ (quick.auxButtons.size(), 3);
    EXPECT_EQ (quick.auxButtons[0]->getButtonText(), "PROGRAM");
    EXPECT_EQ (quick.auxButtons[1]->getButtonText(), "PREVIEW");
    EXPECT_EQ (quick.auxButtons[2]->getButtonText(), "MULTIVIEW");
    EXPECT_EQ (quick.auxSources, (juce::Array<int> { 10010, 10011, 9001 }));

    // Three inputs whose numbers have a gap, so position and input number differ. The aux bytes
    // 0x23 0x29 are 9001, the multiview.
    sim.setDumpAfterHello ({ { inputName (1, "Kansel"), inputName (2, "Zaal"), inputName (5, "Orgel"), programInput (5),
                               previewInput (1), { "AuxS", Sim::bytesOf ({ 0, 0, 0x23, 0x29 }) } } });
    connect();
    // The aux record is last in the dump, so once its value has arrived the inputs and the program
    // and preview choices should be there too.
    ASSERT_TRUE (passUntil ([this] { return atem().auxSource.load() == 9001; }));
    page->refresh();
    ASSERT_EQ (quick.programButtons.size(), 3);
    EXPECT_EQ (quick.previewButtons[2]->getButtonText(), "Orgel");
    // The third button stands for input 5, the one on program; the lookup goes by input number and
    // not by position.
    EXPECT_TRUE (quick.programButtons[2]->getToggleState());
    EXPECT_TRUE (quick.previewButtons[0]->getToggleState());
    EXPECT_TRUE (quick.auxButtons[2]->getToggleState());
    EXPECT_FALSE (quick.auxButtons[0]->getToggleState());
    EXPECT_LE (quick.cutButton.getWidth(), 150);
    // The cut button stays against the right edge, and its width is limited however wide the page
    // is.
    EXPECT_EQ (quick.cutButton.getRight(), quick.getWidth());
    sim.clear();
    for (int i = 0; i < 3; ++i)
        page->refresh();
    // Lighting buttons to match the switcher must not count as pressing them, or every refresh
    // would send commands back.
    EXPECT_TRUE (nothingSent());

    struct Case { juce::Button* button; const char* code; int source; };
    // Filled after the refresh, because the rows have changed since the start of the test and
    // older button pointers might no longer be valid.
    const Case cases[] = {
        { quick.auxButtons[0], "CAuS", 10010 }, { quick.auxButtons[1], "CAuS", 10011 }, { quick.auxButtons[2], "CAuS", 9001 },
        { quick.programButtons[1], "CPgI", 2 },  { quick.previewButtons[2], "CPvI", 5 },
    };
    for (const auto& c : cases)
    {
        // Commands pile up over the loop, so each case waits for the count to grow before looking
        // at the last one.
        const auto before = sent().size();
        c.button->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return sent().size() > before; }));
        EXPECT_EQ (sent().back().code, c.code);
        EXPECT_EQ (u16 (sent().back().payload, 2), c.source) << c.code;
    }
    quick.cutButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! sent().empty() && sent().back().code == "DCut"; }));
    quick.autoButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! sent().empty() && sent().back().code == "DAut"; }));
}

TEST_F (AutoPageTest, SnapshotWithThreeCamerasMeasured)
{
    change ([] (auto& s) {
        // Target 1 again, so the engine can run without a switcher, and the stars 5, 3 and 2 give
        // targets of 50, 30 and 20%.
        s.mask = 7;
        s.stars = { 5, 3, 2, 3, 3, 3, 3, 3 };
        s.mode = 2;
        s.target = 1;
        s.beats = 2;
        s.bpm = 120.0f;
    });
    page->load();
    atem().autoCamera = 1;
    atem().setAutoSwitch (true);
    // 50 ms at 120 BPM is a tenth of a beat. With a cut every 2 beats, 40 beats leave room for
    // about 20 cuts, enough for all three cameras to be on air.
    runBeats (400, 50.0);   // 40 beats
    page->refresh();
    EXPECT_TRUE (page->infoLine.getText().startsWith ("Volgorde staat op \"Op belang\""));
    int measured = 0;
    for (int n = 1; n <= 3; ++n)
        measured += atem().getActualShare (n) > 0.0 ? 1 : 0;
    // Asks only that each camera got some time, leaving the order of the cuts open.
    EXPECT_EQ (measured, 3);
    // Only the target half of the text is fixed by the stars; the measured half depends on how the
    // run went.
    EXPECT_EQ (page->shareLines[0]->getText().substring (0, 8), "doel 50%");
    saveSnapshot (*page, "LiveAutoBeatPage", 1340, 724);
}
