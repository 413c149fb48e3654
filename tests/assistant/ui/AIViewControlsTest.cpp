#include "app/core/Lang.h"
#include "tests/assistant/ui/AIViewFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    using ztest::AIViewTest;

    // What the count pads show, in their order.
    std::vector<int> shown (const zdaw::AIView& p)
    {
        std::vector<int> values;
        for (auto* pad : p.countPads)
            values.push_back (pad->value);
        return values;
    }

    juce::MouseEvent rightClick (juce::Component& c, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, at, now, 1, false);
    }
}

TEST_F (AIViewTest, OpensOnTheRequestsDefaults)
{
    auto& p = *page;
    for (auto* pad : p.stylePads)
        EXPECT_EQ (pad->lit, pad->text == "UPTEMPO") << pad->text;
    EXPECT_EQ (p.stylePads.size(), 16);
    EXPECT_EQ (p.bpmSlider.getValue(), 205.0);
    EXPECT_EQ (p.keyChoice.getText(), "A");
    EXPECT_EQ (p.scaleChoice.getText(), "mineur");
    for (auto* pad : p.lengthPads)
        EXPECT_EQ (pad->lit, pad->text == "96 MATEN") << pad->text;
    EXPECT_EQ (shown (p), (std::vector<int> { 1, 1, 1, 1, 0, 0, 0 }));
    const bool switches[] = { true, true, false, true, true };   // BREAK, BUILD-UP, RUMBLE, SIDECHAIN, FX
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (p.switchPads[i]->lit, switches[i]) << p.switchPads[i]->text;
    const int stars[] = { 4, 4, 3, 3, 4 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (p.starRows[i]->value, stars[i]);
    EXPECT_EQ (p.smartButton.text, "SLIM: CLAUDE UIT");
    EXPECT_FALSE (p.smartButton.lit);
    EXPECT_TRUE (p.makeButton.lit);
    EXPECT_EQ (p.keyBox.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
    EXPECT_EQ (p.summaryText(), "UPTEMPO  -  205 BPM  -  A mineur  -  96 maten (~1.9 min)");
    EXPECT_EQ (p.tracksText(), "4 sporen: 1x kick, 1x drums, 1x acid, 1x lead");
    EXPECT_EQ (p.memoryText(), "geheugen: 0 goed, 0 niet, 0 uit MIDI, 0 opbouw/kick");
    EXPECT_EQ (p.countPads[0]->getTooltip(),
               "Hoeveel KICK-sporen ZAVO AI maakt. Links = minder, rechts = meer, midden of rechtsklik = kiezen");
}

// The outer quarters step; exactly 25 % and 75 %, and a right click, open the menu instead.
TEST_F (AIViewTest, CountPadsStepOnTheirQuartersAndOfferTheRestInAMenu)
{
    auto& p = *page;
    p.resized();
    auto& kick = *p.countPads[0];
    kick.setSize (100, 46);
    const float w = 100.0f;
    const float y = kick.getHeight() * 0.5f;

    struct Step { float share; int value; bool menu; };
    const Step steps[] = { { 0.1f, 0, false }, { 0.0f, 0, false },   // down to 0, and no lower
                           { 0.9f, 1, false }, { 1.0f, 2, false }, { 0.99f, 3, false }, { 0.8f, 3, false },
                           { 0.25f, 3, true }, { 0.75f, 3, true }, { 0.5f, 3, true }, { 0.24f, 2, false } };
    for (const auto& s : steps)
    {
        ztest::click (kick, { w * s.share, y });
        EXPECT_EQ (kick.value, s.value) << s.share;
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), s.menu) << s.share;
        pump (20);
    }

    kick.mouseDown (rightClick (kick, { 2.0f, y }));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump (20);
    EXPECT_EQ (kick.value, 2);   // dismissed: no change
}

