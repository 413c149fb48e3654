#include "instrument/params/EngineParamSource.h"
#include "tests/instrument/InstrumentTreeHost.h"

#include <map>

using ztest::InstrumentTreeTest;

TEST_F (InstrumentTreeTest, EngineParamsFromAFreshTree)
{
    zavo::EngineParamSource source;
    source.bind (tree);
    EXPECT_TRUE (source.getMissing().isEmpty()) << source.getMissing().joinIntoString (", ");

    zavo::EngineParams p;
    p.playMode = 2; // the record's own defaults differ from the tree's in places
    p.delayDiv = 0;
    zavo::updateEngineParams (p, source, 0, 0.0f);

    EXPECT_EQ (p.playMode, 0);
    EXPECT_EQ (p.delayDiv, 6);
    EXPECT_FLOAT_EQ (p.o1Shape, 2.0f);
    EXPECT_NEAR (p.o2Fine, 7.0f, 1.0e-4f);
    EXPECT_NEAR (p.cutoff, 400.0f, 1.0e-3f);
    EXPECT_EQ (p.oversample, 2);
    EXPECT_EQ (p.uniVoices, 1);
    EXPECT_EQ (p.seqRoot, 36);
    EXPECT_EQ (p.seqLen, 16);
    EXPECT_TRUE (p.delayPingPong);
    EXPECT_TRUE (p.steps[15].gate);
    EXPECT_NEAR (p.masterGain, std::pow (10.0f, -3.0f / 20.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (p.masterParams.lowCutFreq, 20.0f);
    EXPECT_TRUE (p.masterParams.limOn);
    EXPECT_FLOAT_EQ (p.masterParams.lufsTarget, -14.0f);
}

TEST_F (InstrumentTreeTest, EngineParamsConvertEachKind)
{
    set ("o1_oct", -2);
    set ("o2_sync", 1);
    set ("f_type", 3);
    set ("os_quality", 1);
    set ("uni_voices", 5);
    set ("macro3", 0.25f);
    set (zavo::modId (6, "src"), 9);
    set (zavo::modId (6, "dst"), 19);
    set (zavo::modId (6, "amt"), -0.5f);
    setStep (9, 14, false, true, true);
    set ("seq_root", 60);
    set ("master", -6.0f);
    set ("geq_19", 4.5f);
    set ("comp_on", 1);
    set ("lufs_target", 2);

    zavo::EngineParamSource source;
    source.bind (tree);
    zavo::EngineParams p;
    zavo::updateEngineParams (p, source, 5, -2.5f);

    EXPECT_FLOAT_EQ (p.o1Oct, -2.0f);
    EXPECT_TRUE (p.o2Sync);
    EXPECT_EQ (p.filterType, 3);
    EXPECT_EQ (p.oversample, 4);
    EXPECT_EQ (p.uniVoices, 5);
    EXPECT_FLOAT_EQ (p.macro[2], 0.25f);
    EXPECT_EQ (p.modSrc[6], 9);
    EXPECT_EQ (p.modDst[6], 19);
    EXPECT_FLOAT_EQ (p.modAmt[6], -0.5f);
    EXPECT_EQ (p.steps[9].note, 14);
    EXPECT_FALSE (p.steps[9].gate);
    EXPECT_TRUE (p.steps[9].accent);
    EXPECT_TRUE (p.steps[9].slide);
    EXPECT_EQ (p.seqRoot, 65);
    EXPECT_FLOAT_EQ (p.liveCutoff, -2.5f);
    EXPECT_NEAR (p.masterGain, 0.501187f, 1.0e-5f);
    EXPECT_FLOAT_EQ (p.masterParams.geqGain[19], 4.5f);
    EXPECT_TRUE (p.masterParams.compOn);
    EXPECT_FLOAT_EQ (p.masterParams.lufsTarget, -16.0f);
    EXPECT_FLOAT_EQ (p.masterParams.outGain, 1.0f); // the owner sets the output gain
}

// Values outside what the tree allows, through a plain lookup.
TEST (EngineParamSource, ClampsTheRootAndSilencesTheMasterAtMinus60)
{
    std::map<juce::String, std::atomic<float>> values;
    values["seq_root"] = 100.0f;
    values["master"] = -60.0f;
    values["lufs_target"] = 9.0f;
    values["lufs_custom"] = -11.5f;

    zavo::EngineParamSource source;
    source.bind ([&values] (const juce::String& id) -> const std::atomic<float>* {
        auto it = values.find (id);
        return it != values.end() ? &it->second : nullptr;
    });
    EXPECT_TRUE (source.getMissing().contains ("o1_shape"));

    zavo::EngineParams p;
    zavo::updateEngineParams (p, source, 24, 0.0f);
    EXPECT_EQ (p.seqRoot, 108);
    EXPECT_EQ (p.masterGain, 0.0f);
    EXPECT_FLOAT_EQ (p.masterParams.lufsTarget, -11.5f);
    EXPECT_FLOAT_EQ (p.o1Shape, 2.0f); // unknown identifiers leave their fields alone

    values["seq_root"] = 10.0f;
    zavo::updateEngineParams (p, source, -24, 0.0f);
    EXPECT_EQ (p.seqRoot, 0);
}
