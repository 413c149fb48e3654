/*
 * Checks the advice cards and the help chapters against fixed Dutch texts. The card tests start
 * from quiet(), a set of facts that yields no card, and change only what one rule needs, so a card
 * that appears can be traced to that change. Facts go through adviceCards, and where order matters
 * the result goes on through orderedAdvice. The display language is shared by the whole process,
 * so the tests that switch it put Dutch back before they end.
 */
#include "app/core/Advice.h"
#include "app/core/HelpChapters.h"
#include "app/core/Lang.h"

#include <gtest/gtest.h>

namespace
{
    using zdaw::Advice;
    using zdaw::AdviceFacts;
    using Tracks = std::vector<AdviceFacts::TrackFacts>;

    // A saved project with one clip, a speaker output and nothing else to say.
    AdviceFacts quiet()
    {
        // Each field is set so that its rule stays silent. A new rule in adviceCards needs a quiet
        // value here too, or the first test fails and cases that count cards go wrong with it.
        AdviceFacts f;
        f.audioDescription = "Speakers / ALSA / 48000 Hz / 256 samples";
        f.tracks = { { "BASS", 2, 1, false, 0.0f, 0.0f } };
        f.projectSaved = true;
        f.masterAnalysed = true;
        f.masterLive = true;
        f.windowWidth = 1600;
        f.browserOpen = true;
        return f;
    }

    juce::StringArray titles (const std::vector<Advice>& cards)
    {
        // Keeps the order of the cards, so one comparison checks both which cards are there and
        // how they are sorted.
        juce::StringArray out;
        for (const auto& c : cards)
            out.add (c.title);
        return out;
    }

    const Advice* find (const std::vector<Advice>& cards, const juce::String& title)
    {
        // The result points into the vector that was passed in and is valid only as long as that
        // vector. With a temporary it may be compared within the same expression but not kept.
        for (const auto& c : cards)
            if (c.title == title)
                return &c;
        return nullptr;
    }
}

// The baseline for the other card tests: when this one fails, look here first. The empty actions
// also show that cards can be built without callbacks.
TEST (Advice, NothingToSayForATidyProject)
{
    EXPECT_TRUE (zdaw::adviceCards (quiet(), {}).empty());
}

