/*
 * Builds the complete parameter layout on a test processor and pins its identifiers, order,
 * ranges, defaults, display texts and classification. The fixture registers the layout with its
 * owner through the value tree, so a test can reach a parameter by index through the owner or by
 * identifier through the tree. Every test gets a fresh tree and none of them changes a value, so
 * raw values still hold their defaults. Indices, identifiers and plain values are written out as
 * literals, so inserting or moving one parameter shifts the expected index of everything after it.
 * The last test needs no tree and checks the free lookup tables and helper functions directly.
 */
#include "instrument/PluginProcessor.h"
#include "instrument/params/Params.h"
#include "tests/instrument/InstrumentTreeHost.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
    using ztest::TreeOwner;

    class ParamTree : public ::testing::Test
    {
    protected:
        // Must stay declared before the tree, which keeps a reference to this processor and
        // registers its parameters with it. Members are built in declaration order and destroyed
        // in reverse, so the processor outlives the tree.
        TreeOwner owner;
        juce::AudioProcessorValueTreeState tree { owner, nullptr, "ZavoVST", zavo::createLayout() };

        juce::RangedAudioParameter& param (const juce::String& id)
        {
            // The tree returns null for an unknown identifier. Throwing turns a mistyped or
            // removed identifier into a failed test that names it, instead of a null dereference
            // inside whichever helper asked.
            auto* p = tree.getParameter (id);
            if (p == nullptr)
                throw std::runtime_error (("missing parameter " + id).toStdString());
            return *p;
        }

        // Takes the position in the processor's flat list, which is the order in which the layout
        // added its parameters. The index must lie inside the list, here 0 to 369, and the cast
        // relies on every entry being a ranged parameter.
        juce::RangedAudioParameter& at (int index)
        {
            return *dynamic_cast<juce::RangedAudioParameter*> (owner.getParameters()[index]);
        }

        juce::String textOf (const juce::String& id, float plainValue)
        {
            auto& p = param (id);
            // The plain value goes to its normalised form first because getText expects 0 to 1.
            // The text is therefore made from a value that has survived two float conversions,
            // which is what the rounding cases below depend on. The length limit of 1024 is far
            // above any expected text, so nothing is cut off.
            return p.getText (p.convertTo0to1 (plainValue), 1024);
        }

        float plainDefault (const juce::String& id)
        {
            auto& p = param (id);
            // getDefaultValue is normalised, so it has to be converted back before it can be
            // compared with units such as Hz or a choice index.
            return p.convertFrom0to1 (p.getDefaultValue());
        }
    };

    // The order matters: the enumerator's integer value is the index into the counts array of the
    // first test, so real is 0, integer 1, boolean 2 and choice 3.
    enum class K { real, integer, boolean, choice };

    // Tests the concrete parameter class by casting. Choice is the fallback and is not checked
    // itself, so a parameter of a fifth class would be counted as a choice.
    K kindOf (juce::RangedAudioParameter& p)
    {
        if (dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr) return K::real;
        if (dynamic_cast<juce::AudioParameterInt*> (&p) != nullptr) return K::integer;
        if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr) return K::boolean;
        return K::choice;
    }
}

TEST_F (ParamTree, HoldsThreeHundredSeventyUniqueParametersOfTheRightKinds)
{
    const auto& all = owner.getParameters();
    // Stops the test at once on a wrong size, since the fixed totals further down mean nothing for
    // a list of another length.
    ASSERT_EQ (all.size(), 370);

    std::set<juce::String> ids;
    int counts[4] {};
    for (int i = 0; i < all.size(); ++i)
    {
        auto& p = at (i);
        ids.insert (p.getParameterID());
        EXPECT_EQ (p.getVersionHint(), 1) << p.getParameterID();
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        ++counts[static_cast<int> (kindOf (p))];
    }
    // The set drops duplicates, so 370 distinct identifiers out of 370 entries proves that none is
    // used twice.
    EXPECT_EQ (ids.size(), 370u);
    // The four totals add up to the whole list: 203 + 26 + 92 + 49 = 370. Adding a parameter means
    // raising both its own kind's total and the overall count.
    EXPECT_EQ (counts[0], 203);
    EXPECT_EQ (counts[1], 26);
    EXPECT_EQ (counts[2], 92);
    EXPECT_EQ (counts[3], 49);
}

