#include "app/core/Settings.h"
#include "mixing/core/MasterProfile.h"
#include "tests/mixing/ui/MasterFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    using MasterPage = ztest::MasterPageTest;
    using P = juce::Point<float>;

    P centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

    // Own profiles in the profile folder, read into the list.
    void ownProfiles (std::initializer_list<std::pair<const char*, double>> profiles)
    {
        for (const auto& [name, lufs] : profiles)
            ASSERT_TRUE (zdaw::saveCustomProfile (name, lufs, { 10, 11, 5, 0, -6, -12 }));
        zdaw::loadCustomProfiles();
    }

    // Pixels of a box close to a colour.
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> box, juce::Colour colour)
    {
        int count = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                        + std::abs (c.getBlue() - colour.getBlue()) < 60)
                    ++count;
            }
        return count;
    }
}

//==============================================================================
// The profile grid holds the pads and the own-profile button, three a row; nothing of the
// layout goes negative however small the page.
TEST (MasterLayout, ProfileGridRowsAndCells)
{
    struct Case { int profiles, rows; };
    for (const auto& c : { Case { 6, 3 }, Case { 8, 3 }, Case { 9, 4 }, Case { 12, 5 }, Case { 0, 1 } })
    {
        const auto l = zdaw::MasterLayout::compute ({ 0, 0, 1400, 820 }, c.profiles);
        EXPECT_EQ (l.gridRows, c.rows) << c.profiles;
        ASSERT_EQ ((int) l.profileCells.size(), c.profiles + 1);
        const int a = juce::jmax (440, 1364 * 45 / 100), b = a / 3;
        for (int k = 0; k <= c.profiles; ++k)
        {
            const auto cell = l.profileCells[(size_t) k];
            EXPECT_EQ (cell, juce::Rectangle<int> (18 + b * (k % 3), 66 + 32 * (k / 3), b - 4, 29)) << k;
        }
        // The loudness row follows the grid after the label gap.
        EXPECT_EQ (l.loudness[0].getY(), 66 + 32 * c.rows + 24);
        EXPECT_EQ (l.graph.getX(), 18 + a + 24);
        EXPECT_EQ (l.graph.getHeight(), (820 - 28 - 34 - 60 - 8 - 18) * 52 / 100);
    }

    for (const auto size : { juce::Rectangle<int> (0, 0, 10, 10), juce::Rectangle<int> (0, 0, 300, 120) })
    {
        const auto l = zdaw::MasterLayout::compute (size, 6);
        for (const auto& r : { l.analyse, l.live, l.compare, l.exportButton, l.graph, l.text, l.target, l.ceiling, l.refButton,
                               l.stars[5], l.switches[2], l.loudness[2] })
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
        }
    }
}

//==============================================================================
// Which pads are lit for the settings: the profile (not while a reference is used) and the
// three loudness pads by their rules.
TEST_F (MasterPage, LitRulesOfProfileAndLoudnessPads)
{
    ownProfiles ({ { "NEGEN", -9.0 } });
    auto& p = makePage();
    ASSERT_EQ (p.profilePads.size(), 7);

    struct Case { const char* what; int profile; double lufs; bool useRef; bool club, nine, streaming; };
    const Case cases[] {
        { "TECHNO at its own loudness", 3, -8.5, false, true, false, false },
        { "TECHNO just off its loudness", 3, -8.46, false, true, false, false },
        { "TECHNO off by more than 0.05", 3, -8.56, false, false, false, false },
        { "STREAMING at -14 is not above -9", 5, -14.0, false, false, false, true },
        { "an own profile at -9 lights -9 only", 6, -9.0, false, false, true, false },
        { "a reference lights no profile", 3, -8.5, true, true, false, false },
    };
    for (const auto& c : cases)
    {
        auto& s = engine.masterSettings;
        s.profile = c.profile;
        s.lufs = c.lufs;
        s.useRef = c.useRef;
        p.refresh();
        for (int i = 0; i < p.profilePads.size(); ++i)
            EXPECT_EQ (p.profilePads[i]->lit, ! c.useRef && i == c.profile) << c.what << " pad " << i;
        EXPECT_EQ (p.loudnessPads[0]->lit, c.club) << c.what;
        EXPECT_EQ (p.loudnessPads[1]->lit, c.nine) << c.what;
        EXPECT_EQ (p.loudnessPads[2]->lit, c.streaming) << c.what;
        EXPECT_EQ (p.switchPads[1]->text, c.useRef ? "REFERENTIE AAN" : "REFERENTIE") << c.what;
    }

    // Own profiles wear palette colour 9; the built-in ones the default accent.
    EXPECT_EQ (p.profilePads[6]->colour, zdaw::look().pal.slot (9));
    EXPECT_TRUE (p.profilePads[5]->colour.isTransparent());
    EXPECT_TRUE (p.analyseButton.lit);
}

