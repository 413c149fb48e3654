#include "tests/editors/ui/ArrangeFixture.h"
#include "app/core/Lang.h"
#include "instrument/params/Params.h"
#include "tests/support/FileOpenCounter.h"
#include "tests/support/RepaintScreen.h"
#include "tests/support/TextFitCheck.h"

#include <cstring>

namespace
{
    using ztest::ArrangeTest;

    class ArrangePaintTest : public ArrangeTest
    {
    protected:
        juce::Colour accent() const { return zdaw::look().pal.lime; }

        // The texts one paint of the view draws, as the drawing kit's record has them.
        juce::StringArray drawnTexts()
        {
            juce::StringArray texts;
            for (const auto& note : ztest::drawnTexts (view))
                texts.add (note.text);
            return texts;
        }

        // The first track row's waveform probe: is the column at x filled at y?
        static bool filled (const juce::Image& image, int x, int y)
        {
            return image.getPixelAt (x, y).getBrightness() > 0.55f;
        }
    };

    TEST_F (ArrangePaintTest, EmptyProjectShowsTheBandTheCornerAndThePlayLine)
    {
        engine.position = 40.0; // bar 10: x = 232 + 18 x 10
        const auto image = paintView();
        EXPECT_LE (diff (image.getPixelAt (412, 400), accent()), 2);
        EXPECT_LE (diff (image.getPixelAt (411, 400), accent()), 2); // 2 px wide
        EXPECT_GT (diff (image.getPixelAt (416, 400), accent()), 60);
        // Below the band there is nothing but the background beside the line.
        EXPECT_LE (diff (image.getPixelAt (700, 400), zdaw::look().pal.bg), 1);
        // The play head's triangle tip sits on the band's bottom edge.
        EXPECT_LE (diff (image.getPixelAt (412, 50), accent()), 2);
        EXPECT_GT (diff (image.getPixelAt (402, 44), accent()), 60);

        // A play position left of the timeline is not drawn over the header.
        view.hScroll.setCurrentRangeStart (20.0);
        const auto scrolled = paintView();
        for (int x = 0; x < 232; ++x)
            ASSERT_GT (diff (scrolled.getPixelAt (x, 400), accent()), 30) << x;
    }

    TEST_F (ArrangePaintTest, LoopBandCoversItsBars)
    {
        engine.loop = true;
        engine.loopStart = 2; // x 268
        engine.loopEnd = 6;   // x 340
        const auto on = paintView();
        engine.loop = false;
        const auto off = paintView();
        // Inside the band the ruler is tinted towards the accent; outside it is not.
        EXPECT_GT (diff (on.getPixelAt (295, 40), off.getPixelAt (295, 40)), 8);
        EXPECT_EQ (on.getPixelAt (360, 40), off.getPixelAt (360, 40));
        EXPECT_EQ (on.getPixelAt (262, 40), off.getPixelAt (262, 40));
        // The accent bar along its top edge.
        EXPECT_LE (diff (on.getPixelAt (300, 31), accent()), 3);
    }

    TEST_F (ArrangePaintTest, ClipsSitOnTheirBarsAndTheDropMarkerOnItsTrack)
    {
        auto& kick = add (3, "KICK", 0);
        kick.clips = {clip (4, 2)}; // body x 305 .. 339, y 59 .. 123
        add (0, "SYNTH", 2);
        const auto colour = zdaw::trackColour (0);
        auto image = paintView();
        EXPECT_NEAR (image.getPixelAt (307, 70).getHue(), colour.getHue(), 0.05f);
        EXPECT_GT (image.getPixelAt (307, 70).getBrightness(), 0.5f);
        EXPECT_LT (image.getPixelAt (345, 70).getBrightness(), 0.35f);
        EXPECT_LT (image.getPixelAt (300, 70).getBrightness(), 0.35f);

        // Scrolled by two bars the clip moves left by 36 pixels.
        view.hScroll.setCurrentRangeStart (2.0);
        image = paintView();
        EXPECT_GT (image.getPixelAt (271, 70).getBrightness(), 0.5f);
        view.hScroll.setCurrentRangeStart (0.0);

        // The drop marker: four bars from bar 10 on track 1 (y 128 .. 202), outlined in the accent.
        view.dropBar = 10;
        view.dropTrack = 1;
        image = paintView();
        EXPECT_LE (diff (image.getPixelAt (413, 160), accent()), 3);
        EXPECT_LE (diff (image.getPixelAt (483, 160), accent()), 3);
        EXPECT_GT (diff (image.getPixelAt (413, 100), accent()), 60); // not on track 0
        view.dropBar = -1;
        image = paintView();
        EXPECT_GT (diff (image.getPixelAt (413, 160), accent()), 60);
    }

    TEST_F (ArrangePaintTest, WaveformFollowsFitLoopAndTheSourceTempo)
    {
        // 2 s of file at 120 BPM: the first second loud, the second quiet; the clip lasts 2 bars
        // (4 s). At 100 px a bar the content area runs from x 236 over 192 px in 96 columns of
        // 2 px, each column 1/24 s of the clip at speed 1.
        const auto file = writeWav ("half.wav", 2.0, [] (double t) { return t < 1.0 ? 0.9f : 0.1f; });
        ASSERT_NE (engine.loadSample (file), nullptr);
        auto& audio = add (2, "AUDIO", 0);
        audio.clips = {fileClip (0, 2, file.getFullPathName())};
        view.barWidth = 100.0f;
        auto& c = audio.clips[0];

        struct Case
        {
            const char* what;
            bool fit, loop;
            double srcBpm;
            bool at256, at276, at296, at376;
        };
        const Case cases[]{
            // column 10 (0.42 s), 20 (0.83 s), 30 (1.25 s), 70 (2.9 s)
            {"plain", false, false, 0.0, true, true, false, false},
            {"loop", false, true, 0.0, true, true, false, true}, // 2.9 s repeats from 0.9 s: loud
            {"fit", true, false, 0.0, true, true, true, false},  // half speed: the loud second fills bar 1
            {"source tempo", false, false, 60.0, true, false, false, false}, // double speed: ends at bar 1
            {"source tempo over fit", true, false, 60.0, true, false, false, false},
        };
        for (const auto& k : cases)
        {
            SCOPED_TRACE (k.what);
            c.fit = k.fit;
            c.loop = k.loop;
            c.srcBpm = k.srcBpm;
            const auto image = paintView();
            EXPECT_EQ (filled (image, 256, 88), k.at256);
            EXPECT_EQ (filled (image, 276, 88), k.at276);
            EXPECT_EQ (filled (image, 296, 88), k.at296);
            EXPECT_EQ (filled (image, 376, 88), k.at376);
        }

        // The offset shifts the picture: from 1 s on the file is quiet, so nothing reaches y 88.
        c.fit = c.loop = false;
        c.srcBpm = 0.0;
        c.offset = 1.0;
        EXPECT_FALSE (filled (paintView(), 256, 88));
        // The gain scales it: at 0.2 even the loud part stays below y 88.
        c.offset = 0.0;
        c.gain = 0.2f;
        EXPECT_FALSE (filled (paintView(), 256, 88));
    }

