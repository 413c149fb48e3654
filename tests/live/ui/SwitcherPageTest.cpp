/*
 * Drives the SWITCHER page against a simulated switcher and checks its button rows, lit states,
 * layout and the commands its controls send. State reaches the page one way: a test writes it into
 * the client, directly or through simulator records, and the next refresh() copies that mirror
 * onto the buttons, so every change of state needs a refresh before it is checked. Commands go the
 * other way, from a click or drag through the message loop to the simulator, so tests pump that
 * loop before they read what was sent. Tests clear the simulator's record first where earlier
 * traffic would confuse the count.
 */
#include "PageFixture.h"

#include "live/ui/SvxLook.h"
#include "live/ui/SvxSwitcherPage.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

using namespace ztest;
namespace zui = svx::zui;

namespace
{
    // The SWITCHER page at 1340 x 724 in the module's look, on a container of its own and the
    // test's blink clock.
    struct SwitcherPageTest : LivePageTest
    {
        // The page's clock reads this instead of real time, so a test can put the blink at an
        // exact millisecond.
        std::atomic<juce::uint32> blinkMs { 0 };
        zui::Look look;
        std::unique_ptr<svx::SwitcherPage> page;

        void SetUp() override
        {
            // The container has to exist first, because the page is built on a reference to it.
            makeCtx();
            page = std::make_unique<svx::SwitcherPage> (*ctx);
            page->clock = [this] { return blinkMs.load(); };
            page->setLookAndFeel (&look);
            page->setSize (1340, 724);
        }

        void TearDown() override
        {
            // The order matters: the page lets go of the look before it is destroyed, and it goes
            // before the container it was built on.
            page->setLookAndFeel (nullptr);
            page.reset();
            ctx.reset();
        }

        static juce::StringArray texts (const juce::OwnedArray<juce::TextButton>& buttons)
        {
            juce::StringArray list;
            for (auto* b : buttons)
                list.add (b->getButtonText());
            return list;
        }

        // Clicks the button and waits until the simulator has a new command with this code (a
        // click may send several); returns the last one.
        Sim::Record clickAndRead (juce::Button& b, const juce::String& code)
        {
            // Only commands from this index on count, so an equal code sent by an earlier click is
            // not taken for the answer to this one.
            const auto before = sent().size();
            // triggerClick() only posts the click; it is carried out when the message loop runs,
            // which the wait below does.
            b.triggerClick();
            Sim::Record found;
            // Each pass scans all new commands again and keeps the last match. After 3 seconds
            // without one the expectation fails, but the test goes on with a record that has no
            // matching code.
            EXPECT_TRUE (pumpUntil ([&] {
                const auto all = sent();
                for (size_t i = before; i < all.size(); ++i)
                    if (all[i].code == code)
                        found = all[i];
                return found.code == code;
            }, 3000)) << b.getButtonText() << " " << code;
            return found;
        }

        // A switcher with eight named inputs, colour 1 and media player 1, two keyers (the first
        // on air), one downstream keyer on air, two macros, program 2 and preview 3.
        void connectToEightNamedInputs()
        {
            std::vector<Sim::Record> dump;
            for (int i = 0; i < names.size(); ++i)
                dump.push_back (inputName (i + 1, names[i]));
            // The macros have indices 0 and 4 on purpose: the gap shows whether a button uses the
            // macro's own index or its place in the row. Program 2 and preview 3 differ, so the
            // two rows cannot be mixed up unnoticed.
            for (auto r : { inputName (2001, "Color 1"), inputName (3010, "Media 1"), keyOn (0, true), keyOn (1, false),
                            dskState (0, true), dskTie (0, false), macro (0, "Intro"), macro (4, "Aftiteling"),
                            programInput (2), previewInput (3) })
                dump.push_back (r);
            // Set before connect(), since the dump is sent once the hello is done.
            sim.setDumpAfterHello ({ dump });
            connect();
            // The preview is the last record of the dump. A failed ASSERT here leaves only this
            // helper, not the test that called it.
            ASSERT_TRUE (passUntil ([this] { return atem().getMacros().size() == 2 && atem().preview.load() == 3; }));
        }

        const juce::StringArray names { "Kansel", "Zaal", "Orgel", "Koor", "Podium", "Balkon", "Doop", "Ingang" };

        // Drags the T-bar (or the rate slider) from one value's position to a y of its own.
        static void dragSlider (juce::Slider& s, double fromValue, float toY)
        {
            // The drag starts at the place that belongs to fromValue, so the caller has to pass
            // the value the slider has now. toY may lie outside the slider, which pushes it to its
            // end.
            const float x = (float) s.getWidth() / 2.0f;
            drag (s, { x, s.getPositionOfValue (fromValue) }, { x, toY }, 6);
        }
    };
}