TEST_F (ParamTree, IndicesFollowTheCreationOrder)
{
    // Mostly the first or last member of a family, so an insertion shows up near where it
    // happened. If one parameter were added after index 49, the os_quality entry would still pass
    // and macro1 would be the first to fail.
    const std::pair<int, const char*> landmarks[] {
        { 0, "o1_shape" },   { 49, "os_quality" }, { 52, "macro1" },     { 56, "m0_src" },     { 79, "m7_amt" },
        { 80, "play_mode" }, { 88, "s0_note" },    { 151, "s15_slide" }, { 152, "d_type" },    { 168, "master" },
        { 178, "geq_on" },   { 179, "geq_0" },     { 198, "geq_19" },    { 199, "comp_on" },   { 216, "lufs_auto" },
        { 217, "dm_model" }, { 224, "dk0_level" }, { 263, "dk7_mute" },  { 271, "live_lock" }, { 272, "mx1_level" },
        { 301, "mx2_out" },  { 302, "mx_xfader" }, { 311, "fx_flt_on" }, { 354, "fx_live_latch" },
        { 355, "rec_mb_on" }, { 369, "rec_bits" },
    };
    for (auto& [index, id] : landmarks)
        EXPECT_EQ (at (index).getParameterID(), juce::String (id)) << index;

    // Each slot's three parameters lie side by side, slot after slot. The last one is 56 + 3 * 7 +
    // 2 = 79, which is the m7_amt landmark above.
    const char* modSuffixes[] { "src", "dst", "amt" };
    for (int slot = 0; slot < 8; ++slot)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (at (56 + 3 * slot + k).getParameterID(), zavo::modId (slot, modSuffixes[k]));

    // The layout is grouped by step, not by suffix: all four values of step 0 come before the note
    // of step 1. Step 15's slide is at 88 + 4 * 15 + 3 = 151.
    const char* stepSuffixes[] { "note", "gate", "acc", "slide" };
    for (int step = 0; step < 16; ++step)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (at (88 + 4 * step + k).getParameterID(), zavo::stepId (step, stepSuffixes[k]));

    // Drum voices are grouped the same way, five parameters each, so the mute of voice 7 is at 224
    // + 5 * 7 + 4 = 263.
    const char* drumSuffixes[] { "level", "tune", "decay", "tone", "mute" };
    for (int voice = 0; voice < 8; ++voice)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (at (224 + 5 * voice + k).getParameterID(),
                       "dk" + juce::String (voice) + "_" + drumSuffixes[k]);

    // Channels count from 1 in the identifiers but from 0 in the index, hence channel - 1. The
    // suffix order comes from chIds, so reordering that table moves parameters as well. The last
    // one is 272 + 15 + 14 = 301, mx2_out.
    for (int channel = 1; channel <= 2; ++channel)
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ (at (272 + 15 * (channel - 1) + k).getParameterID(),
                       "mx" + juce::String (channel) + "_" + zavo::chIds[static_cast<size_t> (k)]);

    for (int band = 0; band < 20; ++band)
        EXPECT_EQ (at (179 + band).getParameterID(), "geq_" + juce::String (band));
}

