#include "tests/project/ExportFixture.h"

#include "app/core/Settings.h"
#include "platform/FileOut.h"

#include <sys/stat.h>

using ztest::ExportTest;
using ztest::RefusingFolder;

namespace
{
    struct RenderCase
    {
        double rate;
        int deviceBlock;
        double bpm;
        int bars;
    };

    class ExportWavRender : public ExportTest, public ::testing::WithParamInterface<RenderCase>
    {
    };
}

// A song of one audio track that plays a 1 kHz sine at 0.5 through a track at volume 0.5: the
// file holds the song's bars plus two beats, in whole render blocks, at the device's rate, in
// 24 bits, with the sine at the level of playback and the tail silent.
TEST_P (ExportWavRender, FileHoldsTheBarsAndTheTailAtTheDeviceRate)
{
    const auto c = GetParam();
    engine.sampleRate = c.rate;
    engine.blockSize = c.deviceBlock;
    engine.bpm = c.bpm;
    engine.baseBpm = c.bpm;
    sineTrack ("SINE", sineFile ("sine", 1000.0, 0.5f, c.rate, c.bars * 240.0 / c.bpm + 2.0), 0, c.bars);

    std::vector<float> progress;
    const auto file = tempHome.home().getChildFile ("out.wav");
    ASSERT_TRUE (engine.exportWav (file, [&] (float p) { progress.push_back (p); }, 0, -1));

    const auto wav = ztest::readAudio (file);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 24);
    EXPECT_DOUBLE_EQ (wav.rate, c.rate);
    EXPECT_EQ (wav.frames, ztest::renderFrames (c.bars * 4.0 + 2.0, c.bpm, c.rate, c.deviceBlock));

    // Within the song: the sine at 0.5 x 0.5 (centre pan keeps the level); after it: silence.
    const int songEnd = (int) (c.bars * 240.0 / c.bpm * c.rate);
    EXPECT_NEAR (wav.rms (songEnd / 4, songEnd * 3 / 4), 0.25 / std::sqrt (2.0), 0.005);
    EXPECT_LT (wav.rms (songEnd + (int) (0.05 * c.rate), (int) wav.frames), 1.0e-4);

    ASSERT_FALSE (progress.empty());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_NEAR (progress.back(), 1.0f, 1.0e-6);
    expectEngineRestored (37.5, false, c.bpm);
}

INSTANTIATE_TEST_SUITE_P (Rates, ExportWavRender,
                          ::testing::Values (RenderCase { 44100.0, 256, 120.0, 2 },
                                             RenderCase { 48000.0, 1024, 150.0, 2 },   // blocks of 512
                                             RenderCase { 48000.0, 500, 120.0, 2 },    // ends on a block edge
                                             RenderCase { 96000.0, 128, 97.0, 1 }));

// Bar ranges: a negative start renders from bar 0; an end not above the start means the song's
// end; a start at the end renders the tail alone, one past it gives a valid WAV without samples;
// an empty project gives one bar.
TEST_F (ExportTest, BarRangesAndTheSongEnd)
{
    struct Range
    {
        int from, to;
        double beats;   // rendered, tail included
    };
    const Range ranges[] = { { 0, -1, 4 * 4 + 2 }, { -3, 2, 2 * 4 + 2 }, { 1, 3, 2 * 4 + 2 }, { 2, 2, 2 * 4 + 2 },
                             { 4, -1, 2 }, { 9, -1, 0 } };

    const auto sine = sineFile ("sine", 1000.0, 0.5f, 44100.0, 10.0);
    sineTrack ("SINE", sine, 1, 3);   // bars 1 to 4

    for (const auto& r : ranges)
    {
        SCOPED_TRACE (juce::String (r.from) + " .. " + juce::String (r.to));
        const auto file = tempHome.home().getChildFile ("range.wav");
        ASSERT_TRUE (engine.exportWav (file, nullptr, r.from, r.to));
        const auto wav = ztest::readAudio (file);
        ASSERT_TRUE (wav.ok);
        EXPECT_EQ (wav.channels, 2);
        EXPECT_EQ (wav.frames, r.beats > 0 ? ztest::renderFrames (r.beats, 120.0, 44100.0, 256) : 0);
    }

    // The range from bar 1 starts with the clip: sound from the first block on.
    const auto file = tempHome.home().getChildFile ("from1.wav");
    ASSERT_TRUE (engine.exportWav (file, nullptr, 1, 2));
    EXPECT_GT (ztest::readAudio (file).rms (0, 2000), 0.1);

    zdaw::DawEngine empty;
    empty.bpm = 120.0;
    empty.sampleRate = 44100.0;
    empty.blockSize = 256;
    ASSERT_TRUE (empty.exportWav (file, nullptr, 0, -1));
    EXPECT_EQ (ztest::readAudio (file).frames, ztest::renderFrames (4 + 2, 120.0, 44100.0, 256));
}