    TEST_F (ArrangePaintTest, MissingFilesAreTriedOffThePaintEveryTwoSeconds)
    {
        const auto file = tempHome.home().getChildFile ("later.wav");
        auto& audio = add (2, "AUDIO", 0);
        audio.clips = {fileClip (0, 4, file.getFullPathName())};
        engine.syncTrack (0);
        view.barWidth = 60.0f;
        double now = 1000.0;
        view.nowMs = [&now] { return now; };

        const auto red = zdaw::look().pal.red;
        const auto hasRed = [&red] (const juce::Image& image)
        {
            for (int x = 236; x < 400; ++x)
                for (int y = 80; y < 120; ++y)
                    if (ArrangeTest::diff (image.getPixelAt (x, y), red) < 40)
                        return true;
            return false;
        };
        EXPECT_TRUE (drawnTexts().contains ("bestand niet gevonden"));
        EXPECT_TRUE (hasRed (paintView()));
        {
            // A paint opens no file: the engine's cache is all it reads.
            ztest::FileOpenCounter opens;
            paintView();
            EXPECT_EQ (opens.count(), 0);
        }

        view.retryMissing(); // the first try finds nothing
        writeWav ("later.wav", 1.0, [] (double) { return 0.8f; });
        now += 1500.0;
        view.retryMissing(); // too soon for another try
        EXPECT_EQ (engine.sampleCache.count (file.getFullPathName()), 0u);
        EXPECT_TRUE (hasRed (paintView()));

        now += 600.0;
        view.retryMissing();
        ASSERT_EQ (engine.sampleCache.count (file.getFullPathName()), 1u);
        ASSERT_EQ (audio.playClips.size(), 1u);
        EXPECT_NE (audio.playClips[0].sample, nullptr); // the track plays it now
        EXPECT_FALSE (drawnTexts().contains ("bestand niet gevonden"));
        EXPECT_FALSE (hasRed (paintView()));
    }

    // The corner counts the tracks and every clip's strip names it by kind: read as strings.
    TEST_F (ArrangePaintTest, TheCornerAndTheClipStripsSayWhatTheyShow)
    {
        auto& synth = add (0, "SYNTH", 0);
        auto notes = noteClip (0, 2);
        notes.notes = { { 0.0, 1.0, 60, 100 }, { 1.0, 1.0, 62, 100 }, { 2.0, 1.0, 64, 100 } };
        synth.clips = { notes };
        auto& drums = add (1, "DRUMS", 1);
        auto pattern = clip (4, 2);
        pattern.slot = 2;
        drums.clips = { pattern };
        auto& audio = add (2, "AUDIO", 2);
        auto loop = fileClip (0, 4, tempHome.home().getChildFile ("break 90.wav").getFullPathName());
        loop.loop = true;
        audio.clips = { loop };

        const auto texts = drawnTexts();
        EXPECT_TRUE (texts.contains ("SPOREN  3")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("NOTEN  3")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("PAT 3")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("break 90  LOOP")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("bestand niet gevonden")) << texts.joinIntoString (" | ");
    }

    TEST_F (ArrangePaintTest, HeaderShowsBadgeButtonsAndKindLabels)
    {
        for (int i = 0; i < 12; ++i)
            add (i % 6, "T" + juce::String (i), i);
        engine.tracks[1]->mute = true;
        const auto image = paintView();
        // The lit M pad of track 1 (row 128) is in palette entry 11; track 0's is not lit.
        const auto yellow = zdaw::look().pal.yellow;
        EXPECT_LT (diff (image.getPixelAt (20, 128 + 40), yellow), 60);
        EXPECT_GT (diff (image.getPixelAt (20, 54 + 40), yellow), 60);
    }

    TEST_F (ArrangePaintTest, VideoClipsShowFramesOnceTheCacheHasThem)
    {
        // A reader whose frames are plain blue, 60 s long; one that cannot open anything.
        struct Blue : zdaw::ThumbReader
        {
            bool open (const juce::File&) override { return true; }
            double duration() const override { return 60.0; }
            juce::Image frameAt (double, int) override
            {
                juce::Image frame (juce::Image::ARGB, 160, 90, true);
                frame.clear (frame.getBounds(), juce::Colours::blue);
                return frame;
            }
        };
        struct Broken : zdaw::ThumbReader
        {
            bool open (const juce::File&) override { return false; }
            double duration() const override { return 0.0; }
            juce::Image frameAt (double, int) override { return {}; }
        };
        auto& video = add (5, "VIDEO", 0);
        video.clips = {fileClip (0, 8, "/films/a.mp4")};
        const auto isBlue = [] (juce::Colour c)
        { return c.getBlue() > 200 && c.getRed() < 40 && c.getGreen() < 40; };

        view.thumbs = std::make_shared<zdaw::ThumbCache> ([] { return std::make_unique<Blue>(); });
        paintView();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return view.thumbs->get ("/films/a.mp4")->ready.load(); }));
        EXPECT_TRUE (isBlue (paintView().getPixelAt (260, 100)));

        view.thumbs = std::make_shared<zdaw::ThumbCache> ([] { return std::make_unique<Broken>(); });
        paintView();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return view.thumbs->get ("/films/a.mp4")->ready.load(); }));
        EXPECT_FALSE (isBlue (paintView().getPixelAt (260, 100)));
        view.thumbs.reset();
    }
} // namespace