TEST_F (ParamTree, SampleRowsMatchTheirDefinition)
{
    // One expected row. Minimum, maximum and default are in plain units: for a choice they are
    // item indices, so a maximum of 13 means fourteen items, and for a boolean they are 0 and 1.
    struct Case
    {
        int index;
        const char* id;
        const char* name;
        K kind;
        float min, max, def;
        const char* defaultText;
    };
    const Case cases[] {
        { 0, "o1_shape", "VCO1 Shape", K::real, 0, 3, 2, "2.00" },
        { 1, "o1_oct", "VCO1 Octave", K::integer, -3, 3, 0, "0" },
        { 9, "o2_fine", "VCO2 Fine", K::real, -100, 100, 7, "7 ct" },
        { 13, "o2_sync", "VCO2 Sync", K::boolean, 0, 1, 0, "Off" },
        { 18, "f_type", "Filter Type", K::choice, 0, 4, 0, "Acid 303" },
        { 19, "f_cutoff", "Cutoff", K::real, 20, 18000, 400, "400 Hz" },
        { 20, "f_reso", "Resonance", K::real, 0, 1, 0.7f, "0.70" },
        { 25, "e1_a", "ENV1 Attack", K::real, 0.0005f, 5, 0.001f, "0.001 s" },
        { 35, "l1_div", "LFO1 Division", K::choice, 0, 13, 8, "1/4" },
        { 41, "l2_shape", "LFO2 Shape", K::choice, 0, 6, 1, "Triangle" },
        { 43, "glide", "Glide", K::real, 0, 1, 0.06f, "0.060 s" },
        { 49, "os_quality", "Quality", K::choice, 0, 1, 0, "Normal (2x)" },
        { 53, "macro2", "Macro 2", K::real, 0, 1, 0, "0.00" },
        { 63, "m2_dst", "Mod 3 Dest", K::choice, 0, 19, 0, "---" },
        { 79, "m7_amt", "Mod 8 Amount", K::real, -1, 1, 0, "0.00" },
        { 82, "seq_rate", "Seq Rate", K::choice, 0, 4, 1, "1/16" },
        { 85, "seq_root", "Root Note", K::integer, 24, 72, 36, "C1" },
        { 88, "s0_note", "Step 1 Note", K::integer, 0, 24, 0, "C" },
        { 149, "s15_gate", "Step 16 Gate", K::boolean, 0, 1, 1, "On" },
        { 159, "dl_div", "Delay Time", K::choice, 0, 13, 6, "1/8D" },
        { 160, "dl_fb", "Delay Feedback", K::real, 0, 0.95f, 0.4f, "0.40" },
        { 168, "master", "Master", K::real, -36, 6, -3, "-3.0 dB" },
        { 175, "eq_mq", "EQ Mid Q", K::real, 0.3f, 4, 0.8f, "0.80" },
        { 176, "eq_hf", "EQ High Freq", K::real, 1500, 16000, 6000, "6000 Hz" },
        { 179, "geq_0", "GEQ 25 Hz", K::real, -12, 12, 0, "0.0 dB" },
        { 201, "comp_ratio", "Comp Ratio", K::real, 1, 20, 3, "3.0 :1" },
        { 203, "comp_rel", "Comp Release", K::real, 10, 1000, 120, "120 ms" },
        { 212, "lim_ceil", "Limiter Ceiling", K::real, -12, 0, -0.3f, "-0.3 dB" },
        { 214, "lufs_target", "LUFS Target", K::choice, 0, 9, 0, "YouTube  -14" },
        { 215, "lufs_custom", "LUFS Custom", K::real, -30, -5, -14, "-14.0 LUFS" },
        { 217, "dm_model", "Drum Model", K::choice, 0, 2, 0, "TR-808" },
        { 221, "dm_length", "Drum Length", K::integer, 1, 16, 16, "16" },
        { 224, "dk0_level", "Drum Kick Level", K::real, 0, 1, 0.9f, "0.90" },
        { 229, "dk1_level", "Drum Snare Level", K::real, 0, 1, 0.7f, "0.70" },
        { 240, "dk3_tune", "Drum Closed Hat Tune", K::real, -12, 12, 0, "0.0 st" },
        { 263, "dk7_mute", "Drum Cowbell Mute", K::boolean, 0, 1, 0, "Off" },
        { 265, "lofi_bits", "404 Bits", K::real, 3, 16, 10, "10 bit" },
        { 271, "live_lock", "LIVE Master Lock", K::boolean, 0, 1, 0, "Off" },
        { 279, "mx1_hpf", "Mix Synth HPF 100Hz", K::boolean, 0, 1, 0, "Off" },
        { 285, "mx1_xf", "Mix Synth Crossfader Assign", K::choice, 0, 2, 0, "A" },
        { 300, "mx2_xf", "Mix Drums Crossfader Assign", K::choice, 0, 2, 2, "B" },
        { 301, "mx2_out", "Mix Drums Output", K::choice, 0, 1, 0, "Out 1 (Master)" },
        { 308, "snd_b_div", "Send B Delay Time", K::choice, 0, 13, 6, "1/8D" },
        { 316, "fx_ring_tgt", "FX Ringmod Target", K::choice, 0, 2, 0, "Synth" },
        { 320, "fx_cr_tgt", "FX Bitcrusher Target", K::choice, 0, 2, 1, "Drums" },
        { 322, "fx_cr_down", "FX Bitcrusher Downsample", K::real, 1, 32, 4, "4 x" },
        { 341, "fx_dl_pp", "FX Delay 2 Ping-Pong", K::boolean, 0, 1, 1, "On" },
        { 348, "fx_stut_div", "Stutter Length", K::choice, 0, 6, 2, "1/16" },
        { 350, "fx_gate_div", "Gater Rate", K::choice, 0, 5, 2, "1/16" },
        { 353, "fx_riser_time", "Riser Time", K::real, 1, 32, 8, "8.0 s" },
        { 362, "rec_att", "Rec Attack", K::real, 0.1f, 100, 10, "10.0 ms" },
        { 367, "rec_ceiling", "Rec Ceiling", K::real, -6, 0, -0.3f, "-0.3 dB" },
        { 369, "rec_bits", "Rec Format", K::choice, 0, 2, 1, "WAV 24-bit" },
    };

    for (const auto& c : cases)
    {
        // Adds the identifier to every failure message in this pass, because the expectations
        // below don't print which row they belong to.
        SCOPED_TRACE (c.id);
        auto& p = at (c.index);
        EXPECT_EQ (p.getParameterID(), juce::String (c.id));
        EXPECT_EQ (p.getName (100), juce::String (c.name));
        EXPECT_EQ (kindOf (p), c.kind);
        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.min);
        EXPECT_FLOAT_EQ (range.end, c.max);
        // The tolerance grows with the range, because a default that passes through the normalised
        // form loses precision in proportion to it. For f_cutoff it is 1e-6 * 17980, about 0.018
        // Hz; for a 0 to 1 parameter it is one millionth.
        EXPECT_NEAR (tree.getRawParameterValue (c.id)->load(), c.def, 1e-6f * (c.max - c.min));
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), c.def, 1e-6f * (c.max - c.min));
        // Read as a host or editor reads it: through the normalised value.
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.defaultText));
    }
}

