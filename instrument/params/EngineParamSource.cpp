/*
 * Maps parameter identifiers to the members they fill and copies the live values across. The
 * tables pair each identifier with a pointer to member, one table per type and conversion; bind
 * resolves them into lists of value pointer and member, and read walks those lists. Numbered
 * families store an array index instead of a member, and the few values that need their own
 * conversion are kept as single pointers. bind has to come first, since read on an unbound source
 * leaves nearly every field as it was.
 */
#include "instrument/params/EngineParamSource.h"

#include "instrument/params/Params.h"

namespace zavo
{
    namespace
    {
        using P = EngineParams;
        using M = zdsp::MasterParams;

        // Field is a pointer to member, so its type fixes both the record (P or M) and the value
        // type. A row listed under the wrong type does not compile.
        template <typename Field>
        struct Row
        {
            const char* id;
            Field field;
        };

        // Plain values copied as they are.
        const Row<float P::*> rawRows[] {
            { "o1_shape", &P::o1Shape },     { "o1_oct", &P::o1Oct },         { "o1_semi", &P::o1Semi },
            { "o1_fine", &P::o1Fine },       { "o1_pw", &P::o1Pw },           { "o1_level", &P::o1Level },
            { "o2_shape", &P::o2Shape },     { "o2_oct", &P::o2Oct },         { "o2_semi", &P::o2Semi },
            { "o2_fine", &P::o2Fine },       { "o2_pw", &P::o2Pw },           { "o2_level", &P::o2Level },
            { "o2_fm", &P::o2Fm },           { "sub_level", &P::subLevel },   { "noise_level", &P::noiseLevel },
            { "fold_amt", &P::foldAmt },     { "fold_sym", &P::foldSym },     { "f_cutoff", &P::cutoff },
            { "f_reso", &P::reso },          { "f_env", &P::envAmt },         { "f_drive", &P::drive },
            { "f_key", &P::keyTrack },       { "accent", &P::accent },        { "e1_a", &P::e1A },
            { "e1_d", &P::e1D },             { "e1_s", &P::e1S },             { "e1_r", &P::e1R },
            { "e2_a", &P::e2A },             { "e2_d", &P::e2D },             { "e2_s", &P::e2S },
            { "e2_r", &P::e2R },             { "l1_rate", &P::l1Rate },       { "l2_rate", &P::l2Rate },
            { "glide", &P::glide },          { "bend_range", &P::bendRange }, { "vel_sens", &P::velSens },
            { "drift", &P::drift },          { "uni_detune", &P::uniDetune }, { "seq_swing", &P::seqSwing },
            { "seq_gate", &P::seqGate },     { "d_drive", &P::distDrive },    { "d_tone", &P::distTone },
            { "d_mix", &P::distMix },        { "c_rate", &P::chorusRate },    { "c_depth", &P::chorusDepth },
            { "c_mix", &P::chorusMix },      { "dl_fb", &P::delayFb },        { "dl_tone", &P::delayTone },
            { "dl_mix", &P::delayMix },      { "rv_size", &P::revSize },      { "rv_damp", &P::revDamp },
            { "rv_width", &P::revWidth },    { "rv_mix", &P::revMix },
        };

        // Integers and choices: the nearest whole number.
        const Row<int P::*> nearestRows[] {
            { "f_type", &P::filterType },     { "l1_div", &P::l1Div },         { "l2_div", &P::l2Div },
            { "l1_shape", &P::l1Shape },      { "l2_shape", &P::l2Shape },     { "uni_voices", &P::uniVoices },
            { "glide_mode", &P::glideMode },  { "play_mode", &P::playMode },   { "seq_len", &P::seqLen },
            { "seq_rate", &P::seqRate },      { "arp_mode", &P::arpMode },     { "arp_oct", &P::arpOct },
            { "d_type", &P::distType },       { "dl_div", &P::delayDiv },
        };

        // Switches: on above 0.5.
        const Row<bool P::*> flagRows[] {
            { "o2_sync", &P::o2Sync },   { "l1_sync", &P::l1Sync },   { "l2_sync", &P::l2Sync },
            { "l1_retrig", &P::l1Retrig }, { "l2_retrig", &P::l2Retrig }, { "legato_retrig", &P::legatoRetrig },
            { "dl_pp", &P::delayPingPong },
        };

