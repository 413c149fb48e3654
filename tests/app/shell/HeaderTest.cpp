#include "ShellFixture.h"

#include "app/HeaderReadouts.h"
#include "app/ui/Look.h"
#include "editors/ArrangeView.h"
#include "tests/support/Mouse.h"
#include "tests/support/RepaintScreen.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TextFitCheck.h"

using ztest::ShellTest;
namespace readouts = zdaw::readouts;

namespace
{
    // The main component's own painting (no children) of a window of this size.
    juce::Image ownPaint (zdaw::MainComponent& m, int w, int h)
    {
        m.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        m.paint (g);
        return image;
    }

    // Pixels in r near a colour (each channel within 40).
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> r, juce::Colour c)
    {
        int n = 0;
        r = r.getIntersection (image.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - c.getRed()) < 40 && std::abs (p.getGreen() - c.getGreen()) < 40
                    && std::abs (p.getBlue() - c.getBlue()) < 40)
                    ++n;
            }
        return n;
    }

    float brightness (const juce::Image& image, float x, float y)
    {
        const auto p = image.getPixelAt ((int) x, (int) y);
        return (float) juce::jmax (p.getRed(), p.getGreen(), p.getBlue());
    }

    void useTheme (zdaw::MainComponent& m, int theme, int photoMode)
    {
        m.settings.theme = theme;
        m.settings.photoMode = photoMode;
        m.applyLook();
    }
}

TEST (HeaderReadouts, PositionTimeTempoAndTheFourthReadout)
{
    struct Case
    {
        double beats, bpm;
        const char* position;
        const char* time;
    };
    const Case cases[] = {
        { 0.0, 120.0, "001.1.01", "0:00.0" },
        { 6.0, 120.0, "002.3.01", "0:03.0" },
        { 4.5, 120.0, "002.1.03", "0:02.3" },
        { 3.99, 150.0, "001.4.04", "0:01.6" },
        { 400.0, 150.0, "101.1.01", "2:40.0" },
        { 10.0, 10.0, "003.3.01", "0:30.0" },   // below 20 BPM the time counts 20
        { 10.0, 0.0, "003.3.01", "0:30.0" },
        { 59.96, 60.0, "015.4.04", "1:00.0" },  // tenths first: never 0:60.0
        { 3599.96, 60.0, "900.4.04", "60:00.0" },
        { 125.3, 60.0, "032.2.02", "2:05.3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beats);
        EXPECT_EQ (readouts::position (c.beats), c.position);
        EXPECT_EQ (readouts::time (c.beats, c.bpm), c.time);
    }

    EXPECT_EQ (readouts::tempo (150.0), "150");
    EXPECT_EQ (readouts::tempo (128.25), "128.25");
    EXPECT_EQ (readouts::tempo (128.5), "128.5");

    struct Fourth
    {
        bool offline;
        float progress;
        bool loop;
        const char* label;
        const char* value;
    };
    const Fourth fourths[] = { { false, 0.0f, true, "LOOP", "17-32" }, { false, 0.5f, false, "LOOP", "UIT" },
                               { true, 0.0f, true, "EXPORT", "0%" },   { true, 0.456f, true, "EXPORT", "46%" },
                               { true, 1.0f, false, "EXPORT", "100%" } };
    for (const auto& f : fourths)
    {
        const auto shown = readouts::fourth (f.offline, f.progress, f.loop, 16, 32);
        EXPECT_EQ (shown.label, f.label);
        EXPECT_EQ (shown.value, f.value);
    }
    zdaw::uiLang() = zdaw::langEnglish;
    EXPECT_EQ (readouts::fourth (false, 0.0f, false, 16, 32).value, zdaw::TR ("UIT"));
    EXPECT_NE (zdaw::TR ("UIT"), "UIT");
    zdaw::uiLang() = zdaw::langDutch;
}

TEST (HeaderReadouts, LcdColumnsShareTheInnerWidth)
{
    const auto columns = readouts::lcdColumns ({ 500, 38, 372, 52 });
    EXPECT_FLOAT_EQ (columns[0].label.getX(), 518.0f);
    EXPECT_FLOAT_EQ (columns[0].label.getWidth(), 0.32f * 352.0f - 16.0f);
    EXPECT_FLOAT_EQ (columns[3].value.getRight(), 500.0f + 10.0f + 352.0f - 8.0f);
    EXPECT_FLOAT_EQ (columns[0].size, 22.0f);
    EXPECT_FLOAT_EQ (columns[3].size, 17.0f);
    EXPECT_FLOAT_EQ (columns[0].value.getY(), 38.0f + 6.0f + 14.0f);
    EXPECT_FLOAT_EQ (columns[0].value.getBottom(), 38.0f + 52.0f - 6.0f);

    // A narrow LCD: smaller values and paddings, never a negative box.
    const auto narrow = readouts::lcdColumns ({ 0, 0, 150, 10 });
    EXPECT_FLOAT_EQ (narrow[1].size, 0.5f * 22.0f);
    for (const auto& c : narrow)
        EXPECT_TRUE (c.label.getHeight() >= 0.0f && c.value.getHeight() >= 0.0f && c.value.getWidth() >= 0.0f);
}

// The master box's meters: 8 px each in a box with room, sharing the room in the header's own
// 52 px box, and nothing below zero in a tiny one.
TEST (HeaderReadouts, MasterBoxKeepsBothMeters)
{
    using Rect = juce::Rectangle<int>;
    auto parts = readouts::masterBox ({ 100, 38, 200, 52 });
    EXPECT_EQ (parts.label, Rect (110, 51, 180, 12));
    EXPECT_EQ (parts.meters[0], Rect (110, 66, 180, 6));
    EXPECT_EQ (parts.meters[1], Rect (110, 74, 180, 6));
    EXPECT_LE (parts.meters[1].getBottom(), 38 + 52 - 9);

    parts = readouts::masterBox ({ 0, 0, 110, 80 });
    EXPECT_EQ (parts.meters[0], Rect (10, 28, 90, 8));
    EXPECT_EQ (parts.meters[1], Rect (10, 40, 90, 8));

    for (const auto& tiny : { Rect (0, 0, 5, 5), Rect (0, 0, 110, 30), Rect (0, 0, 110, 0) })
    {
        parts = readouts::masterBox (tiny);
        for (const auto& r : parts.meters)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << tiny.toString();
    }
}

TEST (HeaderReadouts, LcdDragTempo)
{
    EXPECT_DOUBLE_EQ (readouts::dragTempo (120.0, 100, 500), 40.0);
    EXPECT_DOUBLE_EQ (readouts::dragTempo (128.3, 100, 99), 128.5);
    EXPECT_DOUBLE_EQ (readouts::dragTempo (120.0, 100, 97), 120.75);
    EXPECT_DOUBLE_EQ (readouts::dragTempo (290.0, 100, -1000), 300.0);
    EXPECT_DOUBLE_EQ (readouts::dragTempo (128.3, 100, 100), 128.25);
}

// A vertical drag on the LCD writes the engine's tempo at once; one started elsewhere does not.
TEST_F (ShellTest, DraggingTheLcdSetsTheEnginesTempo)
{
    auto& m = start();
    const auto lcd = m.layout.lcdArea.getCentre().toFloat();
    m.engine.bpm.store (120.0);
    ztest::drag (m, lcd, lcd + juce::Point<float> (0.0f, 400.0f));
    EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 40.0);

    m.engine.bpm.store (128.3);
    ztest::drag (m, lcd, lcd - juce::Point<float> (0.0f, 1.0f), 1);
    EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 128.5);

    // Half-way through a drag the engine already has the tempo of that point.
    m.engine.bpm.store (150.0);
    m.mouseDown (ztest::mouseEvent (m, lcd, lcd));
    m.mouseDrag (ztest::mouseEvent (m, lcd - juce::Point<float> (0.0f, 8.0f), lcd, 1, true));
    EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 152.0);
    m.mouseUp (ztest::mouseEvent (m, lcd, lcd, 1, true));

    const auto info = m.layout.infoArea.getCentre().toFloat();
    ztest::drag (m, info, info + juce::Point<float> (0.0f, 100.0f));
    EXPECT_DOUBLE_EQ (m.engine.bpm.load(), 152.0);
}

