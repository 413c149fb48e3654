#include "ShellFixture.h"

#include "app/core/Settings.h"
#include "tests/video/VideoFixtures.h"

using ztest::ShellTest;
using namespace ztest::video;

namespace
{
    class YouTubeExportTest : public ShellTest
    {
    protected:
        // "Song" at 120 BPM with one bar of a sine on an audio track: a 3 s master (the bar and
        // the two-beat tail).
        zdaw::MainComponent& startSong()
        {
            auto& m = start();
            m.stopTimer();   // without an audio output the tick's warning would cover the outcome
            m.engine.clear();
            m.engine.projectName = "Song";
            m.engine.bpm.store (120.0);
            m.engine.baseBpm.store (120.0);
            m.engine.sampleRate.store (48000.0);
            auto* track = m.engine.addTrack (zdaw::Track::audioKind, "Bas", 2);
            zdaw::Clip clip;
            clip.len = 1;
            clip.file = writeWav (home().getChildFile ("bas.wav"), 48000.0, 2, 2.0, 0.3f).getFullPathName();
            track->clips.push_back (clip);
            m.engine.sections.push_back ({ "INTRO", 0, 1, 2, 0.0, 0.0 });
            return m;
        }

        // Pumps until the status line starts with one of the prefixes, noting every text shown.
        bool waitForStatus (zdaw::MainComponent& m, const juce::StringArray& prefixes, int timeoutMs = 120000)
        {
            return ztest::pumpUntil (
                [&] {
                    seen.addIfNotAlreadyThere (m.statusText);
                    for (const auto& p : prefixes)
                        if (m.statusText.startsWith (p))
                            return true;
                    return false;
                },
                timeoutMs);
        }

        juce::File exportFolder() const { return zdaw::Settings::exportFolder(); }

        juce::StringArray seen;
    };
}

// Nothing while an export runs; only a text for a project without clips.
TEST_F (YouTubeExportTest, EmptyProjectOrARunningExportMakesNoFiles)
{
    auto& m = startSong();
    m.engine.offline.store (true);
    m.status ("voor");
    m.exportYouTube();
    EXPECT_EQ (m.statusText, "voor");
    m.engine.offline.store (false);

    m.engine.clear();
    m.exportYouTube();
    EXPECT_EQ (m.statusText, "Er staan nog geen clips in het project");
    EXPECT_TRUE (exportFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
}

// A -14 LUFS master, then "Song YouTube x01.mp4" of 1920 x 1080 at 25 fps with AAC stereo at
// the master's rate, progress on the way, the folder shown; a second export is " (2)".
TEST_F (YouTubeExportTest, ExportWritesA1080pMp4BesideTheMaster)
{
    auto& m = startSong();
    m.exportYouTube();
    EXPECT_EQ (m.statusText, "YouTube-video: eerst masteren naar -14 LUFS...");
    m.status ("tussendoor");
    m.exportYouTube();   // the master still renders: nothing
    ASSERT_TRUE (waitForStatus (m, { "Klaar voor YouTube: ", "MP4 mislukt: ", "Masteren mislukt" })) << m.statusText;
    EXPECT_TRUE (m.statusText.startsWith ("Klaar voor YouTube: Song YouTube x01.mp4  (-1")) << m.statusText;
    EXPECT_TRUE (m.statusText.endsWith (" LUFS, 1080p)")) << m.statusText;
    EXPECT_TRUE (seen.contains ("YouTube-video maken: 0%")) << seen.joinIntoString (" | ");
    EXPECT_TRUE (opened.contains (exportFolder().getFullPathName()));

    const auto mp4 = exportFolder().getChildFile ("Song YouTube x01.mp4");
    const auto wav = exportFolder().getChildFile ("Song master -14 LUFS x01.wav");
    ASSERT_TRUE (mp4.existsAsFile());
    const auto master = readWav (wav);
    ASSERT_TRUE (master.read);
    EXPECT_EQ (master.rate, 48000.0);

    const auto probed = probe (mp4);
    const auto video = streamOfType (probed, "video");
    EXPECT_EQ (video["codec_name"].toString(), "h264");
    EXPECT_EQ ((int) video["width"], 1920);
    EXPECT_EQ ((int) video["height"], 1080);
    EXPECT_EQ (video["r_frame_rate"].toString(), "25/1");
    const auto frames = (int) std::ceil ((double) master.length / master.rate * 25.0);
    EXPECT_EQ (video["nb_read_frames"].toString().getIntValue(), frames);
    const auto audio = streamOfType (probed, "audio");
    EXPECT_EQ (audio["codec_name"].toString(), "aac");
    EXPECT_EQ (audio["sample_rate"].toString(), "48000");
    EXPECT_EQ ((int) audio["channels"], 2);

    // The first decoded frame: the play head at the left edge of the waveform band.
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (mp4));
    const auto first = reader.frameAt (0.0, 0);
    ASSERT_TRUE (first.isValid());
    EXPECT_GT (first.getPixelAt (117, 842).getBrightness(), 0.8f);
    EXPECT_LT (first.getPixelAt (140, 760).getBrightness(), 0.8f);

    m.exportYouTube();
    ASSERT_TRUE (waitForStatus (m, { "Klaar voor YouTube: Song YouTube x01 (2).mp4", "MP4 mislukt: " })) << m.statusText;
    EXPECT_TRUE (exportFolder().getChildFile ("Song YouTube x01 (2).mp4").existsAsFile());
    EXPECT_TRUE (exportFolder().getChildFile ("Song master -14 LUFS x02.wav").existsAsFile());
}