// Choosing 0 on KICK switches the part off and keeps one track; a step up brings it back.
TEST_F (AIViewTest, ZeroTurnsAPartOffAndKeepsOneTrack)
{
    auto& p = *page;
    p.resized();
    auto& kick = *p.countPads[0];
    kick.handleMenuResult (100);
    EXPECT_FALSE (p.spec.useKick);
    EXPECT_EQ (p.spec.kickTracks, 1);
    EXPECT_EQ (kick.value, 0);
    EXPECT_EQ (p.tracksText(), "3 sporen: 1x drums, 1x acid, 1x lead");
    ztest::click (kick, { kick.getWidth() * 0.9f, 10.0f });
    EXPECT_TRUE (p.spec.useKick);
    EXPECT_EQ (p.spec.kickTracks, 1);
    EXPECT_EQ (kick.value, 1);

    // BAS has no switch: its count alone, and the wheel steps it (a flat wheel does nothing).
    auto& bass = *p.countPads[4];
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.0f;
    bass.mouseWheelMove (ztest::mouseEvent (bass, { 10.0f, 10.0f }, { 10.0f, 10.0f }), wheel);
    EXPECT_EQ (p.spec.bassTracks, 0);
    wheel.deltaY = 0.3f;
    for (int i = 0; i < 5; ++i)
        bass.mouseWheelMove (ztest::mouseEvent (bass, { 10.0f, 10.0f }, { 10.0f, 10.0f }), wheel);
    EXPECT_EQ (p.spec.bassTracks, 3);   // held at its maximum
    wheel.deltaY = -0.1f;
    bass.mouseWheelMove (ztest::mouseEvent (bass, { 10.0f, 10.0f }, { 10.0f, 10.0f }), wheel);
    EXPECT_EQ (p.spec.bassTracks, 2);
    EXPECT_EQ (p.tracksText(), "6 sporen: 1x kick, 1x drums, 1x acid, 1x lead, 2x bas");
}

TEST_F (AIViewTest, CountMenuListsEveryCountAndTicksTheCurrentOne)
{
    auto& acid = *page->countPads[2];   // ACID, up to 4
    acid.value = 2;
    struct Item { juce::String text; int id; bool ticked; bool header; };
    std::vector<Item> items;
    const auto menu = acid.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isTicked, item.isSectionHeader });
    }
    const std::vector<std::tuple<juce::String, int, bool, bool>> expected = {
        { "Hoeveel ACID-sporen?", 0, false, true }, { "0 (geen)", 100, false, false }, { "1 spoor", 101, false, false },
        { "2 sporen", 102, true, false },            { "3 sporen", 103, false, false }, { "4 sporen", 104, false, false },
    };
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].text, std::get<0> (expected[i]));
        EXPECT_EQ (items[i].id, std::get<1> (expected[i]));
        EXPECT_EQ (items[i].ticked, std::get<2> (expected[i]));
        EXPECT_EQ (items[i].header, std::get<3> (expected[i]));
    }

    int changes = 0;
    acid.onChange = [&] (int) { ++changes; };
    acid.handleMenuResult (0);     // dismissed
    acid.handleMenuResult (102);   // the count it has
    EXPECT_EQ (changes, 0);
    acid.handleMenuResult (150);   // beyond the maximum: the maximum
    EXPECT_EQ (acid.value, 4);
    EXPECT_EQ (changes, 1);

    // A pad that may hold nothing offers only "0 (geen)".
    zdaw::CountPad none ("X", 0);
    int count = 0;
    const auto noneMenu = none.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (noneMenu); it.next();)
        count += it.getItem().isSectionHeader ? 0 : 1;
    EXPECT_EQ (count, 1);
}

// Clicking a star sets its field; DUISTER also sets the scale.
TEST_F (AIViewTest, StarRowsSetTheRequestAndDarknessTheScale)
{
    auto& p = *page;
    ztest::paintPage (p, 1600, 900);   // the rows learn where their stars are
    const auto starAt = [] (zdaw::StarRow& row, int star) {
        const float cell = row.starArea.getWidth() / 5.0f;
        return juce::Point<float> (row.starArea.getX() + cell * ((float) star - 0.5f), row.getHeight() * 0.5f);
    };
    ASSERT_GT (p.starRows[4]->starArea.getWidth(), 50.0f);

    struct Case { int stars; int scale; const char* shown; };
    for (const auto& c : { Case { 1, 2, "majeur (vrolijk)" }, Case { 5, 1, "phrygisch (donker)" }, Case { 2, 0, "mineur" },
                           Case { 5, 1, "phrygisch (donker)" }, Case { 3, 0, "mineur" }, Case { 4, 0, "mineur" } })
    {
        ztest::click (*p.starRows[4], starAt (*p.starRows[4], c.stars));
        EXPECT_EQ (p.spec.darkness, c.stars);
        EXPECT_EQ (p.spec.scale, c.scale) << c.stars;
        EXPECT_EQ (p.scaleChoice.getText(), c.shown) << c.stars;
    }

    ztest::drag (*p.starRows[0], starAt (*p.starRows[0], 4), starAt (*p.starRows[0], 1));
    EXPECT_EQ (p.spec.hardness, 1);
    EXPECT_EQ (p.spec.scale, 0);   // only DUISTER touches the scale
}