namespace
{
    class ArrangePictureTest : public ztest::ArrangeTest
    {
    protected:
        // A whole paint over the background of a new view on the same engine, shown as the view
        // is (size, scale, scroll, selection, lanes), which has no kept pictures.
        juce::Image freshPaint (juce::Colour background, const juce::Image* under = nullptr, juce::Point<int> at = {})
        {
            zdaw::ArrangeView fresh (engine);
            fresh.setSize (view.getWidth(), view.getHeight());
            fresh.barWidth = view.barWidth;
            fresh.updateScroll();
            fresh.hScroll.setCurrentRangeStart (view.hScroll.getCurrentRangeStart());
            fresh.vScroll.setCurrentRangeStart (view.vScroll.getCurrentRangeStart());
            fresh.selectedClip = view.selectedClip;
            fresh.selection = view.selection;
            fresh.laneChoice = view.laneChoice;
            juce::Image image (juce::Image::ARGB, fresh.getWidth(), fresh.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (background);
            if (under != nullptr)
                g.drawImageAt (*under, -at.x, -at.y);
            fresh.paintEntireComponent (g, true);
            return image;
        }

        static bool sameBits (const juce::Image& a, const juce::Image& b)
        {
            if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
                return false;
            const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < a.getHeight(); ++y)
                if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                    return false;
            return true;
        }

