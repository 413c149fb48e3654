#include "TileViewFixture.h"

using namespace ztest;
using svx::LayoutSetup;
using svx::zavo::NetCams;
using svx::zavo::TileSource;

namespace
{
    // The layout editor beside a tile view, sized as the SCHERMEN page lays it over the view.
    struct LayoutSetupTest : TileViewTest
    {
        std::unique_ptr<LayoutSetup> setup;
        int changes = 0;

        void makeSetup()
        {
            setup = std::make_unique<LayoutSetup> (*ctx, [this] { ++changes; });
            setup->setLookAndFeel (&look);
            setup->setBounds (view->getBounds().reduced (20, 10));
        }

        void TearDown() override
        {
            if (setup != nullptr)
                setup->setLookAndFeel (nullptr);
            setup.reset();
            TileViewTest::TearDown();
        }

        void remake()
        {
            setup.reset();
            view.reset();
            ctx.reset();
            makeCtx();
            view = std::make_unique<svx::VideoView> (*ctx);
            view->setSize (viewW, viewH);
            makeSetup();
        }

        static std::vector<std::pair<int, juce::String>> items (const juce::ComboBox& box)
        {
            std::vector<std::pair<int, juce::String>> list;
            for (int i = 0; i < box.getNumItems(); ++i)
                list.emplace_back (box.getItemId (i), box.getItemText (i));
            return list;
        }

        void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

        std::unique_ptr<juce::XmlElement> savedFile() const { return juce::parseXML (NetCams::file()); }

        std::vector<TileSource> sources() const { return { ctx->netCams.sources.begin(), ctx->netCams.sources.end() }; }

        int visibleRows() const
        {
            int n = 0;
            for (int i = 0; i < setup->tileBoxes.size(); ++i)
            {
                EXPECT_EQ (setup->tileBoxes[i]->isVisible(), setup->tileLabels[i]->isVisible());
                n += setup->tileBoxes[i]->isVisible() ? 1 : 0;
            }
            return n;
        }
    };
}