        // Same scheme as rawRows, but the members belong to MasterParams, which read reaches
        // through p.masterParams.
        const Row<float M::*> masterRawRows[] {
            { "low_cut", &M::lowCutFreq },    { "eq_lf", &M::eqLowFreq },       { "eq_lg", &M::eqLowGain },
            { "eq_mf", &M::eqMidFreq },       { "eq_mg", &M::eqMidGain },       { "eq_mq", &M::eqMidQ },
            { "eq_hf", &M::eqHighFreq },      { "eq_hg", &M::eqHighGain },      { "comp_thr", &M::compThreshold },
            { "comp_ratio", &M::compRatio },  { "comp_att", &M::compAttack },   { "comp_rel", &M::compRelease },
            { "comp_makeup", &M::compMakeup }, { "comp_mix", &M::compMix },     { "sat_drive", &M::satDrive },
            { "sat_mix", &M::satMix },        { "width", &M::width },           { "lim_gain", &M::limGain },
            { "lim_ceil", &M::limCeiling },   { "lim_rel", &M::limRelease },
        };

        // Switches of the master section, converted by the same 0.5 threshold as flagRows.
        const Row<bool M::*> masterFlagRows[] {
            { "eq_on", &M::eqOn },   { "geq_on", &M::geqOn },   { "comp_on", &M::compOn },
            { "sat_on", &M::satOn }, { "lim_on", &M::limOn },   { "lufs_auto", &M::lufsAuto },
        };

        // For integer and choice parameters, whose live value is a float: 2.9999 must become 2 +
        // 1, not be cut down to 2.
        int nearest (const std::atomic<float>* v) noexcept
        {
            return juce::roundToInt (v->load (std::memory_order_relaxed));
        }

        // Relaxed order is enough because each value stands alone. Nothing ties two parameters
        // together, so one read may see a new value of one and an old value of another.
        float raw (const std::atomic<float>* v) noexcept { return v->load (std::memory_order_relaxed); }

        // Exactly 0.5 counts as off.
        bool flag (const std::atomic<float>* v) noexcept { return raw (v) > 0.5f; }
    }

    void EngineParamSource::bind (juce::AudioProcessorValueTreeState& tree)
    {
        // The lambda holds tree by reference but is used only during this call. The pointers it
        // returns belong to the tree's parameters, so the tree has to outlive every later read.
        bind ([&tree] (const juce::String& id) -> const std::atomic<float>* { return tree.getRawParameterValue (id); });
    }

    // Rebuilds every list from scratch, so it may be called again with another lookup. The lists
    // are reallocated without any lock, so no read may run at the same time.
    void EngineParamSource::bind (const Lookup& lookup)
    {
        missing.clear();
        // Every lookup passes through here, so each unknown identifier ends up in missing exactly
        // where it failed.
        auto find = [&] (const juce::String& id) {
            const std::atomic<float>* v = lookup (id);
            if (v == nullptr)
                missing.add (id);
            return v;
        };

        // Generic because each pair of list and table has its own member type. An unknown
        // identifier gets no binding at all, which is why the loops in read need no null check.
        auto bindRows = [&] (auto& bindings, const auto& rows) {
            bindings.clear();
            for (const auto& row : rows)
                if (auto* v = find (row.id))
                    bindings.push_back ({ v, row.field });
        };
        bindRows (raws, rawRows);
        bindRows (nearests, nearestRows);
        bindRows (flags, flagRows);
        bindRows (masterRaws, masterRawRows);
        bindRows (masterFlags, masterFlagRows);

        // Stores the index rather than a running position, so a gap does not shift its neighbours:
        // if "macro2" is unknown, "macro3" still fills macro[2] and macro[1] keeps its old value.
        auto bindFamily = [&] (std::vector<Binding<size_t>>& bindings, size_t count, auto idOf) {
            bindings.clear();
            for (size_t i = 0; i < count; ++i)
                if (auto* v = find (idOf (static_cast<int> (i))))
                    bindings.push_back ({ v, i });
        };
        // Macro identifiers count from 1 while the array counts from 0: "macro1" fills macro[0].
        // The families below count from 0 in both, as in "m0_src" or "geq_0".
        bindFamily (macros, 4, [] (int i) { return "macro" + juce::String (i + 1); });
        bindFamily (modSources, 8, [] (int i) { return modId (i, "src"); });
        bindFamily (modDestinations, 8, [] (int i) { return modId (i, "dst"); });
        bindFamily (modAmounts, 8, [] (int i) { return modId (i, "amt"); });
        bindFamily (stepNotes, 16, [] (int i) { return stepId (i, "note"); });
        bindFamily (stepGates, 16, [] (int i) { return stepId (i, "gate"); });
        bindFamily (stepAccents, 16, [] (int i) { return stepId (i, "acc"); });
        bindFamily (stepSlides, 16, [] (int i) { return stepId (i, "slide"); });
        bindFamily (graphicGains, 20, [] (int i) { return "geq_" + juce::String (i); });

        // These may stay null, since find returns nullptr for an unknown identifier; read tests
        // each one before use.
        quality = find ("os_quality");
        root = find ("seq_root");
        master = find ("master");
        lufsTarget = find ("lufs_target");
        lufsCustom = find ("lufs_custom");
    }