// Every control writes its setting, reaches the live chain at once and is saved (onChange);
// the retune hint follows profile, loudness pads, reference switch and SLIMME EQ only, and only
// after an analysis and while no job runs.
TEST_F (MasterPage, ChangesReachTheChainAndTheRetuneHintFollowsItsRules)
{
    auto& p = makePage();
    auto& s = engine.masterSettings;
    const auto hint = juce::String ("Instelling aangepast: druk ANALYSEER om de EQ opnieuw op het doel af te stemmen");

    // Before any analysis no hint.
    ztest::click (*p.profilePads[3], centreOf (*p.profilePads[3]));
    EXPECT_EQ (s.profile, 3);
    EXPECT_DOUBLE_EQ (s.lufs, -8.5);
    EXPECT_EQ (engine.masterChain.settings.profile, 3);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (statuses.isEmpty());

    s.analysed = true;
    s.useRef = true;
    s.ref = "/muziek/ref.wav";
    struct Step { const char* what; std::function<void()> act; bool hinted; };
    const Step steps[] {
        { "profile pad", [&] { ztest::click (*p.profilePads[5], centreOf (*p.profilePads[5])); }, true },
        { "-9 LUFS", [&] { ztest::click (*p.loudnessPads[1], centreOf (*p.loudnessPads[1])); }, true },
        { "CLUB (PROFIEL)", [&] { ztest::click (*p.loudnessPads[0], centreOf (*p.loudnessPads[0])); }, true },
        { "target slider", [&] { p.targetSlider.setValue (-11.0, juce::sendNotificationSync); }, false },
        { "ceiling slider", [&] { p.ceilingSlider.setValue (-2.0, juce::sendNotificationSync); }, false },
        { "MONO BAS", [&] { ztest::click (*p.switchPads[0], centreOf (*p.switchPads[0])); }, false },
        { "REFERENTIE", [&] { ztest::click (*p.switchPads[1], centreOf (*p.switchPads[1])); }, true },
        { "AUTO BIJ ZAVO AI", [&] { ztest::click (*p.switchPads[2], centreOf (*p.switchPads[2])); }, false },
        { "SLIMME EQ", [&] { ztest::click (*p.starRows[0], { 2000.0f, 10.0f }); }, true },
        { "BAS stars", [&] { ztest::click (*p.starRows[5], { 2000.0f, 10.0f }); }, false },
    };
    for (const auto& step : steps)
    {
        statuses.clear();
        const int before = changes;
        step.act();
        EXPECT_EQ (changes, before + 1) << step.what;
        EXPECT_EQ (statuses.joinIntoString ("|"), step.hinted ? hint : juce::String()) << step.what;
        EXPECT_EQ (engine.masterChain.settings.toXml()->toString(), s.toXml()->toString()) << step.what;
    }
    EXPECT_EQ (s.profile, 5);
    EXPECT_DOUBLE_EQ (s.lufs, -11.0);   // the slider came after the loudness pads
    EXPECT_FLOAT_EQ (s.ceiling, -2.0f);
    EXPECT_FALSE (s.mono);
    EXPECT_TRUE (s.useRef);             // switched back on from the profile pad's off
    EXPECT_FALSE (s.autoAI);
    EXPECT_EQ (s.eqAmt, 5);
    EXPECT_EQ (s.bass, 5);
    EXPECT_EQ (p.starRows[5]->value, 5);

    // While a job runs the hint stays away.
    p.busy = true;
    statuses.clear();
    ztest::click (*p.profilePads[1], centreOf (*p.profilePads[1]));
    EXPECT_TRUE (statuses.isEmpty());
    p.busy = false;
}