TEST (Advice, RulesAtTheirEdges)
{
    // One row is one change to the quiet facts and one title to look for. Other cards may appear
    // as well and are ignored, so a row says nothing about the full list.
    struct Case
    {
        const char* name;
        std::function<void (AdviceFacts&)> change;
        const char* title;   // the card that must (or must not) be there
        bool shown;
        const char* text;    // the card's text, when given
    };
    // Limits are tested on both sides: 60 clip ticks are accepted and 61 are not, 1299 pixels are
    // too narrow and 1300 are enough. A load of exactly 0.7 gives no card, while 0.753 does and is
    // shown as 75 percent.
    const Case cases[] = {
        { "HDMI output", [] (AdviceFacts& f) { f.audioDescription = "HDMI 0 / ALSA / 48000 Hz / 512 samples"; },
          "Het geluid gaat waarschijnlijk niet naar je speakers", true, "Uitgang nu: HDMI 0" },
        { "nvidia in any case", [] (AdviceFacts& f) { f.audioDescription = "hda nvidia / ALSA / 44100 Hz / 512 samples"; },
          "Het geluid gaat waarschijnlijk niet naar je speakers", true, "Uitgang nu: hda nvidia" },
        { "no device", [] (AdviceFacts& f) { f.audioDescription = "GEEN audio-uitgang"; },
          "Het geluid gaat waarschijnlijk niet naar je speakers", true, "Er is geen audio-uitgang gekozen." },
        { "speakers", [] (AdviceFacts&) {}, "Het geluid gaat waarschijnlijk niet naar je speakers", false, nullptr },
        { "never saved", [] (AdviceFacts& f) { f.projectSaved = false; }, "Sla je project op", true, nullptr },
        { "never saved but empty",
          [] (AdviceFacts& f) {
              // Unsaved work only matters when there is something to lose: with its single track
              // at 0 clips the project gets no reminder.
              f.projectSaved = false;
              f.tracks[0].clips = 0;
          },
          "Sla je project op", false, nullptr },
        { "empty", [] (AdviceFacts& f) { f.tracks.clear(); }, "Begin met een nummer", true, nullptr },
        { "60 clip ticks", [] (AdviceFacts& f) { f.clipTicks = 60; }, "De master duwt hard tegen de limiter", false, nullptr },
        { "61 clip ticks", [] (AdviceFacts& f) { f.clipTicks = 61; }, "De master duwt hard tegen de limiter", true, nullptr },
        { "load 0.753", [] (AdviceFacts& f) { f.processorLoad = 0.753; }, "De computer heeft het zwaar", true,
          "CPU 75 %: kans op tikjes." },
        { "load 0.7", [] (AdviceFacts& f) { f.processorLoad = 0.7; }, "De computer heeft het zwaar", false, nullptr },
        { "1299 px", [] (AdviceFacts& f) { f.windowWidth = 1299; }, "Weinig ruimte op het scherm", true, nullptr },
        { "1300 px", [] (AdviceFacts& f) { f.windowWidth = 1300; }, "Weinig ruimte op het scherm", false, nullptr },
        { "1299 px, browser closed",
          [] (AdviceFacts& f) {
              // Same width as the row that does give the card, so the closed browser alone makes
              // the difference.
              f.windowWidth = 1299;
              f.browserOpen = false;
          },
          "Weinig ruimte op het scherm", false, nullptr },
        { "not analysed", [] (AdviceFacts& f) { f.masterAnalysed = false; }, "Master je nummer", true, nullptr },
        { "not analysed, empty",
          [] (AdviceFacts& f) {
              // Without tracks there is nothing to master, even though the analysis is missing.
              f.masterAnalysed = false;
              f.tracks.clear();
          },
          "Master je nummer", false, nullptr },
        { "analysed, live off", [] (AdviceFacts& f) { f.masterLive = false; }, "Luister naar de master", true, nullptr },
        { "not analysed, live off",
          [] (AdviceFacts& f) {
              // Listening to the master is advised only after an analysis, so with both missing
              // this card has to wait.
              f.masterAnalysed = false;
              f.masterLive = false;
          },
          "Luister naar de master", false, nullptr },
        { "Lead is no lead", [] (AdviceFacts& f) { f.tracks.push_back ({ "Lead", 0, 1, false, 0, 0 }); },
          "Geef de lead wat ruimte", false, nullptr },
        { "LEAD of any kind", [] (AdviceFacts& f) { f.tracks.push_back ({ "LEAD", 2, 0, false, 0, 0 }); },
          "Geef de lead wat ruimte", true, nullptr },
        { "LEAD with a melodic send",
          [] (AdviceFacts& f) {
              // One send is enough: the last value is 0.02 and the one before it is 0, and the
              // lead no longer counts as dry.
              f.tracks.push_back ({ "LEAD", 0, 1, false, 0.0f, 0.02f });
          },
          "Geef de lead wat ruimte", false, nullptr },
        { "send of 0.01 is none",
          [] (AdviceFacts& f) {
              // The limit itself does not count as a send: 0.01 in both fields still leaves the
              // lead dry. Together with the 0.02 above this pins the edge down.
              f.tracks.push_back ({ "LEAD", 0, 1, true, 0.01f, 0.01f });
          },
          "Geef de lead wat ruimte", true, nullptr },
        { "an audio Kick loop is a kick",
          [] (AdviceFacts& f) {
              // The first track counts as a kick by its name, in mixed case, although its kind is
              // that of an audio track. SYNTH has two clips, but the text counts tracks and so
              // says 1.
              f.tracks = { { "Kick loop", 2, 1, false, 0, 0 }, { "SYNTH", 0, 2, false, 0, 0 } };
          },
          "Laat de melodie wegduiken voor de kick", true,
          "1 melodisch(e) spoor/sporen zonder SIDECHAIN: kick en bas vechten om de laagste tonen." },
        { "drums are never melodic",
          [] (AdviceFacts& f) {
              // DRUMS has clips and no sidechain, so only its kind keeps it from being counted as
              // melodic.
              f.tracks = { { "K", 3, 1, false, 0, 0 }, { "DRUMS", 1, 2, false, 0, 0 } };
          },
          "Laat de melodie wegduiken voor de kick", false, nullptr },
        { "a melodic track without clips does not count",
          [] (AdviceFacts& f) {
              // PAD would count if it had a clip; with none it cannot clash with anything.
              f.tracks = { { "K", 3, 1, false, 0, 0 }, { "PAD", 4, 0, false, 0, 0 } };
          },
          "Laat de melodie wegduiken voor de kick", false, nullptr },
        { "three melodic tracks, one ducked",
          [] (AdviceFacts& f) {
              // One of the three melodic tracks is already ducked, which leaves 2 in the text. The
              // three clips on the last track do not raise that number.
              f.tracks = { { "KICK", 3, 1, false, 0, 0 },
                           { "A", 0, 1, true, 0, 0 },
                           { "B", 4, 1, false, 0, 0 },
                           { "C", 0, 3, false, 0, 0 } };
          },
          "Laat de melodie wegduiken voor de kick", true,
          "2 melodisch(e) spoor/sporen zonder SIDECHAIN: kick en bas vechten om de laagste tonen." },
    };
    for (const auto& c : cases)
    {
        // Fresh facts for each row, so no change leaks into the next one.
        auto f = quiet();
        c.change (f);
        const auto cards = zdaw::adviceCards (f, {});
        const auto* card = find (cards, c.title);
        // An EXPECT lets the loop go on, and the row's name in the message tells which one failed.
        EXPECT_EQ (card != nullptr, c.shown) << c.name;
        if (card != nullptr && c.text != nullptr)
        {
            EXPECT_EQ (card->text, c.text) << c.name;
        }
    }
}

