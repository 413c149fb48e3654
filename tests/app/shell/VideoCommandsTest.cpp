#include "ShellFixture.h"

#include "app/core/Settings.h"
#include "tests/video/VideoFixtures.h"
#include "video/VideoScreen.h"

using ztest::ShellTest;
using namespace ztest::video;

namespace
{
    // A main component with an empty project at 120 BPM (2 s a bar) whose timer does not cover
    // the status line with its own warnings.
    class VideoCommandsTest : public ShellTest
    {
    protected:
        zdaw::MainComponent& startEmpty()
        {
            auto& m = start();
            m.stopTimer();
            m.engine.clear();
            m.engine.bpm.store (120.0);
            m.engine.loop.store (false);
            return m;
        }

        juce::File copyAs (const juce::File& source, const juce::String& path)
        {
            const auto file = home().getChildFile (path);
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (source.copyFileTo (file));
            return file;
        }

        zdaw::Track& videoTrack (zdaw::MainComponent& m, const juce::String& file, int start, int len, double offset = 0.0)
        {
            auto* track = m.engine.addTrack (zdaw::Track::videoKind, "VIDEO", 1);
            zdaw::Clip clip;
            clip.file = file;
            clip.start = start;
            clip.len = len;
            clip.offset = offset;
            track->clips.push_back (clip);
            return *track;
        }

        void select (zdaw::MainComponent& m, int track, int clip)
        {
            m.selectTrack (track);
            m.arrange.selectedClip = clip;
        }
    };
}

// The clip the video commands work on, and what they say without one.
TEST_F (VideoCommandsTest, SelectedVideoClipSaysWhyThereIsNone)
{
    auto& m = startEmpty();
    m.engine.addTrack (zdaw::Track::audioKind, "AUDIO", 2);
    videoTrack (m, "/films/a.mp4", 0, 4);

    select (m, 0, 0);
    EXPECT_EQ (m.selectedVideoClip(), nullptr);
    EXPECT_EQ (m.statusText, "Selecteer eerst een videoclip");
    select (m, 1, -1);
    EXPECT_EQ (m.selectedVideoClip(), nullptr);
    EXPECT_EQ (m.statusText, "Klik eerst op een videoclip");
    select (m, 1, 1);
    EXPECT_EQ (m.selectedVideoClip(), nullptr);
    select (m, 1, 0);
    int index = -1;
    EXPECT_EQ (m.selectedVideoClip (&index), &m.engine.tracks[1]->clips[0]);
    EXPECT_EQ (index, 1);
}

// Chosen videos follow one another from the insert bar (then consumed), else from the play
// position's bar, on one track (a new one when the selected track is no video track).
TEST_F (VideoCommandsTest, ChosenVideosGoInARowFromTheInsertBar)
{
    auto& m = startEmpty();
    m.engine.addTrack (zdaw::Track::audioKind, "AUDIO", 2);
    const juce::Array<juce::File> three { timedVideo (4.0), timedVideo (6.0), timedVideo (10.0) };   // 2, 3, 5 bars
    m.arrange.pendingBar = 4;
    m.addVideos (0, three);
    ASSERT_EQ (m.engine.tracks.size(), 2u);
    const auto& track = *m.engine.tracks[1];
    EXPECT_EQ (track.name, "VIDEO");
    ASSERT_EQ (track.clips.size(), 3u);
    EXPECT_EQ (track.clips[0].start, 4);
    EXPECT_EQ (track.clips[1].start, 6);
    EXPECT_EQ (track.clips[2].start, 9);
    EXPECT_EQ (track.clips[2].len, 5);
    EXPECT_EQ (m.engine.liveTrack.load(), 1);
    EXPECT_EQ (m.arrange.selectedClip, 2);
    EXPECT_EQ (m.arrange.pendingBar, 0);

    // A double click at bar 12 of the video track, then a file.
    m.arrange.pendingBar = 12;
    m.addVideos (1, { timedVideo (2.0) });
    EXPECT_EQ (m.engine.tracks[1]->clips.back().start, 12);

    // No insert bar: the play position's bar.
    m.engine.position.store (21.0);
    m.addVideos (1, { timedVideo (2.0) });
    EXPECT_EQ (m.engine.tracks[1]->clips.back().start, 5);

    // An unreadable first file still gets its clip, and the reason.
    const auto broken = home().getChildFile ("kapot.mp4");
    ASSERT_TRUE (broken.replaceWithText ("geen video"));
    m.status ("");
    m.addVideos (1, { broken });
    EXPECT_EQ (m.engine.tracks[1]->clips.back().len, 8);
    EXPECT_EQ (m.statusText, "Kon de video niet lezen: Kan video niet openen: kapot.mp4");

    // A cancelled chooser changes nothing.
    const auto clips = m.engine.tracks[1]->clips.size();
    m.addVideos (1, {});
    EXPECT_EQ (m.engine.tracks[1]->clips.size(), clips);
}