// The reference switch without a reference opens the chooser instead; the sliders never write
// back a stored value outside their range; the live and compare pads invert the engine's flags.
TEST_F (MasterPage, ReferenceSwitchSlidersAndLivePads)
{
    auto& p = makePage();
    auto& s = engine.masterSettings;
    s.ref.clear();
    ztest::click (*p.switchPads[1], centreOf (*p.switchPads[1]));
    EXPECT_NE (p.chooser, nullptr);
    EXPECT_FALSE (s.useRef);
    EXPECT_EQ (changes, 0);
    p.chooser.reset();

    // The two dialog buttons open their choosers; a new one replaces the one that was open.
    ztest::click (p.refButton, centreOf (p.refButton));
    ASSERT_NE (p.chooser, nullptr);
    const auto* first = p.chooser.get();
    ztest::click (p.ownProfileButton, centreOf (p.ownProfileButton));
    EXPECT_NE (p.chooser.get(), first);
    EXPECT_NE (p.chooser, nullptr);
    p.chooser.reset();
    EXPECT_EQ (changes, 0);

    p.referenceChosen (juce::File());   // a cancelled dialog
    EXPECT_EQ (changes, 0);
    const auto ref = tempHome.home().getChildFile ("Muziek/Voorbeeld.wav");
    p.referenceChosen (ref);
    EXPECT_EQ (s.ref, ref.getFullPathName());
    EXPECT_TRUE (s.useRef);
    EXPECT_EQ (engine.masterChain.settings.ref, ref.getFullPathName());
    EXPECT_EQ (lastStatus(), "Referentie: Voorbeeld.wav. Druk ANALYSEER");

    s.lufs = -20.0;
    s.ceiling = 0.5f;
    p.refresh();
    EXPECT_DOUBLE_EQ (p.targetSlider.getValue(), -16.0);
    EXPECT_DOUBLE_EQ (p.ceilingSlider.getValue(), -0.1);
    EXPECT_DOUBLE_EQ (s.lufs, -20.0);
    EXPECT_FLOAT_EQ (s.ceiling, 0.5f);

    ztest::click (p.liveButton, centreOf (p.liveButton));
    EXPECT_TRUE (engine.masterLive.load());
    EXPECT_EQ (p.liveButton.text, "LIVE OP MASTER: AAN");
    EXPECT_TRUE (p.liveButton.lit);
    ztest::click (p.compareButton, centreOf (p.compareButton));
    EXPECT_TRUE (engine.masterCompare.load());
    EXPECT_EQ (p.compareButton.text, "VOOR (ORIGINEEL)");
    ztest::click (p.compareButton, centreOf (p.compareButton));
    ztest::click (p.liveButton, centreOf (p.liveButton));
    EXPECT_FALSE (engine.masterLive.load());
    EXPECT_FALSE (engine.masterCompare.load());
    EXPECT_EQ (p.liveButton.text, "LIVE OP MASTER: UIT");
    EXPECT_EQ (p.compareButton.text, "NA (GEMASTERD)");
}