// Reading the rated motifs goes through a callback, which lets the test count the calls and prove
// that the memory is left alone when the answer cannot matter.
TEST (Advice, TasteCardAsksTheMemoryOnlyWithALead)
{
    auto f = quiet();
    int asked = 0;
    int rated = 2;
    // Captures by reference, so changing rated later alters the answer without setting the
    // callback again.
    f.ratedMotifs = [&] {
        ++asked;
        return rated;
    };
    // No lead: the memory is not read at all.
    EXPECT_EQ (find (zdaw::adviceCards (f, {}), "Leer ZAVO AI je smaak"), nullptr);
    EXPECT_EQ (asked, 0);

    // The send of 0.2 keeps this lead from being dry; it is there only to make the taste rule
    // apply.
    f.tracks.push_back ({ "LEAD", 0, 1, false, 0.2f, 0.0f });
    EXPECT_NE (find (zdaw::adviceCards (f, {}), "Leer ZAVO AI je smaak"), nullptr);
    // The edge of the rule: 2 rated motifs still give the card, 3 end it.
    rated = 3;
    EXPECT_EQ (find (zdaw::adviceCards (f, {}), "Leer ZAVO AI je smaak"), nullptr);
    // One call for each of the two card builds since the lead was added, so a single build may not
    // ask twice.
    EXPECT_EQ (asked, 2);
}

// Follows the callbacks from AdviceActions into the cards: each button must run the action that
// belongs to its own card.
TEST (Advice, PrioritiesColoursAndTheButtonsActions)
{
    auto f = quiet();
    f.audioDescription = "HDMI / ALSA / 48000 Hz / 512 samples";
    // Without tracks the start card appears, while the save and master cards stay away because
    // quiet() is saved and analysed.
    f.tracks.clear();
    juce::StringArray ran;
    zdaw::AdviceActions a;
    a.chooseAudio = [&] { ran.add ("audio"); };
    a.toAssistant = [&] { ran.add ("ai"); };
    const auto cards = zdaw::orderedAdvice (zdaw::adviceCards (f, a));
    // Stops the test here on a wrong count, because the lines below index both cards.
    ASSERT_EQ (cards.size(), 2u);
    EXPECT_EQ (cards[0].priority, 1);
    EXPECT_TRUE (cards[0].urgent());
    EXPECT_EQ (cards[0].actionLabel, "AUDIO KIEZEN");
    EXPECT_EQ (cards[1].title, "Begin met een nummer");
    EXPECT_EQ (cards[1].priority, 2);
    EXPECT_TRUE (cards[1].urgent());
    EXPECT_EQ (cards[1].alternatives,
               (juce::StringArray { "+ SYNTH en zelf een patroon tekenen", "een MIDI-bestand of sample op de tijdlijn slepen" }));
    // Calls the buttons in display order, so the recorded list checks the sorting as well as the
    // wiring.
    for (const auto& c : cards)
        c.action();
    EXPECT_EQ (ran, (juce::StringArray { "audio", "ai" }));
}