// Cuts of the selected clip into pieces of 1, 2 or 4 bars, each showing the video as it played
// there; a cut into pieces not shorter than the clip does nothing.
TEST_F (VideoCommandsTest, CutsTheSelectedClipIntoPieces)
{
    auto& m = startEmpty();
    auto& track = videoTrack (m, "/films/a.mp4", 2, 10, 1.0);
    zdaw::Clip other;
    other.file = "/films/b.mp4";
    other.start = 20;
    other.len = 3;
    track.clips.push_back (other);

    select (m, 0, 0);
    m.cutVideo (4);
    ASSERT_EQ (track.clips.size(), 4u);
    struct Piece
    {
        int start, len;
        double offset;
    };
    const Piece pieces[] = { { 2, 4, 1.0 }, { 6, 4, 9.0 }, { 10, 2, 17.0 } };
    EXPECT_EQ (track.clips[0].start, 20);   // the other clip first, the pieces after it
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (track.clips[i + 1].start, pieces[i].start) << i;
        EXPECT_EQ (track.clips[i + 1].len, pieces[i].len) << i;
        EXPECT_DOUBLE_EQ (track.clips[i + 1].offset, pieces[i].offset) << i;
    }
    EXPECT_EQ (m.arrange.selectedClip, -1);
    EXPECT_EQ (m.statusText, "Geknipt in stukken van 4 maten (schuif of verwijder ze los)");

    select (m, 0, 0);   // 3 bars: "ELKE 4 MATEN" does nothing
    m.status ("");
    m.video.button (zdaw::VideoPanel::cut4).onClick();
    EXPECT_EQ (track.clips.size(), 4u);
    EXPECT_TRUE (m.statusText.isEmpty());

    select (m, 0, 3);   // the 2-bar piece by one bar
    m.video.button (zdaw::VideoPanel::cut1).onClick();
    ASSERT_EQ (track.clips.size(), 5u);
    EXPECT_EQ (m.statusText, "Geknipt in stukken van 1 maat (schuif of verwijder ze los)");
    EXPECT_DOUBLE_EQ (track.clips[4].offset, 19.0);
}

// The sound of the selected video on a new "VIDEO GELUID" track under it (its start, length and
// offset); an earlier WAV is reused only for the same video; another video of that name gets a
// name of its own; a video without sound says so.
TEST_F (VideoCommandsTest, VideoSoundGoesOnAnAudioTrackUnderThePicture)
{
    auto& m = startEmpty();
    const auto first = copyAs (colourVideo(), "a/film.mp4");
    const auto second = copyAs (monoVideo(), "b/film.mp4");
    videoTrack (m, first.getFullPathName(), 2, 3, 1.5);
    videoTrack (m, second.getFullPathName(), 0, 1);
    videoTrack (m, silentVideo().getFullPathName(), 0, 1);
    const auto folder = zdaw::Settings::folder().getChildFile ("VideoAudio");
    const auto done = "Het geluid van de video staat op een audiospoor, precies onder het beeld";

    select (m, 0, 0);
    m.video.button (zdaw::VideoPanel::sound).onClick();
    EXPECT_EQ (m.statusText, "Geluid uit film.mp4 halen...");
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.statusText == done; }, 30000)) << m.statusText;
    ASSERT_EQ (m.engine.tracks.size(), 4u);
    const auto& sound = *m.engine.tracks[3];
    EXPECT_EQ (sound.kind, zdaw::Track::audioKind);
    EXPECT_EQ (sound.name, "VIDEO GELUID");
    ASSERT_EQ (sound.clips.size(), 1u);
    EXPECT_EQ (sound.clips[0].start, 2);
    EXPECT_EQ (sound.clips[0].len, 3);
    EXPECT_DOUBLE_EQ (sound.clips[0].offset, 1.5);
    const auto wav = folder.getChildFile ("film.wav");
    EXPECT_EQ (sound.clips[0].file, wav.getFullPathName());
    EXPECT_EQ (readWav (wav).channels, 2);

    // The same video again: the WAV as it lies (marked so that a new decode would show).
    ASSERT_TRUE (wav.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    select (m, 0, 0);
    m.videoSound();
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.statusText == done; }, 30000)) << m.statusText;
    EXPECT_EQ (wav.getLastModificationTime().getYear(), 2001);
    EXPECT_EQ (m.engine.tracks.size(), 5u);

    // Another video of the same name: a WAV of its own.
    select (m, 1, 0);
    m.videoSound();
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.statusText == done; }, 30000)) << m.statusText;
    EXPECT_EQ (m.engine.tracks.back()->clips[0].file, folder.getChildFile ("film (2).wav").getFullPathName());
    EXPECT_EQ (readWav (folder.getChildFile ("film (2).wav")).channels, 1);
    EXPECT_EQ (wav.getLastModificationTime().getYear(), 2001);

    // A WAV of that name without a record of its video is not taken either.
    const auto stray = folder.getChildFile (silentVideo().getFileNameWithoutExtension() + ".wav");
    ASSERT_TRUE (stray.replaceWithText ("not sound"));
    const auto tracks = m.engine.tracks.size();
    select (m, 2, 0);
    m.videoSound();
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.statusText.startsWith ("Geen geluid: "); }, 30000)) << m.statusText;
    EXPECT_EQ (m.statusText, "Geen geluid: Deze video heeft geen geluid");
    EXPECT_EQ (m.engine.tracks.size(), tracks);
    EXPECT_EQ (stray.loadFileAsString(), "not sound");

    // Nothing selected: only the reason.
    select (m, 3, 0);
    m.videoSound();
    EXPECT_EQ (m.statusText, "Selecteer eerst een videoclip");
}