// An analysed mix goes through the mastering chain; a device at 96 kHz gives a master the AAC
// encoder refuses: the MP4 fails with the reason and the WAV stays.
TEST_F (YouTubeExportTest, MasteredStartAndA96kHzFailureKeepingTheWav)
{
    auto& m = startSong();
    m.engine.masterSettings.analysed = true;
    m.exportYouTube();
    EXPECT_EQ (m.statusText, "YouTube-video: ZAVO MASTER naar -14 LUFS...");
    ASSERT_TRUE (waitForStatus (m, { "Klaar voor YouTube: ", "MP4 mislukt: ", "Masteren mislukt" })) << m.statusText;
    EXPECT_TRUE (m.statusText.startsWith ("Klaar voor YouTube: ")) << m.statusText;
    bool chained = false;
    for (const auto& f : exportFolder().findChildFiles (juce::File::findFiles, false, "*.wav"))
        chained = chained || (f.getFileName().contains ("ZAVO MASTER") && f.getFileName().contains ("-14.0 LUFS"));
    EXPECT_TRUE (chained);

    m.engine.masterSettings.analysed = false;
    m.engine.sampleRate.store (96000.0);
    opened.clear();
    m.exportYouTube();
    ASSERT_TRUE (waitForStatus (m, { "Klaar voor YouTube: Song YouTube x01 (2)", "MP4 mislukt: " })) << m.statusText;
    EXPECT_EQ (m.statusText, "MP4 mislukt: AAC: sample rate 96000 niet ondersteund (gebruik 44.1 of 48 kHz) "
                             "(de -14 LUFS WAV staat wel in Export)");
    EXPECT_EQ (readWav (exportFolder().getChildFile ("Song master -14 LUFS x01.wav")).rate, 96000.0);
    EXPECT_FALSE (exportFolder().getChildFile ("Song YouTube x01 (2).mp4").exists());
    EXPECT_TRUE (exportFolder().findChildFiles (juce::File::findFiles, false, "*temp*").isEmpty());
    EXPECT_TRUE (opened.isEmpty());
}

// Closing the window while the job runs waits for its master and stops the MP4: the master
// stays, no MP4 or partial file is left, and the outcome is dropped.
TEST_F (YouTubeExportTest, ClosingDuringTheExportWaitsForTheMasterAndLeavesNoPartialFile)
{
    auto& m = startSong();
    m.exportYouTube();
    mc.reset();
    ztest::pumpUntil ([] { return false; }, 200);
    EXPECT_TRUE (exportFolder().getChildFile ("Song master -14 LUFS x01.wav").existsAsFile());
    for (const auto& f : exportFolder().findChildFiles (juce::File::findFiles, false))
        EXPECT_TRUE (f.hasFileExtension ("wav")) << f.getFileName();
    EXPECT_TRUE (opened.isEmpty());
}
