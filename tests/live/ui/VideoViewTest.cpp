#include "TileViewFixture.h"
#include "tests/support/RepaintNotes.h"

using namespace ztest;
using svx::VideoView;
using svx::zavo::TileSource;
namespace zui = svx::zui;

namespace
{
    using Rect = juce::Rectangle<int>;

    juce::Point<float> centreOf (const VideoView::Tile& t) { return t.area.getCentre().toFloat(); }

    // Collects what the view asks to repaint, as a window would.
    using RepaintRecorder = ztest::RepaintNotes;
}

TEST_F (TileViewTest, TilesOfTheMultiviewLayoutsAtTheirSizes)
{
    struct Case
    {
        int layout, w, h;
        std::vector<std::pair<TileSource, Rect>> tiles;   // in slot order
    };
    const Case cases[] = {
        { 0, 1292, 740, { { { 1, 0 }, { 6, 6, 640, 360 } }, { { 2, 0 }, { 646, 6, 640, 360 } },
                          { { 3, 1 }, { 6, 366, 320, 180 } }, { { 3, 2 }, { 326, 366, 320, 180 } },
                          { { 3, 3 }, { 646, 366, 320, 180 } }, { { 3, 4 }, { 966, 366, 320, 180 } } } },
        { 1, 1292, 740, { { { 1, 0 }, { 6, 6, 640, 360 } }, { { 2, 0 }, { 646, 6, 640, 360 } },
                          { { 3, 1 }, { 6, 366, 320, 180 } }, { { 3, 2 }, { 326, 366, 320, 180 } },
                          { { 3, 3 }, { 646, 366, 320, 180 } }, { { 3, 4 }, { 966, 366, 320, 180 } },
                          { { 3, 5 }, { 6, 546, 320, 180 } }, { { 3, 6 }, { 326, 546, 320, 180 } },
                          { { 3, 7 }, { 646, 546, 320, 180 } }, { { 3, 8 }, { 966, 546, 320, 180 } } } },
        // Wide and low: the height limits the large tiles (2H / 3) and the row takes what is left.
        { 0, 1292, 312, { { { 1, 0 }, { 6, 6, 640, 200 } }, { { 2, 0 }, { 646, 6, 640, 200 } },
                          { { 3, 1 }, { 6, 206, 320, 100 } }, { { 3, 2 }, { 326, 206, 320, 100 } },
                          { { 3, 3 }, { 646, 206, 320, 100 } }, { { 3, 4 }, { 966, 206, 320, 100 } } } },
        // An odd width: the program tile takes the odd pixel.
        { 0, 413, 740, { { { 1, 0 }, { 6, 6, 200, 112 } }, { { 2, 0 }, { 206, 6, 201, 112 } },
                         { { 3, 1 }, { 6, 118, 100, 56 } }, { { 3, 2 }, { 106, 118, 100, 56 } },
                         { { 3, 3 }, { 206, 118, 100, 56 } }, { { 3, 4 }, { 306, 118, 100, 56 } } } },
    };
    for (const auto& c : cases)
    {
        view->layout = c.layout;
        view->setSize (c.w, c.h);
        const auto list = view->tiles();
        ASSERT_EQ (list.size(), c.tiles.size()) << c.layout << " " << c.w << "x" << c.h;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ (list[i].slot, (int) i);
            EXPECT_EQ (list[i].source, c.tiles[i].first) << i;
            EXPECT_EQ (list[i].area, c.tiles[i].second) << c.layout << " " << c.w << "x" << c.h << " slot " << i;
        }
    }

    view->layout = 2;
    view->setSize (viewW, viewH);
    EXPECT_TRUE (view->tiles().empty());

    // Views under 12 pixels either way give tiles of no size, and paint.
    view->picture = multiview();
    for (auto [w, h] : { std::pair { 11, 740 }, { 1292, 11 }, { 5, 3 }, { 0, 0 } })
    {
        view->setSize (w, h);
        for (int layout : { 0, 1, 3 })
        {
            view->layout = layout;
            for (const auto& t : view->tiles())
                EXPECT_TRUE (t.area.isEmpty()) << layout << " " << w << "x" << h << " " << t.area.toString();
            if (w > 0 && h > 0)
                render();
        }
    }
}

