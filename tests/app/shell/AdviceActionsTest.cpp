#include "ShellFixture.h"

#include "app/SettingsDialog.h"

using ztest::ShellTest;

namespace
{
    const zdaw::Advice* card (const std::vector<zdaw::Advice>& cards, const juce::String& label)
    {
        for (const auto& c : cards)
            if (c.actionLabel == label)
                return &c;
        return nullptr;
    }

    // A project of the given tracks (name, kind), each with one clip.
    void project (zdaw::MainComponent& m, std::initializer_list<std::pair<const char*, int>> tracks)
    {
        m.engine.clear();
        for (const auto& [name, kind] : tracks)
        {
            auto* t = m.engine.addTrack (kind, name, 0);
            zdaw::Clip c;
            c.len = 4;
            t->clips.push_back (c);
        }
    }
}

TEST_F (ShellTest, AdviceFactsComeFromTheEngineTheSettingsAndTheWindow)
{
    auto& m = start();
    project (m, { { "KICK", 3 }, { "LEAD", 0 } });
    m.engine.tracks[1]->sendA.store (0.2f);
    m.adviceAudioDescription = [] { return juce::String ("HDMI 2 / ALSA / 48000 Hz / 256 samples"); };
    m.adviceProcessorLoad = [] { return 0.753; };
    m.clipTicks = 12;
    m.setSize (1299, 900);
    const auto f = m.adviceFacts();
    EXPECT_EQ (f.audioDescription, "HDMI 2 / ALSA / 48000 Hz / 256 samples");
    ASSERT_EQ (f.tracks.size(), 2u);
    EXPECT_EQ (f.tracks[1].name, "LEAD");
    EXPECT_EQ (f.tracks[1].clips, 1);
    EXPECT_FLOAT_EQ (f.tracks[1].sendA, 0.2f);
    EXPECT_EQ (f.clipTicks, 12);
    EXPECT_EQ (f.windowWidth, 1299);
    EXPECT_TRUE (f.browserOpen);
    EXPECT_FALSE (f.projectSaved);

    juce::StringArray titles;
    for (const auto& a : zdaw::orderedAdvice (m.buildAdvice()))
        titles.add (a.title);
    EXPECT_EQ (titles, (juce::StringArray { "Het geluid gaat waarschijnlijk niet naar je speakers",
                                            "De computer heeft het zwaar", "Sla je project op",
                                            "Laat de melodie wegduiken voor de kick" }));
    // Without a device the engine's own description says so.
    m.adviceAudioDescription = nullptr;
    EXPECT_TRUE (m.adviceFacts().audioDescription.startsWith ("GEEN"));
}

TEST_F (ShellTest, AdviceButtonsFindTheirTracksWhenUsed)
{
    auto& m = start();
    auto& e = m.engine;
    project (m, { { "KICK", 3 }, { "LEAD", 0 }, { "BASS", 0 }, { "LEAD", 4 } });

    // LEAD REVERB: the last track named LEAD when clicked, not the one there when the card was made.
    auto cards = m.buildAdvice();
    const auto* reverb = card (cards, "LEAD REVERB");
    ASSERT_NE (reverb, nullptr);
    e.removeTrack (3);
    m.snapshotDue = 0.0;
    reverb->action();
    EXPECT_FLOAT_EQ (e.tracks[1]->sendA.load(), 0.3f);
    EXPECT_FLOAT_EQ (e.tracks[1]->sendB.load(), 0.15f);
    EXPECT_EQ (m.shownStatus(), "LEAD: reverb 30 %, delay 15 %");
    EXPECT_GT (m.snapshotDue, 0.0);
    // With the lead gone it does nothing.
    e.removeTrack (1);
    m.status ("");
    reverb->action();
    EXPECT_EQ (m.shownStatus(), "");
    for (const auto& t : e.tracks)
        EXPECT_FLOAT_EQ (t->sendA.load(), 0.0f);

    // SIDECHAIN AAN: every melodic track holding clips at the time of the click.
    cards = m.buildAdvice();
    const auto* sidechain = card (cards, "SIDECHAIN AAN");
    ASSERT_NE (sidechain, nullptr);
    EXPECT_TRUE (sidechain->text.startsWith ("1 "));
    auto* late = e.addTrack (4, "PAD", 0);
    late->clips.push_back ({});
    auto* silent = e.addTrack (0, "EMPTY", 0);
    auto* drums = e.addTrack (1, "DRUMS", 0);
    drums->clips.push_back ({});
    m.snapshotDue = 0.0;
    sidechain->action();
    EXPECT_TRUE (e.tracks[1]->duck.load());   // BASS
    EXPECT_TRUE (late->duck.load());
    EXPECT_FALSE (silent->duck.load());
    EXPECT_FALSE (drums->duck.load());
    EXPECT_FALSE (e.tracks[0]->duck.load());  // the kick itself
    EXPECT_EQ (m.shownStatus(), "SIDECHAIN aan op alle melodische sporen");
    EXPECT_GT (m.snapshotDue, 0.0);
}