// A click on each instrument card adds its kind of track, selected, with the card's name and
// colour; the title strip counts as the first card.
TEST_F (ShellTest, InstrumentCardsAddTheirTracks)
{
    auto& m = start();
    std::vector<int> asked;
    m.arrange.onPickSample = [&asked] (int t) { asked.push_back (t); };
    m.arrange.pendingBar = 9;
    m.engine.position.store (70.5);   // bar 18, 0-based 17

    struct Case
    {
        int card;
        int kind;
        const char* name;
        int colour;
        bool asksSample;
    };
    const Case cases[] = {
        { 0, zdaw::Track::instrumentKind, "SYNTH 4", 3, false },
        { 1, zdaw::Track::drumsKind, "DRUMS 5", 3, false },
        { 2, zdaw::Track::audioKind, "SAMPLES", 2, true },
        { 3, zdaw::Track::audioKind, "AUDIO 7", 5, true },
        { 4, zdaw::Track::kickKind, "ZAVOKICK", 7, false },
        { 6, zdaw::Track::videoKind, "VIDEO", 1, false },
        { -1, zdaw::Track::instrumentKind, "SYNTH 10", 9, false },   // the title strip
    };
    const auto palette = m.layout.paletteArea;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int before = (int) m.engine.tracks.size();
        asked.clear();
        m.snapshotDue = 0.0;
        int slot = 0;
        const auto at = c.card < 0 ? juce::Point<int> (palette.getCentreX(), palette.getY() + 4)
                                   : zdaw::cards::card (palette, c.card, slot).getCentre();
        ztest::click (m, at.toFloat());
        ASSERT_EQ ((int) m.engine.tracks.size(), before + 1);
        const auto& t = *m.engine.tracks.back();
        EXPECT_EQ (t.kind, c.kind);
        EXPECT_EQ (t.name, c.name);
        EXPECT_EQ (t.colour, c.colour);
        EXPECT_EQ (m.engine.liveTrack.load(), before);
        EXPECT_DOUBLE_EQ (m.snapshotDue, clockMs + 600.0);   // an edit: the undo step follows
        if (c.asksSample)
        {
            EXPECT_EQ (asked, std::vector<int> { before });
            EXPECT_EQ (m.arrange.pendingBar, 17);   // the clip goes to the play position's bar
        }
        else
        {
            EXPECT_TRUE (asked.empty());
        }
    }

    // Below the last card, and on another browser tab, a click adds nothing.
    const int n = (int) m.engine.tracks.size();
    ztest::click (m, { (float) palette.getCentreX(), (float) palette.getBottom() - 1.0f });
    m.setBrowserTab (1);
    ztest::click (m, palette.getCentre().toFloat());
    EXPECT_EQ ((int) m.engine.tracks.size(), n);
}

