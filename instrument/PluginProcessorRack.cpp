// The instrument's rack: the drum step clock with fills, rolls and MIDI drum hits, the drum
// machine, the effect rack on its three targets, the live effects, the two-channel mixer with
// its sends, the master bus, the recording chain and Out 2. updateRackParams and renderRack run on
// the audio thread; resolveRackParams runs once at construction.

#include "instrument/PluginProcessor.h"

namespace
{
    // The rack's single parameters, in the order of RackParam.
    constexpr const char* rackIds[] {
        "dm_model", "dm_level", "dm_accent", "dm_shuffle", "dm_length", "dm_rate", "dm_play",
        "lofi_on", "lofi_bits", "lofi_rate", "lofi_crackle", "lofi_tone", "lofi_drive", "lofi_mix",
        "mx_xfader", "mx_xfcurve", "snd_a_on", "snd_a_size", "snd_a_damp", "snd_b_on", "snd_b_div", "snd_b_fb",
        "out2_level",
        "fx_flt_on", "fx_flt_tgt", "fx_flt_freq", "fx_flt_reso",
        "fx_ring_on", "fx_ring_tgt", "fx_ring_freq", "fx_ring_mix",
        "fx_cr_on", "fx_cr_tgt", "fx_cr_bits", "fx_cr_down", "fx_cr_mix",
        "fx_ph_on", "fx_ph_tgt", "fx_ph_rate", "fx_ph_depth", "fx_ph_fb", "fx_ph_mix",
        "fx_fl_on", "fx_fl_tgt", "fx_fl_rate", "fx_fl_depth", "fx_fl_fb", "fx_fl_mix",
        "fx_dl_on", "fx_dl_tgt", "fx_dl_div", "fx_dl_fb", "fx_dl_mix", "fx_dl_pp",
        "fx_rv_on", "fx_rv_tgt", "fx_rv_size", "fx_rv_damp", "fx_rv_mix",
        "fx_live_tgt", "fx_stut_div", "fx_tape_time", "fx_gate_div", "fx_gate_duty", "fx_gate_depth", "fx_riser_time",
        "rec_mb_on", "rec_lo_thr", "rec_mid_thr", "rec_hi_thr", "rec_ratio", "rec_att", "rec_rel", "rec_makeup",
        "rec_xlo", "rec_xhi", "rec_lim_on", "rec_ceiling", "rec_lim_gain", "rec_on_out",
    };

    // Suffixes of each drum voice's parameters ("dk" + voice + "_" + suffix), in DrumVoiceParam order.
    constexpr const char* drumVoiceIds[] { "level", "tune", "decay", "tone", "mute" };

    // Scales a drum velocity: an unaccented hit keeps factor 1, an accented one gets up to 1.7 as
    // the amount goes from 0 to 1. An amount of 0.5 gives 1.35, and 0 makes accented and plain
    // hits equally loud.
    constexpr float accentGain (bool accent, float amount) noexcept
    {
        return accent ? 1.0f + 0.7f * amount : 1.0f;
    }
}

// Catches a name added or dropped without its RackParam entry. It compares counts only: two names
// in swapped order still compile and would feed each other's settings.
static_assert (std::size (rackIds) == ZavoVSTProcessor::numRackParams);

// Turns the parameter names into stored indices once, so that the audio thread later reads by
// index and builds no strings. It must run before rackRaw or updateRackParams is used.
void ZavoVSTProcessor::resolveRackParams()
{
    for (size_t i = 0; i < std::size (rackIds); ++i)
        rackIndex[i] = paramIndex (rackIds[i]);

    // Drum voices count from 0 in their ids, so these run from "dk0_level" to "dk7_mute".
    for (size_t v = 0; v < 8; ++v)
        for (size_t k = 0; k < std::size (drumVoiceIds); ++k)
            drumVoiceIndex[v][k] = paramIndex ("dk" + juce::String (v) + "_" + drumVoiceIds[k]);

    // Mixer channels count from 1 in their ids, unlike the drum voices: array entry 0 belongs to
    // "mx1_".
    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < zavo::chIds.size(); ++k)
            channelIndex[c][k] = paramIndex ("mx" + juce::String (c + 1) + "_" + zavo::chIds[k]);
}