TEST_F (SwitcherPageTest, WithoutASwitcherTheDefaultSourcesAndOneKeyerOfEachKindAndClicksSendNothing)
{
    page->refresh();
    const juce::StringArray sources { "CAM 1", "CAM 2", "CAM 3", "CAM 4", "BLACK", "BARS" };
    EXPECT_EQ (texts (page->programButtons), sources);
    EXPECT_EQ (texts (page->previewButtons), sources);
    // The ids run parallel to the buttons: the button at index 4 stands for source 0 and the one
    // at index 5 for source 1000. A click sends the id at its button's index, so both lists must
    // be rebuilt together.
    EXPECT_EQ (page->inputIds, (juce::Array<int> { 1, 2, 3, 4, 0, 1000 }));
    EXPECT_EQ (texts (page->auxButtons), (juce::StringArray { "PROGRAM", "PREVIEW", "MULTIVIEW", "CAM 1", "CAM 2", "CAM 3", "CAM 4" }));
    EXPECT_EQ (page->auxIds, (juce::Array<int> { 10010, 10011, 9001, 1, 2, 3, 4 }));
    EXPECT_EQ (texts (page->keyButtons), juce::StringArray { "KEY 1\nON AIR" });
    EXPECT_EQ (texts (page->dskTieButtons), juce::StringArray { "DSK 1\nTIE" });
    EXPECT_EQ (texts (page->dskOnAirButtons), juce::StringArray { "DSK 1\nON AIR" });
    EXPECT_EQ (texts (page->dskAutoButtons), juce::StringArray { "DSK 1\nAUTO" });
    EXPECT_TRUE (page->macroButtons.isEmpty());
    EXPECT_EQ (page->autoBeatButton.getButtonText(), "AUTO BEAT\nUIT");
    EXPECT_EQ (page->rateSlider.getTextFromValue (page->rateSlider.getValue()), "25 frames");

    // Colour roles: red program, green preview, blue aux, accent tie; nothing toggles on a click.
    EXPECT_EQ (zui::roleOf (*page->programButtons[0]), 1);
    EXPECT_EQ (zui::roleOf (*page->previewButtons[0]), 2);
    EXPECT_EQ (zui::roleOf (*page->auxButtons[0]), 3);
    EXPECT_EQ (zui::roleOf (*page->dskTieButtons[0]), 0);
    EXPECT_EQ (zui::roleOf (page->cutButton), 0);
    EXPECT_EQ (zui::roleOf (page->ftbButton), 1);

    for (auto* b : { page->programButtons[0], page->auxButtons[2], page->keyButtons[0], &page->cutButton, &page->recButton })
        b->triggerClick();
    // The condition is never true, so this just runs the message loop for 100 ms. Without it the
    // posted clicks would not have been handled yet and the checks below would pass without
    // proving anything.
    pumpUntil ([] { return false; }, 100);
    EXPECT_FALSE (page->recButton.getToggleState());
    EXPECT_FALSE (page->programButtons[0]->getToggleState());
    EXPECT_TRUE (nothingSent());

    // The AUTO BEAT button's text follows the client on every refresh.
    atem().autoSwitch = true;
    page->refresh();
    EXPECT_EQ (page->autoBeatButton.getButtonText(), "AUTO BEAT\nAAN");
    EXPECT_TRUE (page->autoBeatButton.getToggleState());
    // The number in brackets is the distance to the next cut in beats: 3.0 - 0.0 gives "(3)".
    atem().nextCutBeat = 3.0;
    atem().currentBeat = 0.0;
    page->refresh();
    EXPECT_EQ (page->autoBeatButton.getButtonText(), "AUTO BEAT\nAAN  (3)");
}