TEST_F (ShellTest, TheKickCardAddsAKickOnEveryBeatOfTheSong)
{
    auto& m = start();
    const int last = (int) m.engine.lastBar();
    ASSERT_GE (last, 5);
    m.cardClicked (4);
    const auto& t = *m.engine.tracks.back();
    ASSERT_EQ (t.clips.size(), 1u);
    const auto& clip = t.clips[0];
    EXPECT_EQ (clip.start, 0);
    EXPECT_EQ (clip.len, last);
    EXPECT_TRUE (clip.noteClip);
    ASSERT_EQ ((int) clip.notes.size(), 4 * last);
    EXPECT_DOUBLE_EQ (clip.notes[5].start, 5.0);
    EXPECT_DOUBLE_EQ (clip.notes[5].len, 0.25);
    EXPECT_EQ (clip.notes[5].pitch, 36);
    EXPECT_EQ (clip.notes[5].vel, 120);
    EXPECT_TRUE (m.kickW.isVisible());
    EXPECT_EQ (m.shownStatus(), "ZavoKick toegevoegd: kick op elke tel. Draai aan de knoppen onderin, kies een preset");

    // In an empty project the clip is four bars long.
    m.engine.clear();
    m.cardClicked (4);
    EXPECT_EQ (m.engine.tracks.back()->clips[0].len, 4);
}

// The VST3 card's menu: the known instruments sorted by name, ids by position (effects skip
// theirs), the scan item; a choice the list does not hold adds nothing.
TEST_F (ShellTest, TheVstCardsMenuListsTheKnownInstruments)
{
    auto& m = start();
    auto describe = [] (const char* name, bool instrument) {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = "Maker";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = juce::String ("/nowhere/") + name + ".vst3";
        d.uniqueId = d.deprecatedUid = juce::String (name).hashCode();
        d.isInstrument = instrument;
        return d;
    };

    auto items = [] (const juce::PopupMenu& menu) {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSectionHeader ? "[" + item.text + "]"
                     : item.isSeparator   ? juce::String ("--")
                                          : juce::String (item.itemID) + (item.isEnabled ? " " : " (off) ") + item.text);
        }
        return out.joinIntoString ("|");
    };

    EXPECT_EQ (items (zdaw::MainComponent::buildPluginMenu (m.pluginMenuTypes())),
               "[VST3-INSTRUMENTEN]|1 (off) Nog geen plugins gevonden: eerst scannen|--|"
               "2 VST3-plugins scannen (" + home().getFullPathName() + ")");

    m.engine.knownPlugins.addType (describe ("zeta", true));
    m.engine.knownPlugins.addType (describe ("Beta Verb", false));
    m.engine.knownPlugins.addType (describe ("Alpha", true));
    const auto types = m.pluginMenuTypes();
    EXPECT_EQ (items (zdaw::MainComponent::buildPluginMenu (types)),
               "[VST3-INSTRUMENTEN]|100 Alpha   (Maker)|102 zeta   (Maker)|--|"
               "2 VST3-plugins scannen (" + home().getFullPathName() + ")");

    const auto before = m.engine.tracks.size();
    for (const int id : { 0, 1, 3, 99, 103, 999 })
        m.pluginChosen (id, types);
    EXPECT_EQ (m.engine.tracks.size(), before);
    EXPECT_TRUE (m.shownStatus().isEmpty());

    // A plug-in that cannot be loaded: the reason, and no track.
    m.pluginChosen (100, types);
    EXPECT_EQ (m.engine.tracks.size(), before);
    EXPECT_TRUE (m.shownStatus().startsWith ("Kon Alpha niet laden: ")) << m.shownStatus();
}

TEST_F (ShellTest, TheProjectLineSummarisesOrShowsTheStatus)
{
    auto& m = start();
    EXPECT_EQ (m.projectSummary(), "3 sporen  -  niet opgeslagen");
    const auto file = home().getChildFile ("Acid Night.zavodaw");
    ASSERT_TRUE (m.engine.save (file));
    m.engine.projectFile = file;
    EXPECT_EQ (m.projectSummary(), "3 sporen  -  Acid Night.zavodaw");
    file.deleteFile();
    zdaw::uiLang() = zdaw::langEnglish;
    EXPECT_EQ (m.projectSummary(), "3 " + zdaw::TR (" sporen").trimStart() + zdaw::TR ("  -  niet opgeslagen"));
    EXPECT_NE (zdaw::TR ("  -  niet opgeslagen"), "  -  niet opgeslagen");
}

