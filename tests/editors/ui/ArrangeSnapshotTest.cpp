/*
 * Renders the arrangement page with a varied song in two themes and saves the pictures, checking
 * their width and one pixel of the play line. buildSong fills the fixture's engine and view
 * directly and then waits for the video thumbnails, so it has to run before a picture is taken.
 * The thumbnails are drawn by a small reader in place of a decoder, so the video path needs no
 * file behind it.
 */
#include "tests/editors/ui/ArrangeFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    // The page over the window background, as the main window shows it.
    struct Backdrop : juce::Component
    {
        // Holds the page by reference and makes it a child without owning it, so the page must
        // outlive the backdrop.
        explicit Backdrop (juce::Component& page) : content (page) { addAndMakeVisible (content); }
        void paint (juce::Graphics& g) override { g.fillAll (zdaw::look().pal.bg); }
        void resized() override { content.setBounds (getLocalBounds()); }
        juce::Component& content;
    };

    // Frames of a test picture: colour bars that shift with the time.
    struct BarsReader : zdaw::ThumbReader
    {
        bool open (const juce::File&) override { return true; }
        double duration() const override { return 30.0; }
        juce::Image frameAt (double seconds, int maxWidth) override
        {
            juce::Image frame (juce::Image::ARGB, maxWidth, maxWidth * 9 / 16, true);
            juce::Graphics g (frame);
            for (int i = 0; i < 8; ++i)
            {
                // The hues make one full turn in 30 seconds: bar 0 has hue 0 at the start and 0.5
                // at 15 s.
                g.setColour (juce::Colour::fromHSV ((float) std::fmod (i / 8.0 + seconds / 30.0, 1.0), 0.7f,
                                                    0.9f, 1.0f));
                // The extra pixel covers gaps left by whole-number division: at width 100, bar 1
                // starts at 12 and would be 12 wide, yet bar 2 starts at 25.
                g.fillRect (i * maxWidth / 8, 0, maxWidth / 8 + 1, frame.getHeight());
            }
            return frame;
        }
    };

    class ArrangeSnapshotTest : public ztest::ArrangeTest
    {
    protected:
        // A small song mid-play: a synth with a pattern and a note clip and its lane open, drums,
        // a sampled loop (looped, faded and at its own tempo), a kick, a video and a plug-in
        // track whose plug-in is missing; an intro, a build ramping from 140 to 150 BPM and a drop.
        void buildSong()
        {
            engine.bpm = 140.0;
            engine.bars = 40;
            auto& synth = add (0, "ACID 303", 1);
            synth.instrument->slots.seqSlots[1] = "0 12a 3 . 7s 15as . 10 0 . 19a 7s 12 . 3as 22 L16";
            synth.clips = {clip (0, 8), noteClip (8, 8)};
            synth.clips[0].slot = 1;
            // The last note starts at 23 * 1.25 = 28.75 and ends at 29.5, inside the clip's 8 bars
            // of 32 beats; pitches stay within 45 to 61.
            for (int n = 0; n < 24; ++n)
                synth.clips[1].notes.push_back ({n * 1.25, 0.75, 45 + (n * 7) % 17, 70 + (n * 13) % 57});
            synth.showLane = true;
            auto& lanes = synth.instrument->song.lanes;
            lanes.resize (1);
            lanes[0].param = "cutoff";
            // One point a bar over 16 bars, with values between 0.3 and 0.9.
            for (int b = 0; b <= 64; b += 4)
                lanes[0].points.push_back ({(double) b, 0.3f + 0.6f * (float) std::abs (std::sin (b * 0.2))});

            auto& drums = add (1, "DRUMS 909", 2);
            drums.clips = {clip (0, 16), clip (16, 8)};
            drums.mute = true;

            const auto loop =
                writeWav ("vocal chop.wav", 3.0,
                          [] (double t) { return 0.85f * (float) std::abs (std::sin (t * 3.0)); });
            engine.loadSample (loop);
            auto& audio = add (2, "ZANG", 4);
            auto chop = fileClip (4, 8, loop.getFullPathName());
            chop.loop = true;
            chop.fadeIn = 2.0;
            chop.fadeOut = 4.0;
            chop.srcBpm = 128.0;
            audio.clips = {chop, fileClip (16, 4, "/gone/missing take.wav")};
            audio.solo = true;

            auto& kick = add (3, "ZAVOKICK", 7);
            kick.clips = {noteClip (0, 16)};
            for (int beat = 0; beat < 64; ++beat)
                kick.clips[0].notes.push_back ({(double) beat, 0.25, 36, 120});

            auto& video = add (5, "VIDEO", 5);
            video.clips = {fileClip (0, 12, "/films/clip.mp4")};
            auto& plugin = add (0, "LEGACY PAD", 6);
            plugin.kind = 4;
            plugin.instrument.reset();
            plugin.clips = {noteClip (8, 8)};

            engine.sections = {{"INTRO", 0, 8, 0, 0.0, 0.0},
                               {"BUILD", 8, 8, 1, 140.0, 150.0},
                               {"DROP", 16, 16, 2, 0.0, 0.0}};
            engine.loop = true;
            engine.loopStart = 8;
            engine.loopEnd = 16;
            engine.liveTrack = 0;
            view.selectedClip = 1;
            engine.playing = true;
            engine.position = 10.5 * 4.0;
            for (size_t i = 0; i < engine.tracks.size(); ++i)
            {
                // Rises by 0.1 a track, so the six tracks run from 0.3 to 0.8 and each meter shows
                // its own level.
                engine.tracks[i]->meterL = 0.3f + 0.1f * (float) i;
                engine.tracks[i]->meterR = 0.25f + 0.1f * (float) i;
            }
            view.barWidth = 30.0f;
            view.thumbs = std::make_shared<zdaw::ThumbCache> ([] { return std::make_unique<BarsReader>(); });
            // The first get asks for the thumbnails; the wait below keeps a picture from being
            // taken before they are ready.
            view.thumbs->get ("/films/clip.mp4");
            ASSERT_TRUE (
                ztest::pumpUntil ([this] { return view.thumbs->get ("/films/clip.mp4")->ready.load(); }));
        }
    };

    TEST_F (ArrangeSnapshotTest, ArrangementPageSnapshot)
    {
        buildSong();
        for (const int theme : {0, 2})
        {
            useTheme (theme);
            Backdrop back (view);
            const auto image =
                ztest::saveSnapshot (back, "ArrangePage-theme" + juce::String (theme), 1400, 700);
            ASSERT_EQ (image.getWidth(), 1400);
            // The play line at bar 10.5 and the video's frames are in the picture.
            const int px = 232 + (int) (30.0 * 10.5);
            EXPECT_EQ (image.getPixelAt (px, 600), zdaw::look().pal.lime);
        }
        view.thumbs.reset();
    }
} // namespace