float ZavoVSTProcessor::rackRaw (RackParam p) const noexcept
{
    return raw (rackIndex[static_cast<size_t> (p)]);
}

// renderSegment calls this before renderRack, so each segment plays with one fixed set of values.
// Only the drum machine is handed its values here; the effect, mixer and recording sets stay in
// members that renderRack passes on.
void ZavoVSTProcessor::updateRackParams() noexcept
{
    auto flag = [this] (RackParam p) { return rackRaw (p) > 0.5f; };
    // Choices are rounded, not truncated, so a stored 2.9999 selects entry 3 instead of 2.
    auto nearest = [this] (RackParam p) { return juce::roundToInt (rackRaw (p)); };

    // Drum machine.
    drumParams.model = nearest (dmModel);
    drumParams.level = rackRaw (dmLevel);
    drumParams.accent = rackRaw (dmAccent);
    for (size_t v = 0; v < 8; ++v)
    {
        auto& voice = drumParams.voices[v];
        // The numbers below are positions in drumVoiceIds; reordering that list means changing
        // them too.
        const auto& ids = drumVoiceIndex[v];
        voice.level = raw (ids[0]);
        voice.tune = raw (ids[1]);
        voice.decay = raw (ids[2]);
        voice.tone = raw (ids[3]);
        voice.mute = raw (ids[4]) > 0.5f;
    }
    drumParams.lofiOn = flag (lofiOn);
    drumParams.lofiBits = rackRaw (lofiBits);
    drumParams.lofiRate = rackRaw (lofiRate);
    drumParams.lofiCrackle = rackRaw (lofiCrackle);
    drumParams.lofiTone = rackRaw (lofiTone);
    drumParams.lofiDrive = rackRaw (lofiDrive);
    drumParams.lofiMix = rackRaw (lofiMix);
    drums.setParams (drumParams);

    // Rack and live effects.
    auto& f = fxParams;
    // These lists fill the members by position, so the values must follow the declaration order of
    // each effect's struct. Two swapped floats would still compile.
    f.filter = { flag (fxFltOn), nearest (fxFltTgt), rackRaw (fxFltFreq), rackRaw (fxFltReso) };
    f.ring = { flag (fxRingOn), nearest (fxRingTgt), rackRaw (fxRingFreq), rackRaw (fxRingMix) };
    f.crusher = { flag (fxCrOn), nearest (fxCrTgt), rackRaw (fxCrBits), rackRaw (fxCrDown), rackRaw (fxCrMix) };
    f.phaser = { flag (fxPhOn), nearest (fxPhTgt), rackRaw (fxPhRate), rackRaw (fxPhDepth), rackRaw (fxPhFb), rackRaw (fxPhMix) };
    f.flanger = { flag (fxFlOn), nearest (fxFlTgt), rackRaw (fxFlRate), rackRaw (fxFlDepth), rackRaw (fxFlFb), rackRaw (fxFlMix) };
    f.delay = { flag (fxDlOn), nearest (fxDlTgt), nearest (fxDlDiv), rackRaw (fxDlFb), rackRaw (fxDlMix), flag (fxDlPp) };
    f.reverb = { flag (fxRvOn), nearest (fxRvTgt), rackRaw (fxRvSize), rackRaw (fxRvDamp), rackRaw (fxRvMix) };
    f.live.target = nearest (fxLiveTgt);
    f.live.stutterDiv = nearest (fxStutDiv);
    f.live.gateDiv = nearest (fxGateDiv);
    f.live.tapeTime = rackRaw (fxTapeTime);
    f.live.gateDuty = rackRaw (fxGateDuty);
    f.live.gateDepth = rackRaw (fxGateDepth);
    f.live.riserTime = rackRaw (fxRiserTime);

    // Mixer channels, crossfader, sends and Out 2.
    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = mixerParams.channels[c];
        const auto& ids = channelIndex[c]; // in the order of zavo::chIds
        // An id inserted in the middle of zavo::chIds would shift each position after it in this
        // list.
        ch.level = raw (ids[0]);
        ch.pan = raw (ids[1]);
        ch.mute = raw (ids[2]) > 0.5f;
        ch.solo = raw (ids[3]) > 0.5f;
        ch.sendA = raw (ids[4]);
        ch.sendB = raw (ids[5]);
        ch.gain = raw (ids[6]);
        ch.hpf = raw (ids[7]) > 0.5f;
        ch.hi = raw (ids[8]);
        ch.mfreq = raw (ids[9]);
        ch.mid = raw (ids[10]);
        ch.lo = raw (ids[11]);
        ch.filt = raw (ids[12]);
        ch.xf = juce::roundToInt (raw (ids[13]));
        ch.out = juce::roundToInt (raw (ids[14]));
    }
    mixerParams.xfader = rackRaw (mxXfader);
    mixerParams.xfCurve = nearest (mxXfcurve);
    mixerParams.sendAOn = flag (sndAOn);
    mixerParams.sendASize = rackRaw (sndASize);
    mixerParams.sendADamp = rackRaw (sndADamp);
    mixerParams.sendBOn = flag (sndBOn);
    mixerParams.sendBDiv = nearest (sndBDiv);
    mixerParams.sendBFeedback = rackRaw (sndBFb);
    mixerParams.out2Level = rackRaw (out2LevelParam);

    // Recording chain.
    auto& rp = recParams;
    rp.mbOn = flag (recMbOn);
    rp.loThr = rackRaw (recLoThr);
    rp.midThr = rackRaw (recMidThr);
    rp.hiThr = rackRaw (recHiThr);
    rp.ratio = rackRaw (recRatio);
    rp.attack = rackRaw (recAtt);
    rp.release = rackRaw (recRel);
    rp.makeup = rackRaw (recMakeup);
    rp.xLo = rackRaw (recXlo);
    rp.xHi = rackRaw (recXhi);
    rp.limOn = flag (recLimOn);
    rp.ceiling = rackRaw (recCeiling);
    rp.limGain = rackRaw (recLimGain);
    rp.onOut = flag (recOnOut);

    // Kept in members because renderRack hands them to the drum clock at the start of its segment.
    drumLength = nearest (dmLength);
    drumRate = nearest (dmRate);
    drumShuffle = rackRaw (dmShuffle);
    drumPlay = flag (dmPlay);
}