TEST_F (ParamTree, FloatSkewsCentreTheirRanges)
{
    // Skewed about a musical centre, or about -1 where the range holds -1 strictly inside.
    const std::pair<const char*, float> skewed[] {
        { "o1_fine", 0.9857f },  { "o2_fine", 0.9857f },   { "master", 3.802f },    { "rec_ceiling", 3.802f },
        { "eq_lg", 0.9095f },    { "eq_mg", 0.9095f },     { "eq_hg", 0.9095f },    { "geq_0", 0.8885f },
        { "geq_19", 0.8885f },   { "dk0_tune", 0.8885f },  { "dk7_tune", 0.8885f }, { "comp_thr", 27.38f },
        { "rec_lo_thr", 27.38f }, { "rec_mid_thr", 27.38f }, { "rec_hi_thr", 27.38f }, { "lim_ceil", 7.966f },
        { "mx1_gain", 1.547f },  { "mx2_gain", 1.547f },   { "mx1_hi", 2.808f },    { "mx1_mid", 2.808f },
        { "mx2_lo", 2.808f },
    };
    // The expected skews are rounded to four digits, so the tolerance is relative, 0.06 percent of
    // the value. A fixed one would be too tight for 27.38 or too loose for 0.8885.
    for (auto& [id, skew] : skewed)
        EXPECT_NEAR (param (id).getNormalisableRange().skew, skew, 0.0006f * skew) << id;

    // Linear: ranges that start at -1 or above, and lufs_custom.
    for (auto* id : { "o1_shape", "f_env", "fold_sym", "m0_amt", "mx1_pan", "mx1_filt", "mx_xfader", "fx_flt_freq",
                      "lufs_custom", "lofi_bits", "width", "lim_gain" })
        EXPECT_EQ (param (id).getNormalisableRange().skew, 1.0f) << id;

    // Musical centres sit at the normalised middle.
    const std::pair<const char*, float> middles[] {
        { "f_cutoff", 800 }, { "comp_thr", -1 }, { "master", -1 }, { "mx1_pan", 0 }, { "e1_a", 0.25f },
        { "l1_rate", 2 },    { "glide", 0.15f }, { "eq_hf", 5000 }, { "rec_xhi", 3000 }, { "lim_rel", 100 },
        { "fx_ring_freq", 300 }, { "dk2_tune", -1 }, { "mx2_mid", -1 },
    };
    // The tolerance is a thousandth of the value but never less than 0.001, so a centre of 0, as
    // for mx1_pan, still has some room.
    for (auto& [id, value] : middles)
        EXPECT_NEAR (param (id).convertFrom0to1 (0.5f), value, 1e-3f * std::max (1.0f, std::abs (value))) << id;

    // Every float is continuous.
    for (auto* p : owner.getParameters())
    {
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
        {
            // An interval of 0 means the range does not snap, so values between round numbers stay
            // reachable by automation.
            EXPECT_EQ (f->range.interval, 0.0f) << f->getParameterID();
        }
    }
}