// The status text replaces the summary under the project name, in the accent colour, for 4000
// ms; then the summary comes back.
TEST_F (ShellTest, AStatusTextShowsUnderTheProjectNameForFourSeconds)
{
    auto& m = start();
    useTheme (m, 0, 0);
    const auto lime = zdaw::look().pal.lime;
    auto line = [&m] {
        const auto info = m.layout.infoArea;
        return info.withTrimmedTop ((int) ((float) info.getHeight() * 0.58f));
    };

    auto image = ownPaint (m, 1600, 1000);
    ASSERT_FALSE (line().isEmpty());
    EXPECT_EQ (pixelsNear (image, line(), lime), 0);

    m.status ("REC uit");
    image = ownPaint (m, 1600, 1000);
    EXPECT_GT (pixelsNear (image, line(), lime), 10);

    clockMs += 3999.0;
    EXPECT_GT (pixelsNear (ownPaint (m, 1600, 1000), line(), lime), 10);
    clockMs += 2.0;
    EXPECT_EQ (pixelsNear (ownPaint (m, 1600, 1000), line(), lime), 0);
}

// The two master meters follow the engine's left and right peak levels.
TEST_F (ShellTest, TheMasterMetersFollowThePeakLevels)
{
    auto& m = start();
    useTheme (m, 0, 0);
    m.setSize (1920, 1000);
    const auto box = m.layout.meterArea;
    ASSERT_EQ (box.getWidth(), 200);
    const auto parts = readouts::masterBox (box);
    const float along = (180.0f - 50.0f) / 26.0f;
    auto segment = [&] (int meter, int i) {
        const auto r = parts.meters[(size_t) meter].toFloat();
        return juce::Point<float> (r.getX() + (float) i * (along + 2.0f) + along / 2.0f, r.getCentreY());
    };

    m.engine.masterPeakL.store (1.0f);
    m.engine.masterPeakR.store (0.3f);
    auto image = ownPaint (m, 1920, 1000);
    for (const int i : { 0, 5, 20, 25 })
        EXPECT_GT (brightness (image, segment (0, i).x, segment (0, i).y), 180.0f) << i;
    for (const int i : { 0, 5 })
        EXPECT_GT (brightness (image, segment (1, i).x, segment (1, i).y), 180.0f) << i;
    for (const int i : { 10, 25 })
        EXPECT_LT (brightness (image, segment (1, i).x, segment (1, i).y), 90.0f) << i;

    // A level beyond full scale counts as full; silence lights nothing.
    m.engine.masterPeakR.store (7.0f);
    m.engine.masterPeakL.store (0.0f);
    image = ownPaint (m, 1920, 1000);
    EXPECT_GT (brightness (image, segment (1, 25).x, segment (1, 25).y), 180.0f);
    for (const int i : { 0, 25 })
        EXPECT_LT (brightness (image, segment (0, i).x, segment (0, i).y), 90.0f) << i;
}

// The brand text stands only in the full header, the live status box only where it fits.
TEST_F (ShellTest, BrandTextAndLiveBoxNeedTheirRoom)
{
    auto& m = start();
    useTheme (m, 0, 0);
    const auto lime = zdaw::look().pal.lime;
    const juce::Rectangle<int> studio (78, 24 + 33, 80, 24);
    EXPECT_GT (pixelsNear (ownPaint (m, 1344, 800), studio, lime), 40);
    EXPECT_EQ (pixelsNear (ownPaint (m, 1343, 800), studio, lime), 0);

    auto image = ownPaint (m, 1920, 1000);
    ASSERT_TRUE (m.layout.liveBoxShown());
    const auto box = m.layout.liveBox();
    EXPECT_GT (pixelsNear (image, box.withTrimmedLeft (52), zdaw::look().pal.text), 20);
    image = ownPaint (m, 1600, 1000);
    EXPECT_EQ (pixelsNear (image, box.withTrimmedLeft (52).getIntersection (m.layout.rowArea), zdaw::look().pal.text), 0);
}

// resized() hands out the layout's rectangles: the pads, the hidden SAVE and DJ, the browser's
// parts by tab and the row fonts scaled with the row.
TEST_F (ShellTest, TheChildrenTakeTheLayoutsRectangles)
{
    auto& m = start();
    m.setSize (1600, 1000);
    EXPECT_EQ (m.playButton.getBounds(), m.layout.transport[zdaw::MainLayout::transportPlay]);
    EXPECT_EQ (m.recordButton.getBounds(), m.layout.transport[zdaw::MainLayout::transportRecord]);
    EXPECT_EQ (m.helpButton.getBounds(), m.layout.rowButtons[zdaw::MainLayout::rowHelp]);
    EXPECT_EQ (m.exportButton.getBounds(), m.layout.exportButton);
    EXPECT_TRUE (m.saveButton.getBounds().isEmpty());
    EXPECT_TRUE (m.djButton.getBounds().isEmpty());
    EXPECT_EQ (m.arrange.getBounds(), m.layout.page);
    EXPECT_TRUE (m.presetList.isVisible());
    EXPECT_FALSE (m.fileTree.isVisible());
    EXPECT_FLOAT_EQ (m.arrangeButton.fontSize, 10.5f);

    m.setBrowserTab (1);
    EXPECT_TRUE (m.fileTree.isVisible() && m.rootBox.isVisible());
    EXPECT_FALSE (m.presetList.isVisible() || m.plugList.isVisible());
    m.settings.browserOpen = false;
    m.resized();
    EXPECT_FALSE (m.fileTree.isVisible() || m.tabInstr.isVisible());
    EXPECT_TRUE (m.browserSplit.isVisible());

    m.setSize (960, 600);
    EXPECT_FLOAT_EQ (m.arrangeButton.fontSize, 10.5f * 0.78f);
    EXPECT_EQ (m.arrangeButton.getWidth(), 68);

    m.setView (2);
    EXPECT_FALSE (m.browserSplit.isVisible() || m.dockSplit.isVisible() || m.patternW.isVisible());
    ASSERT_NE (m.liveModule, nullptr);
    EXPECT_EQ (m.liveModule->getBounds(), juce::Rectangle<int> (0, 148, 960, 452));
}