TEST (Advice, StableOrderAndTheCutToFour)
{
    auto f = quiet();
    // Six rules hold: audio (1), empty (2), load (2), overload (3), dry lead (6) and small window (9).
    f.audioDescription = "GEEN audio-uitgang";
    // One track sets off two rules: with 0 clips the project counts as empty, and the dry-lead
    // rule does not look at clips.
    f.tracks = { { "LEAD", 2, 0, false, 0, 0 } };
    f.clipTicks = 80;
    f.processorLoad = 0.9;
    f.windowWidth = 1000;
    // Five rated motifs keep the taste card away; the lead would otherwise bring it in as a
    // seventh.
    f.ratedMotifs = [] { return 5; };
    const auto built = zdaw::adviceCards (f, {});
    // The count before the cut proves that adviceCards itself drops nothing; the limit of four
    // belongs to orderedAdvice.
    ASSERT_EQ (built.size(), 6u);
    const auto shown = zdaw::orderedAdvice (built);
    // The two cards of priority 2 must keep the order in which they were built, which a sort that
    // is not stable would not promise. Priorities 6 and 9 fall off the end.
    EXPECT_EQ (titles (shown), (juce::StringArray { "Het geluid gaat waarschijnlijk niet naar je speakers",
                                                    "Begin met een nummer", "De computer heeft het zwaar",
                                                    "De master duwt hard tegen de limiter" }));
}

TEST (Advice, SameTitlesComparesCountAndTitlesOnly)
{
    // The last number is the priority; the empty braces leave the members between text and
    // priority at their defaults.
    std::vector<Advice> a { { "X", "one", {}, {}, {}, 1 }, { "Y", "", {}, {}, {}, 2 } };
    auto b = a;
    b[0].text = "two";
    // Text and action now both differ, yet the lists still count as the same.
    b[1].action = [] {};
    EXPECT_TRUE (zdaw::sameAdviceTitles (a, b));
    b[1].title = "Z";
    EXPECT_FALSE (zdaw::sameAdviceTitles (a, b));
    // The card that is left has the same title in both lists, so only the difference in count can
    // make this false.
    b.pop_back();
    EXPECT_FALSE (zdaw::sameAdviceTitles (a, b));
}

TEST (Advice, TextsArePiecesOfTheTextTableAndTranslate)
{
    auto f = quiet();
    f.processorLoad = 0.9;
    zdaw::uiLang() = zdaw::langEnglish;
    const auto cards = zdaw::adviceCards (f, {});
    // Restored before the ASSERT below, which leaves the test at once when it fails and would
    // otherwise leave later tests in English.
    zdaw::uiLang() = zdaw::langDutch;
    ASSERT_EQ (cards.size(), 1u);
    // The number is filled in around the translated text, so the start is the same in both
    // languages and only the rest must differ from the Dutch.
    EXPECT_TRUE (cards[0].text.startsWith ("CPU 90 ")) << cards[0].text;
    EXPECT_NE (cards[0].text, "CPU 90 %: kans op tikjes.");
    for (const char* t : { "De computer heeft het zwaar", "een grotere buffer (Audio & MIDI)", "BUFFER GROTER" })
    {
        zdaw::uiLang() = zdaw::langEnglish;
        // A text that is missing from the table comes back unchanged, so a difference proves that
        // the row exists.
        const auto translated = zdaw::TR (t);
        zdaw::uiLang() = zdaw::langDutch;
        EXPECT_NE (translated, t);
    }
}

TEST (HelpChapters, SixteenChaptersWhoseBodiesAreRowsOfTheTextTable)
{
    const auto& chapters = zdaw::helpChapters();
    // Checked before the language changes, so stopping here leaves Dutch in place.
    ASSERT_EQ (chapters.size(), 16u);
    EXPECT_EQ (chapters.front().title, "SNEL STARTEN");
    EXPECT_EQ (chapters.back().title, "SNELTOETSEN");
    EXPECT_TRUE (chapters[0].body.startsWith ("1. Kies je geluidskaart"));
    EXPECT_TRUE (chapters[15].body.startsWith ("Spatie = play/stop"));
    zdaw::uiLang() = zdaw::langGerman;
    for (size_t i = 0; i < chapters.size(); ++i)
    {
        const auto& body = chapters[i].body;
        // The whole body is the key of its row: changing a single character in a chapter without
        // changing the table too makes this fail.
        EXPECT_NE (zdaw::TR (body), body) << chapters[i].title;   // found in the table
        EXPECT_FALSE (body.containsChar ('\r')) << chapters[i].title;
        // The last chapter, the list of shortcuts, is exempt: it gives no recommendation or
        // alternative.
        if (i + 1 < chapters.size())
        {
            EXPECT_TRUE (body.contains ("\n\nAANBEVOLEN: ")) << chapters[i].title;
            EXPECT_TRUE (body.contains ("\nALTERNATIEF: ")) << chapters[i].title;
        }
    }
    // Always reached once the loop has started, since the checks in it are EXPECTs and do not
    // leave the test.
    zdaw::uiLang() = zdaw::langDutch;
}