        // The view's paint, once it has settled, against the paint of a new view on the same
        // engine, which has no kept pictures: equal, pixel for pixel. A zoom's frames are
        // stretched pictures until the tiles at the new scale are painted, a few a refresh.
        bool sameAsFreshPaint()
        {
            auto kept = paintView();
            for (int frame = 0; frame < 200 && ! view.pictureSettled(); ++frame)
            {
                view.refresh();
                kept = paintView();
            }
            const auto image = freshPaint (zdaw::look().pal.bg);
            const juce::Image::BitmapData a (kept, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (image, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < kept.getHeight(); ++y)
                if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y),
                                 (size_t) (kept.getWidth() * a.pixelStride)) != 0)
                    return false;
            return true;
        }
    };

    TEST_F (ArrangePictureTest, KeptRowPicturesFollowEveryChangeTheyShow)
    {
        auto& synth = add (0, "SYNTH", 1);
        auto& drums = add (1, "DRUMS", 2);
        auto& audio = add (2, "AUDIO", 3);
        auto& kick = add (3, "KICK", 4);
        synth.clips = {clip (0, 4), noteClip (4, 4)};
        synth.clips[1].notes = {{0.0, 1.0, 60, 100}, {2.0, 1.0, 64, 90}};
        drums.clips = {clip (0, 8)};
        const auto file = writeWav ("loop.wav", 2.0, [] (double t) { return t < 1.0 ? 0.9f : 0.2f; });
        engine.loadSample (file);
        audio.clips = {fileClip (0, 4, file.getFullPathName())};
        kick.clips = {noteClip (2, 2)};
        view.barWidth = 40.0f;
        ASSERT_TRUE (sameAsFreshPaint());

        const std::pair<const char*, std::function<void()>> changes[]{
            {"note pitch", [&] { synth.clips[1].notes[0].pitch = 72; }},
            {"live drum pattern",
             [&]
             {
                 auto pattern = drums.instrument->slots.getLivePattern();
                 pattern.rows[0] ^= 0x5555;
                 drums.instrument->slots.setLivePattern (pattern);
             }},
            {"live synth step",
             [&]
             {
                 auto* gate = synth.instrument->apvts.getParameter (zavo::stepId (3, "gate"));
                 gate->setValueNotifyingHost (gate->getValue() > 0.5f ? 0.0f : 1.0f);
             }},
            {"track name", [&] { kick.name = "BOEM"; }},
            {"mute", [&] { drums.mute = true; }},
            {"volume", [&] { synth.vol = 0.3f; }},
            {"clip gain", [&] { audio.clips[0].gain = 0.4f; }},
            {"transport plays in a clip",
             [&]
             {
                 engine.position = 4.0;
                 engine.playing = true;
             }},
            {"the play line crosses into the next bar", [&] { engine.position = 9.0; }},
            {"tempo", [&] { engine.bpm = 90.0; }},
            {"lane with points",
             [&]
             {
                 synth.showLane = true;
                 auto& lanes = synth.instrument->song.lanes;
                 lanes.resize (1);
                 lanes[0].param = "cutoff";
                 lanes[0].points = {{0.0, 0.2f}, {16.0, 0.9f}};
             }},
            {"lane point moved", [&] { synth.instrument->song.lanes[0].points[1].value = 0.1f; }},
            {"selected clip",
             [&]
             {
                 engine.liveTrack = 0;
                 view.selectedClip = 1;
             }},
            {"group selection",
             [&] {
                 view.selection = {{2, 0}, {3, 0}};
             }},
            {"theme", [&] { useTheme (1); }},
            {"clip moved", [&] { kick.clips[0].start = 5; }},
        };
        for (const auto& [what, change] : changes)
        {
            change();
            EXPECT_TRUE (sameAsFreshPaint()) << what;
        }
    }

    // A scroll moves the kept tiles by whole pixels and paints only those it brings in: every
    // stop of a scroll and a zoom, back and forth, over tiles kept, let go and never painted,
    // shows what a view without kept pictures paints; and a change to a clip whose tiles are
    // kept out of view shows when the view comes back to it.
    TEST_F (ArrangePictureTest, ScrolledAndZoomedTilesMatchAFreshPaint)
    {
        engine.bars = 400;
        auto& synth = add (0, "SYNTH", 1);
        auto& drums = add (1, "DRUMS", 2);
        auto& audio = add (2, "AUDIO", 3);
        auto& kick = add (3, "KICK", 4);
        const auto file = writeWav ("loop.wav", 2.0, [] (double t) { return t < 1.0 ? 0.9f : 0.2f; });
        engine.loadSample (file);
        for (int bar = 0; bar < 400; bar += 6)
        {
            synth.clips.push_back (noteClip (bar, 3));
            synth.clips.back().notes = {{0.0, 1.0, 60 + bar % 12, 100}, {2.5, 3.0, 64, 90}};
            drums.clips.push_back (clip (bar + 1, 5));
            audio.clips.push_back (fileClip (bar, 4, file.getFullPathName()));
            audio.clips.back().fadeIn = 1.0;
            kick.clips.push_back (noteClip (bar + 2, 2));
        }
        synth.showLane = true;
        auto& lanes = synth.instrument->song.lanes;
        lanes.resize (1);
        lanes[0].param = "cutoff";
        lanes[0].points = {{0.0, 0.2f}, {40.0, 0.9f}, {300.0, 0.1f}, {900.0, 0.7f}};
        engine.position = 22.0;
        engine.playing = true;
        view.barWidth = 17.3f;
        ASSERT_TRUE (sameAsFreshPaint());

        const double stops[]{0.37, 1.5, 2.9, 17.25, 16.8, 40.0, 200.33, 3.1, 0.0, 55.55, 54.9};
        for (const double bar : stops)
        {
            view.hScroll.setCurrentRangeStart (bar);
            EXPECT_TRUE (sameAsFreshPaint()) << "scrolled to bar " << bar;
        }
        for (const float width : {4.0f, 9.7f, 31.0f, 120.0f, 17.3f})
        {
            view.barWidth = width;
            view.hScroll.setCurrentRangeStart (12.4);
            EXPECT_TRUE (sameAsFreshPaint()) << "zoomed to " << width;
            view.hScroll.setCurrentRangeStart (13.0);
            EXPECT_TRUE (sameAsFreshPaint()) << "zoomed to " << width << ", scrolled";
        }

        // Away from the start (its tiles kept), a change there, and back.
        view.barWidth = 17.3f;
        view.hScroll.setCurrentRangeStart (0.0);
        ASSERT_TRUE (sameAsFreshPaint());
        view.hScroll.setCurrentRangeStart (30.0);
        ASSERT_TRUE (sameAsFreshPaint());
        const std::pair<const char*, std::function<void()>> changes[]{
            {"note pitch", [&] { synth.clips[0].notes[0].pitch = 80; }},
            {"clip gain", [&] { audio.clips[0].gain = 0.3f; }},
            {"clip moved", [&] { kick.clips[0].start = 3; }},
            {"the first clips play", [&] { engine.position = 1.0; }},
        };
        for (const auto& [what, change] : changes)
        {
            view.hScroll.setCurrentRangeStart (30.0);
            paintView();
            change();
            view.hScroll.setCurrentRangeStart (0.0);
            EXPECT_TRUE (sameAsFreshPaint()) << what << ", out of view";
        }

        // Scrolled down, rows move by whole pixels too.
        for (int i = 0; i < 12; ++i)
            add (0, "MEER " + juce::String (i), i % 8);
        view.updateScroll();
        view.vScroll.setCurrentRangeStart (100.0);
        EXPECT_TRUE (sameAsFreshPaint()) << "scrolled down";
    }

    // The rows are put together into one picture that a frame draws whole: every change of what
    // it holds (a clip moved, a track's colour, a lane opened or closed, a scroll, a zoom, a
    // change while a zoom settles) shows as a fresh paint does. A zoom first shows the picture
    // it had stretched to the new scale and paints the tiles again a few a frame; it settles
    // within as many frames as that takes.
    TEST_F (ArrangePictureTest, TheComposedRowsFollowChangesScrollsAndZooms)
    {
        view.setSize (1600, 900);
        engine.bars = 300;
        for (int t = 0; t < 14; ++t)
        {
            auto& track = add (t % 4 == 3 ? 3 : t % 2, "SPOOR " + juce::String (t), t % 8);
            for (int bar = t % 3; bar < 300; bar += 5)
            {
                track.clips.push_back (noteClip (bar, 3));
                track.clips.back().notes = {{0.0, 1.0, 60 + bar % 12, 100}, {2.5, 3.0, 64, 90}};
            }
        }
        auto& synth = *engine.tracks[0];
        auto& lanes = synth.instrument->song.lanes;
        lanes.resize (1);
        lanes[0].param = "cutoff";
        lanes[0].points = {{0.0, 0.2f}, {40.0, 0.9f}, {300.0, 0.1f}};
        engine.position = 22.0;
        engine.playing = true;
        view.barWidth = 18.0f;
        ASSERT_TRUE (sameAsFreshPaint());

        const juce::MouseWheelDetails in{0.0f, 1.0f, false, false, false};
        const juce::MouseWheelDetails out{0.0f, -1.0f, false, false, false};
        const auto wheel = [&] (const juce::MouseWheelDetails& details, int steps, float x)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {x, 300.0f},
                                      juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &view, &view, now, {x, 300.0f}, now, 1, false);
            for (int k = 0; k < steps; ++k)
            {
                view.mouseWheelMove (e, details);
                paintView();
            }
        };
        const std::pair<const char*, std::function<void()>> changes[]{
            {"clip moved", [&] { engine.tracks[2]->clips[1].start += 1; }},
            {"track colour", [&] { engine.tracks[1]->colour = 6; }},
            {"lane opened", [&] { synth.showLane = true; }},
            {"lane point moved", [&] { lanes[0].points[1].value = 0.4f; }},
            {"scrolled by a few pixels", [&] { view.hScroll.setCurrentRangeStart (0.4); }},
            {"scrolled back", [&] { view.hScroll.setCurrentRangeStart (0.1); }},
            {"scrolled past the view", [&] { view.hScroll.setCurrentRangeStart (150.0); }},
            {"lane closed", [&] { synth.showLane = false; }},
            {"zoomed in", [&] { wheel (in, 3, 700.0f); }},
            {"zoomed out past the start", [&] { wheel (out, 7, 300.0f); }},
            {"zoomed out to the whole song", [&] { wheel (out, 12, 900.0f); }},
            {"zoomed in, a clip moved and scrolled while it settles",
             [&]
             {
                 wheel (in, 4, 1200.0f);
                 engine.tracks[5]->clips[3].start += 2;
                 view.hScroll.setCurrentRangeStart (view.hScroll.getCurrentRangeStart() + 1.7);
                 paintView();
             }},
            {"scrolled down", [&] { view.vScroll.setCurrentRangeStart (90.0); }},
            {"resized while a zoom settles",
             [&]
             {
                 wheel (out, 1, 700.0f);
                 view.setSize (1400, 820);
             }},
        };
        for (const auto& [what, change] : changes)
        {
            change();
            EXPECT_TRUE (sameAsFreshPaint()) << what;
        }

        // One wheel step: the first frame is the stretched picture, and the frames until the
        // tiles in view are painted again at the new scale, a few each, then it has settled.
        view.setSize (1600, 900);
        view.hScroll.setCurrentRangeStart (10.0);
        ASSERT_TRUE (sameAsFreshPaint());
        wheel (in, 1, 800.0f);
        EXPECT_FALSE (view.pictureSettled());
        const int rows = (900 - zdaw::ArrangeView::rulerHeight) / zdaw::ArrangeView::rowHeight + 2;
        const int tiles = rows * ((1600 - zdaw::ArrangeView::headerWidth) / 256 + 2);
        int frames = 1;
        while (! view.pictureSettled() && frames < 200)
        {
            view.refresh();
            paintView();
            ++frames;
        }
        EXPECT_LE (frames, tiles / 4 + 2);
        EXPECT_TRUE (sameAsFreshPaint());
    }

    // At rest each row keeps an overview of the whole song at the smallest scale, and keeps it
    // up to date; a zoom out shows it where the picture it stretches did not reach. Zoomed
    // straight out to that scale, the first frame there is what a fresh paint shows, also after
    // a clip out of view was moved.
    TEST_F (ArrangePictureTest, AZoomOutShowsTheOverviewKeptAtRest)
    {
        engine.bars = 200;
        auto& synth = add (0, "SYNTH", 1);
        auto& drums = add (1, "DRUMS", 2);
        auto& kick = add (3, "KICK", 4);
        for (int bar = 0; bar < 200; bar += 6)
        {
            synth.clips.push_back (noteClip (bar, 3));
            synth.clips.back().notes = {{0.0, 1.0, 60 + bar % 12, 100}};
            drums.clips.push_back (clip (bar + 1, 4));
            kick.clips.push_back (noteClip (bar + 2, 2));
        }
        const auto firstFrameAtTheSmallestScale = [&]
        {
            view.barWidth = 20.0f;
            for (int frame = 0; frame < 60; ++frame) // 1 s at rest
            {
                view.refresh();
                paintView();
            }
            EXPECT_TRUE (view.pictureSettled());
            view.barWidth = zdaw::ArrangeView::minBarWidth;
            const auto stretched = paintView();
            EXPECT_FALSE (view.pictureSettled());
            return stretched;
        };
        // Beyond what the picture at 20 px a bar showed (48 bars, 194 px at the new scale).
        const auto sameBeyondTheOldView = [&] (const juce::Image& stretched)
        {
            zdaw::ArrangeView fresh (engine);
            fresh.setSize (view.getWidth(), view.getHeight());
            fresh.barWidth = zdaw::ArrangeView::minBarWidth;
            fresh.updateScroll();
            juce::Image image (juce::Image::ARGB, fresh.getWidth(), fresh.getHeight(), true);
            {
                juce::Graphics g (image);
                g.fillAll (zdaw::look().pal.bg);
                fresh.paintEntireComponent (g, true);
            }
            const int left = zdaw::ArrangeView::headerWidth + 200;
            for (int y = zdaw::ArrangeView::rulerHeight; y < zdaw::ArrangeView::rulerHeight + 3 * 74; ++y)
                for (int x = left; x < view.getWidth() - zdaw::ArrangeView::barThickness; ++x)
                    if (stretched.getPixelAt (x, y) != image.getPixelAt (x, y))
                        return false;
            return true;
        };
        EXPECT_TRUE (sameBeyondTheOldView (firstFrameAtTheSmallestScale()));
        EXPECT_TRUE (sameAsFreshPaint());

        kick.clips[20].start += 1;           // bar 122 to 123, out of view at 20 px a bar
        drums.clips[25].len = 2;             // bar 151
        synth.clips[30].notes[0].pitch = 40; // bar 180
        EXPECT_TRUE (sameBeyondTheOldView (firstFrameAtTheSmallestScale()));
        EXPECT_TRUE (sameAsFreshPaint());
    }

    // The window paints only what the view asks for: each frame the interface timer's refresh
    // and a paint of the areas it asked to repaint. Frame by frame, after every change the view
    // shows (an edit, a mute, a meter, the play line, a clip starting to play, the band, a lane,
    // a scroll by code, the theme, the language, a zoom until it settles), that screen holds
    // what a fresh view paints whole, to within the steps where a repaint's edge cuts through
    // anti-aliased drawing; and a frame repaints no more than the part that changed.
    TEST_F (ArrangePictureTest, TheScreenPaintedWhereTheRefreshAsksHoldsAFreshPaint)
    {
        const int savedLang = zdaw::uiLang();
        engine.bars = 120;
        auto& synth = add (0, "SYNTH", 1);
        auto& drums = add (1, "DRUMS", 2);
        auto& audio = add (2, "AUDIO", 3);
        auto& kick = add (3, "KICK", 4);
        const auto file = writeWav ("loop.wav", 2.0, [] (double t) { return t < 1.0 ? 0.9f : 0.2f; });
        engine.loadSample (file);
        for (int bar = 0; bar < 120; bar += 4)
        {
            synth.clips.push_back (noteClip (bar, 4));
            synth.clips.back().notes = {{0.0, 1.0, 60 + bar % 12, 100}, {2.5, 3.0, 64, 90}};
            drums.clips.push_back (clip (bar, 4));
            audio.clips.push_back (fileClip (bar, 4, file.getFullPathName()));
            kick.clips.push_back (noteClip (bar, 4));
            kick.clips.back().notes = {{0.0, 0.25, 36, 100}, {1.0, 0.25, 36, 100}};
        }
        for (int i = 0; i < 8; ++i)
            add (i % 2, "MEER " + juce::String (i), i);
        synth.showLane = true;
        auto& lanes = synth.instrument->song.lanes;
        lanes.resize (1);
        lanes[0].param = "cutoff";
        lanes[0].points = {{0.0, 0.2f}, {40.0, 0.9f}, {300.0, 0.1f}};
        engine.position = 2.0;
        engine.playing = true;
        view.barWidth = 18.0f;
        view.updateScroll();

        ztest::RepaintScreen screen (view);
        const auto bounds = view.getLocalBounds();
        // One frame: the share of the view it repainted.
        const auto frame = [&]
        {
            view.refresh();
            return screen.update (bounds);
        };
        const auto settle = [&]
        {
            for (int k = 0; k < 200 && ! view.pictureSettled(); ++k)
                frame();
        };
        frame();
        settle();
        ASSERT_EQ (screen.against (freshPaint (juce::Colours::black)), "");

        const juce::MouseWheelDetails in{0.0f, 1.0f, false, false, false};
        const auto wheel = [&] (float x)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {x, 300.0f},
                                      juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &view, &view, now, {x, 300.0f}, now, 1, false);
            view.mouseWheelMove (e, in);
        };

        struct Case
        {
            const char* what;
            std::function<void()> change;
            double most; // the largest share of the view the first frame may repaint
        };
        const Case cases[]{
            {"nothing changed", [] {}, 0.0},
            {"a meter", [&] { drums.meterL = 0.8f; }, 0.002},
            {"a meter within its lit segment", [&] { drums.meterL = 0.81f; }, 0.0},
            {"the play line moves", [&] { engine.position = 2.4; }, 0.12},
            {"a clip starts to play", [&] { engine.position = 16.2; }, 0.5},
            {"transport stopped", [&] { engine.playing = false; }, 0.8},
            {"note pitch", [&] { synth.clips[1].notes[0].pitch = 40; }, 0.1},
            {"mute", [&] { kick.mute = true; }, 0.05},
            {"track renamed", [&] { audio.name = "ANDERS"; }, 0.05},
            {"volume", [&] { drums.vol = 0.2f; }, 0.05},
            {"clip moved", [&] { kick.clips[2].start = 9; }, 0.2},
            {"selected clip",
             [&]
             {
                 engine.liveTrack = 3;
                 view.selectedClip = 1;
             },
             0.4},
            {"loop range",
             [&]
             {
                 engine.loop = true;
                 engine.loopStart = 2;
                 engine.loopEnd = 6;
             },
             0.1},
            {"a section", [&] { engine.sections.push_back ({"DROP", 4, 8, 2, 0.0, 0.0}); }, 0.1},
            {"lane title", [&] { lanes[0].param = "resonance"; }, 0.1},
            {"lane point moved", [&] { lanes[0].points[1].value = 0.4f; }, 0.2},
            {"lane opened", [&] { drums.showLane = true; }, 1.0},
            {"scrolled by code", [&] { view.hScroll.setCurrentRangeStart (0.7, juce::dontSendNotification); }, 1.0},
            {"scrolled down", [&] { view.vScroll.setCurrentRangeStart (60.0, juce::dontSendNotification); }, 1.0},
            {"theme", [&] { useTheme (1); }, 1.0},
            {"language", [&] { zdaw::uiLang() = 1; }, 1.0},
            {"zoomed in", [&] { wheel (600.0f); }, 1.0},
            {"zoomed in twice, scrolled while it settles",
             [&]
             {
                 wheel (500.0f);
                 frame();
                 wheel (500.0f);
                 frame();
                 view.hScroll.setCurrentRangeStart (3.0, juce::dontSendNotification);
             },
             1.0},
        };
        for (const auto& c : cases)
        {
            c.change();
            EXPECT_LE (frame(), c.most) << c.what;
            settle();
            EXPECT_EQ (screen.against (freshPaint (juce::Colours::black)), "") << c.what;
        }

        // A paint between two refreshes (the whole view, as a scroll bar or an edit asks for)
        // shows the play line and the meters as they are then: the next refresh takes back what
        // it drew where they have moved on.
        engine.playing = true;
        engine.position = 30.0;
        frame();
        engine.position = 50.0;
        drums.meterR = 0.9f;
        view.repaint();
        screen.update (bounds);
        engine.position = 80.0;
        drums.meterR = 0.0f;
        frame();
        EXPECT_EQ (screen.against (freshPaint (juce::Colours::black)), "") << "a paint between two refreshes";

        // A whole paint asked for after a refresh (by an edit or a scroll) shows what changed
        // since that refresh.
        const std::pair<const char*, std::function<void()>> afterRefresh[]{
            {"an edit", [&] { kick.clips[3].start = 13; }},
            {"a scroll", [&] { view.hScroll.setCurrentRangeStart (1.3, juce::dontSendNotification); }},
        };
        for (const auto& [what, change] : afterRefresh)
        {
            view.refresh();
            change();
            view.repaint();
            screen.update (bounds);
            EXPECT_EQ (screen.against (freshPaint (juce::Colours::black)), "") << "a whole paint after " << what;
        }

        // A scroll repaints all but the headers itself, the play line's glow over them too.
        const juce::MouseWheelDetails left{0.0f, -0.2f, false, false, false};
        const std::pair<const char*, std::function<void()>> scrolls[]{
            {"the scroll bar",
             [&]
             {
                 view.hScroll.setCurrentRangeStart (2.6);
                 view.hScroll.handleUpdateNowIfNeeded();
             }},
            {"the wheel with shift",
             [&]
             {
                 const auto now = juce::Time::getCurrentTime();
                 view.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                                        {600.0f, 300.0f},
                                                        juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 1.0f,
                                                        0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, {600.0f, 300.0f},
                                                        now, 1, false),
                                      left);
             }},
        };
        engine.position = 4.0 * view.firstBar() + 4.0; // the glow reaches over the headers
        frame();
        for (const auto& [what, change] : scrolls)
        {
            change();
            screen.update (bounds);
            EXPECT_EQ (screen.against (freshPaint (juce::Colours::black)), "") << "scrolled with " << what;
        }

        // A clip dragged: each move asks for what it changed itself.
        const auto mouse = [&] (juce::Point<float> at, juce::Point<float> down, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &view, &view, now, down, now, 1, dragged);
        };
        const juce::Point<float> grab (view.xOfBar (16.5), (float) view.rowTop (3) + 40.0f);
        view.mouseDown (mouse (grab, grab, false));
        frame();
        for (const float dx : {30.0f, 90.0f, -40.0f})
        {
            view.mouseDrag (mouse (grab.translated (dx, 0.0f), grab, true));
            screen.update (bounds);
            EXPECT_EQ (screen.against (freshPaint (juce::Colours::black)), "") << "a clip dragged by " << dx;
        }
        view.mouseUp (mouse (grab.translated (-40.0f, 0.0f), grab, true));
        zdaw::uiLang() = savedLang;
    }

    // Over its host's picture the view is opaque and puts its rows over the picture itself: the
    // screen, painted only where the view asks, and a whole paint over anything hold what the
    // view see-through shows over the same picture (the whole paint to the bit), after changes
    // of the rows, scrolls, zooms, the look and the picture.
    TEST_F (ArrangePictureTest, OverItsHostsPictureTheViewShowsWhatItShowsSeeThroughOverIt)
    {
        engine.bars = 120;
        auto& synth = add (0, "SYNTH", 1);
        auto& drums = add (1, "DRUMS", 2);
        auto& audio = add (2, "AUDIO", 3);
        const auto file = writeWav ("loop.wav", 2.0, [] (double t) { return t < 1.0 ? 0.9f : 0.2f; });
        engine.loadSample (file);
        for (int bar = 0; bar < 120; bar += 4)
        {
            synth.clips.push_back (noteClip (bar, 4));
            synth.clips.back().notes = {{0.0, 1.0, 60 + bar % 12, 100}, {2.5, 3.0, 64, 90}};
            drums.clips.push_back (clip (bar + 1, 2));
            audio.clips.push_back (fileClip (bar, 3, file.getFullPathName()));
        }
        for (int i = 0; i < 6; ++i)
            add (i % 2, "MEER " + juce::String (i), i);
        auto& lanes = synth.instrument->song.lanes;
        lanes.resize (1);
        lanes[0].param = "cutoff";
        lanes[0].points = {{0.0, 0.2f}, {40.0, 0.9f}, {120.0, 0.1f}};
        engine.position = 6.0;
        engine.playing = true;
        drums.meterL = 0.7f;
        view.barWidth = 18.0f;
        view.updateScroll();

        // The host's picture, larger than the view, of random pixels: a pixel taken from any
        // other place than the one under it shows.
        const auto noise = [] (int seed)
        {
            juce::Image picture (juce::Image::RGB, 1300, 800, false);
            juce::Random random (seed);
            const juce::Image::BitmapData d (picture, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth() * 3; ++x)
                    d.getLinePointer (y)[x] = (juce::uint8) random.nextInt (256);
            return picture;
        };
        zdaw::ArrangeView::Underlay host{noise (1), {40, 30}, 1};
        int asked = 0;
        view.setUnderlay ([&]
        {
            ++asked;
            return host;
        });
        EXPECT_TRUE (view.isOpaque());

        ztest::RepaintScreen screen (view);
        const auto bounds = view.getLocalBounds();
        const auto frame = [&]
        {
            view.refresh();
            screen.update (bounds);
            for (int k = 0; k < 200 && ! view.pictureSettled(); ++k)
            {
                view.refresh();
                screen.update (bounds);
            }
        };
        const auto holds = [&] (const char* what)
        {
            const auto expected = freshPaint (juce::Colours::black, &host.picture, host.origin);
            EXPECT_EQ (screen.against (expected), "") << what << ": the screen";
            juce::Image whole (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
            {
                juce::Graphics g (whole);
                g.fillAll (juce::Colours::magenta);
                view.paintEntireComponent (g, true);
            }
            EXPECT_TRUE (sameBits (whole, expected)) << what << ": a whole paint";
        };
        frame();
        holds ("the first paint");
        EXPECT_GT (asked, 0);

        const auto wheel = [&] (float dy, juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            view.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {600.0f, 300.0f},
                                                   mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now,
                                                   {600.0f, 300.0f}, now, 1, false),
                                 {0.0f, dy, false, false, false});
        };
        const std::pair<const char*, std::function<void()>> changes[]{
            {"the play line and a meter moved",
             [&]
             {
                 engine.position = 7.5;
                 drums.meterL = 0.2f;
             }},
            {"scrolled with the scroll bar",
             [&]
             {
                 view.hScroll.setCurrentRangeStart (2.6);
                 view.hScroll.handleUpdateNowIfNeeded();
             }},
            {"scrolled with the wheel", [&] { wheel (-0.2f, juce::ModifierKeys::shiftModifier); }},
            {"a clip moved", [&] { drums.clips[2].start += 1; }},
            {"a clip moved, first painted by a paint of another area",
             [&]
             {
                 audio.clips[3].start += 1;
                 view.repaint (0, 0, 40, 40);
                 screen.update (bounds);
             }},
            {"zoomed in a step", [&] { wheel (1.0f, juce::ModifierKeys::ctrlModifier); }},
            {"zoomed out two steps", [&] { wheel (-1.0f, juce::ModifierKeys::ctrlModifier); wheel (-1.0f, juce::ModifierKeys::ctrlModifier); }},
            {"lanes opened",
             [&]
             {
                 synth.showLane = true;
                 drums.showLane = true;
             }},
            {"scrolled down", [&] { view.vScroll.setCurrentRangeStart (60.0, juce::dontSendNotification); }},
            {"another theme", [&] { useTheme (1); }},
            {"another picture",
             [&]
             {
                 host = {noise (2), host.origin, 2};
                 view.repaint();
             }},
            {"the picture painted again in place",
             [&]
             {
                 juce::Graphics g (host.picture);
                 g.fillCheckerBoard (host.picture.getBounds().toFloat(), 7.0f, 5.0f, juce::Colours::orange,
                                     juce::Colours::teal);
                 host.key = 3;
                 view.repaint();
             }},
            {"placed elsewhere in the host",
             [&]
             {
                 host.origin = {9, 61};
                 view.repaint();
             }},
            {"resized", [&] { view.setSize (1150, 660); }},
        };
        for (const auto& [what, change] : changes)
        {
            change();
            frame();
            holds (what);
        }

        // Where the host's picture does not lie under all of the view, the theme's background
        // does; without a host the view is see-through again.
        host.origin = {400, 400};
        view.repaint();
        EXPECT_TRUE (sameBits (paintView(), freshPaint (zdaw::look().pal.bg))) << "a picture too small";
        view.setUnderlay (nullptr);
        EXPECT_FALSE (view.isOpaque());
        EXPECT_TRUE (sameBits (paintView(), freshPaint (zdaw::look().pal.bg))) << "no host";
    }

    // The frames of a zoom, stretched pictures until the tiles at the new scale are painted
    // again, are the same opaque over the host's picture as see-through over it: a twin view
    // on the same engine without a host, given the same steps, shows them over the picture.
    TEST_F (ArrangePictureTest, AZoomsFramesOverTheHostsPictureAreThoseSeeThroughOverIt)
    {
        engine.bars = 200;
        for (int t = 0; t < 9; ++t)
        {
            auto& track = add (t % 2, "SPOOR " + juce::String (t), t);
            for (int bar = t % 3; bar < 200; bar += 4)
            {
                track.clips.push_back (noteClip (bar, 3));
                track.clips.back().notes = {{0.0, 1.0, 60 + bar % 12, 100}};
            }
        }
        engine.position = 30.0;
        engine.playing = true;
        juce::Image picture (juce::Image::RGB, 1400, 900, false);
        {
            juce::Graphics g (picture);
            g.fillCheckerBoard (picture.getBounds().toFloat(), 5.0f, 3.0f, juce::Colours::orange, juce::Colours::teal);
        }
        const zdaw::ArrangeView::Underlay host{picture, {70, 50}, 1};
        view.setUnderlay ([&] { return host; });
        zdaw::ArrangeView twin (engine);
        twin.setSize (view.getWidth(), view.getHeight());
        for (auto* v : {&view, &twin})
        {
            v->barWidth = 18.0f;
            v->updateScroll();
            v->hScroll.setCurrentRangeStart (10.0);
        }
        const auto paint = [&] (zdaw::ArrangeView& v, bool over)
        {
            juce::Image image (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::magenta);
            if (over)
                g.drawImageAt (picture, -host.origin.x, -host.origin.y);
            v.paintEntireComponent (g, true);
            return image;
        };
        const auto both = [&] (const std::function<void (zdaw::ArrangeView&)>& step)
        {
            step (view);
            step (twin);
            view.refresh();
            twin.refresh();
            return sameBits (paint (view, false), paint (twin, true));
        };
        const auto wheel = [] (float dy, float x)
        {
            return [dy, x] (zdaw::ArrangeView& v)
            {
                const auto now = juce::Time::getCurrentTime();
                v.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, 300.0f},
                                                    juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 1.0f, 0.0f,
                                                    0.0f, 0.0f, 0.0f, &v, &v, now, {x, 300.0f}, now, 1, false),
                                  {0.0f, dy, false, false, false});
            };
        };
        ASSERT_TRUE (both ([] (zdaw::ArrangeView&) {}));
        const std::pair<const char*, std::function<void (zdaw::ArrangeView&)>> steps[]{
            {"zoomed in", wheel (1.0f, 600.0f)},
            {"zoomed in again", wheel (1.0f, 900.0f)},
            {"scrolled while it settles", [] (zdaw::ArrangeView& v) { v.hScroll.setCurrentRangeStart (12.5); }},
            {"zoomed out", wheel (-1.0f, 400.0f)},
            {"zoomed out past what the picture held", wheel (-1.0f, 300.0f)},
            {"zoomed out further", wheel (-1.0f, 300.0f)},
        };
        for (const auto& [what, step] : steps)
        {
            EXPECT_TRUE (both (step)) << what;
            EXPECT_FALSE (view.pictureSettled()) << what;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE (both ([] (zdaw::ArrangeView&) {})) << what << ", a frame after it";
        }
        for (int k = 0; k < 200 && ! view.pictureSettled(); ++k)
            ASSERT_TRUE (both ([] (zdaw::ArrangeView&) {})) << "settling, frame " << k;
        EXPECT_TRUE (twin.pictureSettled());
    }
} // namespace
