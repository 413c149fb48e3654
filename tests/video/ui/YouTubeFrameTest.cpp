#include "tests/video/VideoFixtures.h"

#include "app/core/Settings.h"
#include "tests/support/Snapshot.h"
#include "video/YouTubeVideo.h"

using namespace ztest::video;

namespace
{
    zdaw::YouTubeStill songStill()
    {
        zdaw::YouTubeStill still;
        still.title = "Song";
        still.tempo = 128.0;
        still.lastBar = 16;
        still.accent = juce::Colour (0xffb8ff3c);
        still.sections = { { "INTRO", 0, 8, juce::Colour (0xffff8a3d) }, { "DROP", 8, 8, juce::Colour (0xff33d6ff) } };
        return still;
    }

    float distance (juce::Colour a, juce::Colour b)
    {
        return (float) (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                        + std::abs (a.getBlue() - b.getBlue()));
    }

    class YouTubeFrameTest : public ScratchTest
    {
    };
}

// The still: one peak per pixel column of the waveform band (1689 at 1920 wide), each the
// loudest sample of its stretch; a WAV that does not open gives zeros and still a picture.
TEST_F (YouTubeFrameTest, StillHoldsThePeaksOfTheSong)
{
    const auto wav = writeWav (scratch ("song.wav"), 48000.0, 2, 3.0, 0.5f);
    std::vector<float> peaks;
    const auto still = zdaw::youtube::drawStill (songStill(), 1920, 1080, wav, peaks);
    ASSERT_EQ (peaks.size(), 1689u);
    EXPECT_EQ (still.getWidth(), 1920);
    EXPECT_EQ (still.getHeight(), 1080);
    for (size_t i = 0; i < peaks.size(); i += 97)
        EXPECT_NEAR (peaks[i], 0.5f, 0.01f) << i;

    std::vector<float> none { 1.0f };
    const auto blank = zdaw::youtube::drawStill (songStill(), 1920, 1080, scratch ("missing.wav"), none);
    ASSERT_EQ (none.size(), 1689u);
    EXPECT_EQ (*std::max_element (none.begin(), none.end()), 0.0f);
    EXPECT_TRUE (blank.isValid());

    // A section starting beyond the song's end is not drawn; one inside is.
    auto beyond = songStill();
    beyond.sections = { { "OUTRO", 16, 8, juce::Colour (0xffff0000) } };
    auto noSections = songStill();
    noSections.sections.clear();
    std::vector<float> p1, p2;
    const auto a = zdaw::youtube::drawStill (beyond, 1920, 1080, wav, p1);
    const auto b = zdaw::youtube::drawStill (noSections, 1920, 1080, wav, p2);
    const auto c = zdaw::youtube::drawStill (songStill(), 1920, 1080, wav, p2);
    for (const int x : { 200, 900, 1700 })
    {
        EXPECT_EQ (a.getPixelAt (x, 735), b.getPixelAt (x, 735)) << x;
        EXPECT_NE (c.getPixelAt (x, 735), b.getPixelAt (x, 735)) << x;
    }
}

// The first frame shows nothing played and the play head at the band's left edge (x 115.2);
// the last one the whole waveform played and the play head at its right edge.
TEST_F (YouTubeFrameTest, FramesColourTheWaveformAsTheSongPlays)
{
    const auto wav = writeWav (scratch ("song.wav"), 48000.0, 2, 3.0, 0.5f);
    std::vector<float> peaks;
    const auto still = zdaw::youtube::drawStill (songStill(), 1920, 1080, wav, peaks);
    const auto lime = songStill().accent;

    const auto first = zdaw::youtube::drawFrame (still, 0.0, 3.0, peaks, lime);
    for (const int x : { 116, 117 })
        EXPECT_GT (first.getPixelAt (x, 842).getBrightness(), 0.95f) << x;   // the play head
    EXPECT_EQ (first.getPixelAt (113, 842), still.getPixelAt (113, 842));
    for (const int x : { 300, 1000, 1700 })
        EXPECT_EQ (first.getPixelAt (x, 842), still.getPixelAt (x, 842)) << x;

    const auto middle = zdaw::youtube::drawFrame (still, 1.5, 3.0, peaks, lime);
    EXPECT_LT (distance (middle.getPixelAt (300, 842), lime), distance (still.getPixelAt (300, 842), lime) / 3.0f);
    EXPECT_EQ (middle.getPixelAt (1700, 842), still.getPixelAt (1700, 842));
    EXPECT_GT (middle.getPixelAt (961, 842).getBrightness(), 0.95f);   // 115.2 + 0.5 x 1689.6

    const auto last = zdaw::youtube::drawFrame (still, 3.0, 3.0, peaks, lime);
    for (const int x : { 300, 1000, 1700 })
        EXPECT_LT (distance (last.getPixelAt (x, 842), lime), distance (still.getPixelAt (x, 842), lime) / 3.0f) << x;
    EXPECT_GT (last.getPixelAt (1806, 842).getBrightness(), 0.95f);
    // Past the end and before the start stay at the edges; a song of no length shows the start.
    EXPECT_EQ (zdaw::youtube::drawFrame (still, 9.0, 3.0, peaks, lime).getPixelAt (1806, 842), last.getPixelAt (1806, 842));
    EXPECT_EQ (zdaw::youtube::drawFrame (still, 0.0, 0.0, peaks, lime).getPixelAt (116, 842), first.getPixelAt (116, 842));

    EXPECT_EQ (zdaw::youtube::timeText (0.0, 185.0), "0:00  /  3:05");
    EXPECT_EQ (zdaw::youtube::timeText (65.9, 185.0), "1:05  /  3:05");
}