TEST_F (SwitcherPageTest, NamedInputsKeyersAndMacrosFromTheSwitcherRebuildTheButtonsOnceAndARenameWithinOneRefresh)
{
    connectToEightNamedInputs();
    page->refresh();
    auto expected = names;
    // The named inputs come first, then black and bars, then the colour and media sources under
    // short names: "Color 1" becomes "COL 1" and "Media 1" becomes "MP 1".
    expected.addArray ({ "BLACK", "BARS", "COL 1", "MP 1" });
    EXPECT_EQ (texts (page->programButtons), expected);
    EXPECT_EQ (page->inputIds, (juce::Array<int> { 1, 2, 3, 4, 5, 6, 7, 8, 0, 1000, 2001, 3010 }));
    // PROGRAM, PREVIEW and MULTIVIEW come before the eight inputs, and the other sources are left
    // out. Input n is therefore at index n + 2 here, while in the program and preview rows it is
    // at n - 1.
    EXPECT_EQ (page->auxButtons.size(), 3 + 8);
    EXPECT_EQ (page->auxButtons[3]->getButtonText(), "Kansel");
    EXPECT_EQ (texts (page->keyButtons), (juce::StringArray { "KEY 1\nON AIR", "KEY 2\nON AIR" }));
    EXPECT_EQ (page->dskOnAirButtons.size(), 1);
    // The label counts from one while macroIndices keeps the switcher's own index, so index 4
    // reads "5 Aftiteling".
    EXPECT_EQ (texts (page->macroButtons), (juce::StringArray { "1 Intro", "5 Aftiteling" }));
    EXPECT_EQ (page->macroIndices, (juce::Array<int> { 0, 4 }));

    // Lit only from the mirror.
    for (int i = 0; i < page->programButtons.size(); ++i)
    {
        // Program 2 is the button at index 1 and preview 3 the one at index 2; every other button
        // in the two rows must be dark.
        EXPECT_EQ (page->programButtons[i]->getToggleState(), i == 1) << i;
        EXPECT_EQ (page->previewButtons[i]->getToggleState(), i == 2) << i;
    }
    EXPECT_TRUE (page->keyButtons[0]->getToggleState());
    EXPECT_FALSE (page->keyButtons[1]->getToggleState());
    EXPECT_TRUE (page->dskOnAirButtons[0]->getToggleState());
    // LOGO follows the first downstream keyer, so it is lit together with DSK 1 ON AIR.
    EXPECT_TRUE (page->logoButton.getToggleState());
    EXPECT_FALSE (page->dskTieButtons[0]->getToggleState());

    // An unchanged switcher state neither rebuilds nor sends.
    auto* first = page->programButtons[0];
    sim.clear();
    for (int i = 0; i < 5; ++i)
        page->refresh();
    // The same address after five refreshes shows the button was kept. A rebuild on every refresh
    // would also take a button away from under a click in progress.
    EXPECT_EQ (page->programButtons[0], first);
    EXPECT_TRUE (nothingSent());

    // A renamed input rebuilds every row at the next refresh.
    sim.sendRecords ({ inputName (3, "Preekstoel") });
    // The refresh sees only what the client has already taken in, so the new name has to arrive
    // there first.
    ASSERT_TRUE (passUntil ([this] { return atem().getInputName (3) == "Preekstoel"; }));
    page->refresh();
    EXPECT_EQ (page->programButtons[2]->getButtonText(), "Preekstoel");
    EXPECT_EQ (page->previewButtons[2]->getButtonText(), "Preekstoel");
    EXPECT_EQ (page->auxButtons[5]->getButtonText(), "Preekstoel");
    // The rebuilt buttons start dark, so the same refresh has to light them again from the mirror
    // after making them.
    EXPECT_TRUE (page->programButtons[1]->getToggleState());
}

TEST_F (SwitcherPageTest, SnapshotConnectedWithEightInputsTwoKeyersAndMacros)
{
    connectToEightNamedInputs();
    report (videoMode (12));
    report (recordStatus (1));
    page->refresh();
    // Called by hand, because the set-up panel's own timer has not had a chance to run before the
    // picture is taken.
    page->setupPanel.timerCallback();
    const auto shot = saveSnapshot (*page, "LiveSwitcherPage", 1340, 724);
    // The lit program button is drawn redder than its unlit neighbour.
    const auto centre = [&] (juce::Component& c) { return shot.getPixelAt (c.getBounds().getCentreX(), c.getBounds().getY() + 6); };
    // The sample is taken at half the width but only 6 pixels below the top edge, which keeps it
    // in the button's fill and away from its text.
    const auto lit = centre (*page->programButtons[1]), unlit = centre (*page->programButtons[0]);
    // Red minus green is compared rather than red alone, so a button that is merely brighter does
    // not pass.
    EXPECT_GT (lit.getRed() - lit.getGreen(), unlit.getRed() - unlit.getGreen() + 40);
    EXPECT_TRUE (page->recButton.getToggleState());
}

TEST_F (SwitcherPageTest, TwentyMacrosShowTheFirstSixteenInTwoRowsOfEight)
{
    // Reported from last to first, so the order of the buttons has to come from the macro index
    // and not from the order of arrival.
    for (int i = 19; i >= 0; --i)
        report (macro (i, "M" + juce::String (i)));
    page->refresh();
    ASSERT_EQ (page->macroButtons.size(), 16);
    EXPECT_EQ (page->macroButtons[0]->getButtonText(), "1 M0");
    EXPECT_EQ (page->macroButtons[15]->getButtonText(), "16 M15");
    const int top = page->macroButtons[0]->getY();
    for (int i = 0; i < 16; ++i)
    {
        // A button is 50 high with a gap of 6, so the second row starts 56 below the first. Each
        // button there stands exactly under the one eight places before it.
        EXPECT_EQ (page->macroButtons[i]->getY(), i < 8 ? top : top + 56) << i;
        EXPECT_EQ (page->macroButtons[i]->getX(), page->macroButtons[i % 8]->getX()) << i;
    }
    EXPECT_LT (page->macroButtons[7]->getRight(), page->stopButton.getX());

    // The running macro is lit.
    report ({ "MRPr", Sim::bytesOf ({ 1, 0, 0, 5 }) });
    // The record above ends in 5, a macro index counted from zero, so the lit button is the one
    // labelled "6 M5".
    page->refresh();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (page->macroButtons[i]->getToggleState(), i == 5) << i;
}