TEST_F (AIViewTest, ControlsEditTheRequest)
{
    auto& p = *page;
    p.stylePads[p.stylePads.size() - 1]->onClick();
    const auto last = zdaw::AISpec::genres()[zdaw::AISpec::genres().size() - 1];
    EXPECT_EQ (p.spec.style, last);
    EXPECT_EQ (p.spec.bpm, zdaw::AISpec::defaultBpm (last));
    EXPECT_TRUE (p.stylePads[p.stylePads.size() - 1]->lit);
    EXPECT_FALSE (p.stylePads[0]->lit);

    p.keyChoice.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.spec.key, 0);
    p.scaleChoice.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p.spec.scale, 2);
    p.bpmSlider.setValue (173.0, juce::sendNotificationSync);
    EXPECT_EQ (p.spec.bpm, 173.0);
    p.lengthPads[4]->onClick();
    EXPECT_EQ (p.spec.length, 192);
    EXPECT_TRUE (p.lengthPads[4]->lit);
    p.switchPads[2]->onClick();   // RUMBLE
    EXPECT_TRUE (p.spec.useRumble);
    EXPECT_TRUE (p.switchPads[2]->lit);
    p.shapeBar.on[2] = true;
    p.shapeBar.stars[2] = 5;
    p.shapeBar.onChange();
    EXPECT_TRUE (p.spec.shape.on[2]);
    EXPECT_EQ (p.spec.shape.stars[2], 5);
    p.smartButton.onClick();
    EXPECT_TRUE (p.spec.smart);
    EXPECT_EQ (p.smartButton.text, "SLIM: CLAUDE AAN");
    EXPECT_TRUE (p.smartButton.lit);

    // Typing a key stores it trimmed.
    p.keyBox.setText ("  sk-ant-abc  ", true);
    ASSERT_TRUE (pumpUntil ([&] { return ! keys.isEmpty(); }));
    EXPECT_EQ (keys[keys.size() - 1], "sk-ant-abc");
    EXPECT_TRUE (made.empty());

    // Tempo 40 counts as 60 for the minutes.
    p.spec.bpm = 40.0;
    p.spec.length = 64;
    EXPECT_TRUE (p.summaryText().endsWith ("64 maten (~4.3 min)")) << p.summaryText();
}

TEST_F (AIViewTest, ReadingTheTextFillsTheRequest)
{
    auto& p = *page;
    p.readButton.onClick();
    EXPECT_EQ (statuses.joinIntoString ("|"), "Typ eerst wat je wilt");

    p.promptBox.setText ("   \n ", false);
    p.readText();
    EXPECT_EQ (statuses[statuses.size() - 1], "Typ eerst wat je wilt");

    p.promptBox.setText ("techno van 140 bpm in f mineur", false);
    p.promptBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));   // Return reads the text
    ASSERT_TRUE (pumpUntil ([&] { return statuses.size() == 3; }));
    zdaw::AISpec expected;
    expected.parsePrompt ("techno van 140 bpm in f mineur");
    EXPECT_EQ (p.spec.style, expected.style);
    EXPECT_EQ (p.spec.bpm, expected.bpm);
    EXPECT_EQ (p.spec.key, 5);
    EXPECT_EQ (statuses[statuses.size() - 1],
               "Begrepen: " + expected.style + ", " + zdaw::numText (expected.bpm, 2) + " BPM, F mineur. Pas aan wat je wilt en druk MAAK TRACK");
    EXPECT_EQ (p.promptBox.getText(), "techno van 140 bpm in f mineur");   // no new line
    EXPECT_EQ (p.bpmSlider.getValue(), 140.0);
    EXPECT_TRUE (made.empty());
}