// Each block takes the ramped tempo at its start, so a section from 140 to 160 BPM renders
// shorter than at a steady 140; the tempo before the render is back afterwards.
TEST_F (ExportTest, TempoRampShortensTheRenderAndTheTempoComesBack)
{
    sineTrack ("SINE", sineFile ("sine", 440.0, 0.3f, 44100.0, 20.0), 0, 8);
    engine.sections.push_back ({ "Ramp", 0, 8, 0, 140.0, 160.0 });
    engine.bpm = 123.0;

    const auto file = tempHome.home().getChildFile ("ramp.wav");
    ASSERT_TRUE (engine.exportWav (file, nullptr, 0, -1));
    const auto frames = ztest::readAudio (file).frames;
    EXPECT_LT (frames, ztest::renderFrames (34.0, 140.0, 44100.0, 256));
    EXPECT_GT (frames, ztest::renderFrames (34.0, 160.0, 44100.0, 256));
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 123.0);
}

// The export's log lines, a destination that is replaced, and one that cannot be made: no file,
// false, nothing changed.
TEST_F (ExportTest, FileThatCannotBeMadeIsReportedAndChangesNothing)
{
    sineTrack ("SINE", sineFile ("sine", 1000.0, 0.5f, 44100.0), 0, 1);
    engine.playing = true;

    const auto good = tempHome.home().getChildFile ("good.wav");
    ASSERT_TRUE (engine.exportWav (good, nullptr, 0, -1));
    EXPECT_TRUE (logText().contains ("export: " + good.getFullPathName()));
    EXPECT_TRUE (logText().contains ("export klaar"));

    // An existing destination is replaced; a link there is replaced too, its target untouched.
    ASSERT_TRUE (engine.exportWav (good, nullptr, 0, 2));
    EXPECT_EQ (ztest::readAudio (good).frames, ztest::renderFrames (10.0, 120.0, 44100.0, 256));
    const auto target = tempHome.home().getChildFile ("target.txt");
    ASSERT_TRUE (target.replaceWithText ("keep"));
    const auto link = tempHome.home().getChildFile ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    ASSERT_TRUE (engine.exportWav (link, nullptr, 0, -1));
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "keep");

    const auto blocker = tempHome.home().getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto bad = blocker.getChildFile ("out.wav");
    EXPECT_FALSE (engine.exportWav (bad, nullptr, 0, -1));
    EXPECT_FALSE (bad.exists());
    EXPECT_TRUE (logText().contains ("export: kan bestand niet maken"));
    expectEngineRestored (37.5, true, 120.0);
}

//==============================================================================
namespace
{
    class WriteFailure : public ExportTest, public ::testing::WithParamInterface<bool>
    {
    };
}