TEST_F (LayoutSetupTest, TheControlsListTemplatesSourcesCamerasAndTheHint)
{
    connectWithInputs();
    ctx->netCams.setEntry (0, "Voordeur", "rtsp://127.0.0.1:8554/voordeur");
    ctx->netCams.setEntry (1, "", "    ");
    makeSetup();

    EXPECT_EQ (items (setup->templateBox),
               (std::vector<std::pair<int, juce::String>> { { 1, "2 groot boven + 4 eronder" }, { 2, "2 groot boven + 8 eronder" },
                                                            { 3, "1 groot links + 4 rechts" }, { 4, "1 groot boven + 4 eronder" },
                                                            { 11, "Raster 2 x 1" }, { 12, "Raster 2 x 2" }, { 13, "Raster 3 x 2" },
                                                            { 14, "Raster 3 x 3" }, { 15, "Raster 4 x 2" }, { 16, "Raster 4 x 3" },
                                                            { 17, "Raster 4 x 4" } }));
    EXPECT_EQ (setup->templateBox.getSelectedId(), 1);

    std::vector<std::pair<int, juce::String>> expected { { 1, "(leeg)" }, { 2, "ATEM preview" }, { 3, "ATEM program" } };
    for (int k = 1; k <= 8; ++k)
        expected.emplace_back (10 + k, "ATEM " + names[k - 1]);
    expected.emplace_back (20, "Voordeur");
    for (int j = 1; j < 8; ++j)
        expected.emplace_back (20 + j, "Netwerkcamera " + juce::String (j + 1) + "  (geen URL)");
    for (auto* box : setup->tileBoxes)
        EXPECT_EQ (items (*box), expected);

    // The defaults of a missing cameras.xml: preview, program, inputs 1 to 4, then nothing.
    const int selected[] = { 2, 3, 11, 12, 13, 14, 1, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (setup->tileBoxes[i]->getSelectedId(), selected[i]) << i;

    EXPECT_EQ (setup->nameEditors[0]->getText(), "Voordeur");
    EXPECT_EQ (setup->urlEditors[0]->getText(), "rtsp://127.0.0.1:8554/voordeur");
    EXPECT_EQ (setup->nameEditors[5]->getTextToShowWhenEmpty(), "Netwerkcamera 6");
    EXPECT_EQ (setup->urlEditors[5]->getTextToShowWhenEmpty(), "rtsp://ip-van-je-nas:poort/...   (bijv. uit Scrypted)");
    EXPECT_TRUE (setup->hintLabel.getText().startsWith ("Ring: Ring geeft zelf geen camerastream. Gebruik Scrypted (draait op je pc: https://localhost:10443) met de Ring-plugin."));
    EXPECT_TRUE (setup->hintLabel.getText().endsWith ("Dubbelklik op een netwerkcamera = groot; klik = terug."));
    EXPECT_EQ (setup->titleLabel.getText(), "INDELING EN NETWERKCAMERA'S");
    EXPECT_EQ (setup->doneButton.getButtonText(), "KLAAR");
    EXPECT_EQ (visibleRows(), 6);

    // Layout: the title row, the camera rows in the left 58 %, the tile rows on the right.
    EXPECT_EQ (setup->doneButton.getBounds(), juce::Rectangle<int> (setup->getWidth() - 16 - 120, 16, 120, 30));
    const int u = (setup->getWidth() - 32) * 58 / 100;
    EXPECT_EQ (setup->nameEditors[1]->getBounds(), juce::Rectangle<int> (16, 16 + 30 + 8 + 36, 170, 32));
    EXPECT_EQ (setup->urlEditors[1]->getBounds().getRight(), 16 + u);
    EXPECT_EQ (setup->hintLabel.getY(), 16 + 30 + 8 + 8 * 36 - 4 + 8);
    EXPECT_EQ (setup->templateBox.getBounds(), juce::Rectangle<int> (16 + u + 16 + 70, 54, 260, 30));
    EXPECT_EQ (setup->tileBoxes[1]->getBounds().getY(), 54 + 30 + 8 + 31);

    // Shown again, it takes the switcher's new names and the cameras' new labels.
    report (inputName (1, "Preek"));
    ctx->netCams.setEntry (1, "Tuin", "rtsp://127.0.0.1:8554/tuin");
    setup->setVisible (false);
    setup->setVisible (true);
    EXPECT_EQ (setup->tileBoxes[3]->getItemText (3), "ATEM Preek");
    EXPECT_EQ (setup->tileBoxes[3]->getItemText (12), "Tuin");
}

TEST_F (LayoutSetupTest, ATemplateResetsItsTilesOnlyWhenItChanges)
{
    ctx->netCams.sources[5] = { 4, 0 };
    ctx->netCams.sources[12] = { 3, 7 };
    makeSetup();

    choose (setup->templateBox, 3);   // "1 groot links + 4 rechts"
    EXPECT_EQ (ctx->netCams.mode, 2);
    auto s = sources();
    EXPECT_EQ (s[0], (TileSource { 2, 0 }));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ (s[(size_t) i], (TileSource { 3, i })) << i;
    EXPECT_EQ (s[5], (TileSource { 4, 0 }));   // beyond the template: kept
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (visibleRows(), 5);
    EXPECT_EQ (setup->tileBoxes[0]->getSelectedId(), 3);
    auto xml = savedFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("mode"), 2);
    EXPECT_EQ (xml->getStringAttribute ("t0"), "2:0");
    EXPECT_EQ (xml->getStringAttribute ("t4"), "3:4");

    // A tile changed by hand stays when the same template is chosen again.
    choose (*setup->tileBoxes[1], 21);
    EXPECT_EQ (ctx->netCams.sources[1], (TileSource { 4, 1 }));
    EXPECT_EQ (changes, 2);
    setup->templateChosen();
    EXPECT_EQ (ctx->netCams.sources[1], (TileSource { 4, 1 }));
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (savedFile()->getStringAttribute ("t1"), "4:1");

    // Eight inputs: preview, program, inputs 1 to 8; tile 10 on keeps its source.
    choose (setup->templateBox, 2);
    s = sources();
    EXPECT_EQ (s[0], (TileSource { 1, 0 }));
    EXPECT_EQ (s[1], (TileSource { 2, 0 }));
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ (s[(size_t) i], (TileSource { 3, i - 1 })) << i;
    EXPECT_EQ (s[12], (TileSource { 3, 7 }));
    EXPECT_EQ (visibleRows(), 10);

    // The view's own layout follows: one large tile on the left for template 2.
    choose (setup->templateBox, 3);
    view->layout = 3;
    const auto tiles = view->tiles();
    ASSERT_EQ (tiles.size(), 5u);
    EXPECT_EQ (tiles[0].area, juce::Rectangle<int> (6, 6, 960, 728));
}