// A profile index from a stored file past the list (or below it) is held to the list wherever
// the page uses it: the loudness pad, the lit rules and the graph's target curve.
TEST_F (MasterPage, AProfileIndexPastTheListIsClamped)
{
    auto& p = makePage();
    auto& s = engine.masterSettings;
    for (const int index : { 99, -4 })
    {
        s.profile = index;
        s.lufs = -20.0;
        p.refresh();
        for (auto* pad : p.profilePads)
            EXPECT_FALSE (pad->lit);
        ztest::click (*p.loudnessPads[0], centreOf (*p.loudnessPads[0]));
        const auto& expected = index > 0 ? zdaw::masterProfiles().back() : zdaw::masterProfiles().front();
        EXPECT_DOUBLE_EQ (s.lufs, expected.lufs) << index;
        EXPECT_EQ (ztest::paintPage (p, 1400, 820).getWidth(), 1400);
    }
}

// The graph's EQ bars: the star values and computed EQ per band, a number only past 0.05 dB.
TEST_F (MasterPage, EqBarsAndTheirNumbersArePainted)
{
    auto& s = engine.masterSettings;
    s.bass = 4;
    s.eq = { 0.0f, 0.0f, 0.04f, 0.0f, -2.0f, 0.0f };
    EXPECT_FLOAT_EQ (zdaw::MasterView::bandGain (s, 0), 1.2f);
    EXPECT_FLOAT_EQ (zdaw::MasterView::bandGain (s, 1), 1.2f);
    s.bright = 5;
    EXPECT_FLOAT_EQ (zdaw::MasterView::bandGain (s, 4), 0.0f);
    EXPECT_FLOAT_EQ (zdaw::MasterView::bandGain (s, 5), 2.8f);
    s.eq[5] = 9.0f;
    EXPECT_FLOAT_EQ (zdaw::MasterView::bandGain (s, 5), 8.0f);
    s.bright = 3;
    s.eq[5] = 0.0f;

    auto& p = makePage();
    useTheme (0);
    const auto image = ztest::paintPage (p, 1400, 820);

    const auto g = p.graphArea.toFloat();
    const juce::Rectangle<float> plot (g.getX() + 40.0f, g.getY() + 22.0f, g.getWidth() - 80.0f, g.getHeight() - 58.0f);
    const auto yOf = [&] (float v) { return plot.getBottom() - plot.getHeight() * (v + 20.0f) / 40.0f; };
    const auto xOf = [&] (int band) { return plot.getX() + plot.getWidth() * ((float) band + 0.5f) / 6.0f; };
    const auto lime = zdaw::look().pal.lime;
    const auto numberBox = [&] (int band, float v)
    {
        const float y = v > 0.0f ? yOf (v) - 14.0f : yOf (v) + 2.0f;
        return juce::Rectangle<float> (xOf (band) - 30.0f, y, 60.0f, 12.0f).toNearestInt();
    };

    EXPECT_GT (pixelsNear (image, numberBox (0, 1.2f), lime), 3);    // "+1.2"
    EXPECT_GT (pixelsNear (image, numberBox (4, -2.0f), lime), 3);   // "-2.0"
    EXPECT_EQ (pixelsNear (image, numberBox (2, 0.04f), lime), 0);   // a bar, no number
    EXPECT_EQ (pixelsNear (image, numberBox (3, 0.0f), lime), 0);

    // The +1.2 dB bar lies above the 0 dB line on band 0, not on band 3.
    const int barY = juce::roundToInt (yOf (0.6f));
    EXPECT_NE (image.getPixelAt ((int) xOf (0) + 10, barY), image.getPixelAt ((int) xOf (3) + 10, barY));
    EXPECT_EQ (image.getPixelAt ((int) xOf (3) + 10, barY), image.getPixelAt ((int) xOf (3) + 40, barY));
}