// The window for people to look at: in each theme at 1600 x 1000 and 1280 x 800, and at the
// smallest window, with a small project playing, moving meters and a status text.
TEST_F (ShellTest, HeaderWindowSnapshot)
{
    auto& m = start();
    m.cardClicked (4);
    m.engine.position.store (70.5);
    m.engine.loop.store (true);
    m.engine.playing.store (true);
    m.engine.cpuLoad.store (0.23f);
    m.engine.masterPeakL.store (0.82f);
    m.engine.masterPeakR.store (0.64f);
    for (auto& t : m.engine.tracks)
        t->vol.store (0.5f + 0.1f * (float) t->colour / 2.0f);
    m.selectTrack (1);

    struct Size
    {
        int w, h;
    };
    for (int theme = 0; theme < 4; ++theme)
    {
        useTheme (m, theme, theme == 2 ? 1 : 0);
        for (const auto size : { Size { 1600, 1000 }, Size { 1280, 800 } })
        {
            const auto name = juce::String ("Window-") + juce::String (size.w) + "x" + juce::String (size.h) + "-"
                              + zdaw::themeNames()[(size_t) theme];
            const auto image = ztest::saveSnapshot (m, name, size.w, size.h);
            ASSERT_EQ (image.getWidth(), size.w);
        }
    }

    // A wide window: the large master box and the live module's status box.
    useTheme (m, 3, 0);
    ztest::saveSnapshot (m, "Window-1920x1080", 1920, 1080);
    EXPECT_TRUE (m.layout.liveBoxShown());

    m.status ("Opgeslagen: Acid Night.zavodaw");
    m.engine.offline.store (true);
    m.engine.offlineProgress.store (0.4f);
    ztest::saveSnapshot (m, "Window-960x600-minimum", 960, 600);
    m.engine.offline.store (false);

    // The instruments tab at the browser's default width, with its description lines.
    m.settings.dockOpen = false;
    ztest::saveSnapshot (m, "Window-1600x1000-no-dock", 1600, 1000);
    EXPECT_GT (zdaw::cards::slotHeight (m.layout.paletteArea.getHeight()), 33);

    // Translated labels and cards (German runs longest), and the files tab's hint.
    m.settings.dockOpen = true;
    m.resized();
    zdaw::uiLang() = zdaw::langGerman;
    ztest::saveSnapshot (m, "Window-1600x1000-Deutsch", 1600, 1000);
    m.setBrowserTab (1);
    ztest::saveSnapshot (m, "Window-1280x800-Deutsch-files", 1280, 800);
}