TEST_F (TileViewTest, OwnLayoutFollowsTheCamerasLayoutAndZoomsOnlyWithinIt)
{
    auto& cams = ctx->netCams;
    cams.mode = -1;
    cams.cols = 2;
    cams.rows = 2;
    for (int i = 0; i < 4; ++i)
        cams.sources[(size_t) i] = { 4, i };
    view->layout = 3;

    auto list = view->tiles();
    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[3].area, Rect (646, 370, 640, 364));
    EXPECT_EQ (list[3].source, (TileSource { 4, 3 }));

    view->zoom = 3;
    list = view->tiles();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].area, Rect (6, 6, 1280, 728));
    EXPECT_EQ (list[0].slot, 3);
    EXPECT_EQ (list[0].source, (TileSource { 4, 3 }));

    view->zoom = 4;   // not a tile of a 2 x 2 grid
    EXPECT_EQ (view->tiles().size(), 4u);

    // The templates give their own counts; the zoom is only for the own layout.
    for (auto [mode, count] : { std::pair { 0, 6 }, { 1, 10 }, { 2, 5 }, { 3, 5 } })
    {
        cams.mode = mode;
        view->zoom = -1;
        EXPECT_EQ ((int) view->tiles().size(), count) << mode;
        EXPECT_EQ (VideoView::tileCount (cams), count);
    }
    view->layout = 0;
    view->zoom = 2;
    EXPECT_EQ (view->tiles().size(), 6u);
    EXPECT_EQ (view->tiles()[2].area, Rect (6, 366, 320, 180));
}

