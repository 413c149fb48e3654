#include "tests/video/VideoFixtures.h"

#include "tests/support/Snapshot.h"
#include "video/VideoPanel.h"
#include "video/VideoPlayer.h"

#include <chrono>

using namespace ztest::video;

namespace
{
    zdaw::Clip videoClip (const juce::String& file, int start, int len, double offset = 0.0)
    {
        zdaw::Clip c;
        c.file = file;
        c.start = start;
        c.len = len;
        c.offset = offset;
        return c;
    }

    class PlayerTest : public ScratchTest
    {
    protected:
        PlayerTest() { engine.clear(); }

        zdaw::Track& videoTrack (const juce::String& name = "VIDEO")
        {
            return *engine.addTrack (zdaw::Track::videoKind, name, 1);
        }

        // The player's latest frame and caption name.
        std::pair<juce::Image, juce::String> shown (zdaw::VideoPlayer& player)
        {
            const juce::ScopedLock sl (player.lock);
            return { player.frame, player.clipName };
        }

        // Pumps the message loop for a while (the player takes the message-manager lock).
        static void pumpFor (int ms)
        {
            ztest::pumpUntil ([] { return false; }, ms);
        }

        zdaw::DawEngine engine;
    };
}

// Which clip and which time in its video the play position shows: the first unmuted video track
// with a clip under the bar, the time from the clip's start at the current tempo (at least 20)
// plus its offset.
TEST_F (PlayerTest, FrameTimeRuleFollowsTracksMuteTempoAndOffset)
{
    auto* audio = engine.addTrack (zdaw::Track::audioKind, "AUDIO", 2);
    audio->clips.push_back (videoClip ("/v/audio.mp4", 0, 32));
    auto& upper = videoTrack();
    upper.clips.push_back (videoClip ("/v/A.mp4", 0, 4));
    upper.clips.push_back (videoClip ("/v/A.mp4", 4, 4, 2.0));
    upper.clips.push_back (videoClip ("", 8, 4));   // no file: passed over
    auto& lower = videoTrack();
    lower.clips.push_back (videoClip ("/v/B.mp4", 0, 16));

    struct Case
    {
        const char* what;
        double tempo;
        double beats;
        bool muteUpper;
        const char* path;   // empty: no video here
        double seconds;
    };
    const Case cases[] = {
        { "upper track wins at one bar", 120.0, 2.0, false, "/v/A.mp4", 1.0 },
        { "a muted upper track shows the lower one", 120.0, 2.0, true, "/v/B.mp4", 1.0 },
        { "offset 2 s at bar 4, beat 18", 120.0, 18.0, false, "/v/A.mp4", 3.0 },
        { "tempo below 20 counts as 20", 10.0, 2.0, false, "/v/A.mp4", 6.0 },
        { "a clip without a file is passed over", 120.0, 34.0, false, "/v/B.mp4", 17.0 },
        { "the clip's end bar is not in it", 120.0, 64.0, false, "", 0.0 },
    };
    for (const auto& c : cases)
    {
        engine.bpm.store (c.tempo);
        engine.position.store (c.beats);
        upper.mute.store (c.muteUpper);
        juce::String path;
        double seconds = -1.0;
        const bool found = zdaw::VideoPlayer::findTarget (engine, path, seconds);
        EXPECT_EQ (found, juce::String (c.path).isNotEmpty()) << c.what;
        EXPECT_EQ (path, juce::String (c.path)) << c.what;
        if (found)
        {
            EXPECT_NEAR (seconds, c.seconds, 1e-9) << c.what;
        }
    }
}