// While a job runs the analyse button shows its progress in whole percent, four times a second.
TEST_F (MasterPage, BusyTextShowsTheProgress)
{
    auto& p = makePage();
    p.busy = true;
    p.progress.store (0.0f);
    p.refresh();
    EXPECT_EQ (p.analyseButton.text, "BEZIG... 0%");
    p.progress.store (0.456f);
    EXPECT_TRUE (ztest::pumpUntil ([&p] { return p.analyseButton.text == "BEZIG... 46%"; }, 2000));
    p.progress.store (1.0f);
    EXPECT_TRUE (ztest::pumpUntil ([&p] { return p.analyseButton.text == "BEZIG... 100%"; }, 2000));
    p.busy = false;
    p.refresh();
    EXPECT_EQ (p.analyseButton.text, "ANALYSEER");
}

//==============================================================================
// What the jobs refuse: no clips, an export before any analysis, another job or an offline
// render running.
TEST_F (MasterPage, JobsRefuseWithoutClipsAnalysisOrWhileBusy)
{
    auto& p = makePage();
    p.analyse();
    EXPECT_EQ (lastStatus(), "Er staan nog geen clips in het project");
    p.doExport();
    EXPECT_EQ (lastStatus(), "Er staan nog geen clips in het project");
    EXPECT_FALSE (p.busy);

    songClip();
    p.doExport();
    EXPECT_EQ (lastStatus(), "Druk eerst ANALYSEER, dan weet ZAVO MASTER wat je mix nodig heeft");
    EXPECT_FALSE (p.busy);

    statuses.clear();
    engine.masterSettings.analysed = true;
    engine.offline = true;
    p.analyse();
    p.doExport();
    engine.offline = false;
    p.busy = true;
    p.analyse();
    p.doExport();
    p.ownProfileChosen ({ tempHome.home().getChildFile ("a.wav") });
    p.busy = false;
    EXPECT_TRUE (statuses.isEmpty());
    p.ownProfileChosen ({});   // a cancelled dialog
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_FALSE (p.busy);
}

// A real analysis: the job's settings replace the engine's (a star moved meanwhile loses), the
// chain takes them, master.xml is saved; a failed one afterwards keeps them but shows its own
// measurements.
TEST_F (MasterPage, AnalysisSetsTheChainAndAFailedOneKeepsIt)
{
    songClip();
    auto& p = makePage();
    auto& s = engine.masterSettings;
    s.profile = 3;
    s.lufs = -9.0;
    const int warmth = s.warmth;

    p.analyse();
    EXPECT_TRUE (p.busy);
    EXPECT_EQ (p.analyseButton.text, "BEZIG... 0%");
    EXPECT_EQ (lastStatus(), "ZAVO MASTER luistert naar je nummer...");
    ztest::click (*p.starRows[1], { 2000.0f, 10.0f });   // WARMTE to 5 while the job runs
    EXPECT_EQ (s.warmth, 5);
    p.analyse();                                         // refused: busy
    ASSERT_TRUE (waitForJob());

    EXPECT_TRUE (lastStatus().startsWith ("ZAVO MASTER: klaar. ")) << lastStatus();
    EXPECT_TRUE (lastStatus().endsWith (" -> -9.0 LUFS. Zet LIVE OP MASTER aan en vergelijk met VOOR / NA")) << lastStatus();
    EXPECT_TRUE (s.analysed);
    EXPECT_EQ (s.warmth, warmth);
    EXPECT_EQ (p.starRows[1]->value, warmth);
    EXPECT_TRUE (engine.masterChain.settings.analysed);
    EXPECT_FLOAT_EQ (engine.masterChain.settings.outputGainDb, s.outputGainDb);
    EXPECT_GT (s.outputGainDb, 3.0f);
    EXPECT_TRUE (p.mixAnalysis.valid);
    EXPECT_TRUE (p.masteredAnalysis.valid);
    EXPECT_TRUE (p.reportLines[0].startsWith ("Mix: "));
    EXPECT_EQ (p.targetCurve, zdaw::masterProfileCopy (3).curve);
    EXPECT_EQ (p.analyseButton.text, "ANALYSEER");
    const int changesAfterFirst = changes;
    EXPECT_GE (changesAfterFirst, 2);   // the star, then the result
    const auto kept = s.toXml()->toString();
    const float gain = s.outputGainDb;

    // The song becomes silence: the analysis fails, the chain stays.
    juce::AudioBuffer<float> silent (2, (int) rate * 16);
    silent.clear();
    const auto quiet = tempHome.home().getChildFile ("stil.wav");
    writeWav (quiet, silent, rate);
    engine.tracks[0]->clips[0].file = quiet.getFullPathName();
    p.analyse();
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (lastStatus(), "Het nummer is te kort of stil om te analyseren");
    EXPECT_EQ (s.toXml()->toString(), kept);
    EXPECT_FLOAT_EQ (s.outputGainDb, gain);
    EXPECT_FLOAT_EQ (engine.masterChain.settings.outputGainDb, gain);
    EXPECT_EQ (changes, changesAfterFirst);
    EXPECT_FALSE (p.mixAnalysis.valid);
    EXPECT_EQ (p.reportLines.joinIntoString ("|"), "Het nummer is te kort of stil om te analyseren");
}

