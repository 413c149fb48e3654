#include "mixing/core/MasterProfile.h"
#include "platform/FileOut.h"
#include "tests/project/MasterFixture.h"

#include <gtest/gtest.h>

namespace
{
    using MasterAnalysisRun = ztest::MasterExportTest;
}

// The whole run on a real render of the one-clip song: the report in its order, the settings
// completed, the preview near the target; the live chain and the engine's settings untouched.
TEST_F (MasterAnalysisRun, RendersMeasuresAndAdvisesWithoutTouchingTheLiveChain)
{
    zdaw::MasterSettings settings;
    settings.profile = 3;
    settings.lufs = -9.0;
    const auto liveBefore = engine.masterSettings.toXml()->toString();

    zdaw::MasterAnalysis mix, mastered;
    std::array<float, 6> curve {};
    std::vector<float> steps;
    const auto lines = engine.analyseZavoMaster (settings, mix, mastered, curve,
                                                 [&steps] (float p) { steps.push_back (p); }, nullptr, 0.0);

    ASSERT_GE (lines.size(), 4) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("Mix: ")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith ("Doel: TECHNO, -9.0 LUFS")) << lines[0];
    EXPECT_TRUE (lines[lines.size() - 2].startsWith ("Luidheid: ")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("Voorbeeld (luidste 30 s door de keten): "));

    EXPECT_TRUE (mix.valid);
    EXPECT_NEAR (mix.lufs, -28.0, 3.0);
    ASSERT_TRUE (mastered.valid);
    EXPECT_NEAR (mastered.lufs, -9.0, 1.0);
    EXPECT_TRUE (settings.analysed);
    EXPECT_GT (settings.outputGainDb, 5.0f);
    EXPECT_EQ (curve, zdaw::masterProfileCopy (3).curve);

    // The render's share runs to 0.6, then the steps of the analysis: 0.7, one between it and
    // 0.9 for each further limited pass, 0.9 and 1.
    const auto analysis = std::find (steps.begin(), steps.end(), 0.7f);
    ASSERT_NE (analysis, steps.end());
    ASSERT_GE (analysis - steps.begin(), 1);
    EXPECT_LE (*std::max_element (steps.begin(), analysis), 0.6f + 1.0e-6f);
    ASSERT_GE (steps.end() - analysis, 3);
    EXPECT_EQ (std::vector<float> (steps.end() - 2, steps.end()), (std::vector<float> { 0.9f, 1.0f }));
    for (auto step = analysis + 1; step < steps.end() - 2; ++step)
        EXPECT_TRUE (*step > *(step - 1) && *step < 0.9f) << *step;

    EXPECT_EQ (engine.masterSettings.toXml()->toString(), liveBefore);
    EXPECT_FALSE (engine.masterSettings.analysed);
    EXPECT_FALSE (engine.masterChain.settings.analysed);
    EXPECT_FALSE (engine.offline.load());
}

// A prerendered song is analysed as it stands; a profile copy given by the caller is the target,
// else the settings' profile clamped to the list.
TEST_F (MasterAnalysisRun, PrerenderedSongAndTheTargetProfile)
{
    const auto buffer = song (12.0, 0.1f);
    zdaw::MasterProfile own { "EIGEN", -10.0, { 1, 2, 3, 0, -1, -2 } };

    zdaw::MasterSettings settings;
    zdaw::MasterAnalysis mix, mastered;
    std::array<float, 6> curve {};
    auto lines = engine.analyseZavoMaster (settings, mix, mastered, curve, {}, &buffer, rate, &own);
    EXPECT_TRUE (lines[0].endsWith ("Doel: EIGEN, -7.0 LUFS")) << lines[0];
    EXPECT_EQ (curve, own.curve);

    settings.profile = 400;
    lines = engine.analyseZavoMaster (settings, mix, mastered, curve, {}, &buffer, rate);
    EXPECT_TRUE (lines[0].contains ("Doel: " + zdaw::masterProfiles().back().name + ",")) << lines[0];
    settings.profile = -3;
    lines = engine.analyseZavoMaster (settings, mix, mastered, curve, {}, &buffer, rate);
    EXPECT_TRUE (lines[0].contains ("Doel: " + zdaw::masterProfiles().front().name + ",")) << lines[0];

    // A reference louder than -5 LUFS (the song itself, driven into clipping) targets -5 and
    // names itself; an unreadable one leaves the note as the second line.
    auto loud = song (12.0, 4.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            loud.setSample (ch, i, juce::jlimit (-0.999f, 0.999f, loud.getSample (ch, i)));
    const auto reference = tempHome.home().getChildFile ("Luid.wav");
    writeWav (reference, loud);
    settings = {};
    settings.profile = 3;
    settings.useRef = true;
    settings.ref = reference.getFullPathName();
    lines = engine.analyseZavoMaster (settings, mix, mastered, curve, {}, &buffer, rate);
    EXPECT_DOUBLE_EQ (settings.lufs, -5.0);
    EXPECT_TRUE (lines[0].endsWith ("Doel: referentie Luid, -5.0 LUFS")) << lines[0];
    settings = {};
    settings.profile = 3;
    settings.useRef = true;
    settings.ref = tempHome.home().getChildFile ("Weg.wav").getFullPathName();
    lines = engine.analyseZavoMaster (settings, mix, mastered, curve, {}, &buffer, rate);
    EXPECT_EQ (lines[1], "Kon de referentie niet lezen (gebruik WAV, AIFF of FLAC): profiel TECHNO gebruikt");
    EXPECT_DOUBLE_EQ (settings.lufs, -7.0);

    // Too short: one line, and the mix analysis holds what was measured (nothing valid).
    const auto shortSong = song (0.1, 0.1f);
    zdaw::MasterSettings untouched;
    mastered.lufs = 2.0;
    lines = engine.analyseZavoMaster (untouched, mix, mastered, curve, {}, &shortSong, rate);
    EXPECT_EQ (lines.joinIntoString ("|"), "Het nummer is te kort of stil om te analyseren");
    EXPECT_FALSE (mix.valid);
    EXPECT_EQ (mastered.lufs, 2.0);
    EXPECT_FALSE (untouched.analysed);
}

// A render that fails gives the one line and changes nothing.
TEST_F (MasterAnalysisRun, AFailedRenderLeavesEverythingAlone)
{
    const auto folder = zplat::privateTempFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    const auto elsewhere = tempHome.home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true));

    zdaw::MasterSettings settings;
    settings.outputGainDb = 2.0f;
    zdaw::MasterAnalysis mix, mastered;
    mix.lufs = 3.0;
    std::array<float, 6> curve { 1, 1, 1, 1, 1, 1 };
    const auto lines = engine.analyseZavoMaster (settings, mix, mastered, curve, {}, nullptr, 0.0);
    EXPECT_EQ (lines.joinIntoString ("|"), "Er valt niets te analyseren: zet eerst clips in het project");
    EXPECT_EQ (mix.lufs, 3.0);
    EXPECT_EQ (curve[0], 1.0f);
    EXPECT_FLOAT_EQ (settings.outputGainDb, 2.0f);
    EXPECT_FALSE (settings.analysed);
    EXPECT_FALSE (engine.offline.load());
}