// Pattern steps, fills, rolls and MIDI hits all pass through here, so each one also raises the
// voice's drumHit flag. The range check protects that array; relaxed order is enough as no other
// data is published with the flag.
void ZavoVSTProcessor::triggerDrum (int voice, float velocity) noexcept
{
    drums.trigger (voice, velocity);
    if (voice >= 0 && voice < (int) drumHit.size())
        drumHit[(size_t) voice].store (1.0f, std::memory_order_relaxed);
}

// Renders one segment sample by sample: triggers, drums, effects per target, mixer, effects on the
// mix, master bus, recording chain. start is an offset into the whole block, while ppq is already
// the beat at the segment's first sample. renderSegment passes renderL and renderR as the synth
// input, so input and recording output share memory.
void ZavoVSTProcessor::renderRack (const float* synthL, const float* synthR, float* outL, float* outR,
                                   float* out2L, float* out2R, int start, int count, double ppq,
                                   double beatsPerSample, bool isPlaying, double bpm) noexcept
{
    // The tempo is a divisor below, so a NaN, infinite or very low value falls back to 120.
    const double tempo = (std::isfinite (bpm) && bpm > 1.0) ? bpm : 120.0;

    // Block set-up.
    drumClock.beginBlock (drumLength, drumRate, drumShuffle);
    const int drumSource = songPlayer.drumSource;
    // A song pattern plays even with the drum play switch off, and drumsNone silences the pattern
    // even with it on. Rolls and MIDI hits do not depend on this flag.
    const bool clockRuns = isPlaying && drumSource != zavo::SongPlayer::drumsNone
                           && (drumPlay || drumSource == zavo::SongPlayer::drumsFromSongPattern);
    const auto& divisions = zavo::divisionTable();
    // Converts beats to seconds: a table value of 1 at 120 BPM gives 0.5 s. The clamp keeps the
    // division inside the table.
    const float fx2Seconds = static_cast<float> (divisions[static_cast<size_t> (std::clamp (fxParams.delay.division, 0, 13))]
                                                 * 60.0 / tempo);
    mixer.beginBlock (mixerParams, tempo, reverbThrow.load(), delayThrow.load());

    // The switches are read once, so a change from another thread takes effect at the next segment
    // and not between two samples.
    const bool stutter = fxStutter.load(), tape = fxTape.load(), gate = fxGate.load(), riser = fxRiser.load();
    const bool fill = fxFill.load();
    const int roll = rollVoice.load();
    const double rollLength = zavo::rollBeats (rollRate.load());
    const float accent = drumParams.accent;
    // processBlock advances beatClock only after all segments, so it still holds the block's first
    // beat here and the segment's offset must be added. ppq needs no such step.
    const double freeStart = beatClock.load() + start * beatsPerSample;
    const bool withRecorder = recorder.isRecording() || recParams.onOut;

    if (! clockRuns)
    {
        // With the transport running but the pattern silent, drumStep keeps its last value; only a
        // stopped transport sets it to -1.
        drumClock.stop();
        if (! isPlaying)
            drumStep = -1;
    }
    if (roll < 0)
        drumClock.stopRoll();

    // Targets without an effect on skip the rack's calls for them.
    const bool synthFx = zavo::RackEffects::anyOn (fxParams, zavo::targetSynth);
    const bool drumFx = zavo::RackEffects::anyOn (fxParams, zavo::targetDrums);
    const bool bothFx = zavo::RackEffects::anyOn (fxParams, zavo::targetBoth);

    // Walks pendingDrums once, relying on its buffer order. Offsets count from the block's start,
    // hence the comparison with i and not j. A hit clamped to the segment's end is never reached
    // in the loop and is left for the one after it.
    size_t nextHit = 0;
    for (int j = 0; j < count; ++j)
    {
        const int i = start + j;
        // Once per sample, ahead of the up to three apply calls that share this rack.
        rack.advance (fxParams);

        const double beat = ppq + j * beatsPerSample;
        const double freeBeat = freeStart + j * beatsPerSample;
        // With the transport stopped, rolls and live effects follow the free-running beat, so they
        // keep working.
        const double pos = isPlaying ? beat : freeBeat;

        if (clockRuns)
        {
            const int step = drumClock.stepAt (beat);
            if (step >= 0)
            {
                // Picked once per step, so the accent row and the voices come from the same
                // pattern.
                zavo::DrumPattern pattern;
                if (drumSource == zavo::SongPlayer::drumsFromSongPattern)
                    pattern = songPlayer.drumPattern;
                else
                    pattern = slots.getLivePattern();

                // Row 8 holds the accents and rows 0 to 7 the voices, so one accent lifts the
                // whole step. With an accent amount of 0.5 a hit goes from 0.85 to about 1.15,
                // which is above 1.
                const bool accented = pattern.isSet (8, step);
                for (int v = 0; v < 8; ++v)
                    if (pattern.isSet (v, step))
                        triggerDrum (v, 0.85f * accentGain (accented, accent));

                // While fill is held, about 45% of the steps get one extra hit on top of the
                // pattern. No random number is drawn otherwise.
                if (fill && fillRandom.nextFloat() < 0.45f)
                {
                    // nextInt (6) returns 0 to 5, so fillDrums needs at least six entries.
                    const int voice = zavo::fillDrums[static_cast<size_t> (fillRandom.nextInt (6))];
                    const float v = std::clamp (0.6f + 0.4f * fillRandom.nextFloat(), 0.05f, 1.0f);
                    triggerDrum (voice, v * accentGain (fillRandom.nextBool(), accent));
                }
                drumStep = step;
            }
        }

        // The roll clock is asked before the voice is checked, so a voice above 7 still runs the
        // clock but triggers nothing.
        if (roll >= 0 && drumClock.rollAt (pos, rollLength) && roll <= 7)
            triggerDrum (roll, 0.8f);

        // A loop and not a single test, as several hits can share one sample.
        while (nextHit < pendingDrums.size() && pendingDrums[nextHit].offset <= i)
        {
            const auto& hit = pendingDrums[nextHit++];
            // MIDI has no accent flag, so velocity decides: 121 of 127 (0.953) counts as accented,
            // 120 (0.945) does not. The floor of 0.05 keeps the softest hits from vanishing.
            triggerDrum (hit.voice, std::clamp (hit.velocity, 0.05f, 1.0f) * accentGain (hit.velocity > 0.95f, accent));
        }

        float dL = 0.0f, dR = 0.0f;
        // Rendered after the triggers, so a hit sounds from its own sample on.
        drums.render (dL, dR);
        float sL = synthL[i], sR = synthR[i];

        if (synthFx)
            rack.apply (sL, sR, zavo::targetSynth, fxParams, fx2Seconds);
        if (drumFx)
            rack.apply (dL, dR, zavo::targetDrums, fxParams, fx2Seconds);
        rack.applyLive (sL, sR, zavo::targetSynth, fxParams, pos, tempo, stutter, tape, gate, riser);
        rack.applyLive (dL, dR, zavo::targetDrums, fxParams, pos, tempo, stutter, tape, gate, riser);

        float mixL = 0.0f, mixR = 0.0f, twoL = 0.0f, twoR = 0.0f;
        // The second pair goes straight to Out 2: it passes neither the effects on the mix, nor
        // the master bus, nor the recording chain.
        mixer.process (sL, sR, dL, dR, mixL, mixR, twoL, twoR);

        if (bothFx)
            rack.apply (mixL, mixR, zavo::targetBoth, fxParams, fx2Seconds);
        rack.applyLive (mixL, mixR, zavo::targetBoth, fxParams, pos, tempo, stutter, tape, gate, riser);

        engine.masterBus.process (mixL, mixR);
        // One bad channel silences both for this sample, before the value can reach the recording
        // chain or the output.
        if (! std::isfinite (mixL) || ! std::isfinite (mixR))
            mixL = mixR = 0.0f;

        if (withRecorder)
        {
            // Works on a copy, so the chain is heard on the output only when onOut is set.
            float recL = mixL, recR = mixR;
            recChain.process (recL, recR, recParams);
            if (recParams.onOut)
            {
                mixL = recL;
                mixR = recR;
            }
            // Overwrites the synth's sample in place, which works because synthL[i] and synthR[i]
            // were read earlier in this pass. processBlock hands these buffers to the recorder
            // after the last segment.
            renderL[static_cast<size_t> (i)] = recL;
            renderR[static_cast<size_t> (i)] = recR;
        }

        outL[i] = mixL;
        outR[i] = mixR;
        if (out2L != nullptr && out2R != nullptr)
        {
            out2L[i] = twoL;
            out2R[i] = twoR;
        }
    }

    // Hits placed past the last sample still sound, without accent.
    for (; nextHit < pendingDrums.size(); ++nextHit)
        triggerDrum (pendingDrums[nextHit].voice, std::clamp (pendingDrums[nextHit].velocity, 0.05f, 1.0f));

    for (size_t c = 0; c < 2; ++c)
        mixMeters[c] = mixer.strips[c].peakMeter;
}