TEST_F (SwitcherPageTest, LayoutRules)
{
    struct Row { int n; juce::Rectangle<int> area; std::vector<juce::Rectangle<int>> cells; };
    // The gap is 6. Three buttons in 1000 stay 122 wide instead of filling the row. Six in 500
    // share what the gaps leave: (500 - 5 * 6) / 6 = 78, rounded down. Four in 30 have 12 left
    // after three gaps, so 3 each.
    const Row rows[] = {
        { 0, { 10, 20, 1000, 50 }, {} },
        { 1, { 10, 20, 60, 50 }, { { 10, 20, 60, 50 } } },
        { 3, { 10, 20, 1000, 50 }, { { 10, 20, 122, 50 }, { 138, 20, 122, 50 }, { 266, 20, 122, 50 } } },
        { 6, { 0, 0, 500, 40 }, { { 0, 0, 78, 40 }, { 84, 0, 78, 40 }, { 168, 0, 78, 40 }, { 252, 0, 78, 40 }, { 336, 0, 78, 40 }, { 420, 0, 78, 40 } } },
        { 4, { 0, 0, 30, 40 }, { { 0, 0, 3, 40 }, { 9, 0, 3, 40 }, { 18, 0, 3, 40 }, { 27, 0, 3, 40 } } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (svx::SwitcherPage::buttonRow (r.n, r.area), r.cells) << r.n << " in " << r.area.toString();
    // Far too many buttons for the row: none reaches past it.
    for (const auto& cell : svx::SwitcherPage::buttonRow (20, { 0, 0, 100, 40 }))
        EXPECT_LE (cell.getRight(), 100);

    // The count of five is LOGO, one upstream keyer and the three buttons of one downstream keyer;
    // the last argument is the number of macros.
    const auto l = svx::SwitcherPage::computeLayout ({ 0, 0, 1340, 724 }, 5, 3);
    const std::vector<std::pair<juce::Rectangle<int>, juce::String>> panels {
        { { 4, 4, 1072, 100 }, "PROGRAM" },
        { { 4, 112, 1072, 100 }, "PREVIEW" },
        { { 4, 220, 536, 110 }, "KEYERS  (UPSTREAM / DOWNSTREAM)" },
        { { 548, 220, 528, 110 }, "AUTO BEAT / OPNAME / STREAM / FTB" },
        { { 4, 338, 1072, 90 }, "USB / AUX OUT  (wat de pc via USB krijgt)" },
        { { 4, 436, 1072, 126 }, "MACRO'S" },
        { { 4, 570, 1072, 150 }, "ATEM OPNAME & STREAM  (beeldformaat, kwaliteit = stream en opname, Streaming Bridge)" },
        { { 1086, 4, 250, 716 }, "TRANSITIE" },
    };
    // The page keeps a margin of 4 and puts 8 between panels stacked on the left: 4 + 100 + 8 =
    // 112. The lowest ends at 570 + 150 = 720, which is 724 less the margin.
    EXPECT_EQ (l.panels, panels);
    // The contents start 26 below the panel's top, under its title, and 10 in from each side: 4 +
    // 26 = 30 and 1072 - 20 = 1052.
    EXPECT_EQ (l.program, juce::Rectangle<int> (14, 30, 1052, 64));
    EXPECT_EQ (l.aux, juce::Rectangle<int> (14, 364, 1052, 50));
    EXPECT_EQ (l.setup, juce::Rectangle<int> (14, 596, 1052, 114));
    ASSERT_EQ (l.keyRow.size(), 5u);
    // The keyer panel is 536 wide, so 516 inside; less four gaps of 6 that gives 492 / 5 = 98
    // each, at steps of 104.
    EXPECT_EQ (l.keyRow[0], juce::Rectangle<int> (14, 246, 98, 56));
    EXPECT_EQ (l.keyRow[4], juce::Rectangle<int> (14 + 4 * 104, 246, 98, 56));
    ASSERT_EQ (l.autoRow.size(), 4u);
    EXPECT_EQ (l.autoRow[0], juce::Rectangle<int> (558, 246, 122, 56));
    EXPECT_EQ (l.autoRow[3], juce::Rectangle<int> (558 + 3 * 128, 246, 122, 56));
    EXPECT_EQ (l.stop, juce::Rectangle<int> (976, 462, 90, 50));
    EXPECT_EQ (l.macros, (std::vector<juce::Rectangle<int>> { { 14, 462, 126, 50 }, { 146, 462, 126, 50 }, { 278, 462, 126, 50 } }));
    ASSERT_EQ (l.styles.size(), 5u);
    EXPECT_EQ (l.styles[0], juce::Rectangle<int> (1096, 33, 230, 34));
    EXPECT_EQ (l.styles[4], juce::Rectangle<int> (1096, 193, 230, 34));
    EXPECT_EQ (l.rateLabel, juce::Rectangle<int> (1096, 238, 230, 16));
    EXPECT_EQ (l.rateSlider, juce::Rectangle<int> (1096, 254, 230, 28));
    EXPECT_EQ (l.tbar, juce::Rectangle<int> (1264, 292, 54, 418));
    // CUT and AUTO share the T-bar's height: 418 less 4 at either end and 8 between them leaves
    // 402, so 201 each.
    EXPECT_EQ (l.cut, juce::Rectangle<int> (1096, 296, 160, 201));
    EXPECT_EQ (l.autoTransition, juce::Rectangle<int> (1096, 505, 160, 201));

    // Nine to sixteen macros: two rows over the full width, the second 6 below the first.
    const auto nine = svx::SwitcherPage::computeLayout ({ 0, 0, 1340, 724 }, 5, 9).macros;
    // Nine split into five and four, and both rows end at 968, 8 short of the stop button. The
    // second row gets the height that is left: the panel ends at 562, less 10 below and starting
    // at 518, makes 34.
    ASSERT_EQ (nine.size(), 9u);
    EXPECT_EQ (nine[0], juce::Rectangle<int> (14, 462, 186, 50));
    EXPECT_EQ (nine[5], juce::Rectangle<int> (14, 518, 234, 34));
    EXPECT_EQ (nine[8], juce::Rectangle<int> (14 + 3 * 240, 518, 234, 34));

    // Eleven keyer buttons would be narrower than their least in half the width: the keyer panel
    // takes the full width above AUTO BEAT, and at its least height the page gives the macros
    // both rows and the set-up panel its 150.
    EXPECT_FALSE (svx::SwitcherPage::stacksKeyers (1340, 5));
    // Eleven is, for example, LOGO, four upstream keyers and two downstream ones with three
    // buttons each. Beside AUTO BEAT they would get (516 - 10 * 6) / 11 = 41 each.
    ASSERT_TRUE (svx::SwitcherPage::stacksKeyers (1340, 11));
    const int least = svx::SwitcherPage::minimumHeight (1340, 11, 16);
    // Stacking adds exactly one more panel row: 110 high plus the gap of 8.
    EXPECT_EQ (least, svx::SwitcherPage::minimumHeight (1340, 5, 16) + 118);
    const auto stacked = svx::SwitcherPage::computeLayout ({ 0, 0, 1340, least }, 11, 16);
    EXPECT_EQ (stacked.panels[2].first, juce::Rectangle<int> (4, 220, 1072, 110));
    EXPECT_EQ (stacked.panels[3].first, juce::Rectangle<int> (4, 338, 1072, 110));
    EXPECT_EQ (stacked.panels[6].first.getHeight(), 150);
    EXPECT_EQ (stacked.panels[6].first.getBottom(), least - 4);
    EXPECT_GE (stacked.keyRow[10].getWidth(), svx::SwitcherPage::minKeyerWidth);
    EXPECT_EQ (stacked.autoRow[0].getY(), 338 + 26);
    ASSERT_EQ (stacked.macros.size(), 16u);
    EXPECT_GE (stacked.macros[15].getHeight(), 30);
    EXPECT_LE (stacked.macros[15].getBottom(), stacked.panels[5].first.getBottom());

    // Wider, the eleven stay beside AUTO BEAT, which narrows to its least to give them room.
    ASSERT_FALSE (svx::SwitcherPage::stacksKeyers (1580, 11));
    // The transition column keeps its width, so the left side takes all the extra: 1580 - 268 =
    // 1312, just as 1340 - 268 = 1072.
    const auto wide = svx::SwitcherPage::computeLayout ({ 0, 0, 1580, 900 }, 11, 16);
    EXPECT_EQ (wide.panels[2].first, juce::Rectangle<int> (4, 220, 1312 - 8 - svx::SwitcherPage::minAutoPanelWidth, 110));
    EXPECT_EQ (wide.panels[3].first.getWidth(), svx::SwitcherPage::minAutoPanelWidth);
    EXPECT_GE (wide.keyRow[10].getWidth(), svx::SwitcherPage::minKeyerWidth);
    EXPECT_LE (wide.keyRow[10].getRight(), wide.panels[2].first.getRight() - 10);

    // As narrow as the smallest window leaves it: sixteen macros in four rows of four, each at
    // least its least width, all inside the macro panel at the page's least height.
    const int narrowLeast = svx::SwitcherPage::minimumHeight (932, 11, 16);
    // The least height depends on the width and both counts, so the layout must be asked for with
    // the same three values; at another width the rows would break differently.
    const auto narrow = svx::SwitcherPage::computeLayout ({ 0, 0, 932, narrowLeast }, 11, 16);
    ASSERT_EQ (narrow.macros.size(), 16u);
    EXPECT_EQ (narrow.macros[3].getY(), narrow.macros[0].getY());
    EXPECT_EQ (narrow.macros[4].getX(), narrow.macros[0].getX());
    // Indices 11 and 15 end the third and fourth rows, so this shows that the rows do not overlap.
    EXPECT_GT (narrow.macros[15].getY(), narrow.macros[11].getBottom());
    for (const auto& cell : narrow.macros)
    {
        EXPECT_GE (cell.getWidth(), svx::SwitcherPage::minMacroWidth);
        EXPECT_GE (cell.getHeight(), 30);
        EXPECT_TRUE (narrow.panels[5].first.contains (cell)) << cell.toString();
        EXPECT_FALSE (cell.intersects (narrow.stop)) << cell.toString();
    }
    // The set-up panel's fields take three rows there, and it has the height for them.
    ASSERT_TRUE (svx::AtemSetupPanel::inThreeRows (narrow.setup.getWidth()));
    EXPECT_FALSE (svx::AtemSetupPanel::inThreeRows (l.setup.getWidth()));
    EXPECT_EQ (narrow.setup.getHeight(), svx::AtemSetupPanel::neededHeight (narrow.setup.getWidth()) + 4);
    EXPECT_EQ (narrow.panels[6].first.getBottom(), narrowLeast - 4);

    // A page far too small still lays out without negative sizes.
    const auto tiny = svx::SwitcherPage::computeLayout ({ 0, 0, 40, 30 }, 7, 16);
    for (const auto& r : tiny.keyRow)
        EXPECT_GE (r.getWidth(), 0);
    for (const auto& r : tiny.macros)
        EXPECT_GE (r.getHeight(), 0);
    EXPECT_GE (tiny.cut.getHeight(), 0);

    // The page applies the rules to its buttons.
    page->refresh();
    EXPECT_EQ (page->programButtons[0]->getBounds(), juce::Rectangle<int> (14, 30, 121, 64));
    // Without a switcher the page has the same five keyer buttons as l. It has no macros where l
    // was made for three, which changes none of the rectangles compared below.
    EXPECT_EQ (page->logoButton.getBounds(), l.keyRow[0]);
    EXPECT_EQ (page->tbar.getBounds(), l.tbar);
    EXPECT_EQ (page->setupPanel.getBounds(), l.setup);
    EXPECT_EQ (page->panels, panels);
}

TEST_F (SwitcherPageTest, ClicksSendTheirCommandsWithTheInverseOfTheMirror)
{
    connect();
    report (macro (2, "Opening"));
    page->refresh();
    // The table below uses the button at index 0, so the test has to stop here if it was not made.
    ASSERT_EQ (page->macroButtons.size(), 1);
    sim.clear();

    // The pointers are to buttons the page owns and deletes when it rebuilds a row, so nothing may
    // change names or counts while a table is in use.
    struct Case { juce::Button* button; const char* code; std::vector<int> payload; };
    // Sources are sent high byte first: 0x03E8 is 1000, 0x2329 is 9001 and 0x271A is 10010. The
    // only macro button sends index 2, its macro's own, not its place 0. LOGO and DSK 1 ON AIR
    // both ask for on, since the first click leaves the mirror as it was.
    const Case cases[] = {
        { &page->cutButton, "DCut", {} },
        { &page->autoButton, "DAut", {} },
        { &page->ftbButton, "FtbA", {} },
        { &page->styleButtons[3], "CTTp", { 1, 0, 3 } },
        { &page->recButton, "RcTM", { 1 } },
        { &page->streamButton, "StrR", { 1 } },
        { &page->stopButton, "MAct", { 0xFF, 0xFF, 1 } },
        { &page->logoButton, "CDsL", { 0, 1 } },
        { page->programButtons[2], "CPgI", { 0, 0, 0, 3 } },
        { page->previewButtons[4], "CPvI", { 0, 0, 0, 0 } },
        { page->previewButtons[5], "CPvI", { 0, 0, 0x03, 0xE8 } },
        { page->auxButtons[2], "CAuS", { 1, 0, 0x23, 0x29 } },
        { page->auxButtons[0], "CAuS", { 1, 0, 0x27, 0x1A } },
        { page->macroButtons[0], "MAct", { 0, 2, 0 } },
        { page->keyButtons[0], "CKOn", { 0, 0, 1 } },
        { page->dskTieButtons[0], "CDsT", { 0, 1 } },
        { page->dskOnAirButtons[0], "CDsL", { 0, 1 } },
        { page->dskAutoButtons[0], "DDsA", { 0, 0, 0, 0 } },   // the simulator speaks 2.30: keyer in byte 1
    };
    for (const auto& c : cases)
    {
        const auto r = clickAndRead (*c.button, c.code);
        for (size_t i = 0; i < c.payload.size() && i < r.payload.size(); ++i)
            EXPECT_EQ (r.payload[i], c.payload[i]) << c.button->getButtonText() << " byte " << i;
    }

    // With the switcher recording, streaming, keyed and tied, the toggles ask for off.
    report (recordStatus (1));
    report ({ "StRS", Sim::bytesOf ({ 0, 2 }) });
    report (keyOn (0, true));
    report (dskState (0, true));
    report (dskTie (0, true));
    // Shows the reported states on the buttons. The counts stay the same, so the rows are not
    // rebuilt.
    page->refresh();
    const Case offs[] = {
        { &page->recButton, "RcTM", { 0 } },           { &page->streamButton, "StrR", { 0 } },
        { page->keyButtons[0], "CKOn", { 0, 0, 0 } },  { page->dskOnAirButtons[0], "CDsL", { 0, 0 } },
        { page->dskTieButtons[0], "CDsT", { 0, 0 } },  { &page->logoButton, "CDsL", { 0, 0 } },
    };
    for (const auto& [button, code, payload] : offs)
    {
        const auto r = clickAndRead (*button, code);
        for (size_t i = 0; i < payload.size() && i < r.payload.size(); ++i)
            EXPECT_EQ (r.payload[i], payload[i]) << button->getButtonText() << " byte " << i;
    }
    EXPECT_TRUE (page->recButton.getToggleState());   // lit by the mirror, not by the click

    // AUTO BEAT is the client's own switch: no command, the client flips.
    page->autoBeatButton.triggerClick();
    // The click is handled later by the message loop, so the switch is waited for; the second
    // click must not be posted before the first has taken effect.
    ASSERT_TRUE (pumpUntil ([this] { return atem().autoSwitch.load(); }));
    page->autoBeatButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! atem().autoSwitch.load(); }));
}