TEST_F (ParamTree, ValueTexts)
{
    // Each row is a plain value and the text it must give. Root notes carry an octave number, the
    // note divided by 12 minus 2, so 61 gives 5 - 2 = 3 and reads C#3. Step notes are relative and
    // show an octave as a quote mark instead: 12 is C' and 24 is C''. Values off a whole number
    // keep up to three decimals without trailing zeros, so 812.3456 reads 812.346 and 20.5 stays
    // 20.5. A small negative that rounds to zero must lose its sign, so -0.03 reads 0.0 dB.
    const std::tuple<const char*, float, const char*> cases[] {
        { "f_cutoff", 400, "400 Hz" },       { "f_cutoff", 812.3456f, "812.346 Hz" }, { "f_cutoff", 18000, "18000 Hz" },
        { "master", -3, "-3.0 dB" },         { "f_reso", 0.7f, "0.70" },               { "e1_a", 0.001f, "0.001 s" },
        { "o2_fine", 7, "7 ct" },            { "comp_ratio", 3, "3.0 :1" },           { "l1_rate", 0.5f, "0.50 Hz" },
        { "rec_rel", 150, "150 ms" },        { "lofi_rate", 3, "3 x" },
        { "seq_root", 24, "C0" },            { "seq_root", 36, "C1" },                 { "seq_root", 61, "C#3" },
        { "seq_root", 72, "C4" },
        { "s0_note", 0, "C" },               { "s0_note", 1, "C#" },                   { "s3_note", 11, "B" },
        { "s3_note", 12, "C'" },             { "s3_note", 23, "B'" },                  { "s15_note", 24, "C''" },
        { "m0_src", 15, "Macro 4" },         { "m0_dst", 19, "Unison Detune" },        { "lufs_target", 9, "Custom" },
        { "s0_gate", 0, "Off" },             { "o1_fine", -1, "-1 ct" },               { "o1_fine", 0.5f, "0.5 ct" },
        // Skewed about -1: a zero comes back from the normalised form a hair below 0.
        { "mx1_gain", 0, "0.0 dB" },         { "mx2_hi", 0, "0.0 dB" },                { "eq_lg", 0, "0.0 dB" },
        { "master", -0.03f, "0.0 dB" },
        // Near a whole number, but plainly not on it: written as it stands.
        { "f_cutoff", 812.01f, "812.01 Hz" }, { "f_cutoff", 20.5f, "20.5 Hz" },        { "rec_rel", 150.02f, "150.02 ms" },
    };
    for (auto& [id, value, text] : cases)
        EXPECT_EQ (textOf (id, value), juce::String (text)) << id << " " << value;
}