// A write that fails inside the render loop stops the render, removes the partial file, logs
// "export: schrijven mislukt" and returns false; the engine is given back as after a success.
// The same holds for a FLAC file that cannot be written whole.
TEST_P (WriteFailure, StopsTheRenderAndLeavesNoFile)
{
    sineTrack ("SINE", sineFile ("sine", 1000.0, 0.5f, 44100.0, 20.0), 0, 8);
    engine.addTrack (zdaw::Track::instrumentKind, "SYNTH", 1)->clips.push_back (ztest::patternClip (0, 8, 0));
    engine.prepareOfflineRender();
    engine.playing = true;
    juce::AudioBuffer<float> song (2, 44100 * 4);   // noise: FLAC cannot pack it below the limit
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < song.getNumSamples(); ++i)
            song.setSample (c, i, random.nextFloat() - 0.5f);

    const auto tmp = tempHome.home().getChildFile ("full");
    std::vector<float> progress;
    bool wavResult = true, flacResult = true;
    {
        RefusingFolder full (tmp, GetParam());
        if (! full.ready)
            GTEST_SKIP() << (GetParam() ? "this process may not mount a tmpfs" : "no file size limit");

        wavResult = engine.exportWav (tmp.getChildFile ("song.wav"), [&] (float p) { progress.push_back (p); }, 0, -1);
        flacResult = zdaw::writeFlac (tmp.getChildFile ("song.flac"), song, 44100.0);
        EXPECT_FALSE (tmp.getChildFile ("song.wav").exists());
        EXPECT_FALSE (tmp.getChildFile ("song.flac").exists());
    }

    EXPECT_FALSE (wavResult);
    EXPECT_FALSE (flacResult);
    ASSERT_FALSE (progress.empty());
    EXPECT_LT (progress.back(), 0.5f);   // stopped, not run to its end
    EXPECT_TRUE (logText().contains ("export: schrijven mislukt"));
    EXPECT_FALSE (logText().contains ("export klaar"));
    expectEngineRestored (37.5, true, 120.0);

    // The engine renders normally again.
    EXPECT_TRUE (engine.exportWav (tempHome.home().getChildFile ("after.wav"), nullptr, 0, 1));
}

INSTANTIATE_TEST_SUITE_P (FileSystems, WriteFailure, ::testing::Values (true, false),
                          [] (const auto& param) { return param.param ? "FullTmpfs" : "FileSizeLimit"; });

//==============================================================================
// renderDry: the mix in memory at the device rate, through a temporary file in the user's
// private folder (0700) that is gone afterwards.
TEST_F (ExportTest, RenderDryReadsTheSongIntoMemoryAndLeavesNoTemporaryFile)
{
    sineTrack ("SINE", sineFile ("sine", 1000.0, 0.5f, 44100.0), 0, 1);
    juce::AudioBuffer<float> buffer (1, 10);
    double rate = 0.0;
    ASSERT_TRUE (engine.renderDry (buffer, rate, nullptr));
    EXPECT_DOUBLE_EQ (rate, 44100.0);
    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_EQ (buffer.getNumSamples(), ztest::renderFrames (6.0, 120.0, 44100.0, 256));
    EXPECT_GT (buffer.getMagnitude (1, 0, 40000), 0.2f);

    const auto folder = zplat::privateTempFolder();
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (tempHome.home()));
    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (logText().contains ("zavostudio_dry_"));
}

// A private folder that was replaced by a link is not used: renderDry fails, leaves the rate as
// the caller set it, and writes nothing where the link points.
TEST_F (ExportTest, RenderDryRefusesALinkedTemporaryFolder)
{
    sineTrack ("SINE", sineFile ("sine", 1000.0, 0.5f, 44100.0), 0, 1);
    const auto folder = zplat::privateTempFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    const auto elsewhere = tempHome.home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true));

    juce::AudioBuffer<float> buffer;
    double rate = 48000.0;
    EXPECT_FALSE (engine.renderDry (buffer, rate, nullptr));
    EXPECT_DOUBLE_EQ (rate, 48000.0);
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (engine.offline.load());
}