// Two exports give two files with the next free number, each shown through the recorder; a
// write that fails says so and shows nothing.
TEST_F (MasterPage, ExportsWriteNewFilesAndAFailedWriteSaysSo)
{
    songClip();
    auto& p = makePage();
    auto& s = engine.masterSettings;
    s.profile = 3;
    s.lufs = -9.0;
    s.analysed = true;

    for (const auto* number : { "x01", "x02" })
    {
        p.doExport();
        EXPECT_EQ (lastStatus(), "ZAVO MASTER exporteert...");
        ASSERT_TRUE (waitForJob());
        const auto name = juce::String ("Song ZAVO MASTER TECHNO -9.0 LUFS ") + number + ".wav";
        EXPECT_TRUE (lastStatus().startsWith ("Klaar: " + name + "  (")) << lastStatus();
        EXPECT_TRUE (lastStatus().endsWith (" LUFS)")) << lastStatus();
        EXPECT_TRUE (zdaw::Settings::exportFolder().getChildFile (name).existsAsFile());
    }
    const auto folder = zdaw::Settings::exportFolder().getFullPathName();
    EXPECT_EQ (shown.joinIntoString ("|"), folder + "|" + folder);

    // The export folder's name is taken by a file.
    ASSERT_TRUE (zdaw::Settings::exportFolder().deleteRecursively());
    ASSERT_TRUE (juce::File (folder).replaceWithText ("geen map"));
    p.doExport();
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (lastStatus(), "Exporteren mislukt");
    EXPECT_EQ (shown.size(), 2);
}