// In a low window the browser's preset caption would fall under the dock: nothing of the
// browser is painted outside its own strip.
TEST_F (ShellTest, TheBrowserPaintsOnlyInsideItsStrip)
{
    auto& m = start();
    useTheme (m, 0, 1);   // with a photo the dock's panel lets what lies under it show
    const auto withCaption = ownPaint (m, 960, 600);
    ASSERT_GT (m.layout.presetList.getY() - 20, m.layout.browserArea.getBottom());
    m.setBrowserTab (2);
    const auto without = ownPaint (m, 960, 600);
    const auto dock = m.layout.dockArea.withWidth (m.layout.browserArea.getWidth()).withTop (m.layout.browserArea.getBottom());
    ASSERT_FALSE (dock.isEmpty());
    int differing = 0;
    for (int y = dock.getY(); y < dock.getBottom(); ++y)
        for (int x = dock.getX(); x < dock.getRight(); ++x)
            differing += withCaption.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// The interface timer repaints only the readouts whose text or lit segments changed, and the
// window's kept backdrop follows the theme and the photo: the screen, painted only where the
// window asked, stays what a whole paint shows.
TEST_F (ShellTest, TicksRepaintOnlyTheReadoutsThatChanged)
{
    auto& m = start();
    m.stopTimer();
    useTheme (m, 0, 0);
    m.setSize (1600, 1000);
    m.setView (5); // a page that repaints nothing of its own while playing
    m.engine.playing.store (true);
    m.engine.masterPeakL.store (0.5f);
    m.engine.masterPeakR.store (0.5f);
    m.timerCallback();
    std::vector<juce::Image> kept;
    const std::pair<int, int> looks[] = { { 1, 0 }, { 3, 1 }, { 0, 0 } };
    {
        ztest::RepaintScreen screen (m);
        const auto header = m.layout.headerArea;
        const auto tick = [&]
        {
            clockMs += 1000.0 / 30.0;
            m.timerCallback();
            return screen.update (header);
        };

        EXPECT_EQ (tick(), 0.0) << "nothing moved";
        m.engine.position.store (m.engine.position.load() + 4.0);
        EXPECT_GT (tick(), 0.0);
        EXPECT_TRUE (screen.againstWhole().empty()) << "the position";
        m.engine.masterPeakL.store (0.9f);
        EXPECT_GT (tick(), 0.0);
        EXPECT_TRUE (screen.againstWhole().empty()) << "the master meter";
        m.engine.masterPeakL.store (0.9001f);
        EXPECT_EQ (tick(), 0.0) << "the same segments lit";
        m.status ("REC uit");
        const double status = tick();
        EXPECT_GT (status, 0.0);
        EXPECT_LT (status, 0.3) << "a status message repaints its line, not the window";
        EXPECT_TRUE (screen.againstWhole().empty()) << "the status";
        clockMs += 4000.0;
        tick();
        EXPECT_TRUE (screen.againstWhole().empty()) << "the status gone";

        // The backdrop is painted again for another theme and for the photo: the window then
        // paints as a fresh one does.
        m.engine.playing.store (false);
        m.engine.position.store (0.0);
        m.engine.masterPeakL.store (0.0f);
        m.engine.masterPeakR.store (0.0f);
        for (const auto& [theme, photo] : looks)
        {
            useTheme (m, theme, photo);
            tick();
            kept.push_back (ownPaint (m, 1600, 1000));
        }
    }
    for (size_t k = 0; k < std::size (looks); ++k)
    {
        auto& fresh = start();
        fresh.stopTimer();
        fresh.setView (5);
        useTheme (fresh, looks[k].first, looks[k].second);
        const auto image = ownPaint (fresh, 1600, 1000);
        int differ = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                differ += image.getPixelAt (x, y) != kept[k].getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differ, 0) << looks[k].first << " " << looks[k].second;
    }
}

// On the arrangement the window draws nothing under the page: the page, opaque, puts its rows
// over the window's backdrop itself. The page's area holds, to the bit, what the window painted
// with the page see-through over the backdrop, after scrolls, a zoom, a lane opened and the
// backdrop changed (another theme, the photo, the dock closed).
TEST_F (ShellTest, TheArrangementOverTheBackdropShowsWhatItShowedSeeThrough)
{
    auto& m = start();
    m.stopTimer();
    useTheme (m, 0, 0);
    m.settings.dockOpen = true;
    m.setSize (1600, 1000);
    m.setView (0);
    EXPECT_TRUE (m.arrange.isOpaque());
    m.engine.clear();
    m.engine.bars = 64;
    for (int i = 0; i < 10; ++i)
    {
        auto* t = m.engine.addTrack (i % 2, "SPOOR " + juce::String (i), i);
        for (int bar = i % 3; bar < 64; bar += 5)
        {
            zdaw::Clip c;
            c.start = bar;
            c.len = 3;
            c.noteClip = i % 2 == 0;
            c.notes = { { 0.0, 1.0, 60 + bar % 12, 100 } };
            t->clips.push_back (c);
        }
    }
    m.engine.position.store (9.0);
    m.engine.playing.store (true);
    m.arrange.updateScroll();

    const auto paintWindow = [&]
    {
        juce::Image image (juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::magenta);
        m.paintEntireComponent (g, true);
        return image;
    };
    // The window's own paint (its backdrop under the page) with a see-through page over it
    // that keeps no pictures, shown as the window's page is.
    const auto seeThrough = [&]
    {
        const auto page = m.arrange.getBounds();
        juce::Image image (juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
        juce::Graphics g (image);
        m.paint (g);
        zdaw::ArrangeView fresh (m.engine);
        fresh.setBounds (page);
        fresh.barWidth = m.arrange.barWidth;
        fresh.updateScroll();
        fresh.hScroll.setCurrentRangeStart (m.arrange.hScroll.getCurrentRangeStart());
        fresh.vScroll.setCurrentRangeStart (m.arrange.vScroll.getCurrentRangeStart());
        fresh.selectedClip = m.arrange.selectedClip;
        g.setOrigin (page.getPosition());
        fresh.paintEntireComponent (g, true);
        return image;
    };
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "the first paint", [] {} },
        { "scrolled",
          [&]
          {
              m.arrange.hScroll.setCurrentRangeStart (3.3);
              m.arrange.hScroll.handleUpdateNowIfNeeded();
          } },
        { "zoomed in", [&] { m.zoom (true); } },
        { "a lane opened", [&] { m.engine.tracks[0]->showLane = true; } },
        { "another theme", [&] { useTheme (m, 1, 0); } },
        { "the photo", [&] { useTheme (m, 0, 1); } },
        { "the dock closed",
          [&]
          {
              m.settings.dockOpen = false;
              m.setView (0);
          } },
    };
    // The page painted alone, as the window paints a frame in which only the page asked to be
    // repainted (the window's own paint is left out then): it shows the backdrop as it is now.
    const auto paintPage = [&]
    {
        juce::Image image (juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::magenta);
        g.setOrigin (m.arrange.getPosition());
        m.arrange.paintEntireComponent (g, true);
        return image;
    };
    for (const auto& [what, change] : cases)
    {
        change();
        auto alone = paintPage();
        for (int k = 0; k < 200 && ! m.arrange.pictureSettled(); ++k)
        {
            m.arrange.refresh();
            alone = paintPage();
        }
        const auto window = paintWindow();
        const auto expected = seeThrough();
        const auto page = m.arrange.getBounds();
        int differ = 0, differAlone = 0;
        for (int y = page.getY(); y < page.getBottom(); ++y)
            for (int x = page.getX(); x < page.getRight(); ++x)
            {
                differ += window.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                differAlone += alone.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (differ, 0) << what << ", the window";
        EXPECT_EQ (differAlone, 0) << what << ", the page alone";
    }
}

