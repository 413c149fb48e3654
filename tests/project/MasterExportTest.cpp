#include "mixing/core/MasterProfile.h"
#include "mixing/core/MixAnalysis.h"
#include "mixing/core/TruePeak.h"
#include "platform/FileOut.h"
#include "project/MasterExport.h"
#include "tests/project/MasterFixture.h"
#include "tests/support/Ebur128.h"

#include <gtest/gtest.h>

namespace
{
    using MasterExport = ztest::MasterExportTest;
}

TEST_F (MasterExport, PlainMastersLandOnTheirTargetUnderTheCeiling)
{
    for (double target : { -14.0, -9.0 })
    {
        double before = 0.0, after = 0.0;
        float last = -1.0f;
        const auto file = engine.exportMaster (target, [&] (float p) { last = p; }, before, after);
        const auto expectedName = "Song master " + juce::String (juce::roundToInt (target)) + " LUFS x01.wav";
        ASSERT_EQ (file, zdaw::Settings::exportFolder().getChildFile (expectedName));
        EXPECT_EQ (last, 1.0f);
        EXPECT_NEAR (before, -28.0, 3.0);   // the raw mix, under the track's and master's gains

        double fileRate = 0.0;
        const auto written = readWav (file, fileRate);
        ASSERT_EQ (written.getNumChannels(), 2);
        EXPECT_EQ (fileRate, rate);
        const double measured = zdaw::integratedLoudness (written, fileRate);
        EXPECT_NEAR (measured, target, 0.2) << target;
        EXPECT_NEAR (measured, after, 0.02);
        EXPECT_LE (peakOf (written), ceilingInFile()) << target;
    }
    // Nothing else was left behind: no temporary or partial files.
    EXPECT_EQ (filesUnder (studio()).joinIntoString (","), "Export/Song master -14 LUFS x01.wav,Export/Song master -9 LUFS x01.wav,zavostudio-log.txt");
    EXPECT_TRUE (filesUnder (zplat::privateTempFolder()).isEmpty());
}

TEST_F (MasterExport, ChainMasterIsNamedAfterItsProfileAndKeepsTheCeiling)
{
    zdaw::MasterSettings settings;
    settings.profile = 0;
    settings.lufs = -9.0;
    settings.useRef = true;   // no reference path: the profile names the file

    double before = 0.0, after = 0.0;
    const auto file = engine.exportZavoMaster (settings, {}, before, after);
    ASSERT_EQ (file.getFileName(), "Song ZAVO MASTER HARDCORE - UPTEMPO -9.0 LUFS x01.wav");

    double fileRate = 0.0;
    const auto written = readWav (file, fileRate);
    const double measured = zdaw::integratedLoudness (written, fileRate);
    EXPECT_NEAR (measured, -9.0, 0.15);
    EXPECT_NEAR (measured, after, 0.02);
    EXPECT_LE (peakOf (written), ceilingInFile());

    // A reference in use names it "ref"; the next one of that name gets the next number; a
    // lower ceiling is kept too.
    settings.ref = "/muziek/voorbeeld.wav";
    settings.lufs = -14.0;
    settings.ceiling = -2.0f;
    const auto second = engine.exportZavoMaster (settings, {}, before, after);
    EXPECT_EQ (second.getFileName(), "Song ZAVO MASTER ref -14.0 LUFS x01.wav");
    const auto quieter = readWav (second, fileRate);
    EXPECT_NEAR (zdaw::integratedLoudness (quieter, fileRate), -14.0, 0.15);
    EXPECT_LE (peakOf (quieter), std::pow (10.0f, -2.0f / 20.0f) + 1.0f / 8388608.0f);

    settings.useRef = false;
    settings.profile = 99;   // past the list: the last profile
    EXPECT_EQ (engine.exportZavoMaster (settings, {}, before, after).getFileName(),
               "Song ZAVO MASTER " + zdaw::masterProfiles().back().name.replace ("/", "-") + " -14.0 LUFS x01.wav");
}