TEST_F (SwitcherPageTest, KeyersPastTheFourthAlwaysAskForOnAndAreNeverLit)
{
    connect();
    // The counts are put straight into the client, so the page gets more keyers than the on-air
    // states it can look up. Index 5 must then neither be read from the mirror nor light a button.
    atem().uskCount = 6;
    atem().dskCount = 5;
    atem().uskOnAir[0] = true;
    page->refresh();
    ASSERT_EQ (page->keyButtons.size(), 6);
    ASSERT_EQ (page->dskOnAirButtons.size(), 5);
    EXPECT_EQ (page->keyButtons[5]->getButtonText(), "KEY 6\nON AIR");
    EXPECT_EQ (page->dskAutoButtons[4]->getButtonText(), "DSK 5\nAUTO");
    EXPECT_TRUE (page->keyButtons[0]->getToggleState());
    EXPECT_FALSE (page->keyButtons[5]->getToggleState());
    // LOGO, six keyers and fifteen downstream buttons share one row, as wide as the left side
    // with the AUTO BEAT row under it.
    EXPECT_EQ (page->dskAutoButtons[4]->getY(), page->logoButton.getY());
    // The right edge is that of the panel's contents: the panel starts at 4, is 1072 wide and
    // keeps 10 free inside.
    EXPECT_LE (page->dskAutoButtons[4]->getRight(), 4 + 1072 - 10);
    EXPECT_GT (page->autoBeatButton.getY(), page->logoButton.getBottom());
    sim.clear();

    struct Case { juce::Button* button; const char* code; std::vector<int> payload; };
    const Case cases[] = {
        { page->keyButtons[0], "CKOn", { 0, 0, 0 } },   // mirrored on: asks for off
        { page->keyButtons[5], "CKOn", { 0, 5, 1 } },   // beyond the mirror: on
        { page->dskTieButtons[4], "CDsT", { 4, 1 } },
        { page->dskOnAirButtons[4], "CDsL", { 4, 1 } },
        { page->dskAutoButtons[4], "DDsA", { 0, 4, 0, 0 } },
    };
    for (const auto& [button, code, payload] : cases)
    {
        const auto r = clickAndRead (*button, code);
        // The length is asserted first, so the loop can compare every expected byte without
        // reading past the end of a short or empty record.
        ASSERT_GE (r.payload.size(), payload.size());
        for (size_t i = 0; i < payload.size(); ++i)
            EXPECT_EQ (r.payload[i], payload[i]) << button->getButtonText() << " byte " << i;
    }
}