TEST_F (LayoutSetupTest, GridsKeepTheTilesAndAnUnlistedGridSelectsNothing)
{
    for (int i = 0; i < NetCams::numTiles; ++i)
        ctx->netCams.sources[(size_t) i] = i % 2 == 0 ? TileSource { 4, i / 2 } : TileSource { 3, 1 + i % 8 };
    const auto before = sources();
    makeSetup();

    choose (setup->templateBox, 17);
    EXPECT_EQ (ctx->netCams.mode, -1);
    EXPECT_EQ (ctx->netCams.cols, 4);
    EXPECT_EQ (ctx->netCams.rows, 4);
    EXPECT_EQ (sources(), before);
    EXPECT_EQ (visibleRows(), 16);
    EXPECT_EQ (changes, 1);
    auto xml = savedFile();
    EXPECT_EQ (xml->getIntAttribute ("mode"), -1);
    EXPECT_EQ (xml->getIntAttribute ("cols"), 4);
    EXPECT_EQ (xml->getStringAttribute ("t15"), before[15].toString());

    choose (setup->templateBox, 11);
    EXPECT_EQ (ctx->netCams.cols, 2);
    EXPECT_EQ (ctx->netCams.rows, 1);
    EXPECT_EQ (visibleRows(), 2);
    EXPECT_EQ (sources(), before);

    // A grid no item lists, as a cameras.xml may hold: no template shown, its three rows.
    write ("cameras.xml", "<ZavoPanelCameras cols=\"1\" rows=\"3\" mode=\"-1\" t0=\"4:0\"/>");
    remake();
    EXPECT_EQ (setup->templateBox.getSelectedId(), 0);
    EXPECT_EQ (setup->templateBox.getText(), "");
    EXPECT_EQ (visibleRows(), 3);
    EXPECT_EQ (setup->tileBoxes[0]->getSelectedId(), 20);
}

TEST_F (LayoutSetupTest, TileChoicesStoreTheirSourcesAndEmptyIsAnOutline)
{
    makeSetup();
    struct Case { int id; TileSource source; };
    const Case cases[] = { { 1, { 0, 0 } }, { 2, { 1, 0 } }, { 3, { 2, 0 } }, { 11, { 3, 1 } }, { 18, { 3, 8 } }, { 20, { 4, 0 } }, { 27, { 4, 7 } } };
    int expectedChanges = 0;
    for (const auto& c : cases)
    {
        choose (*setup->tileBoxes[2], c.id);
        EXPECT_EQ (ctx->netCams.sources[2], c.source) << c.id;
        EXPECT_EQ (savedFile()->getStringAttribute ("t2"), c.source.toString());
        EXPECT_EQ (changes, ++expectedChanges);
        EXPECT_EQ (LayoutSetup::idOf (c.source), c.id);
        EXPECT_EQ (LayoutSetup::sourceOf (c.id), c.source);
    }
    for (auto odd : { TileSource { 3, 9 }, TileSource { 3, 0 }, TileSource { 4, 8 }, TileSource { 4, -1 }, TileSource { 7, 1 } })
        EXPECT_EQ (LayoutSetup::idOf (odd), 1) << odd.toString();
    for (int id : { 4, 10, 19, 28, 99 })
        EXPECT_EQ (LayoutSetup::sourceOf (id), (TileSource {})) << id;

    // "(leeg)": stored as 0:0, drawn as a faint outline without message or label.
    choose (*setup->tileBoxes[2], 1);
    EXPECT_EQ (savedFile()->getStringAttribute ("t2"), "0:0");
    view->layout = 3;
    view->picture = multiview();
    const auto tile = view->tiles()[2];
    EXPECT_EQ (view->messageOf (tile), "");
    EXPECT_EQ (view->labelOf (tile), "");
    const auto im = render();
    const auto inner = tile.area.reduced (3);
    EXPECT_TRUE (near (im.getPixelAt (inner.getX(), inner.getCentreY()), juce::Colours::black.interpolatedWith (svx::zui::col::line, 0.4f), 3));
    EXPECT_TRUE (near (im.getPixelAt (inner.getCentreX(), inner.getCentreY()), juce::Colours::black));
}

