/*
 * Renders a one-note synth voice and its effects, block by block. process first settles the play
 * mode and the block's coefficients, then for each sample ticks the step clock, renders the
 * oversampled voice and sends it through distortion, chorus, delay and reverb. Notes come from
 * noteOn and noteOff in Keys mode, and otherwise from clockTick, which plays sequencer steps or an
 * arpeggio of the held keys. The list of held keys, the gate and the envelopes are shared by these
 * paths, so a mode change has to pass through followPlayMode before anything else touches them.
 */
#include "instrument/voice/Engine.h"

#include "engine/dsp/SilenceSkip.h"
#include "instrument/params/Params.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    namespace
    {
        using zdsp::VoiceMath;

        // Starting phases of up to six extra unison voices for each oscillator. They are scattered
        // so that the copies do not begin in step, and fixed so that renders repeat.
        constexpr float unisonPhases1[6] { 0.9711188f, 0.5377291f, 0.5986893f,
                                           0.7547495f, 0.101445615f, 0.34079248f };
        constexpr float unisonPhases2[6] { 0.46086562f, 0.8561259f, 0.08207387f,
                                           0.0037093759f, 0.44697553f, 0.76202953f };

        int clampInt (int v, int lo, int hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

        float division (int index) noexcept
        {
            return divisionTable()[static_cast<size_t> (clampInt (index, 0, 13))];
        }

        float noteToHz (float note) noexcept
        {
            // Note 69 is 440 Hz and 12 notes double it, so note 81 gives 880 Hz. The limits keep
            // extreme modulation from producing a zero or unusable frequency.
            return VoiceMath::clamp (440.0f * std::exp2 ((note - 69.0f) * (1.0f / 12.0f)), 1.0f, 20000.0f);
        }

        bool finite (float v) noexcept { return std::isfinite (v); }

        // fn (x), computed again only when x differs from the last input.
        template <typename Fn>
        float cached (Engine::Cached& c, float x, Fn fn) noexcept
        {
            // Written as a negated equality so that a NaN, which equals nothing, is computed
            // afresh and does not leave a stale result in use.
            if (! (x == c.in))
            {
                c.in = x;
                c.out = fn (x);
            }
            return c.out;
        }
    }

    Engine::Engine()
    {
        env1.rate = env2.rate = sampleRate;
        filter.setRate (osRate);
        updateBlockCoefficients();
    }

    void Engine::prepare (double newSampleRate)
    {
        // An unusable rate is ignored and the former one stays in force.
        if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
            sampleRate = static_cast<float> (newSampleRate);
        // Starts at factor 2; process moves to 4 on the next block if the parameters ask for it.
        osFactor = 2;
        osRate = static_cast<float> (osFactor) * sampleRate;
        filter.setRate (osRate);
        env1.rate = env2.rate = sampleRate;

        chorus.prepare (sampleRate);
        delay.prepare (sampleRate);
        reverb.prepare (sampleRate);
        masterBus.prepare (sampleRate);

        // The order matters: restartRunningState clears accentOn and zeroes beatsPerSample, and
        // updateBlockCoefficients then derives envelope 1 and the clock rate from that fresh
        // state.
        restartRunningState();
        reset();
        updateBlockCoefficients();
    }

    // Everything that runs on from sample to sample and outlives a reset goes back to how a new
    // engine starts, so that two renders from a prepare produce the same samples.
    void Engine::restartRunningState() noexcept
    {
        lfo1 = {};
        lfo2 = {};
        // The seeds are constants so that renders repeat, and differ so that the two LFOs do not
        // draw the same random numbers.
        lfo1.rng = 12345u;
        lfo2.rng = 6789u;
        noiseRng = 3272892083u;
        driftRng = 424242u;
        driftOffset.fill (0.0f);
        osc1 = {};
        osc2 = {};
        for (size_t j = 0; j < 6; ++j)
        {
            uni1[j] = {};
            uni2[j] = {};
            uni1[j].phase = unisonPhases1[j];
            uni2[j].phase = unisonPhases2[j];
        }
        subFlip = false;
        chorus.phase = 0.0f;

        pitch = targetPitch = 48.0f;
        accentOn = false;
        accentEnv = 0.0f;
        levelGain = 1.0f;
        currentNote = -1;
        lastVelocity = noteVelocity = 0.8f;
        noteRandom = 0.0f;
        pitchBend = modWheel = pressure = 0.0f;
        freqHz = 110.0f;

        playing = false;
        seqClock = seqOrigin = freeClock = 0.0;
        seqSamples = 0;
        gateEnd = 0.0;
        curSlide = false;
        // -1 stands for no mode seen yet, so followPlayMode adopts the first one without releasing
        // a note.
        lastPlayMode = -1;
        delayResting = false;
        hz1 = hz2 = cutoffOctaves = {};
        beatsPerSample = 0.0;
    }

    // Silences what is sounding and forgets held keys and step positions, while finite oscillator
    // phases, clocks and controller values run on. process also calls it after a non-finite
    // sample, which is why it ends with repairState.
    void Engine::reset() noexcept
    {
        filter.reset();
        osc2Delayed = 0.0f;
        osc2Pending = false;
        dec1.reset();
        dec2.reset();
        dist.reset();
        chorus.reset();
        delay.reset();
        reverb.reset();
        masterBus.reset();

        env1.reset();
        env2.reset();
        heldCount = 0;
        gateOn = false;
        seqNoteOn = false;
        prevSlide = false;
        freeRun = false;
        lastStep = -1;
        arpIndex = -1;
        arpBounce = -1;

        repairState();
    }

    // After a non-finite sample the voice must be able to play again: any value that carries from
    // sample to sample and is not finite goes back to its starting value.
    void Engine::repairState() noexcept
    {
        auto repairOsc = [] (zdsp::Osc& o) {
            if (! finite (o.phase))
                o.phase = 0.0f;
        };
        repairOsc (osc1);
        repairOsc (osc2);
        for (auto& o : uni1)
            repairOsc (o);
        for (auto& o : uni2)
            repairOsc (o);

        for (auto* lfo : { &lfo1, &lfo2 })
        {
            if (! finite (lfo->phase))
                lfo->phase = 0.0f;
            if (! finite (lfo->held) || ! finite (lfo->from) || ! finite (lfo->to))
                lfo->held = lfo->from = lfo->to = 0.0f;
        }

        // A bad target would reach pitch on the next glide step, so the two are replaced together.
        if (! finite (pitch) || ! finite (targetPitch))
            pitch = targetPitch = 48.0f;
        if (! finite (pitchBend))
            pitchBend = 0.0f;
        if (! finite (modWheel))
            modWheel = 0.0f;
        if (! finite (pressure))
            pressure = 0.0f;
        if (! finite (accentEnv))
            accentEnv = 0.0f;
        if (! finite (levelGain))
            levelGain = 1.0f;
        for (auto& d : driftOffset)
            if (! finite (d))
                d = 0.0f;
        if (! finite (chorus.phase))
            chorus.phase = 0.0f;
        // Cleared even when finite: renderVoiceSample reads the LFO rate entries 15 and 16 before
        // it refills the array, so a bad value left here would get into the LFO phases.
        modDest.fill (0.0f);
    }

    // Makes the beat a new origin and restarts the sample count. The clock is then origin plus
    // count times beatsPerSample, so rounding errors do not pile up as they would in a running
    // sum.
    void Engine::setSequencerBeat (double beat) noexcept
    {
        seqClock = seqOrigin = beat;
        seqSamples = 0;
    }

    // With no last step the first tick counts as a new one and plays at once. Ending the free run
    // hands the pattern over to the transport's clock.
    void Engine::transportStarted() noexcept
    {
        lastStep = -1;
        arpIndex = -1;
        arpBounce = -1;
        freeRun = false;
    }

    void Engine::transportStopped() noexcept
    {
        // Notes in Keys mode belong to the keys and not to the transport, so they sound on.
        if (params.playMode == keysMode)
            return;
        releaseVoice();
        seqNoteOn = false;
        lastStep = -1;
    }

    // Lets both envelopes fade and drops the gate, so the next startNote restarts them and jumps
    // to its pitch. The held keys stay listed, as the sequencer and the arpeggio still need them.
    void Engine::releaseVoice() noexcept
    {
        env1.releaseNote();
        env2.releaseNote();
        gateOn = false;
        seqNoteOn = false;
    }

    //==============================================================================
    void Engine::updateEnvelope1() noexcept
    {
        // Envelope 1 depends on the accent as well as on the parameters. startNote and arpStep
        // therefore call this between changing accentOn and starting the envelope, instead of
        // leaving it to the next block.
        env1.decayScale = accentOn ? 0.35f : 1.0f;
        env1.setTimes (params.e1A, params.e1D, params.e1S, params.e1R);
    }

    void Engine::updateBlockCoefficients() noexcept
    {
        const float rate = sampleRate;
        updateEnvelope1();
        env2.decayScale = 1.0f;
        env2.setTimes (params.e2A, params.e2D, params.e2S, params.e2R);

        // The pitch covers about 99 % of the way within the glide time, since exp (-4.6) is about
        // 0.01. Up to half a millisecond counts as no glide: a coefficient of 1 jumps at once, and
        // a glide of 0 divides nothing.
        glideCoef = params.glide <= 0.0005f ? 1.0f : 1.0f - std::exp (-4.6f / (params.glide * rate));
        // One-pole followers with time constants of 120 ms for the accent, 0.8 s for the drift and
        // 0.7 ms for the level; each covers about 63 % of a change in that time.
        accentCoef = 1.0f - std::exp (-1.0f / (0.12f * rate));
        driftCoef = 1.0f - std::exp (-1.0f / (0.8f * rate));
        levelCoef = 1.0f - std::exp (-1.0f / (0.0007f * rate));

        // The knobs move the cutoff by octaves: the distortion tone runs from 800 Hz to about 18.1
        // kHz, and the delay tone from 600 Hz to 19.2 kHz.
        distToneCoef = 1.0f - std::exp (-VoiceMath::twoPi * 800.0f * std::exp2 (4.5f * params.distTone) / rate);
        delayToneCoef = 1.0f - std::exp (-VoiceMath::twoPi * 600.0f * std::exp2 (5.0f * params.delayTone) / rate);
        // A host without a tempo may send none: timed effects then keep to 120 BPM, and the step
        // clock stands still, rather than anything dividing by zero.
        const double tempo = bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0;
        const double newBeatsPerSample = bpm > 0.0 && std::isfinite (bpm) ? bpm / 60.0 / static_cast<double> (sampleRate) : 0.0;
        // The clock multiplies its sample count by this rate, so changing the rate alone would
        // re-time the samples already counted and make the position jump.
        if (newBeatsPerSample != beatsPerSample)
        {
            // A new tempo runs on from where the clock is.
            beatsPerSample = newBeatsPerSample;
            setSequencerBeat (seqClock);
        }
        // A division is a length in beats: one beat at 120 BPM gives 0.5 s.
        delaySeconds = static_cast<float> (division (params.delayDiv) * 60.0 / tempo);

        const float beatsPerSecond = static_cast<float> (tempo / 60.0);
        // A synced LFO takes one division per cycle, so a division of 2 beats at 120 BPM gives 1
        // Hz.
        lfo1Hz = params.l1Sync ? beatsPerSecond / division (params.l1Div) : params.l1Rate;
        lfo2Hz = params.l2Sync ? beatsPerSecond / division (params.l2Div) : params.l2Rate;
    }

    // The filter runs inside the oversampled loop and has to follow its rate. The decimators start
    // empty, so that samples from before the switch do not leak into the output.
    void Engine::setOversampling (int factor) noexcept
    {
        osFactor = factor;
        osRate = static_cast<float> (factor) * sampleRate;
        filter.setRate (osRate);
        dec1.reset();
        dec2.reset();
    }

    void Engine::updateUnison (int voices, float detune) noexcept
    {
        // This runs for every sample, but the powers of two are worked out again just when the
        // voice count or the detune has changed.
        if (voices == uniVoicesDesigned && detune == uniDetuneDesigned)
            return;
        uniVoicesDesigned = voices;
        uniDetuneDesigned = detune;

        if (voices < 2)
        {
            uniGain = 1.0f;
            return;
        }

        // The outermost voices lie this far from the centre: 17 cents at detune 0.5 and 64 at
        // detune 1.
        const float spread = 4.0f * detune + 60.0f * detune * detune; // cents
        size_t j = 0;
        for (int k = 0; k < voices; ++k)
        {
            // The main oscillator takes this place at ratio 1, so uniRatio holds one entry fewer
            // than there are voices. With 4 voices k = 2 is left out and the extras sit at -1,
            // -1/3 and 1 times the spread.
            if (k == voices / 2)
                continue;
            const float t = 2.0f * static_cast<float> (k) / static_cast<float> (voices - 1) - 1.0f;
            uniRatio[j++] = std::exp2 (t * spread / 1200.0f);
        }
        // Voices with unrelated phases add up in power, so dividing by the square root of their
        // number keeps the loudness roughly level.
        uniGain = 1.0f / std::sqrt (static_cast<float> (voices));
    }

    //==============================================================================
    void Engine::process (float* left, float* right, int count) noexcept
    {
        const int factor = params.oversample >= 4 ? 4 : 2;
        if (factor != osFactor)
            setOversampling (factor);

        // Comes before the coefficients because a mode change can start a note and so change the
        // accent that envelope 1 is set up with.
        followPlayMode();
        updateBlockCoefficients();

        // The matrix slots that name a source and a destination, in slot order, for the block.
        modSlotCount = 0;
        // With silence skipping off both LFO values are worked out regardless; otherwise a slot
        // below has to ask for them.
        lfoRead = { ! zdsp::skipSilence, ! zdsp::skipSilence };
        // Source 0 and destination 0 mean an empty slot. The upper limits keep the indices used in
        // renderVoiceSample inside its source table and modDest.
        for (size_t s = 0; s < 8; ++s)
            if (params.modSrc[s] >= 1 && params.modSrc[s] <= 15 && params.modDst[s] >= 1 && params.modDst[s] <= 19)
            {
                modSlots[static_cast<size_t> (modSlotCount++)] = s;
                if (params.modSrc[s] <= 2)
                    lfoRead[static_cast<size_t> (params.modSrc[s] - 1)] = true;
            }

        // A delay at mix 0 adds exactly nothing: it rests for the block unless a matrix slot can
        // raise its mix. Its line then holds nothing of what played meanwhile, so it starts again
        // from silence.
        bool delayMoves = params.delayMix > 0.0f;
        for (size_t s = 0; s < 8 && ! delayMoves; ++s)
            delayMoves = params.modDst[s] == 18 && params.modSrc[s] >= 1 && params.modSrc[s] <= 15 && params.modAmt[s] != 0.0f;
        const bool runDelay = delayMoves && ! delay.bufL.empty();
        // The matrix has no destination for this level, so the parameter alone decides for the
        // whole block.
        osc2Unheard = zdsp::skipSilence && params.o2Level == 0.0f && ! params.o2Sync;
        // Clears the line just once, on waking from a rest, and not at all if it is already quiet.
        if (runDelay && delayResting && ! delay.quiet)
            delay.reset();
        delayResting = ! runDelay;

        for (int i = 0; i < count; ++i)
        {
            // Ticks before rendering, so a step that falls on this sample is heard in it.
            clockStep();

            // The voice renders even while its amplifier envelope is idle: the oscillator phases,
            // the noise, the filter (always fed by the dither noise, so its state never comes to
            // rest) and the decimators shape the next note, and their per-sample float arithmetic
            // has no closed form with the same rounding. Skipping them would change that note.
            float l = 0.0f, r = 0.0f;
            renderVoiceSample (l, r);

            // The voice is the same on both sides, so one distortion serves them; the sides begin
            // to differ at the chorus. The drive uses the modulation that renderVoiceSample has
            // just worked out.
            l = r = dist.process (l, params.distType, VoiceMath::clamp (params.distDrive + modDest[17], 0.0f, 1.0f),
                                  distToneCoef, params.distMix);
            chorus.process (l, r, params.chorusRate, params.chorusDepth, params.chorusMix);
            if (runDelay)
                delay.process (l, r, delaySeconds, params.delayFb, delayToneCoef, params.delayPingPong,
                               VoiceMath::clamp (params.delayMix + modDest[18], 0.0f, 1.0f));
            reverb.process (l, r, params.revSize, params.revDamp, params.revWidth, params.revMix);

            // One bad value would keep circulating in the filters and the feedback of the effects.
            // Everything is reset and this sample becomes silence, so the following ones can sound
            // again.
            if (! finite (l) || ! finite (r))
            {
                reset();
                l = r = 0.0f;
            }

            left[i] = l;
            right[i] = r;
        }

        // The last step left oscillator 2 unrendered. Its value is worked out now from the saved
        // phase, increment and wave, so that a next block with sync on finds the previous sample
        // it delays by.
        if (osc2Pending)
        {
            osc2Delayed = zdsp::Osc::render (osc2PendingAt, osc2PendingInc, osc2PendingWave);
            osc2Pending = false;
        }
        displayFreq = freqHz;
    }

    void Engine::clockStep() noexcept
    {
        if (params.playMode == keysMode)
        {
            // Reads before writing, so that an idle display costs no atomic store per sample.
            if (displayStep.load() != -1)
                displayStep = -1;
            return;
        }

        if (playing)
        {
            // The tick gets this sample's own position before the clock moves on, so the very
            // first beat is not missed.
            clockTick (seqClock);
            ++seqSamples;
            seqClock = seqOrigin + static_cast<double> (seqSamples) * beatsPerSample;
        }
        else if (freeRun)
        {
            // Without a transport the held keys run their own clock, which noteOn starts at beat
            // 0.
            clockTick (freeClock);
            freeClock += beatsPerSample;
        }
        else if (displayStep.load() != -1)
        {
            displayStep = -1;
        }
    }

    //==============================================================================
    void Engine::renderVoiceSample (float& left, float& right) noexcept
    {
        const EngineParams& p = params;

        pitch += (targetPitch - pitch) * glideCoef;

        const float e1 = env1.process();
        const float e2 = env2.process();
        // Follows envelope 1 during an accented note and falls back to zero after it, so the
        // accent fades in and out of the cutoff instead of switching.
        accentEnv += ((accentOn ? e1 : 0.0f) - accentEnv) * accentCoef;

        // The rates use the modulation of the previous sample, because the LFOs are themselves
        // sources of the matrix and this one-sample delay breaks the circle. A value of 0.25
        // doubles the rate and 1 multiplies it by 16.
        const float rateMod1 = modDest[15] != 0.0f ? std::exp2 (4.0f * modDest[15]) : 1.0f;
        const float rateMod2 = modDest[16] != 0.0f ? std::exp2 (4.0f * modDest[16]) : 1.0f;
        // An LFO's phase always runs on; its value only matters to a matrix slot that reads it.
        lfo1.advance (lfo1Hz * rateMod1 / sampleRate);
        lfo2.advance (lfo2Hz * rateMod2 / sampleRate);
        const float l1 = lfoRead[0] ? lfo1.value (p.l1Shape) : 0.0f;
        const float l2 = lfoRead[1] ? lfo2.value (p.l2Shape) : 0.0f;

        // Modulation matrix
        const float sources[16] { 0.0f,          l1,         l2,          e1,
                                  e2,            noteVelocity, accentEnv, modWheel,
                                  pitchBend,     (pitch - 60.0f) / 48.0f, noteRandom, pressure,
                                  p.macro[0],    p.macro[1], p.macro[2],  p.macro[3] };
        // Slots aimed at the same destination add up: two macros at 1 with amounts 0.5 and 0.25
        // give 0.75. The sum is not limited here, so a use that needs a range has to clamp it.
        modDest.fill (0.0f);
        for (int k = 0; k < modSlotCount; ++k)
        {
            const auto s = modSlots[static_cast<size_t> (k)];
            modDest[static_cast<size_t> (p.modDst[s])] += sources[p.modSrc[s]] * p.modAmt[s];
        }

        // Drift
        for (auto& offset : driftOffset)
            offset += (8.0f * VoiceMath::bipolar (driftRng) - offset) * driftCoef;

        // Pitches
        const float common = pitch + pitchBend * p.bendRange + 24.0f * modDest[3];
        // Everything adds up in semitones before the conversion to Hz: pitch 60 with octave -1, 7
        // semitones and 50 cents gives 55.5. Each oscillator has its own drift offset, so the two
        // wander apart.
        const float note1 = common + 12.0f * p.o1Oct + p.o1Semi + 0.01f * p.o1Fine + 24.0f * modDest[4]
                            + driftOffset[0] * 0.25f * p.drift;
        const float note2 = common + 12.0f * p.o2Oct + p.o2Semi + 0.01f * p.o2Fine + 24.0f * modDest[5]
                            + driftOffset[1] * 0.25f * p.drift;
        const float f1 = cached (hz1, note1, noteToHz);
        const float f2 = cached (hz2, note2, noteToHz);
        // Increments are cycles per oversampled step and not per output sample.
        const float inc1 = f1 / osRate;
        const float inc2 = f2 / osRate;
        freqHz = f1;

        // Levels
        const float fm = VoiceMath::clamp (p.o2Fm + modDest[9], 0.0f, 1.0f);
        const float sub = VoiceMath::clamp (p.subLevel + modDest[10], 0.0f, 1.0f);
        const float noise = VoiceMath::clamp (p.noiseLevel + modDest[11], 0.0f, 1.0f);
        const float fold = VoiceMath::clamp (p.foldAmt + modDest[12], 0.0f, 1.0f);
        const float shape1 = VoiceMath::clamp (p.o1Shape + 3.0f * modDest[6], 0.0f, 3.0f);
        const float shape2 = VoiceMath::clamp (p.o2Shape + 3.0f * modDest[7], 0.0f, 3.0f);
        // Destination 8 moves both pulse widths together. The limits keep a pulse from closing to
        // zero width, where it would fall silent.
        const float pw1 = VoiceMath::clamp (p.o1Pw + 0.45f * modDest[8], 0.05f, 0.95f);
        const float pw2 = VoiceMath::clamp (p.o2Pw + 0.45f * modDest[8], 0.05f, 0.95f);

        // Filter
        const float octaves = p.liveCutoff + 6.0f * e1 * p.envAmt + 2.5f * accentEnv * p.accent
                              + (pitch - 60.0f) * p.keyTrack * (1.0f / 12.0f) + 4.0f * modDest[1];
        // The offsets are summed in octaves and applied as one factor: a cutoff of 200 Hz raised
        // by 3 octaves gives 1600 Hz. The floor of 1 Hz lets modulation lift even a cutoff of 0.
        const float fc = VoiceMath::clamp (std::max (1.0f, p.cutoff) * cached (cutoffOctaves, octaves, [] (float o) { return std::exp2 (o); }), 15.0f, 20000.0f);
        const float res = VoiceMath::clamp (p.reso + modDest[2], 0.0f, 1.0f);
        float driveGain = 9.0f * p.drive + 1.0f;
        if (modDest[13] != 0.0f)
            driveGain *= std::exp2 (3.0f * modDest[13]);
        filter.setup (p.filterType, fc, res, driveGain);

        // Unison
        const int voices = clampInt (p.uniVoices, 1, 7);
        // A single voice does not use the detune, so the last designed value is passed back and a
        // moving detune causes no new design.
        updateUnison (voices, voices >= 2 ? VoiceMath::clamp (p.uniDetune + modDest[19], 0.0f, 1.0f)
                                          : uniDetuneDesigned);

        const auto wave1 = zdsp::Osc::makeWave (shape1, pw1);
        const auto wave2 = zdsp::Osc::makeWave (shape2, pw2);
        float voice;
        if (osFactor == 4)
        {
            // Each call moves the oscillators on, so the steps are taken in separate statements:
            // the order in which C++ evaluates function arguments is not fixed. dec2 brings the
            // four steps down to two and dec1 those two to one.
            const float s0 = renderStep (inc1, inc2, wave1, wave2, fm, sub, noise, fold, voices);
            const float s1 = renderStep (inc1, inc2, wave1, wave2, fm, sub, noise, fold, voices);
            const float s2 = renderStep (inc1, inc2, wave1, wave2, fm, sub, noise, fold, voices);
            const float s3 = renderStep (inc1, inc2, wave1, wave2, fm, sub, noise, fold, voices);
            const float a = dec2.process (s0, s1);
            const float b = dec2.process (s2, s3);
            voice = dec1.process (a, b);
        }
        else
        {
            const float s0 = renderStep (inc1, inc2, wave1, wave2, fm, sub, noise, fold, voices);
            const float s1 = renderStep (inc1, inc2, wave1, wave2, fm, sub, noise, fold, voices);
            voice = dec1.process (s0, s1);
        }

        // Output
        const float level = (p.velSens * noteVelocity + 1.0f - p.velSens) * (accentOn ? 1.0f + 0.6f * p.accent : 1.0f);
        // Smooths the change of level between notes, which would click as a jump. With velocity
        // 0.4 and sensitivity 0.5 the target is 0.7; a full accent raises it to 1.12.
        levelGain += (level - levelGain) * levelCoef;
        // Envelope 2 is the amplifier envelope. Destination 14 mutes the voice at -1 and doubles
        // it at 1.
        const float v = voice * e2 * levelGain * VoiceMath::clamp (1.0f + modDest[14], 0.0f, 2.0f) * 0.5f;
        left = right = v;
    }

    // One oversampled step: both oscillators with their unison copies, noise, sub, folder and
    // filter. It has to run osFactor times per output sample, as the increments and the filter's
    // rate are set for that.
    float Engine::renderStep (float inc1, float inc2, const zdsp::Osc::Wave& wave1, const zdsp::Osc::Wave& wave2,
                              float fm, float sub, float noise, float fold, int voices) noexcept
    {
        const EngineParams& p = params;

        float a = osc1.process (inc1, wave1, 0.0f);
        // Oscillator 1 shifts the phase of oscillator 2: at full fm an output of 1 moves it by 0.6
        // of a cycle.
        const float phaseMod2 = 0.6f * fm * a;
        float fixNow = 0.0f, fixBefore = 0.0f;
        if (osc1.wrapped)
        {
            // Flips even while the sub is silent, so that it comes in at the right half of its
            // cycle when its level rises.
            subFlip = ! subFlip;
            if (p.o2Sync)
            {
                // Oscillator 2 restarts a fraction d of a step before this one. Its jump there gets
                // the same band-limited step as its own edges: half on this sample, half on the
                // previous one (hence the one-step delay below), in place of the correction its
                // render makes for an ordinary wrap.
                const float d = VoiceMath::clamp (osc1.phase / inc1, 0.0f, 0.99999f);
                // With osc1.phase at 0.02 and inc1 at 0.08, d is 0.25, so oscillator 2 is wound
                // back by a quarter of its increment to find where it was cut off. This has to be
                // read before the next line overwrites its phase.
                const float oldPhase = VoiceMath::frac (osc2.phase - d * inc2 + phaseMod2);
                // The time since the restart, in cycles of oscillator 2: 0.02 with increments of
                // 0.08 and 0.12 becomes 0.03.
                osc2.phase = osc1.phase * inc2 / inc1;
                const float jump = zdsp::Osc::naive (wave2, VoiceMath::frac (phaseMod2))
                                   - zdsp::Osc::naive (wave2, oldPhase);
                const float t = VoiceMath::frac (osc2.phase + phaseMod2);
                const float dt = VoiceMath::clamp (inc2, 1.0e-6f, 0.5f);
                // This equals -(1 - d) squared. For d = 0.25 and a jump of 1 the previous sample
                // gets 0.03125 and this one -0.28125, which rounds off the edge from both sides.
                const float after = 2.0f * d - d * d - 1.0f;
                fixBefore = 0.5f * jump * d * d;
                fixNow = 0.5f * jump * after;
                // So close after a wrap, the render below adds its own edge correction. That edge
                // is already covered by the jump, so its share is taken off beforehand.
                if (t < dt)
                {
                    const float u = t / dt;
                    fixNow -= 0.5f * zdsp::Osc::jumpAtWrap (wave2) * (2.0f * u - u * u - 1.0f);
                }
            }
        }
        // At level 0 and unsynced, oscillator 2 is not heard: o2Level x b adds a zero, and the
        // sum it joins is never -0, so its sign cannot show. Its phases run on; the one value
        // kept of it (for a later sync) is worked out once, when the block ends.
        const bool osc2Heard = ! osc2Unheard || ! std::isfinite (inc2);
        float b = 0.0f;
        // A non-finite increment counts as heard, so that a broken pitch still reaches the output
        // and makes process reset the engine.
        if (osc2Heard)
        {
            b = osc2.process (inc2, wave2, phaseMod2) + fixNow;
            // With sync on, b becomes the previous step's value and the new one waits, since the
            // correction for a sample before the jump is known one step late. Without sync the
            // value passes straight on, and a copy is kept in case sync is switched on.
            if (p.o2Sync)
                std::swap (b, osc2Delayed);
            else
                osc2Delayed = b;
            b += fixBefore;
            osc2Pending = false;
        }
        else
        {
            osc2Pending = true;
            // Saved before advance moves the phase on, as the delayed value belongs to this step.
            osc2PendingAt = phaseMod2 == 0.0f ? osc2.phase : VoiceMath::frac (osc2.phase + phaseMod2);
            osc2PendingInc = inc2;
            osc2PendingWave = wave2;
            osc2.advance (inc2);
        }

        if (voices >= 2)
        {
            // Each copy of oscillator 2 is modulated by the matching copy of oscillator 1, not by
            // the main one. The copies are not restarted by sync.
            for (size_t j = 0; j < static_cast<size_t> (voices - 1); ++j)
            {
                const float va = uni1[j].process (inc1 * uniRatio[j], wave1, 0.0f);
                a += va;
                if (osc2Heard)
                    b += uni2[j].process (inc2 * uniRatio[j], wave2, 0.6f * fm * va);
                else
                    uni2[j].advance (inc2 * uniRatio[j]);
            }
            a *= uniGain;
            b *= uniGain;
        }

        // Both numbers are drawn whatever the noise level, so turning the noise up or down does
        // not shift the sequence that noteOn and the random arpeggio also draw from.
        const float w1 = VoiceMath::bipolar (noiseRng);
        const float w2 = VoiceMath::bipolar (noiseRng);
        float x = p.o1Level * a + 0.0001f * w1 + p.o2Level * b + noise * w2;

        if (sub > 0.0f)
        {
            // A square an octave below oscillator 1, flipping at each of its wraps, with its edges
            // band-limited like the pulse wave's.
            const float subPhase = 0.5f * (osc1.phase + (subFlip ? 0.0f : 1.0f));
            // subPhase covers 0 to 0.5 while subFlip is set and 0.5 to 1 while it is not, one
            // cycle for two of oscillator 1, hence half its increment.
            const float dt = VoiceMath::clamp (0.5f * inc1, 1.0e-6f, 0.5f);
            const float invDt = 1.0f / dt;
            // Moving the phase by half a cycle puts the falling edge at 0, where the same edge
            // correction fits with its sign reversed.
            const float shifted = subPhase >= 0.5f ? subPhase - 0.5f : subPhase + 0.5f;
            const float square = (subFlip ? 1.0f : -1.0f) + zdsp::Osc::blep (subPhase, dt, invDt)
                                 - zdsp::Osc::blep (shifted, dt, invDt);
            x += square * sub;
        }

        if (fold > 0.0005f)
        {
            const float y = std::sin ((x * (7.0f * fold + 1.0f) + p.foldSym * fold) * VoiceMath::pi * 0.5f);
            // The folded signal is blended in up to fold 0.25 and stands alone from there on; at
            // 0.1 it makes up 40 %. The folder therefore does not switch on with a jump.
            x += (y - x) * std::min (1.0f, 4.0f * fold);
        }

        return filter.process (x);
    }

    //==============================================================================
    void Engine::retriggerLfos() noexcept
    {
        if (params.l1Retrig)
            lfo1.phase = 0.0f;
        if (params.l2Retrig)
            lfo2.phase = 0.0f;
    }

    // Starts a note for the keys and the sequencer. gateOn is read twice as the state before this
    // note and set at the very end; set any earlier, a first note would glide from an old pitch
    // and leave its envelopes unstarted.
    void Engine::startNote (int note, float velocity, bool accent, bool glide, bool retrigger) noexcept
    {
        currentNote = note;
        targetPitch = static_cast<float> (note);
        if (! (glide && gateOn))
            pitch = targetPitch;
        noteVelocity = velocity;
        accentOn = accent;
        updateEnvelope1();

        if (retrigger || ! gateOn)
        {
            env1.start();
            env2.start();
            retriggerLfos();
        }
        else
        {
            // A tied note leaves the envelopes where they are, but one that has ended or is fading
            // would leave it silent, so that one starts again.
            for (auto* env : { &env1, &env2 })
                if (env->stage == zdsp::Envelope::idle || env->stage == zdsp::Envelope::release)
                    env->start();
        }
        gateOn = true;
    }

    // Closes the gap so that the list stays in the order of pressing, with the latest key last.
    // One match is enough, because noteOn removes a note before it adds it. An unknown note
    // changes nothing.
    void Engine::removeHeld (int note) noexcept
    {
        for (int i = 0; i < heldCount; ++i)
        {
            if (heldNotes[static_cast<size_t> (i)] != note)
                continue;
            for (auto j = static_cast<size_t> (i); j + 1 < static_cast<size_t> (heldCount); ++j)
            {
                heldNotes[j] = heldNotes[j + 1];
                heldVel[j] = heldVel[j + 1];
            }
            --heldCount;
            return;
        }
    }

    // Called by process, noteOn and noteOff; whichever comes first after a change of mode does the
    // work and the others return at once.
    void Engine::followPlayMode() noexcept
    {
        if (params.playMode == lastPlayMode)
            return;

        // A note started in one play mode has nobody to end it in another: let it fade.
        if (lastPlayMode >= 0)
        {
            releaseVoice();
            lastStep = -1;
            freeRun = false;
        }
        // Has to be taken before the next line overwrites the old mode.
        const bool wasKeys = lastPlayMode == keysMode;
        lastPlayMode = params.playMode;

        // Keys still held when the sequencer hands over (a note placed a sample before the end
        // of a pattern clip) play on in Keys mode: the last of them sounds.
        if (! wasKeys && params.playMode == keysMode && heldCount > 0)
        {
            const auto top = static_cast<size_t> (heldCount - 1);
            startNote (heldNotes[top], heldVel[top], false, false, true);
        }
    }

    void Engine::noteOn (int note, float velocity) noexcept
    {
        // A key that arrives with a new play mode starts under that mode, and is not released
        // by the mode change when the block renders.
        followPlayMode();
        // A key pressed again moves to the end of the list and counts as the latest.
        removeHeld (note);
        // With the list full a further key is not remembered. In Keys mode it still sounds, and
        // its release goes back to the last listed key.
        if (heldCount < maxHeld)
        {
            heldNotes[static_cast<size_t> (heldCount)] = note;
            heldVel[static_cast<size_t> (heldCount)] = velocity;
            ++heldCount;
        }
        lastVelocity = velocity;
        noteRandom = VoiceMath::bipolar (noiseRng);

        if (params.playMode != keysMode)
        {
            // The first key starts the pattern from its beginning when no transport runs. Further
            // keys join it without a restart.
            if (heldCount == 1 && heldNotes[0] == note && ! playing)
            {
                freeRun = true;
                freeClock = 0.0;
                lastStep = -1;
                arpIndex = -1;
                arpBounce = -1;
            }
            return;
        }

        // The new key is already in the list, so 2 means that another one is down. A voice that is
        // fading out does not count as legato.
        const bool legato = heldCount >= 2 && gateOn && env2.stage != zdsp::Envelope::release;
        const bool glide = params.glideMode == glideAlways || (params.glideMode == glideLegato && legato);
        startNote (note, velocity, false, glide, ! legato || params.legatoRetrig);
    }

    void Engine::noteOff (int note) noexcept
    {
        followPlayMode();
        removeHeld (note);

        if (params.playMode != keysMode)
        {
            // The last key up ends a free-running pattern. Under a running transport the sequencer
            // plays on, and the arpeggio stops at its next step.
            if (heldCount == 0 && freeRun)
            {
                freeRun = false;
                releaseVoice();
            }
            return;
        }

        if (heldCount > 0)
        {
            const auto top = static_cast<size_t> (heldCount - 1);
            // With 60 and 64 held and 64 sounding, letting go of 64 returns to 60, while letting
            // go of 60 changes nothing.
            if (heldNotes[top] != currentNote)
                startNote (heldNotes[top], heldVel[top], false, params.glideMode != glideOff, params.legatoRetrig);
        }
        else
        {
            releaseVoice();
        }
    }

    //==============================================================================
    void Engine::clockTick (double beat) noexcept
    {
        const double L = seqRateTable()[static_cast<size_t> (clampInt (params.seqRate, 0, 4))];
        const double s = std::clamp (static_cast<double> (params.seqSwing), 0.0, 1.0) * 0.5;
        const double pairLength = 2.0 * L;
        // Steps are counted in pairs, because swing lengthens the first of a pair and shortens the
        // second by as much. Rounding down keeps positions before beat 0 in order: with L = 0.25,
        // beat -0.1 lies in pair -1 at 0.4.
        const double pair = std::floor (beat / pairLength);
        const double pos = beat - pairLength * pair;
        const double h = (1.0 + s) * L;
        // With L = 0.25 and swing 0.5, s is 0.25 and the second step begins at 0.3125. Beat 1.4
        // lies 0.4 into pair 2, which makes it step 5.
        const bool second = pos >= h;
        const int64_t step = 2 * static_cast<int64_t> (pair) + (second ? 1 : 0);
        // lastStep -1 means "none", so the step just before beat 0 (a host's pre-roll) counts as -2
        // there: a transport starting inside it plays it rather than waiting for beat 0.
        const int64_t stepKey = step < 0 ? step - 1 : step;

        if (stepKey == lastStep)
        {
            // Within a step there is just the end of the note to watch for. A slide holds it until
            // the next step, which can then tie to it.
            if (seqNoteOn && ! curSlide && beat >= gateEnd)
                releaseVoice();
            return;
        }

        lastStep = stepKey;
        const double gate = std::clamp (static_cast<double> (params.seqGate), 0.05, 1.0);
        // The gate is a share of the step's own swung length. In the example above, step 5 starts
        // at 1.3125 and lasts 0.1875, so a gate of 0.5 ends at 1.40625.
        gateEnd = pairLength * pair + (second ? h : 0.0) + gate * (second ? (1.0 - s) * L : h);

        if (params.playMode != sequencerMode)
        {
            arpStep();
            return;
        }

        const int64_t len = clampInt (params.seqLen, 1, 16);
        // The remainder keeps the sign in C++, so step -1 of 16 gives -1; adding the length and
        // taking it again gives 15, the last step.
        const auto k = static_cast<size_t> (((step % len) + len) % len);
        displayStep = static_cast<int> (k);
        const EngineParams::Step& st = params.steps[k];

        if (st.gate)
        {
            // The latest held key transposes the pattern relative to note 60: holding 63 raises it
            // by 3. With no key held it plays as written.
            const int transpose = heldCount > 0 ? heldNotes[static_cast<size_t> (heldCount - 1)] - 60 : 0;
            const int note = clampInt (transpose + params.seqRoot + st.note, 0, 127);
            // A slide on the previous step ties its note to this one: the pitch glides and the
            // envelopes run on. A rest in between breaks the tie.
            const bool tie = seqNoteOn && prevSlide;
            startNote (note, 0.8f, st.accent, tie, ! tie);
            seqNoteOn = true;
            prevSlide = curSlide = st.slide;
        }
        else
        {
            if (seqNoteOn)
                releaseVoice();
            seqNoteOn = prevSlide = curSlide = false;
        }
    }

    // Plays the next note of the arpeggio from the keys held right now. The position is kept from
    // step to step while the keys can change, so each mode has to bring an old position back into
    // the present range.
    void Engine::arpStep() noexcept
    {
        if (heldCount == 0)
        {
            displayStep = -1;
            if (seqNoteOn)
                releaseVoice();
            seqNoteOn = false;
            return;
        }

        enum { up = 0, down = 1, upDown = 2, random = 3, asPlayed = 4 };

        std::array<int, maxHeld> keys;
        const auto count = static_cast<size_t> (heldCount);
        // Sorts a copy, because the order of pressing in heldNotes is still needed to find the
        // latest key.
        std::copy (heldNotes.begin(), heldNotes.begin() + heldCount, keys.begin());
        if (params.arpMode != asPlayed)
            std::sort (keys.begin(), keys.begin() + heldCount);

        // Three keys over 2 octaves give 6 positions.
        const int len = heldCount * clampInt (params.arpOct, 1, 4);
        int index;
        switch (params.arpMode)
        {
            case down:
                // Starts again from the top at the beginning, after position 0, and when keys let
                // go have left the old position out of range.
                index = ((arpIndex > 0 && arpIndex < len) ? arpIndex : len) - 1;
                break;
            case upDown:
            {
                // The turning points are not played twice: with 3 positions the period is 4 and
                // the index runs 0, 1, 2, 1. A single position has period 1, so the remainder
                // below never divides by 0.
                const int period = 2 * len < 4 ? 1 : 2 * len - 2;
                arpBounce = (((arpBounce + 1) % period) + period) % period;
                index = arpBounce < len ? arpBounce : period - arpBounce;
                break;
            }
            case random:
                index = static_cast<int> (static_cast<float> (len) * VoiceMath::unipolar (noiseRng));
                break;
            default:
                // Serves both up and as played, which differ just in whether the keys were sorted.
                index = ((arpIndex + 1) % len + len) % len;
                break;
        }
        index = clampInt (index, 0, len - 1);
        arpIndex = index;
        displayStep = index % 16;
        const auto keyIndex = static_cast<size_t> (index) % count;
        // Position 4 with keys 60, 64 and 67 is the second key one octave up, 76.
        const int note = clampInt (12 * (index / heldCount) + keys[keyIndex], 0, 127);

        currentNote = note;
        // Sets pitch as well as its target, so arpeggio notes do not glide.
        targetPitch = pitch = static_cast<float> (note);
        noteVelocity = lastVelocity;
        accentOn = false;
        updateEnvelope1();
        env1.start();
        env2.start();
        retriggerLfos();
        // Marks the note as started by the clock and without a slide, so that clockTick ends it at
        // gateEnd.
        gateOn = seqNoteOn = true;
        curSlide = false;
    }
}