//==============================================================================
// An own profile from chosen tracks: the per-band mean, the median loudness (the higher middle
// one for an even count), named after the folder or "MIJN PROFIEL n", selected at once.
TEST_F (MasterPage, OwnProfileMedianNameAndSelection)
{
    const auto music = tempHome.home().getChildFile ("Muziek");
    const juce::Array<juce::File> three { ztest::MasterPageTest::trackAt (music.getChildFile ("a.wav"), -11.0),
                                          ztest::MasterPageTest::trackAt (music.getChildFile ("b.wav"), -8.0),
                                          ztest::MasterPageTest::trackAt (music.getChildFile ("c.wav"), -9.5),
                                          music.getChildFile ("kapot.mp3") };
    ASSERT_TRUE (three[3].replaceWithText ("geen audio"));

    auto& p = makePage();
    engine.masterSettings.analysed = true;
    p.ownProfileChosen (three);
    EXPECT_EQ (lastStatus(), "ZAVO MASTER luistert naar 4 track(s)...");
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (statuses[statuses.size() - 2], "Instelling aangepast: druk ANALYSEER om de EQ opnieuw op het doel af te stemmen");
    EXPECT_EQ (lastStatus(), "Nieuw profiel MIJN PROFIEL 1 uit 3 van 4 tracks (-9.5 LUFS). Druk ANALYSEER");
    ASSERT_EQ ((int) zdaw::masterProfiles().size(), 7);
    EXPECT_EQ (zdaw::masterProfiles()[6].name, "MIJN PROFIEL 1");
    EXPECT_NEAR (zdaw::masterProfiles()[6].lufs, -9.5, 0.06);
    EXPECT_EQ (engine.masterSettings.profile, 6);
    EXPECT_NEAR (engine.masterSettings.lufs, -9.5, 0.06);
    EXPECT_EQ (p.profilePads.size(), 7);
    EXPECT_TRUE (p.profilePads[6]->lit);
    EXPECT_EQ (engine.masterChain.settings.profile, 6);

    // Two tracks: the higher of the middle two; with one own profile the next number.
    p.ownProfileChosen ({ three[0], three[1] });
    ASSERT_TRUE (waitForJob());
    EXPECT_TRUE (lastStatus().startsWith ("Nieuw profiel MIJN PROFIEL 2 uit 2 van 2 tracks (")) << lastStatus();
    ASSERT_EQ ((int) zdaw::masterProfiles().size(), 8);
    EXPECT_NEAR (zdaw::masterProfiles()[7].lufs, -8.0, 0.15);
    EXPECT_EQ (engine.masterSettings.profile, 7);

    // None readable.
    p.ownProfileChosen ({ three[3] });
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (lastStatus(), "Kon geen van de tracks lezen (WAV, AIFF, FLAC of MP3)");
    EXPECT_EQ (engine.masterSettings.profile, 7);
}