TEST_F (LayoutSetupTest, CameraEntriesAreCommittedOnReturnAndOnFocusLoss)
{
    auto& cams = ctx->netCams;
    cams.setEntry (0, "Oprit", "rtsp://127.0.0.1:8554/oprit");
    cams.setEntry (2, "Hal", "rtsp://kees:geheim@127.0.0.1:8554/hal");
    svx::zavo::NetCam::ffmpegForTest = fakeCameraFfmpeg (juce::Colours::orange);
    cams.setWanted (1);
    ASSERT_TRUE (waitFor ([&] { return cams.cams[0].frameCount() >= 1; }, 5000));
    makeSetup();
    EXPECT_EQ (setup->urlEditors[2]->getText(), "rtsp://127.0.0.1:8554/hal");   // the login stays out of sight

    // Return in the address editor: both texts trimmed, the camera stopped, the file written.
    setup->nameEditors[0]->setText ("  Poort ", false);
    setup->urlEditors[0]->setText (" rtsp://127.0.0.1:8554/poort  ", false);
    setup->urlEditors[0]->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return cams.entries[0].name == "Poort"; }, 3000));
    EXPECT_EQ (cams.entries[0].url, "rtsp://127.0.0.1:8554/poort");
    EXPECT_FALSE (cams.cams[0].running.load());
    EXPECT_FALSE (cams.cams[0].isThreadRunning());
    auto xml = savedFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("cam0")->getStringAttribute ("name"), "Poort");
    EXPECT_EQ (xml->getChildByName ("cam0")->getStringAttribute ("url"), "rtsp://127.0.0.1:8554/poort");
    EXPECT_EQ (setup->tileBoxes[0]->getItemText (11), "Poort");

    // Leaving the name editor: a renamed camera keeps its login.
    setup->nameEditors[2]->setText ("Gang", false);
    setup->nameEditors[2]->focusLost (juce::Component::focusChangedByMouseClick);
    ASSERT_TRUE (pumpUntil ([&] { return cams.label (2) == "Gang"; }, 3000));
    EXPECT_EQ (cams.ffmpegAddress (2), "rtsp://kees:geheim@127.0.0.1:8554/hal");
    EXPECT_EQ (savedFile()->getChildByName ("cam2")->getStringAttribute ("name"), "Gang");

    // A login typed in goes to the secret store, out of the editor and the file; a new address
    // without one drops it.
    setup->urlEditors[2]->setText ("rtsp://piet:wachtwoord@127.0.0.1:8554/hal2", false);
    setup->urlEditors[2]->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return cams.ffmpegAddress (2) == "rtsp://piet:wachtwoord@127.0.0.1:8554/hal2"; }, 3000));
    EXPECT_EQ (setup->urlEditors[2]->getText(), "rtsp://127.0.0.1:8554/hal2");
    EXPECT_FALSE (NetCams::file().loadFileAsString().contains ("wachtwoord"));
    setup->urlEditors[2]->setText ("rtsp://127.0.0.1:8554/trap", false);
    setup->urlEditors[2]->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return cams.ffmpegAddress (2) == "rtsp://127.0.0.1:8554/trap"; }, 3000));

    // An address of blanks: no address, listed as such, and its tile asks for one.
    setup->urlEditors[3]->setText ("    ", false);
    setup->urlEditors[3]->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return setup->urlEditors[3]->getText().isEmpty(); }, 3000));
    EXPECT_FALSE (cams.isConfigured (3));
    EXPECT_EQ (setup->tileBoxes[0]->getItemText (14), "Netwerkcamera 4  (geen URL)");
    cams.sources[0] = { 4, 3 };
    view->layout = 3;
    EXPECT_EQ (view->messageOf (view->tiles()[0]), "Nog geen URL ingesteld (INDELING)");
}

TEST_F (LayoutSetupTest, DoneHidesThePanel)
{
    makeSetup();
    setup->setVisible (true);
    setup->doneButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! setup->isVisible(); }, 3000));
    EXPECT_EQ (changes, 1);
}

TEST_F (LayoutSetupTest, SnapshotTheEditorOpenOverTheTileView)
{
    connectWithInputs();
    ctx->netCams.setEntry (0, "Voordeur", "rtsp://127.0.0.1:8554/voordeur");
    ctx->netCams.setEntry (1, "Achtertuin", "rtsp://127.0.0.1:8554/tuin");
    ctx->netCams.setEntry (2, "Garage", "");
    ctx->netCams.sources[4] = { 4, 0 };
    ctx->netCams.sources[5] = { 4, 1 };
    view->layout = 3;
    view->picture = multiview();
    makeSetup();

    juce::Component holder;
    holder.setLookAndFeel (&look);
    holder.setSize (viewW, viewH);
    holder.addAndMakeVisible (*view);
    holder.addAndMakeVisible (*setup);
    const auto im = saveSnapshot (holder, "ScreensLayoutEditorOpen", viewW, viewH);
    // The panel's accent outline at its left edge, halfway down.
    EXPECT_TRUE (near (im.getPixelAt (20, viewH / 2), svx::zui::col::acc, 60)) << im.getPixelAt (20, viewH / 2).toString();
    holder.removeAllChildren();
    holder.setLookAndFeel (nullptr);
}