// The window keeps the backdrops of its last layouts: going back and forth between a page with
// the dock and one without shows each page's own, as a fresh window paints it.
TEST_F (ShellTest, PagesWithAndWithoutTheDockKeepTheirOwnBackdrop)
{
    // Three layouts: the arrangement with the dock, the assistant, and the arrangement with the
    // dock closed.
    struct Layout
    {
        int view;
        bool dock;
    };
    const Layout layouts[] = { { 0, true }, { 5, true }, { 0, false } };
    const auto show = [] (zdaw::MainComponent& m, const Layout& l)
    {
        m.settings.dockOpen = l.dock;
        m.setView (l.view);
        return ownPaint (m, 1600, 1000);
    };
    std::vector<std::pair<size_t, juce::Image>> shown;
    {
        auto& m = start();
        m.stopTimer();
        useTheme (m, 0, 1);
        for (const size_t k : { 0u, 1u, 2u, 0u, 1u, 2u, 1u, 0u })
            shown.push_back ({ k, show (m, layouts[k]) });
    }
    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    for (size_t k = 0; k < 3; ++k)
    {
        auto& fresh = start();
        fresh.stopTimer();
        useTheme (fresh, 0, 1);
        const auto image = show (fresh, layouts[k]);
        for (size_t step = 0; step < shown.size(); ++step)
        {
            const int n = differ (image, shown[step].second);
            if (shown[step].first == k)
                EXPECT_EQ (n, 0) << "layout " << k << ", step " << step;
            else
                EXPECT_GT (n, 0) << "layouts " << k << " and " << shown[step].first << " look alike";
        }
    }
}

// A page switch paints anew the pages' areas and what the layout moved, and nothing else: the
// screen, painted only where the switch asked, then shows what a whole paint shows, and the
// browser is left alone between pages that keep it where it was.
TEST_F (ShellTest, APageSwitchRepaintsWhatTheLayoutMovedAndTheScreenStaysWhole)
{
    auto& m = start();
    m.stopTimer();
    m.setSize (1600, 1000);
    m.setView (0);
    struct Switch
    {
        int to;
        bool browserPainted;
    };
    // The arrangement and the session page have the compact mixer in the dock, the mixer does
    // not; the assistant, mastering and help pages have no dock; the live module covers the
    // browser.
    const Switch switches[] = { { 1, false }, { 3, false }, { 0, false }, { 5, true }, { 6, false },
                                { 7, false }, { 3, true },  { 2, true },  { 1, true }, { 0, false },
                                { 6, true },  { 0, true } };
    ztest::RepaintScreen screen (m);
    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.to);
        const auto browserBefore = m.layout.browserArea;
        m.setView (s.to);
        const auto browser = browserBefore.getUnion (m.layout.browserArea);
        EXPECT_EQ (screen.update (browser) > 0.0, s.browserPainted);
        EXPECT_EQ (screen.againstWhole(), "");
    }
}

// The browser's panel is drawn into the kept backdrop: it follows its tab, the language and its
// width as a fresh window paints them, and the text record holds its captions each time the
// window paints.
TEST_F (ShellTest, TheBrowserInTheBackdropFollowsItsTabTheLanguageAndItsWidth)
{
    struct Language
    {
        ~Language() { zdaw::uiLang() = zdaw::langDutch; }
    } restore;
    struct Case
    {
        const char* what;
        int tab, lang, width;
        const char* caption;
    };
    const Case cases[] = {
        { "instruments", 0, zdaw::langDutch, 260, "INSTRUMENTEN  (klik = nieuw spoor)" },
        { "files", 1, zdaw::langDutch, 260, "klik = beluisteren, dubbelklik = in project, of sleep naar de tijdlijn" },
        { "english", 0, zdaw::langEnglish, 260, "INSTRUMENTEN  (klik = nieuw spoor)" },
        { "german", 0, zdaw::langGerman, 260, "ZAVOVST PRESETS  (klik = op synth-spoor)" },
        { "wider", 0, zdaw::langGerman, 330, "ZAVOVST PRESETS  (klik = op synth-spoor)" },
        { "dutch again", 0, zdaw::langDutch, 330, "INSTRUMENTEN  (klik = nieuw spoor)" },
    };
    const auto apply = [] (zdaw::MainComponent& m, const Case& c)
    {
        m.settings.browserW = c.width;
        m.setLanguage (c.lang);
        m.setBrowserTab (c.tab);
    };
    const auto has = [] (const std::vector<zfit::Note>& notes, const juce::String& text)
    {
        return std::any_of (notes.begin(), notes.end(), [&] (const zfit::Note& n) { return n.text == text; });
    };
    auto& m = start();
    m.stopTimer();
    useTheme (m, 0, 1);
    m.setSize (1600, 1000);
    std::vector<juce::Image> kept;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        apply (m, c);
        kept.push_back (ownPaint (m, 1600, 1000));
        const auto caption = zdaw::TR (c.caption);
        if (c.lang != zdaw::langDutch)
        {
            EXPECT_NE (caption, c.caption) << "translated";
        }
        // Twice: the second paint draws the kept backdrop again.
        for (int paint = 0; paint < 2; ++paint)
            EXPECT_TRUE (has (ztest::drawnTexts (m), caption)) << caption << ", paint " << paint;
    }
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        SCOPED_TRACE (cases[k].what);
        auto& fresh = start();
        fresh.stopTimer();
        useTheme (fresh, 0, 1);
        fresh.setSize (1600, 1000);
        apply (fresh, cases[k]);
        const auto image = ownPaint (fresh, 1600, 1000);
        int differ = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                differ += image.getPixelAt (x, y) != kept[k].getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differ, 0);
        if (k > 0)
        {
            int changed = 0;
            for (int y = 0; y < image.getHeight(); y += 2)
                for (int x = 0; x < image.getWidth(); x += 2)
                    changed += kept[k].getPixelAt (x, y) != kept[k - 1].getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (changed, 0) << "the change shows";
        }
    }
}