TEST_F (ParamTree, EveryWholeNumberOfAWholeNumberParameterReadsAsItself)
{
    // What comes back from the normalised form a few float steps off (7 ct as 7.00001 ct, for
    // one) still reads as the whole number it was.
    for (const char* id : { "o1_fine", "o2_fine", "f_cutoff", "low_cut", "eq_lf", "eq_mf", "eq_hf", "comp_rel", "lim_rel",
                            "lofi_bits", "mx1_mfreq", "mx2_mfreq", "fx_ring_freq", "fx_cr_bits", "rec_xlo", "rec_xhi",
                            "rec_rel" })
    {
        auto& p = param (id);
        // The reference cast throws if a listed identifier is not a float parameter, so the list
        // can only hold floats.
        const auto& range = dynamic_cast<juce::AudioParameterFloat&> (p).range;
        // Starts at the first whole number inside the range and includes the last. For f_cutoff
        // that is 17981 values from 20 to 18000, which is why the check below is an assertion that
        // stops at the first mismatch.
        for (auto w = (int) std::ceil (range.start); w <= (int) range.end; ++w)
            ASSERT_EQ (textOf (id, (float) w), juce::String (w) + " " + p.getLabel()) << id;
    }
}

TEST_F (ParamTree, FamilyNamesAndDefaults)
{
    EXPECT_EQ (param ("geq_10").getName (100), "GEQ 750 Hz");
    EXPECT_EQ (param ("geq_11").getName (100), "GEQ 1.1k Hz");
    EXPECT_EQ (param ("geq_19").getName (100), "GEQ 16.0k Hz");
    // The band names switch to thousands from 1000 Hz up and then always carry one decimal, so
    // band 19 is 16.0k and not 16k.
    const char* bandTexts[] { "25",  "35",   "49",   "69",   "97",   "137",  "192",  "270",  "380",   "534",
                              "750", "1.1k", "1.5k", "2.1k", "2.9k", "4.1k", "5.8k", "8.1k", "11.4k", "16.0k" };
    for (int band = 0; band < 20; ++band)
        EXPECT_EQ (at (179 + band).getName (100), "GEQ " + juce::String (bandTexts[band]) + " Hz");

    EXPECT_EQ (param ("macro1").getName (100), "Macro 1");
    // Displayed numbers start at 1 while identifiers start at 0: m0 is shown as Mod 1 and s15 as
    // Step 16.
    EXPECT_EQ (param ("m0_src").getName (100), "Mod 1 Source");
    EXPECT_EQ (param ("s15_slide").getName (100), "Step 16 Slide");
    EXPECT_EQ (param ("dk6_decay").getName (100), "Drum Hi Tom Decay");
    EXPECT_EQ (param ("mx2_sendA").getName (100), "Mix Drums Send A");

    EXPECT_FLOAT_EQ (plainDefault ("dk0_level"), 0.9f);
    for (int voice = 1; voice < 8; ++voice)
        EXPECT_FLOAT_EQ (plainDefault ("dk" + juce::String (voice) + "_level"), 0.7f);
    // The two channels start on opposite sides of the crossfader: index 0 is A and index 2 is B.
    EXPECT_EQ (plainDefault ("mx1_xf"), 0.0f);
    EXPECT_EQ (plainDefault ("mx2_xf"), 2.0f);
    for (int step = 0; step < 16; ++step)
    {
        // Every step sounds by default, which is why an untouched pattern is a row of zeros and
        // not of rests.
        EXPECT_EQ (plainDefault (zavo::stepId (step, "gate")), 1.0f);
        EXPECT_EQ (plainDefault (zavo::stepId (step, "acc")), 0.0f);
        EXPECT_EQ (plainDefault (zavo::stepId (step, "slide")), 0.0f);
    }

    // The tree's raw values start at the defaults, in plain units.
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("f_cutoff")->load(), 400.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("seq_root")->load(), 36.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("mx2_xf")->load(), 2.0f);
}