// The montage's menu and what a choice does: over the loop, or bar 0 to the song's end (at
// least 8), onto the selected video track or a new "MONTAGE" track, which is then selected.
TEST_F (VideoCommandsTest, MontageMenuAndItsChoices)
{
    juce::StringArray items;
    const auto menu = zdaw::MainComponent::montageMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? "---" : item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
    }
    EXPECT_EQ (items, (juce::StringArray { "# Nieuw shot ...", "1 elke maat (willekeurig)", "2 elke 2 maten (willekeurig)",
                                           "4 elke 4 maten (willekeurig)", "8 elke 8 maten (willekeurig)", "---",
                                           "102 elke 2 maten, op volgorde", "104 elke 4 maten, op volgorde" }));

    auto& m = startEmpty();
    const juce::StringArray files { copyAs (timedVideo (30.0), "A.mp4").getFullPathName(),
                                    copyAs (timedVideo (30.0), "B.mp4").getFullPathName() };
    m.engine.addTrack (zdaw::Track::audioKind, "AUDIO", 2);
    m.montageChosen (2, files);
    ASSERT_EQ (m.engine.tracks.size(), 2u);
    EXPECT_EQ (m.engine.tracks[1]->name, "MONTAGE");
    EXPECT_EQ (m.engine.tracks[1]->clips.size(), 4u);
    EXPECT_EQ (m.engine.liveTrack.load(), 1);
    EXPECT_EQ (m.statusText, "Montage: maat 1-8 (hele nummer), elke 2 maten een ander shot");

    // A song of 12 bars, in order every 4, onto the selected montage track.
    zdaw::Clip bass;
    bass.file = "/a.wav";
    bass.len = 12;
    m.engine.tracks[0]->clips.push_back (bass);
    m.montageChosen (104, files);
    EXPECT_EQ (m.engine.tracks.size(), 2u);
    EXPECT_EQ (m.engine.tracks[1]->clips.size(), 3u);
    EXPECT_EQ (m.engine.tracks[1]->clips[1].file, files[1]);
    EXPECT_EQ (m.statusText, "Montage: maat 1-12 (hele nummer), elke 4 maten een ander shot");

    m.engine.loop.store (true);
    m.engine.loopStart.store (4);
    m.engine.loopEnd.store (10);
    m.montageChosen (4, files);
    EXPECT_EQ (m.statusText, "Montage: maat 5-10 (de loop), elke 4 maten een ander shot");
}

// The big screen: opened once and raised after, closed through its close button (after the
// event), opened anew; its size sets the decode width.
TEST_F (VideoCommandsTest, BigScreenWindowOpensOnceAndCloses)
{
    auto& m = startEmpty();
    m.showVideoWindow();
    ASSERT_NE (m.videoWindow, nullptr);
    auto* window = m.videoWindow.get();
    EXPECT_EQ (window->getName(), "ZavoStudio video");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 960);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (m.statusText, "Sleep het venster naar je tweede scherm / beamer; maximaliseren = volledig scherm");
    auto* screen = dynamic_cast<zdaw::VideoScreen*> (window->getContentComponent());
    ASSERT_NE (screen, nullptr);
    EXPECT_TRUE (screen->bigScreen);
    EXPECT_EQ (m.videoPlayer.maxWidth.load(), 960);

    m.showVideoWindow();
    EXPECT_EQ (m.videoWindow.get(), window);

    window->setSize (4000, 1000);
    EXPECT_EQ (m.videoPlayer.maxWidth.load(), 1920);

    window->closeButtonPressed();
    EXPECT_EQ (m.videoWindow.get(), window);   // not inside its own event
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.videoWindow == nullptr; }));
    m.showVideoWindow();
    ASSERT_NE (m.videoWindow, nullptr);
    m.videoWindow->closeButtonPressed();
    mc.reset();   // the posted close finds the window gone
    ztest::pumpUntil ([] { return false; }, 100);
}