// Surprise draws from the source it is given: the same seed gives the same request, the
// length, note shape and smart mode stay, and a song follows.
TEST_F (AIViewTest, SurpriseDrawsARequestAndMakesASong)
{
    auto& p = *page;
    p.spec.length = 160;
    p.spec.shape.on[0] = true;
    juce::Random a (42), b (42);
    p.surprise (a);
    ASSERT_EQ (made.size(), 1u);
    const auto first = made[0].request;
    EXPECT_TRUE (made[0].plan.isVoid());
    p.surprise (b);
    ASSERT_EQ (made.size(), 2u);
    const auto second = made[1].request;
    EXPECT_EQ (first.style, second.style);
    EXPECT_EQ (first.seed, second.seed);
    EXPECT_EQ (first.bpm, second.bpm);
    EXPECT_EQ (first.kickTracks, second.kickTracks);

    for (int seed = 1; seed < 40; ++seed)
    {
        juce::Random r (seed);
        p.surprise (r);
        const auto& s = p.spec;
        EXPECT_TRUE (zdaw::AISpec::genres().contains (s.style));
        EXPECT_LE (std::abs (s.bpm - zdaw::AISpec::defaultBpm (s.style)), 3.0);
        EXPECT_TRUE (s.useKick && s.useDrums && s.useAcid);
        EXPECT_TRUE (s.hardness >= 2 && s.hardness <= 5 && s.darkness >= 1 && s.darkness <= 5);
        EXPECT_TRUE (s.kickTracks == 1 || s.kickTracks == 2);
        if (! s.style.contains ("TECHNO"))
        {
            EXPECT_FALSE (s.useRumble);
        }
        EXPECT_EQ (s.length, 160);
        EXPECT_TRUE (s.shape.on[0]);
        EXPECT_FALSE (s.smart);
        EXPECT_EQ (made.back().request.seed, s.seed);
    }
    EXPECT_EQ (made.size(), 41u);
}

TEST_F (AIViewTest, MakeWithoutSmartModeOrKeyBuildsAtOnce)
{
    auto& p = *page;
    p.promptBox.setText ("  hard  ", false);
    p.makeButton.onClick();
    ASSERT_EQ (made.size(), 1u);
    EXPECT_TRUE (made[0].plan.isVoid());
    EXPECT_EQ (made[0].request.prompt, "hard");
    EXPECT_TRUE (statuses.isEmpty());

    p.againButton.onClick();
    ASSERT_EQ (made.size(), 2u);
    EXPECT_EQ (made[1].request.seed, 2);

    // Smart mode without a key: said, then built by the rules.
    p.spec.smart = true;
    key = "   ";
    p.make();
    ASSERT_EQ (made.size(), 3u);
    EXPECT_TRUE (made[2].plan.isVoid());
    EXPECT_EQ (statuses.joinIntoString ("|"), "Geen API-sleutel ingevuld: ZavoStudio maakt hem zelf");
    EXPECT_FALSE (p.busy);

    // Unset members are not called.
    zdaw::AIView bare (engine);
    bare.make();
    bare.readText();
    bare.rate (1);
    bare.applyForget();
}

// A change of language reaches the placeholders with the next look change.
TEST_F (AIViewTest, PlaceholdersFollowTheLanguage)
{
    const auto dutch = page->promptBox.getTextToShowWhenEmpty();
    EXPECT_TRUE (dutch.startsWith ("Schrijf wat je wilt, bijv.:"));
    zdaw::uiLang() = zdaw::langEnglish;
    page->sendLookAndFeelChange();
    const auto english = page->promptBox.getTextToShowWhenEmpty();
    const auto expected = zdaw::TR (dutch);
    zdaw::uiLang() = zdaw::langDutch;
    EXPECT_NE (english, dutch);
    EXPECT_EQ (english, expected);
    EXPECT_TRUE (page->keyBox.getTextToShowWhenEmpty().contains ("sk-ant-..."));
}