// The thread decodes the frame at the clip's time, names the clip, and clears the picture soon
// after the play position leaves every clip.
TEST_F (PlayerTest, PlayerShowsTheFrameUnderThePlayPositionAndClearsIt)
{
    const auto film = colourVideo();
    engine.bpm.store (120.0);
    videoTrack().clips.push_back (videoClip (film.getFullPathName(), 4, 4, 2.0));
    engine.position.store (18.0);

    zdaw::VideoPlayer player (engine);
    EXPECT_EQ (player.getThreadName(), "ZavoStudio vide");
    ASSERT_TRUE (ztest::pumpUntil ([&] { return shown (player).first.isValid(); }, 10000));
    auto [frame, name] = shown (player);
    EXPECT_EQ (frameNumberOf (frame), 75);   // 3 s at 25 fps
    EXPECT_EQ (name, film.getFileNameWithoutExtension());
    EXPECT_DOUBLE_EQ (player.shownTime.load(), 3.0);
    EXPECT_EQ (frame.getWidth(), 320);   // narrower than the decode width: full size

    engine.position.store (40.0);
    const auto left = std::chrono::steady_clock::now();
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! shown (player).first.isValid(); }, 5000));
    const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - left).count();
    EXPECT_LT (took, 400.0);   // one stopped pass (40 ms) and one without a clip
    EXPECT_TRUE (shown (player).second.isEmpty());
}

// A file is opened again only when the clip under the play position is of another file; a
// stopped transport decodes again only when the time moved by 0.02 s or more; a playing one asks
// all the time.
TEST_F (PlayerTest, ReopensOnlyForAnotherFileAndRedecodesOnlyForAMove)
{
    const auto film = colourVideo();
    const auto other = scratch ("other.mp4");
    ASSERT_TRUE (film.copyFileTo (other));
    engine.bpm.store (120.0);
    auto& track = videoTrack();
    track.clips.push_back (videoClip (film.getFullPathName(), 0, 1));
    track.clips.push_back (videoClip (film.getFullPathName(), 1, 1, 0.5));
    track.clips.push_back (videoClip (other.getFullPathName(), 2, 1));
    engine.position.store (1.0);

    zdaw::VideoPlayer player (engine);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return player.framesAsked.load() == 1; }, 10000));
    pumpFor (250);
    EXPECT_EQ (player.filesOpened.load(), 1);
    EXPECT_EQ (player.framesAsked.load(), 1);   // stopped, unchanged: no new decode

    engine.position.store (5.0);   // the second clip of the same file
    // 0.5 s in plus the offset (the time is set once the frame is there).
    ASSERT_TRUE (ztest::pumpUntil ([&] { return std::abs (player.shownTime.load() - 1.0) < 1e-9; }, 5000));
    EXPECT_EQ (player.framesAsked.load(), 2);
    EXPECT_EQ (player.filesOpened.load(), 1);

    track.clips[1].offset += 0.01;   // under 0.02 s: nothing
    pumpFor (250);
    EXPECT_EQ (player.framesAsked.load(), 2);
    track.clips[1].offset += 0.015;
    ASSERT_TRUE (ztest::pumpUntil ([&] { return player.framesAsked.load() == 3; }, 5000));

    engine.position.store (9.0);   // the other file
    ASSERT_TRUE (ztest::pumpUntil ([&] { return player.filesOpened.load() == 2; }, 5000));

    const int before = player.framesAsked.load();
    engine.playing.store (true);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return player.framesAsked.load() >= before + 5; }, 5000));
    EXPECT_EQ (player.filesOpened.load(), 2);
    engine.playing.store (false);
}

// A file that cannot be read keeps the last good frame until the position leaves the clip.
TEST_F (PlayerTest, AnUnreadableFileKeepsThePreviousFrame)
{
    const auto film = colourVideo();
    const auto broken = scratch ("broken.mp4");
    ASSERT_TRUE (broken.replaceWithText ("no video here"));
    engine.bpm.store (120.0);
    auto& track = videoTrack();
    track.clips.push_back (videoClip (film.getFullPathName(), 0, 1));
    track.clips.push_back (videoClip (broken.getFullPathName(), 1, 1));
    track.clips.push_back (videoClip ("relative/path.mp4", 2, 1));

    zdaw::VideoPlayer player (engine);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return shown (player).first.isValid(); }, 10000));
    engine.position.store (5.0);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return player.filesOpened.load() == 2; }, 5000));
    engine.position.store (9.0);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return player.filesOpened.load() == 3; }, 5000));
    pumpFor (150);
    EXPECT_EQ (frameNumberOf (shown (player).first), 0);
    EXPECT_EQ (shown (player).second, film.getFileNameWithoutExtension());
}