TEST_F (SwitcherPageTest, TheTBarSendsPositionsWhileDraggedThenZeroOrNothingAtTheEnd)
{
    connect();
    page->refresh();
    sim.clear();
    auto& tbar = page->tbar;

    // Values put in by refresh (the mirror) send nothing.
    atem().transitionPosition = 4000;
    // The refresh has to set the slider without notifying it. Otherwise each position reported by
    // the switcher would go straight back as a command and work against a transition that is
    // running.
    page->refresh();
    EXPECT_DOUBLE_EQ (tbar.getValue(), 4000.0);
    atem().transitionPosition = 0;
    page->refresh();
    EXPECT_TRUE (nothingSent());

    // Let go at 6000, short of the end, so the release has to send a closing 0.
    dragSlider (tbar, 0.0, tbar.getPositionOfValue (6000.0));
    ASSERT_TRUE (pumpUntil ([&] {
        const auto s = sent ("CTPs");
        return ! s.empty() && u16 (s.back().payload, 2) == 0;
    }));
    auto positions = sent ("CTPs");
    ASSERT_GE (positions.size(), 3u);
    // The closing 0 is left out of the loop. The rest must rise strictly, so a step that repeats
    // the position before it fails too.
    for (size_t i = 1; i + 1 < positions.size(); ++i)
        EXPECT_GT (u16 (positions[i].payload, 2), u16 (positions[i - 1].payload, 2));
    // The last position before the 0. The bar is 418 high for 10000 units, about 24 to a pixel, so
    // 30 allows for rounding to a pixel.
    EXPECT_NEAR (u16 (positions[positions.size() - 2].payload, 2), 6000, 30);
    EXPECT_EQ (u16 (positions.back().payload, 2), 0);
    EXPECT_EQ (sent().size(), positions.size());
    page->refresh();
    EXPECT_DOUBLE_EQ (tbar.getValue(), 0.0);

    // Pushed through to the end: 10000 is the last thing sent.
    sim.clear();
    // 40 above the bar's top edge, so the value is held at its maximum however the steps fall.
    dragSlider (tbar, 0.0, -40.0f);
    ASSERT_TRUE (pumpUntil ([&] {
        const auto s = sent ("CTPs");
        return ! s.empty() && u16 (s.back().payload, 2) == 10000;
    }));
    // The count is taken once 10000 is in, and the loop then runs 150 ms more so that a late extra
    // command, such as the closing 0 of an unfinished drag, would show up.
    const auto count = sent().size();
    pumpUntil ([] { return false; }, 150);
    EXPECT_EQ (sent().size(), count);
    EXPECT_EQ (u16 (sent().back().payload, 2), 10000);

    // The rate slider sends while dragged and once more when let go.
    sim.clear();
    auto& rate = page->rateSlider;
    // This slider runs from left to right, so the drag keeps y at 10 and ends at half the width.
    drag (rate, { 10.0f, 10.0f }, { (float) rate.getWidth() / 2.0f, 10.0f }, 3);
    EXPECT_GT (rate.getValue(), 50.0);
    // The last two commands: the last drag step and the release, both the slider's value.
    EXPECT_TRUE (pumpUntil ([&] {
        const auto rates = sent ("CTMx");
        return rates.size() >= 2 && (int) rates.back().payload[1] == (int) rate.getValue()
               && rates.back().payload[1] == rates[rates.size() - 2].payload[1];
    }));
    // Every command in the record is a rate command, so the drag caused no other traffic.
    EXPECT_EQ (sent().size(), sent ("CTMx").size());
}