TEST_F (ShellTest, AdviceButtonsActOnTheModel)
{
    auto& m = start();
    auto& e = m.engine;
    project (m, { { "BASS", 0 }, { "LEAD", 0 } });
    m.clipTicks = 61;
    m.setSize (1200, 900);
    auto cards = m.buildAdvice();

    // SPOREN -3 dB: every track at 0.7 of its volume, the count starts again, no undo step asked.
    e.tracks[0]->vol.store (1.0f);
    m.snapshotDue = 0.0;
    card (cards, "SPOREN -3 dB")->action();
    EXPECT_FLOAT_EQ (e.tracks[0]->vol.load(), 0.7f);
    EXPECT_FLOAT_EQ (e.tracks[1]->vol.load(), 0.8f * 0.7f);
    EXPECT_EQ (m.clipTicks, 0);
    EXPECT_EQ (m.shownStatus(), "Alle sporen 3 dB zachter");
    EXPECT_EQ (m.snapshotDue, 0.0);

    // BROWSER WEG: the browser closed, the settings saved, the window laid out without it.
    card (cards, "BROWSER WEG")->action();
    EXPECT_FALSE (m.settings.browserOpen);
    zdaw::Settings stored;
    stored.load();
    EXPECT_FALSE (stored.browserOpen);
    EXPECT_TRUE (m.layout.browserArea.isEmpty());

    // NAAR ZAVO AI shows the assistant; ANALYSEER the mastering page.
    card (cards, "NAAR ZAVO AI")->action();
    EXPECT_EQ (m.view, 5);
    card (cards, "ANALYSEER")->action();
    EXPECT_EQ (m.view, 6);

    // LIVE AAN once the chain is analysed.
    e.masterSettings.analysed = true;
    cards = m.buildAdvice();
    ASSERT_NE (card (cards, "LIVE AAN"), nullptr);
    card (cards, "LIVE AAN")->action();
    EXPECT_TRUE (e.masterLive.load());
    EXPECT_EQ (m.shownStatus(), "ZAVO MASTER live op de master");
    EXPECT_EQ (card (m.buildAdvice(), "LIVE AAN"), nullptr);
}

TEST_F (ShellTest, AdviceAudioButtonsOpenTheAudioTab)
{
    auto& m = start();
    m.adviceAudioDescription = [] { return juce::String ("GEEN audio-uitgang"); };
    m.adviceProcessorLoad = [] { return 0.9; };
    const auto cards = m.buildAdvice();
    for (const char* label : { "AUDIO KIEZEN", "BUFFER GROTER" })
    {
        const auto* c = card (cards, label);
        ASSERT_NE (c, nullptr) << label;
        c->action();
        juce::DialogWindow* window = nullptr;
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0 && window == nullptr;)
            window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
        ASSERT_NE (window, nullptr) << label;
        auto* panel = dynamic_cast<zdaw::SettingsPanel*> (window->getContentComponent());
        ASSERT_NE (panel, nullptr) << label;
        EXPECT_EQ (panel->tab, 0) << label;
        delete window;
    }
}

TEST_F (ShellTest, TheHelpPageShowsTheProjectAdviceWhenOpened)
{
    auto& m = start();
    m.adviceAudioDescription = [] { return juce::String ("BMD Decklink / ALSA / 48000 Hz / 256 samples"); };
    m.setVisible (true);   // as the window's content
    EXPECT_FALSE (m.help.refreshing());
    m.setView (7);
    ASSERT_FALSE (m.help.shownAdvice().empty());
    EXPECT_EQ (m.help.shownAdvice()[0].title, "Het geluid gaat waarschijnlijk niet naar je speakers");
    EXPECT_EQ (m.help.shownAdvice()[0].text, "Uitgang nu: BMD Decklink");
    EXPECT_TRUE (m.help.refreshing());
    m.setView (0);
    EXPECT_FALSE (m.help.refreshing());
}