//==============================================================================
// The naming rules: first free number, legal names, never an existing path.
TEST_F (ExportTest, NameRules)
{
    using zdaw::ExportNames;
    const auto folder = zdaw::Settings::exportFolder();
    auto touch = [&] (const juce::String& name) { ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x")); };

    struct Row
    {
        const char* name;
        const char* expected;
    };
    const Row fresh[] = { { "Song", "Song x01.wav" },
                          { "   ", "ZavoStudio x01.wav" },
                          { "", "ZavoStudio x01.wav" },
                          { "  Mijn lied  ", "Mijn lied x01.wav" },
                          { "a/b:c?d*", "abcd x01.wav" },
                          { "???", "ZavoStudio x01.wav" },
                          { "..", "ZavoStudio x01.wav" },
                          { "Song maat 5-8", "Song maat 5-8 x01.wav" } };
    for (const auto& row : fresh)
        EXPECT_EQ (zdaw::DawEngine::nextFreeExportFile (row.name), folder.getChildFile (row.expected)) << row.name;

    // A name far beyond what a file system takes is cut, and the file can be made.
    const auto e300 = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 300);
    const auto longName = zdaw::DawEngine::nextFreeExportFile (e300);
    EXPECT_LE (longName.getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE (longName.create().wasOk());

    touch ("Song x01.wav");
    touch ("Song x02.wav");
    EXPECT_EQ (zdaw::DawEngine::nextFreeExportFile ("Song").getFileName(), "Song x03.wav");
    for (int i = 3; i <= 99; ++i)
        touch ("Song x" + juce::String (i).paddedLeft ('0', 2) + ".wav");
    EXPECT_EQ (zdaw::DawEngine::nextFreeExportFile ("Song").getFileName(), "Song x100.wav");

    // A dangling link holds its name too.
    ASSERT_TRUE (tempHome.home().getChildFile ("nowhere").createSymbolicLink (folder.getChildFile ("Link x01.wav"), true));
    EXPECT_EQ (zdaw::DawEngine::nextFreeExportFile ("Link").getFileName(), "Link x02.wav");

    // All 9999 numbers used: still a name that does not exist.
    const auto full = tempHome.home().getChildFile ("full");
    ASSERT_TRUE (full.createDirectory());
    for (int i = 1; i <= ExportNames::maxNumber; ++i)
        ASSERT_TRUE (full.getChildFile ("Vol" + ExportNames::numberSuffix (i) + ".wav").create().wasOk());
    const auto spare = ExportNames::nextFreeFile (full, "Vol", ".wav");
    EXPECT_FALSE (spare.exists());
    EXPECT_EQ (spare.getParentDirectory(), full);
    EXPECT_TRUE (spare.hasFileExtension ("wav"));

    // Folders: made before they are returned, numbered after the project name.
    engine.projectName = "Song";
    const auto first = engine.nextFreeFolder (folder, " stems");
    EXPECT_EQ (first, folder.getChildFile ("Song stems x01"));
    EXPECT_TRUE (first.isDirectory());
    touch ("Song stems x02");   // a file of the next name is skipped as well
    EXPECT_EQ (engine.nextFreeFolder (folder, " stems").getFileName(), "Song stems x03");
    engine.projectName = " ";
    EXPECT_EQ (engine.nextFreeFolder (folder, " stems").getFileName(), "ZavoStudio stems x01");
    for (int i = 1; i <= ExportNames::maxNumber; ++i)
        ASSERT_TRUE (full.getChildFile ("Vol stems" + ExportNames::numberSuffix (i)).create().wasOk());
    const auto spareFolder = ExportNames::nextFreeFolder (full, "Vol", " stems");
    EXPECT_TRUE (spareFolder.isDirectory());
    EXPECT_EQ (spareFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (spareFolder.getParentDirectory(), full);

    // FLAC: the first free WAV name with the extension changed, then "-2", "-3" after it.
    const auto wav = folder.getChildFile ("Song x07.wav");
    EXPECT_EQ (ExportNames::flacFileFor (wav).getFileName(), "Song x07.flac");
    touch ("Song x07.flac");
    EXPECT_EQ (ExportNames::flacFileFor (wav).getFileName(), "Song x07-2.flac");
    touch ("Song x07-2.flac");
    EXPECT_EQ (ExportNames::flacFileFor (wav).getFileName(), "Song x07-3.flac");

    // Stems, bounces and their tracks.
    EXPECT_EQ (ExportNames::stemFileName (2, "Bass"), "03 Bass.wav");
    EXPECT_EQ (ExportNames::stemFileName (9, "A/B: lead"), "10 AB lead.wav");
    EXPECT_EQ (ExportNames::stemFileName (99, "X"), "100 X.wav");
    EXPECT_EQ (ExportNames::stemFileName (0, ""), "01 ZavoStudio.wav");
    EXPECT_EQ (ExportNames::bounceTrackName ("BASS"), "BASS AUDIO");
    EXPECT_EQ (ExportNames::bounceTrackName ("ABCDEFGHIJKLMNOPQRSTUVWX"), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ (ExportNames::bounceTrackName ("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST AUD");
    EXPECT_EQ (ExportNames::bounceFile ("Song", "KICK"),
               zdaw::Settings::folder().getChildFile ("Bounce").getChildFile ("Song KICK x01.wav"));
}