TEST_F (TileViewTest, MultiviewIsCutByItsFractions)
{
    struct Case { TileSource source; int w, h; Rect part; };
    const Case cases[] = {
        { { 1, 0 }, 1920, 1080, { 0, 0, 960, 540 } },
        { { 2, 0 }, 1920, 1080, { 960, 0, 960, 540 } },
        { { 3, 1 }, 1920, 1080, { 0, 540, 480, 270 } },
        { { 3, 4 }, 1920, 1080, { 1440, 540, 480, 270 } },
        { { 3, 6 }, 1920, 1080, { 480, 810, 480, 270 } },
        { { 3, 0 }, 1920, 1080, { 0, 540, 480, 270 } },      // clamped to input 1
        { { 3, 42 }, 1920, 1080, { 1440, 810, 480, 270 } },  // clamped to input 8
        { { 2, 0 }, 1001, 701, { 501, 0, 501, 351 } },       // 500.5 and 350.5 round up
        { { 3, 7 }, 1001, 701, { 501, 526, 250, 175 } },
        { { 4, 0 }, 1920, 1080, {} },
        { { 0, 0 }, 1920, 1080, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VideoView::multiviewPart (c.source, c.w, c.h), c.part) << c.source.toString() << " " << c.w;

    // Every tile of the 8-input layout shows its own cell of the picture.
    view->layout = 1;
    view->picture = multiview();
    const auto im = render();
    for (const auto& t : view->tiles())
    {
        const int cell = t.source.kind == 3 ? t.source.index + 1 : t.source.kind - 1;
        const auto at = t.area.getCentre();
        EXPECT_TRUE (near (im.getPixelAt (at.x, at.y), cellColour (cell)))
            << t.source.toString() << " " << im.getPixelAt (at.x, at.y).toString();
    }

    // The whole picture in layout 2: fitted and centred into the view less 6 (1280 x 720 at y 10).
    view->layout = 2;
    const auto whole = render();
    EXPECT_TRUE (near (whole.getPixelAt (6 + 320, 10 + 180), cellColour (0)));
    EXPECT_TRUE (near (whole.getPixelAt (6 + 960, 10 + 180), cellColour (1)));
    EXPECT_TRUE (near (whole.getPixelAt (6 + 1120, 10 + 630), cellColour (9)));
    EXPECT_TRUE (near (whole.getPixelAt (640, 8), juce::Colours::black));
    EXPECT_TRUE (near (whole.getPixelAt (640, 733), juce::Colours::black));
}

TEST_F (TileViewTest, WithoutAPictureOnlyTheOwnLayoutDrawsTiles)
{
    for (int layout : { 0, 1, 2 })
    {
        view->layout = layout;
        const auto im = render();
        // No tile, no border: the preview tile's border would be green here.
        EXPECT_TRUE (near (im.getPixelAt (7, 100), juce::Colours::black)) << layout;
        EXPECT_TRUE (near (im.getPixelAt (647, 100), juce::Colours::black)) << layout;
        int lit = 0;   // the "Nog geen beeld." text across the middle
        for (int y = 300; y < 440; ++y)
            for (int x = 100; x < 1200; x += 2)
                lit += im.getPixelAt (x, y).getBrightness() > 0.25f ? 1 : 0;
        EXPECT_GT (lit, 200) << layout;
    }
    EXPECT_TRUE (juce::String (VideoView::noPictureText).startsWith ("Nog geen beeld.\nStart het USB-beeld"));

    view->layout = 3;
    const auto list = view->tiles();
    ASSERT_EQ (list.size(), 6u);
    for (const auto& t : list)
        EXPECT_EQ (view->messageOf (t), "Geen ATEM-beeld (USB / VPN)") << t.source.toString();
    const auto im = render();
    EXPECT_TRUE (near (im.getPixelAt (list[0].area.getX() + 1, list[0].area.getCentreY()), zui::col::green));
}

TEST_F (TileViewTest, TallyBordersAndLabelsByPixels)
{
    connectWithInputs();   // program 2, preview 3
    view->picture = multiview();
    const auto list = view->tiles();
    const auto im = render();
    const int y = 450, topY = 100;

    // Input 2 (slot 3) is on program: red, 3 pixels outside its inner rectangle (x 329).
    for (int x : { 326, 327, 328 })
        EXPECT_TRUE (near (im.getPixelAt (x, y), zui::col::red)) << x;
    EXPECT_TRUE (near (im.getPixelAt (329, y), cellColour (3)));
    // Input 3 (slot 4) is on preview: green.
    for (int x : { 646, 647, 648 })
        EXPECT_TRUE (near (im.getPixelAt (x, y), zui::col::green)) << x;
    // Input 1 (slot 2): one pixel in the line colour, the margin outside it black.
    EXPECT_TRUE (near (im.getPixelAt (8, y), zui::col::line, 2)) << im.getPixelAt (8, y).toString();
    EXPECT_TRUE (near (im.getPixelAt (7, y), juce::Colours::black));
    EXPECT_TRUE (near (im.getPixelAt (9, y), cellColour (2)));
    // The preview tile green, the program tile red.
    EXPECT_TRUE (near (im.getPixelAt (7, topY), zui::col::green));
    EXPECT_TRUE (near (im.getPixelAt (647, topY), zui::col::red));

    // Labels.
    juce::StringArray labels;
    for (const auto& t : list)
        labels.add (view->labelOf (t));
    EXPECT_EQ (labels, (juce::StringArray { "PREVIEW  (klik = CUT)", "PROGRAM", "Kansel", "Zaal", "Orgel", "Koor" }));

    // The PROGRAM band: from 7 right of the tile's left edge, its bottom 2 above the inner
    // bottom (363), 20 high, as wide as the bold 14 text plus 12; dark over the program cell.
    const auto& program = list[1];
    const int bandW = juce::roundToInt (juce::Font (14.0f, juce::Font::bold).getStringWidthFloat ("PROGRAM")) + 12;
    const int bandL = program.area.getX() + 7, bandTop = 363 - 24 + 2;
    const auto dark = juce::Colours::black.interpolatedWith (cellColour (1), 0.4f);
    EXPECT_TRUE (near (im.getPixelAt (bandL + 2, bandTop + 10), dark, 6)) << im.getPixelAt (bandL + 2, bandTop + 10).toString();
    EXPECT_TRUE (near (im.getPixelAt (bandL + 2, bandTop - 2), cellColour (1)));
    EXPECT_TRUE (near (im.getPixelAt (bandL + 2, bandTop + 21), cellColour (1)));
    EXPECT_TRUE (near (im.getPixelAt (bandL + bandW + 3, bandTop + 10), cellColour (1)));
    int white = 0;
    for (int x = program.area.getX() + 13; x < bandL + bandW; ++x)
        for (int yy = bandTop; yy < bandTop + 20; ++yy)
            white += im.getPixelAt (x, yy).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (white, 20);
}

TEST_F (TileViewTest, AUsbOutputOnOneSourceFillsOnlyItsTile)
{
    connectWithInputs();
    view->picture = multiview();
    report (auxReport (VideoView::programSource));
    ASSERT_EQ (view->singleSource(), VideoView::programSource);
    const auto list = view->tiles();
    for (const auto& t : list)
        EXPECT_EQ (view->messageOf (t), t.source.kind == 2 ? juce::String()
                                                           : juce::String ("Zet de USB-uitgang op MULTIVIEW om dit vak te zien\n(nu: PROGRAM)"))
            << t.source.toString();

    // The program tile shows the whole picture (its preview quarter top left), the preview
    // tile no picture.
    auto im = render();
    EXPECT_TRUE (near (im.getPixelAt (649 + 2 + 157, 9 + 88), cellColour (0))) << im.getPixelAt (811, 97).toString();
    EXPECT_TRUE (near (im.getPixelAt (649 + 2 + 472, 9 + 88), cellColour (1)));
    EXPECT_TRUE (near (im.getPixelAt (100, 60), juce::Colours::black));

    // On input 2: only that tile; the others name it.
    report (auxReport (2));
    for (const auto& t : list)
        EXPECT_EQ (view->messageOf (t), t.source == (TileSource { 3, 2 }) ? juce::String()
                                                                           : juce::String ("Zet de USB-uitgang op MULTIVIEW om dit vak te zien\n(nu: Zaal)"));
    im = render();
    const auto input2 = list[3].area.reduced (3);
    EXPECT_TRUE (near (im.getPixelAt (input2.getX() + input2.getWidth() / 4, input2.getY() + input2.getHeight() / 4), cellColour (0)));

    // Back on the multiview: the cut again.
    report (auxReport (VideoView::multiviewSource));
    EXPECT_EQ (view->singleSource(), -1);
    for (const auto& t : list)
        EXPECT_EQ (view->messageOf (t), "");
}

TEST_F (TileViewTest, ClicksSendPreviewProgramAndCut)
{
    connectWithInputs();
    view->picture = multiview();
    const auto list = view->tiles();
    const auto codes = [this] {
        juce::StringArray list2;
        for (const auto& r : sent())
            if (r.code == "CPvI" || r.code == "CPgI" || r.code == "DCut")
                list2.add (r.code + " " + juce::String (r.code == "DCut" ? r.payload[0] : u16 (r.payload, 2)));
        return list2;
    };

    click (*view, centreOf (list[4]));   // input 3
    EXPECT_TRUE (waitFor ([&] { return codes().size() == 1; }, 3000));
    EXPECT_EQ (codes(), juce::StringArray { "CPvI 3" });

    // A double click: the first click puts it on preview, the second on program.
    click (*view, centreOf (list[5]));
    click (*view, centreOf (list[5]), 2);
    EXPECT_TRUE (waitFor ([&] { return codes().size() == 3; }, 3000));
    EXPECT_EQ (codes(), (juce::StringArray { "CPvI 3", "CPvI 4", "CPgI 4" }));

    // The preview tile cuts (its left and top edges count, its right edge is the program tile).
    click (*view, { 6.0f, 6.0f });
    EXPECT_TRUE (waitFor ([&] { return codes().size() == 4; }, 3000));
    EXPECT_EQ (codes()[3], "DCut 0");

    // Program tile, the margin, layout 2: nothing.
    click (*view, centreOf (list[1]));
    click (*view, centreOf (list[1]), 2);
    click (*view, { 2.0f, 2.0f });
    view->layout = 2;
    click (*view, centreOf (list[4]));
    juce::Thread::sleep (200);
    EXPECT_EQ (codes().size(), 4);
}

TEST_F (TileViewTest, ADoubleClickedCameraFillsTheViewUntilTheNextClick)
{
    connectWithInputs();
    auto& cams = ctx->netCams;
    cams.setEntry (0, "Voordeur", "rtsp://127.0.0.1:8554/voordeur");
    cams.sources[4] = { 4, 0 };
    setCameraPicture (0, juce::Colours::orange, 320, 240);
    view->layout = 3;
    const auto list = view->tiles();
    ASSERT_EQ (list.size(), 6u);
    EXPECT_EQ (view->labelOf (list[4]), "Voordeur");

    click (*view, centreOf (list[4]));
    EXPECT_EQ (view->zoom, -1);
    click (*view, centreOf (list[4]), 2);
    EXPECT_EQ (view->zoom, 4);
    ASSERT_EQ (view->tiles().size(), 1u);
    const auto im = render();
    EXPECT_TRUE (near (im.getPixelAt (viewW / 2, viewH / 2), juce::Colours::orange));
    EXPECT_TRUE (near (im.getPixelAt (50, viewH / 2), juce::Colours::black));   // 4:3 fitted, bars beside

    // Any click returns, and sends nothing (here on what was input 3's tile).
    click (*view, centreOf (list[3]));
    EXPECT_EQ (view->zoom, -1);
    EXPECT_EQ (view->tiles().size(), 6u);
    juce::Thread::sleep (150);
    EXPECT_TRUE (sent ("CPvI").empty());
}

TEST_F (TileViewTest, CameraTilesShowTheirPictureStatusOrTheMissingAddress)
{
    auto& cams = ctx->netCams;
    cams.mode = 2;   // one large on the left, four on the right
    cams.sources[0] = { 4, 1 };
    cams.sources[1] = { 4, 2 };
    cams.sources[2] = { 4, 3 };
    cams.sources[3] = { 0, 0 };
    cams.sources[4] = { 4, 99 };   // clamped to camera 8
    cams.setEntry (1, "Tuin", "rtsp://127.0.0.1:8554/tuin");
    cams.setEntry (2, "", "    ");
    cams.setEntry (3, "Zolder", "rtsp://127.0.0.1:8554/zolder");
    view->layout = 3;

    svx::zavo::NetCam::ffmpegForTest = fakeCameraFfmpeg (juce::Colours::orange);
    cams.setWanted (1 << 1);
    ASSERT_TRUE (waitFor ([&] { return cams.cams[1].frameCount() >= 1; }, 5000)) << cams.cams[1].getStatus();

    const auto list = view->tiles();
    ASSERT_EQ (list.size(), 5u);
    EXPECT_EQ (view->messageOf (list[0]), "");
    EXPECT_EQ (view->messageOf (list[1]), "Nog geen URL ingesteld (INDELING)");
    EXPECT_EQ (view->messageOf (list[2]), "Uit");
    EXPECT_EQ (view->messageOf (list[4]), "Nog geen URL ingesteld (INDELING)");
    EXPECT_EQ (view->labelOf (list[1]), "Netwerkcamera 3");
    EXPECT_EQ (view->labelOf (list[4]), "Netwerkcamera 8");
    EXPECT_EQ (view->labelOf (list[3]), "");

    const auto im = render();
    const auto big = list[0].area;
    EXPECT_TRUE (near (im.getPixelAt (big.getCentreX(), big.getCentreY()), juce::Colours::orange, 20))
        << im.getPixelAt (big.getCentreX(), big.getCentreY()).toString();
    // Camera tiles carry a thin line border; the empty tile only a faint outline, no label band.
    const auto empty = list[3].area.reduced (3);
    const auto outline = im.getPixelAt (empty.getX(), empty.getCentreY());
    EXPECT_TRUE (near (outline, juce::Colours::black.interpolatedWith (zui::col::line, 0.4f), 3)) << outline.toString();
    EXPECT_TRUE (near (im.getPixelAt (empty.getX() + 10, empty.getBottom() - 10), juce::Colours::black));
    cams.stopAll();
}

TEST_F (TileViewTest, SnapshotOwnLayoutWithCamerasAndTheMultiview)
{
    connectWithInputs();
    auto& cams = ctx->netCams;
    cams.mode = 0;
    cams.sources[0] = { 1, 0 };
    cams.sources[1] = { 2, 0 };
    cams.sources[2] = { 4, 0 };
    cams.sources[3] = { 3, 2 };
    cams.sources[4] = { 4, 1 };
    cams.sources[5] = { 4, 2 };
    cams.setEntry (0, "Voordeur", "rtsp://127.0.0.1:8554/voordeur");
    cams.setEntry (1, "Achtertuin", "rtsp://127.0.0.1:8554/tuin");
    svx::zavo::NetCam::ffmpegForTest = fakeCameraFfmpeg (juce::Colour (0xff3a6ea5));
    cams.setWanted (1);
    ASSERT_TRUE (waitFor ([&] { return cams.cams[0].frameCount() >= 1; }, 5000));
    setCameraPicture (1, juce::Colour (0xff7a9a3a), 640, 480);
    view->layout = 3;
    view->picture = multiview();
    const auto im = saveSnapshot (*view, "ScreensTileViewOwnLayoutWithCameras", viewW, viewH);
    EXPECT_TRUE (near (im.getPixelAt (7, 100), zui::col::green));
    cams.stopAll();
}

// The tiles' pictures are scaled once and kept: made again for a new picture, for tiles a layout
// change moves or adds, and only then; a refresh repaints only the tiles whose picture, tally or
// label changed, and what it paints is what changed.
TEST_F (TileViewTest, KeptPicturesFollowThePictureTheLayoutAndTheTally)
{
    auto* recorder = new RepaintRecorder (*view);
    view->setVisible (true);
    view->setCachedComponentImage (recorder);
    atem().program = 2;
    atem().preview = 3;
    view->picture = multiview();
    view->update();
    auto im = render();
    EXPECT_EQ (view->scaledCount, 6);
    EXPECT_TRUE (near (im.getPixelAt (320, 200), cellColour (0)));

    // Nothing changed: nothing repainted, nothing scaled again, the same pixels.
    recorder->area.clear();
    view->update();
    EXPECT_TRUE (recorder->area.isEmpty());
    EXPECT_EQ (render().getPixelAt (320, 200), im.getPixelAt (320, 200));
    EXPECT_EQ (view->scaledCount, 6);

    // The tally moves from input 2 to input 4: the two tiles are repainted, the border follows,
    // no picture is scaled again.
    const auto list = view->tiles();
    atem().program = 4;
    view->update();
    EXPECT_EQ (recorder->area.getBounds(), list[3].area.getUnion (list[5].area));
    im = render();
    EXPECT_EQ (view->scaledCount, 6);
    EXPECT_TRUE (near (im.getPixelAt (966 + 1, 450), zui::col::red)) << im.getPixelAt (967, 450).toString();
    EXPECT_FALSE (near (im.getPixelAt (327, 450), zui::col::red));

    // A new picture: every tile repainted and scaled again, showing it.
    juce::Image other (juce::Image::RGB, 1920, 1080, true);
    other.clear (other.getBounds(), juce::Colour (0xff10c0a0));
    view->picture = other;
    recorder->area.clear();
    view->update();
    EXPECT_EQ (recorder->area.getBounds(), list[0].area.getUnion (list.back().area));
    im = render();
    EXPECT_EQ (view->scaledCount, 12);
    EXPECT_TRUE (near (im.getPixelAt (320, 200), juce::Colour (0xff10c0a0)));
    EXPECT_TRUE (near (im.getPixelAt (160, 450), juce::Colour (0xff10c0a0)));

    // Eight inputs: the six tiles that keep their place keep their pictures, the four new ones
    // are scaled; the whole picture is scaled once and fills the view.
    view->picture = multiview();
    render();
    EXPECT_EQ (view->scaledCount, 18);
    view->layout = 1;
    recorder->area.clear();
    view->update();
    EXPECT_EQ (recorder->area.getBounds(), view->getLocalBounds());
    im = render();
    EXPECT_EQ (view->scaledCount, 22);
    EXPECT_TRUE (near (im.getPixelAt (160, 640), cellColour (6)));
    view->layout = 2;
    im = render();
    render();
    EXPECT_EQ (view->scaledCount, 23);
    EXPECT_TRUE (near (im.getPixelAt (viewW / 4, viewH / 4), cellColour (0)));

    // In the own layout a camera's new picture repaints and scales its tile alone.
    auto& cams = ctx->netCams;
    cams.mode = 0;
    cams.sources[0] = { 1, 0 };
    cams.sources[1] = { 4, 0 };
    cams.sources[2] = { 4, 1 };
    view->layout = 3;
    setCameraPicture (0, juce::Colour (0xffc08020));
    setCameraPicture (1, juce::Colour (0xff2080c0));
    view->update();
    render();
    const int before = view->scaledCount;
    const auto camTiles = view->tiles();
    setCameraPicture (1, juce::Colour (0xff80c020));
    recorder->area.clear();
    view->update();
    EXPECT_EQ (recorder->area.getBounds(), camTiles[2].area);
    im = render();
    EXPECT_EQ (view->scaledCount, before + 1);
    EXPECT_TRUE (near (im.getPixelAt (camTiles[2].area.getCentreX(), camTiles[2].area.getCentreY()), juce::Colour (0xff80c020)));
}