// One frame of a 30-second song with beats and a break, 12 s in.
TEST_F (YouTubeFrameTest, YouTubeExportFrameSnapshot)
{
    const double rate = 11025.0;
    const int n = (int) (30.0 * rate);
    juce::AudioBuffer<float> song (2, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double beat = std::fmod (t, 0.5);
        const double level = (t > 16.0 && t < 20.0) ? 0.15 : 0.35 + 0.25 * std::sin (t * 0.4);
        const auto v = (float) (level * (0.4 + std::exp (-beat * 14.0)) * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
        song.setSample (0, i, v);
        song.setSample (1, i, 0.9f * v);
    }
    const auto wav = scratch ("song.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (wav), rate, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (song, 0, n);
    }
    auto project = songStill();
    project.sections = { { "INTRO", 0, 4, juce::Colour (0xffff8a3d) }, { "DROP", 4, 4, juce::Colour (0xff33d6ff) },
                         { "BREAK", 8, 2, juce::Colour (0xffd65cff) }, { "OUTRO", 10, 6, juce::Colour (0xffffd23f) } };
    std::vector<float> peaks;
    const auto still = zdaw::youtube::drawStill (project, 1920, 1080, wav, peaks);
    juce::ImageComponent view;
    view.setImage (zdaw::youtube::drawFrame (still, 12.0, 30.0, peaks, project.accent));
    const auto image = ztest::saveSnapshot (view, "YouTubeExportFrame", 1920, 1080);
    EXPECT_GT (image.getPixelAt (116 + (int) (0.4 * 1689.6), 842).getBrightness(), 0.95f);   // the play head
}

// The MP4's name: the first free " YouTube x01" name, then " (2)", " (3)" ... up to " (999)",
// then a unique name beside them: never an existing file.
TEST_F (YouTubeFrameTest, DestinationNeverNamesAnExistingFile)
{
    const auto folder = zdaw::Settings::exportFolder();
    folder.createDirectory();
    const auto next = [] {
        const auto file = zdaw::youtube::destination ("Song");
        zdaw::youtube::release (file);
        return file;
    };
    auto file = next();
    EXPECT_EQ (file, folder.getChildFile ("Song YouTube x01.mp4"));
    for (const char* name : { "Song YouTube x01 (2).mp4", "Song YouTube x01 (3).mp4" })
    {
        ASSERT_TRUE (file.replaceWithText ("mp4"));
        file = next();
        EXPECT_EQ (file.getFileName(), name);
    }

    // A name another export still writes (no file yet) is not given out twice.
    const auto writing = zdaw::youtube::destination ("Song");
    EXPECT_EQ (writing.getFileName(), "Song YouTube x01 (3).mp4");
    EXPECT_EQ (next().getFileName(), "Song YouTube x01 (4).mp4");
    zdaw::youtube::release (writing);
    EXPECT_EQ (next().getFileName(), "Song YouTube x01 (3).mp4");

    for (int i = 3; i <= 999; ++i)
        ASSERT_TRUE (folder.getChildFile ("Song YouTube x01 (" + juce::String (i) + ").mp4").replaceWithText ("mp4"));
    file = next();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (file.getParentDirectory(), folder);
    EXPECT_TRUE (file.hasFileExtension ("mp4"));
    EXPECT_TRUE (file.getFileName().startsWith ("Song YouTube x01"));

    // A WAV of the numbered name moves the number on.
    ASSERT_TRUE (folder.getChildFile ("Lied YouTube x01.wav").replaceWithText ("wav"));
    EXPECT_EQ (zdaw::youtube::destination ("Lied").getFileName(), "Lied YouTube x02.mp4");
}