TEST_F (SwitcherPageTest, FadeToBlackIsLitInTheFadeAndBlinksWhileBlack)
{
    page->refresh();
    EXPECT_FALSE (page->ftbButton.getToggleState());

    report (fadeState (true, false));
    struct Step { juce::uint32 ms; bool lit; };
    // The lamp changes every 400 ms and is lit in the even periods: 399 / 400 = 0 is lit, 400 /
    // 400 = 1 is dark, 800 / 400 = 2 is lit and 1200 / 400 = 3 is dark. The steps sit on both
    // sides of each edge.
    for (const auto& s : { Step { 0, true }, Step { 399, true }, Step { 400, false }, Step { 799, false }, Step { 800, true },
                           Step { 1200, false } })
    {
        blinkMs = s.ms;
        page->refresh();
        EXPECT_EQ (page->ftbButton.getToggleState(), s.lit) << s.ms;
    }

    report (fadeState (true, true));
    // 400 and 1200 are moments at which the blink above was dark, so staying lit shows that a
    // running fade overrides the blink.
    for (const juce::uint32 ms : { 400u, 800u, 1200u })
    {
        blinkMs = ms;
        page->refresh();
        EXPECT_TRUE (page->ftbButton.getToggleState()) << ms;
    }
    report (fadeState (false, false));
    // At 800 the blink would be lit, so a dark button here comes from the reported state and not
    // from the clock.
    blinkMs = 800;
    page->refresh();
    EXPECT_FALSE (page->ftbButton.getToggleState());
}