TEST_F (ParamTree, SynthAndMasterClassification)
{
    // The two groups overlap: geq_5 belongs to both, while the parameter called master is a synth
    // parameter but not a master one. Master membership starts at the index right after it, 169.
    for (auto* id : { "s3_note", "master", "geq_5", "macro2" })
        EXPECT_TRUE (zavo::isSynthParam (id)) << id;
    for (auto* id : { "os_quality", "dk3_tone", "mx_xfader", "snd_b_fb", "live_lock", "rec_bits" })
        EXPECT_FALSE (zavo::isSynthParam (id)) << id;
    for (auto* id : { "low_cut", "geq_on", "width", "lufs_auto" })
        EXPECT_TRUE (zavo::isMasterParam (id)) << id;
    for (auto* id : { "master", "rv_width", "mx1_gain" })
        EXPECT_FALSE (zavo::isMasterParam (id)) << id;

    int synth = 0, master = 0;
    for (int i = 0; i < 370; ++i)
    {
        const auto id = at (i).getParameterID();
        // Everything up to 216 except 49, os_quality. That makes 49 + 167 = 216 parameters.
        const bool expectSynth = i <= 48 || (i >= 50 && i <= 216);
        // A block of 216 - 169 + 1 = 48 parameters lying entirely inside the synth range, so each
        // master parameter is also a synth parameter.
        const bool expectMaster = i >= 169 && i <= 216;
        EXPECT_EQ (zavo::isSynthParam (id), expectSynth) << id;
        EXPECT_EQ (zavo::isMasterParam (id), expectMaster) << id;
        synth += zavo::isSynthParam (id) ? 1 : 0;
        master += zavo::isMasterParam (id) ? 1 : 0;
    }
    EXPECT_EQ (synth, 216);
    EXPECT_EQ (master, 48);
}

TEST (ParamTables, IdentifiersNamesAndLengths)
{
    EXPECT_EQ (zavo::modId (0, "src"), "m0_src");
    EXPECT_EQ (zavo::modId (12, "amt"), "m12_amt"); // not validated
    EXPECT_EQ (zavo::stepId (15, "slide"), "s15_slide");

    const char* names[] { "Kick", "Snare", "Clap", "Closed Hat", "Open Hat", "Low Tom", "Hi Tom", "Cowbell" };
    const char* shorts[] { "BD", "SD", "CP", "CH", "OH", "LT", "HT", "CB" };
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_STREQ (zavo::drumName (v), names[v]);
        EXPECT_STREQ (zavo::drumShort (v), shorts[v]);
    }
    // An index outside 0 to 7 gives an empty string and not a null pointer, so callers can print
    // the result without checking it.
    EXPECT_STREQ (zavo::drumName (8), "");
    EXPECT_STREQ (zavo::drumName (-1), "");
    EXPECT_STREQ (zavo::drumShort (8), "");

    // Each voice's audition note sounds that voice on channel 10; voices outside 0-7 clamp.
    const int notes[] { 36, 38, 39, 42, 46, 45, 50, 56 };
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (zavo::noteForDrum (v), notes[v]);
        // The two mappings must stay inverse to each other. The notes do not rise with the voice
        // number: voice 4 is 46 and voice 5 is 45, so neither side can be replaced by a simple
        // offset.
        EXPECT_EQ (ZavoVSTProcessor::drumVoiceForNote (zavo::noteForDrum (v)), v);
    }
    EXPECT_EQ (zavo::noteForDrum (-3), 36);
    EXPECT_EQ (zavo::noteForDrum (9), 56);

    const double rates[] { 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ (zavo::seqRateTable()[i], rates[i]);
    // A raw index above 4 reads the last entry once clamped, as readers do.
    EXPECT_DOUBLE_EQ (zavo::seqRateTable()[static_cast<size_t> (juce::jlimit (0, 4, 7))], 1.0 / 6.0);

    // Entries 6 and 8 are 0.75 and 1, and the sample rows show those choice indices as 1/8D and
    // 1/4, which fits lengths counted in quarter notes. The order must match the choice items,
    // because the index is all that links them.
    const float divisions[] { 0.125f, 1.0f / 6.0f, 0.25f, 0.375f, 1.0f / 3.0f, 0.5f, 0.75f,
                              2.0f / 3.0f, 1, 1.5f, 2, 4, 8, 16 };
    for (size_t i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ (zavo::divisionTable()[i], divisions[i]);

    const float targets[] { -14, -14, -16, -14, -15, -14, -10, -8, -23 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (zavo::lufsTargetValue (i, -12), targets[i]);
    // Index 9 is the Custom item, for which the second argument is handed back. Indices outside
    // the list do the same, so -3 with -7 gives -7.
    EXPECT_EQ (zavo::lufsTargetValue (9, -12), -12.0f);
    EXPECT_EQ (zavo::lufsTargetValue (-3, -7), -7.0f);
}