TEST (MasterProfileName, FolderNamesAndNumbers)
{
    const juce::File root ("/tmp/zavo-namen");
    struct Case { const char* folder; int profiles; const char* name; };
    const Case cases[] {
        { "Muziek", 6, "MIJN PROFIEL 1" },
        { "Muziek", 8, "MIJN PROFIEL 3" },
        { "my music", 7, "MIJN PROFIEL 2" },
        { "Downloads", 6, "MIJN PROFIEL 1" },
        { "Hardstyle Favorieten Van Deze Zomer", 6, "HARDSTYLE FAVORIETEN V" },
        { "Raw", 12, "RAW" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zdaw::MasterView::ownProfileName (root.getChildFile (c.folder).getChildFile ("a.wav"), c.profiles), c.name)
            << c.folder;
    EXPECT_EQ (zdaw::MasterView::ownProfileName (juce::File ("/a.wav"), 6), "MIJN PROFIEL 1");
}

// A profile that could not be saved, or that the list has no room for, is not announced: the
// status says why and the selection stays.
TEST_F (MasterPage, AnUnsavedOrUnlistedOwnProfileKeepsTheSelection)
{
    const auto track = ztest::MasterPageTest::trackAt (tempHome.home().getChildFile ("Zzz Stijl/a.wav"), -9.0);
    auto& p = makePage();
    engine.masterSettings.profile = 2;

    // Six own profiles fill the list; the new one sorts after them.
    ownProfiles ({ { "A1", -8.0 }, { "A2", -8.0 }, { "A3", -8.0 }, { "A4", -8.0 }, { "A5", -8.0 }, { "A6", -8.0 } });
    p.rebuildProfiles (true);
    p.ownProfileChosen ({ track });
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (lastStatus(), "Het profiel staat niet in de lijst: er passen hooguit zes eigen profielen");
    EXPECT_EQ (engine.masterSettings.profile, 2);
    EXPECT_EQ (zdaw::masterProfileFolder().getNumberOfChildFiles (juce::File::findFiles, "*.json"), 7);

    // The profile folder's name is taken by a file: nothing can be saved.
    ASSERT_TRUE (zdaw::masterProfileFolder().deleteRecursively());
    ASSERT_TRUE (zdaw::masterProfileFolder().replaceWithText ("geen map"));
    zdaw::loadCustomProfiles();
    p.rebuildProfiles (true);
    p.ownProfileChosen ({ track });
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (lastStatus(), "Kon het profiel niet opslaan");
    EXPECT_EQ (engine.masterSettings.profile, 2);
    EXPECT_EQ (changes, 0);
}

//==============================================================================
// The automatic mastering of a generated song: nothing at all with autoAI off; otherwise the
// style's profile and loudness, the chain live, and the analysis with its own refusals.
TEST_F (MasterPage, AutoForGenre)
{
    auto& p = makePage();
    auto& s = engine.masterSettings;
    s.autoAI = false;
    s.profile = 5;
    const auto before = s.toXml()->toString();
    p.autoForGenre ("TECHNO");
    EXPECT_EQ (s.toXml()->toString(), before);
    EXPECT_FALSE (engine.masterLive.load());
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (statuses.isEmpty());

    s.autoAI = true;
    s.useRef = true;
    p.autoForGenre ("TECHNO");
    EXPECT_EQ (s.profile, zdaw::masterProfileForGenre ("TECHNO"));
    EXPECT_DOUBLE_EQ (s.lufs, zdaw::masterProfiles()[(size_t) s.profile].lufs);
    EXPECT_FALSE (s.useRef);
    EXPECT_TRUE (engine.masterLive.load());
    EXPECT_TRUE (p.liveButton.lit);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (lastStatus(), "Er staan nog geen clips in het project");

    songClip();
    p.autoForGenre ("GABBER");
    EXPECT_EQ (s.profile, 0);
    EXPECT_TRUE (p.busy);
    ASSERT_TRUE (waitForJob());
    EXPECT_TRUE (s.analysed);
}

// A job whose page goes: the page waits for it, its result is dropped, and an own-profile job
// stops before its next file and saves nothing.
TEST_F (MasterPage, AJobOutlivingThePageIsDropped)
{
    songClip();
    makePage().analyse();
    page.reset();
    EXPECT_FALSE (engine.offline.load());   // the render ended with the page
    const int statusesAfter = statuses.size();
    ztest::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (statuses.size(), statusesAfter);
    EXPECT_FALSE (engine.masterSettings.analysed);
    EXPECT_FALSE (engine.masterChain.settings.analysed);

    juce::Array<juce::File> many;
    const auto one = ztest::MasterPageTest::trackAt (tempHome.home().getChildFile ("Stijl/a.wav"), -9.0);
    for (int i = 0; i < 40; ++i)
        many.add (one);
    makePage().ownProfileChosen (many);
    page.reset();
    ztest::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (zdaw::masterProfileFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (statuses.size(), statusesAfter + 1);   // only the job's start
}

// Closing the page (or the program) during an analysis stops it at once: the render of a long
// song is left where it was, the engine is back from its offline render, and nothing is posted.
TEST_F (MasterPage, ClosingThePageStopsARunningAnalysis)
{
    auto& track = songClip();
    for (int bar = 8; bar < 128; bar += 8)   // 128 bars: over four minutes at 120 BPM
    {
        auto clip = track.clips.front();
        clip.start = bar;
        track.clips.push_back (clip);
    }
    makePage().analyse();
    ASSERT_TRUE (ztest::pumpUntil ([this] { return engine.offlineProgress.load() > 0.0f; }, 10000));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    page.reset();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - before;
    EXPECT_LT (engine.offlineProgress.load(), 0.5f);   // the render did not run on to its end
    EXPECT_FALSE (engine.offline.load());
    EXPECT_LT (waited, 1000.0);   // one render step and the way out, not the whole song

    const int statusesAfter = statuses.size();
    ztest::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (statuses.size(), statusesAfter);
    EXPECT_FALSE (engine.masterSettings.analysed);
}