// The session, assistant and mastering pages lay their fill over the window's backdrop
// themselves, opaque, from a kept picture, and the dock's pattern editor its synth grid: the
// window shows what it showed with them see-through over the backdrop it painted under them,
// after a theme, the photo, another size, the dock's coming and going and another line length,
// as a fresh window with see-through pages paints it.
TEST_F (ShellTest, PagesOpaqueOverTheBackdropShowWhatTheSeeThroughPagesShowed)
{
    struct Case
    {
        int view, theme, photo, width, height, length;
    };
    const Case cases[] = { { 5, 0, 1, 1600, 1000, 16 }, { 6, 0, 1, 1600, 1000, 16 }, { 3, 0, 1, 1600, 1000, 16 },
                           { 0, 0, 1, 1600, 1000, 16 }, { 1, 0, 1, 1600, 1000, 16 }, { 0, 0, 1, 1600, 1000, 12 },
                           { 5, 3, 0, 1600, 1000, 12 }, { 3, 3, 0, 1600, 1000, 12 }, { 5, 3, 2, 1600, 1000, 12 },
                           { 1, 3, 2, 1600, 1000, 12 }, { 6, 2, 1, 1600, 1000, 12 }, { 6, 2, 1, 1280, 800, 12 },
                           { 3, 2, 1, 1280, 800, 12 },  { 0, 2, 1, 1280, 800, 12 },  { 5, 2, 2, 1920, 1080, 12 } };
    const auto show = [] (zdaw::MainComponent& m, const Case& c)
    {
        if (m.settings.theme != c.theme || m.settings.photoMode != c.photo)
            useTheme (m, c.theme, c.photo);
        m.setSize (c.width, c.height);
        m.pattern.set (*m.engine.tracks[(size_t) m.engine.liveTrack.load()], "seq_len", (float) c.length);
        m.pattern.refresh();
        m.setView (c.view);
        return ztest::RepaintScreen::wholePaint (m);
    };
    const auto opaque = [] (zdaw::MainComponent& m)
    {
        return std::vector<bool> { m.ai.isOpaque(), m.master.isOpaque(), m.session.isOpaque(), m.pattern.isOpaque() };
    };
    std::vector<juce::Image> shown;
    {
        auto& m = start();
        m.stopTimer();
        m.addInstrumentTrack (false);
        const int before = m.master.base.redraws;
        for (const auto& c : cases)
        {
            shown.push_back (show (m, c));
            EXPECT_EQ (opaque (m), std::vector<bool> (4, true));
        }
        const int redraws = m.master.base.redraws;
        EXPECT_GT (redraws, before);
        ztest::RepaintScreen::wholePaint (m);
        EXPECT_EQ (m.master.base.redraws, redraws) << "kept while nothing changed";

        // The text record holds the kept grid's key labels each time the editor paints.
        m.setView (0);
        for (int paint = 0; paint < 2; ++paint)
        {
            const auto texts = ztest::drawnTexts (m);
            EXPECT_TRUE (std::any_of (texts.begin(), texts.end(), [] (const zfit::Note& n) { return n.text == "C3"; }))
                << "paint " << paint;
        }
    }
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (testing::Message() << c.view << " " << c.theme << " " << c.photo << " " << c.width << " "
                                         << c.length);
        auto& fresh = start();
        fresh.stopTimer();
        fresh.addInstrumentTrack (false);
        for (auto* base : { &fresh.ai.base, &fresh.master.base, &fresh.session.base, &fresh.pattern.base })
            base->setSource (nullptr);
        EXPECT_EQ (opaque (fresh), std::vector<bool> (4, false));
        const auto image = show (fresh, c);
        int differ = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                differ += image.getPixelAt (x, y) != shown[k].getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differ, 0);
    }
}