    // Writes only the fields that have a binding and leaves the others alone, so the caller should
    // hand in a record that already holds usable values.
    void EngineParamSource::read (EngineParams& p, int transpose, float liveFilter) const noexcept
    {
        // Member access by dot binds tighter than the pointer-to-member operator, so this reads as
        // p.*(b.field).
        for (const auto& b : raws)
            p.*b.field = raw (b.value);
        for (const auto& b : nearests)
            p.*b.field = nearest (b.value);
        for (const auto& b : flags)
            p.*b.field = flag (b.value);

        // From here b.field is an array index, not a member pointer. bind fixed its range by the
        // count it passed, and that count must not exceed the size of the array in EngineParams.
        for (const auto& b : macros)
            p.macro[b.field] = raw (b.value);
        for (const auto& b : modSources)
            p.modSrc[b.field] = nearest (b.value);
        for (const auto& b : modDestinations)
            p.modDst[b.field] = nearest (b.value);
        for (const auto& b : modAmounts)
            p.modAmt[b.field] = raw (b.value);
        for (const auto& b : stepNotes)
            p.steps[b.field].note = nearest (b.value);
        for (const auto& b : stepGates)
            p.steps[b.field].gate = flag (b.value);
        for (const auto& b : stepAccents)
            p.steps[b.field].accent = flag (b.value);
        for (const auto& b : stepSlides)
            p.steps[b.field].slide = flag (b.value);

        // The parameter is a choice index, the field an oversampling factor: index 1 gives 4,
        // anything else gives 2.
        if (quality != nullptr)
            p.oversample = nearest (quality) == 1 ? 4 : 2;
        // The sum is limited, not the parts: root 36 with transpose 12 gives 48, while 72 with 48
        // would be 120 and becomes 108.
        if (root != nullptr)
            p.seqRoot = juce::jlimit (0, 108, nearest (root) + transpose);
        if (master != nullptr)
        {
            // Decibels to linear gain: 0 dB gives 1 and -3 dB about 0.708. From -60 dB down the
            // gain is exactly 0, where the formula alone would still let 0.001 through.
            const float db = raw (master);
            p.masterGain = db <= -60.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
        }
        // Comes from the caller, not from a parameter, so it is written on every read.
        p.liveCutoff = liveFilter;

        // A reference, so the writes below land in p; a copy would lose them.
        zdsp::MasterParams& m = p.masterParams;
        for (const auto& b : masterRaws)
            m.*b.field = raw (b.value);
        for (const auto& b : masterFlags)
            m.*b.field = flag (b.value);
        for (const auto& b : graphicGains)
            m.geqGain[b.field] = raw (b.value);
        // The custom value is handed over for every index but used only when the index names no
        // fixed target. With "lufs_custom" unknown, -14 takes its place.
        if (lufsTarget != nullptr)
            m.lufsTarget = lufsTargetValue (nearest (lufsTarget), lufsCustom != nullptr ? raw (lufsCustom) : -14.0f);
    }

    void updateEngineParams (EngineParams& params, const EngineParamSource& source, int transpose,
                             float liveFilter) noexcept
    {
        source.read (params, transpose, liveFilter);
    }
}