// A player or encoder reconstructs the signal between the samples: the masters hold their
// ceiling as a true peak, as libebur128 measures it, and still land on their loudness.
TEST_F (MasterExport, MastersHoldTheCeilingAsATruePeak)
{
    const auto check = [this] (const juce::File& file, double target, double after, double ceiling)
    {
        double fileRate = 0.0;
        const auto written = readWav (file, fileRate);
        ASSERT_EQ (written.getNumChannels(), 2) << file.getFileName();
        const auto meter = ztest::ebur128Measure (written, fileRate);
        EXPECT_LE (meter.truePeakDb, ceiling + 0.1) << file.getFileName();
        EXPECT_GT (meter.truePeakDb, ceiling - 1.0) << file.getFileName();   // limited, not just turned down
        EXPECT_NEAR (zdaw::truepeak::db (written), meter.truePeakDb, 0.1) << file.getFileName();
        EXPECT_NEAR (meter.lufs, target, 0.3) << file.getFileName();
        EXPECT_NEAR (after, target, 0.2) << file.getFileName();
    };

    double before = 0.0, after = 0.0, peak = 0.0;
    const auto plain = zdaw::masterexport::writeLoudnessMaster (engine, "Song", -1, -9.0, {}, before, after, &peak);
    check (plain, -9.0, after, -1.0);
    double fileRate = 0.0;
    EXPECT_NEAR (peak, zdaw::truepeak::db (readWav (plain, fileRate)), 0.01);   // what the status line shows

    for (const auto& [profile, ceiling] : { std::pair { 0, -1.0f }, std::pair { 3, -0.3f } })
    {
        zdaw::MasterSettings settings;
        settings.profile = profile;
        settings.lufs = -9.0;
        settings.ceiling = ceiling;
        settings.outputGainDb = 6.0f;
        const auto chained = engine.exportZavoMaster (settings, {}, before, after);
        check (chained, -9.0, after, ceiling);
    }
}

TEST_F (MasterExport, AFailedWriteLeavesNothingBehind)
{
    // The export folder's name is taken by a file: nothing can be written there.
    studio().createDirectory();
    ASSERT_TRUE (studio().getChildFile ("Export").replaceWithText ("geen map"));

    double before = 0.0, after = 0.0;
    EXPECT_EQ (engine.exportMaster (-14.0, {}, before, after), juce::File());
    EXPECT_LT (before, -20.0);   // what was measured before the failure stays
    EXPECT_GT (before, -40.0);
    EXPECT_EQ (engine.exportZavoMaster (zdaw::MasterSettings(), {}, before, after), juce::File());
    EXPECT_EQ (filesUnder (studio()).joinIntoString (","), "Export,zavostudio-log.txt");
    EXPECT_TRUE (filesUnder (zplat::privateTempFolder()).isEmpty());
    EXPECT_FALSE (engine.offline.load());
}

TEST_F (MasterExport, ASilentSongStaysSilent)
{
    const auto quiet = tempHome.home().getChildFile ("stil.wav");
    juce::AudioBuffer<float> zeros (2, (int) rate * 2);
    zeros.clear();
    writeWav (quiet, zeros);
    engine.tracks[0]->clips[0].file = quiet.getFullPathName();
    engine.prepareOfflineRender();

    double before = 0.0, after = 0.0;
    const auto file = engine.exportMaster (-14.0, {}, before, after);
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (before, -70.0);
    EXPECT_EQ (after, -70.0);
    double fileRate = 0.0;
    EXPECT_EQ (peakOf (readWav (file, fileRate)), 0.0f);

    const auto chained = engine.exportZavoMaster (zdaw::MasterSettings(), {}, before, after);
    ASSERT_NE (chained, juce::File());
    EXPECT_EQ (after, -70.0);
    EXPECT_EQ (peakOf (readWav (chained, fileRate)), 0.0f);
}

// A job's masters render the song as it was when the job was made: the copied name and song end
// count, not a clip added or a name typed while the job runs (here 2 of the 8 bars).
TEST_F (MasterExport, JobMastersUseTheCopiedNameAndSongEnd)
{
    engine.projectName = "Later";
    double before = 0.0, after = 0.0;
    const auto plain = zdaw::masterexport::writeLoudnessMaster (engine, "Song", 2, -14.0, {}, before, after);
    ASSERT_EQ (plain.getFileName(), "Song master -14 LUFS x01.wav");
    zdaw::MasterSettings settings;
    const auto chain = zdaw::masterexport::writeZavoMaster (engine, "Song", 2, settings, {}, before, after);
    ASSERT_TRUE (chain.getFileName().startsWith ("Song ZAVO MASTER "));

    // Two bars at 120 BPM plus the two-beat tail: 5 seconds, in whole blocks.
    for (const auto& file : { plain, chain })
    {
        double fileRate = 0.0;
        const auto written = readWav (file, fileRate);
        EXPECT_NEAR (written.getNumSamples() / fileRate, 5.0, 0.02) << file.getFileName();
    }
}