// The destructor asks the thread to stop and waits for it, also while the thread waits for the
// message-manager lock that a busy message thread does not give, or decodes while playing.
TEST_F (PlayerTest, DestructorEndsTheThreadWithoutKillingIt)
{
    const auto film = colourVideo();
    engine.bpm.store (120.0);
    videoTrack().clips.push_back (videoClip (film.getFullPathName(), 0, 4));

    for (const bool playing : { false, true })
    {
        engine.playing.store (playing);
        auto player = std::make_unique<zdaw::VideoPlayer> (engine);
        if (playing)
            ASSERT_TRUE (ztest::pumpUntil ([&] { return player->framesAsked.load() >= 3; }, 10000));
        else
            juce::Thread::sleep (100);   // no pumping: the thread waits for the lock
        const auto asked = std::chrono::steady_clock::now();
        player.reset();
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - asked).count();
        EXPECT_LT (took, 2000.0) << playing;
    }
    engine.playing.store (false);
}

// The caption's time, and what a screen shows without and with a frame; each screen sets the
// decode width from its own width.
TEST_F (PlayerTest, ScreensPaintTheFrameOrSaySoAndSetTheDecodeWidth)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    const Case times[] = { { 65.25, "1:05.25" }, { 0.0, "0:00.00" }, { 59.999, "1:00.00" }, { 600.5, "10:00.50" },
                           { -3.0, "0:00.00" } };
    for (const auto& c : times)
        EXPECT_EQ (zdaw::VideoScreen::timeText (c.seconds), c.text) << c.seconds;

    zdaw::VideoPlayer player (engine);
    zdaw::VideoScreen panelScreen (&player, false), bigScreen (&player, true);
    for (const auto& [width, decode] : { std::pair { 200, 320 }, std::pair { 4000, 1920 }, std::pair { 640, 640 } })
    {
        panelScreen.setSize (width, 100);
        EXPECT_EQ (player.maxWidth.load(), decode) << width;
    }

    // Without a frame: black with the dim text in the middle.
    panelScreen.setSize (320, 180);
    auto empty = panelScreen.createComponentSnapshot (panelScreen.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (empty.getPixelAt (20, 20), juce::Colour (juce::Colours::black));
    bool textDrawn = false;
    for (int x = 100; x < 220; ++x)
        textDrawn = textDrawn || empty.getPixelAt (x, 90).getBrightness() > 0.15f;
    EXPECT_TRUE (textDrawn);

    // A red frame, drawn within a 2-pixel border on the panel and edge to edge on the big screen.
    {
        const juce::ScopedLock sl (player.lock);
        player.frame = juce::Image (juce::Image::ARGB, 16, 9, true);
        player.frame.clear (player.frame.getBounds(), juce::Colours::red);
        player.clipName = "clip";
    }
    auto framed = panelScreen.createComponentSnapshot (panelScreen.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (framed.getPixelAt (160, 20), juce::Colour (juce::Colours::red));
    EXPECT_NE (framed.getPixelAt (1, 90), juce::Colour (juce::Colours::red));
    bigScreen.setSize (320, 180);
    auto big = bigScreen.createComponentSnapshot (bigScreen.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (big.getPixelAt (0, 90), juce::Colour (juce::Colours::red));
    EXPECT_EQ (big.getPixelAt (300, 170), juce::Colour (juce::Colours::red));   // no caption
}

// The panel's layout: the screen at the left, four rows of buttons, the help below them; in a
// space too small everything shrinks to nothing without a negative size.
TEST_F (PlayerTest, PanelLayoutPlacesScreenButtonsAndHelp)
{
    using B = zdaw::VideoPanel::ButtonIndex;
    using R = juce::Rectangle<int>;
    struct Case
    {
        int w, h;
        R screen;
        std::vector<std::pair<int, R>> buttons;
        R help;
    };
    const Case cases[] = {
        // The screen leaves the widest row of buttons its room (here it needs none of it).
        { 900, 230, R (10, 8, 380, 214),
          { { B::add, R (404, 8, 180, 40) }, { B::montage, R (590, 8, 200, 40) }, { B::bigScreen, R (590, 152, 140, 40) },
            { B::cut1, R (404, 56, 130, 40) }, { B::cut2, R (540, 56, 120, 40) }, { B::cut4, R (666, 56, 120, 40) },
            { B::back, R (404, 104, 90, 40) }, { B::forward, R (500, 104, 90, 40) }, { B::fit, R (596, 104, 140, 40) },
            { B::sound, R (404, 152, 180, 40) } },
          R (404, 200, 486, 22) },
        { 900, 340, R (10, 8, 440, 324), { { B::bigScreen, R (650, 152, 140, 40) } }, R (464, 200, 426, 132) },
        { 1600, 300, R (10, 8, 504, 284),
          { { B::bigScreen, R (714, 152, 140, 40) }, { B::sound, R (528, 152, 180, 40) } },
          R (528, 200, 1062, 92) },
        // A third of the width is the least the screen keeps.
        { 400, 300, R (10, 8, 126, 284), { { B::add, R (150, 8, 180, 40) }, { B::montage, R (336, 8, 54, 40) } },
          R (150, 200, 240, 92) },
        // Rows cut to what is left.
        { 900, 80, R (10, 8, 113, 64), { { B::add, R (137, 8, 180, 40) }, { B::cut1, R (137, 56, 130, 16) } },
          R (137, 72, 753, 0) },
    };
    for (const auto& c : cases)
    {
        const auto l = zdaw::VideoPanel::computeLayout (R (0, 0, c.w, c.h));
        EXPECT_EQ (l.screen, c.screen) << c.w << "x" << c.h;
        for (const auto& [index, rect] : c.buttons)
            EXPECT_EQ (l.buttons[(size_t) index], rect) << c.w << "x" << c.h << " button " << index;
        EXPECT_EQ (l.help, c.help) << c.w << "x" << c.h;
    }

    for (const auto& [w, h] : { std::pair { 15, 10 }, std::pair { 0, 0 }, std::pair { 30, 300 } })
    {
        const auto l = zdaw::VideoPanel::computeLayout (R (0, 0, w, h));
        for (const auto& r : l.buttons)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0 && r.getRight() <= juce::jmax (w, 10)) << w << "x" << h;
        EXPECT_GE (l.help.getHeight(), 0);
        EXPECT_GE (l.screen.getWidth(), 0);
    }
}

// The panel with a decoded frame, as it stands in the bottom area.
TEST_F (PlayerTest, VideoPanelSnapshot)
{
    const auto film = colourVideo();
    engine.bpm.store (120.0);
    videoTrack().clips.push_back (videoClip (film.getFullPathName(), 0, 8, 1.0));
    engine.position.store (6.0);

    zdaw::VideoPlayer player (engine);
    zdaw::VideoPanel panel (engine, player);
    panel.setSize (900, 230);
    EXPECT_EQ (panel.button (zdaw::VideoPanel::add).text, "VIDEO TOEVOEGEN...");
    EXPECT_EQ (panel.button (zdaw::VideoPanel::fit).text, "LENGTE = VIDEO");
    EXPECT_FLOAT_EQ (panel.button (zdaw::VideoPanel::sound).fontSize, 10.5f);
    EXPECT_EQ (player.maxWidth.load(), 380); // the screen's width
    ASSERT_TRUE (ztest::pumpUntil ([&] { return shown (player).first.isValid(); }, 10000));

    const auto image = ztest::saveSnapshot (panel, "VideoPanel", 900, 230);
    // The frame of 4 s (the colour of frame 100) fills the screen's middle.
    EXPECT_EQ (frameNumberOf (image.getPixelAt (200, 115)), 100);
    // The help text is drawn in the dim colour under the buttons.
    bool help = false;
    for (int x = 404; x < 890 && ! help; ++x)
        for (int y = 200; y < 222 && ! help; ++y)
            help = image.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (help);
}
