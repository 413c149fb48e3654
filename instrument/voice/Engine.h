#pragma once

#include "engine/dsp/MasterBus.h"
#include "engine/dsp/RelaxedAtomic.h"
#include "instrument/fx/Reverb.h"
#include "instrument/fx/StereoDelay.h"
#include "instrument/params/EngineParams.h"
#include "instrument/voice/Chorus.h"
#include "instrument/voice/Decimator2.h"
#include "instrument/voice/Distortion.h"
#include "instrument/voice/Envelope.h"
#include "instrument/voice/Lfo.h"
#include "instrument/voice/Osc.h"
#include "instrument/voice/VoiceFilter.h"

#include <array>
#include <cstdint>
#include <juce_core/juce_core.h>

namespace zavo
{
    // The instrument's synthesizer: one monophonic voice (two oscillators with sync and FM, sub,
    // noise, folder, filter, two envelopes, two LFOs, an eight-slot modulation matrix, glide, drift
    // and up to seven unison voices) rendered at two or four times the rate and decimated, then
    // distortion, chorus, delay and reverb. It also decides which note plays: held keys with
    // last-note priority, the 16-step sequencer and the arpeggiator.
    //
    // The owner copies new params before each block, writes the transport and controller members,
    // passes key events and calls process. Everything but prepare runs on the audio thread and
    // allocates nothing.
    class Engine
    {
    public:
        Engine();

        // Sets the rates (oversampling back to 2), sizes the effect lines, prepares the reverb and the
        // master bus, puts oscillators, LFOs, random sources, drift, glide and clocks back to their
        // starting state, then resets. Never during a block.
        void prepare (double newSampleRate);

        // Silences everything: filter, decimator and effect states, envelopes, held keys, the clock.
        void reset() noexcept;

        // Renders count stereo samples.
        void process (float* left, float* right, int count) noexcept;

        void noteOn (int note, float velocity) noexcept;
        void noteOff (int note) noexcept;

        // The owner's transport start: the next clock tick starts a step, the arpeggiator starts anew.
        void transportStarted() noexcept;

        // The owner's transport stop: in the sequenced play modes the voice is released.
        void transportStopped() noexcept;

        // The owner's beat at the next sample: the step clock runs on from it, sample k of the
        // run at beat + k x beatsPerSample, computed as the owner's drum step clock computes it.
        void setSequencerBeat (double beat) noexcept;

        // Releases the voice (the envelopes fade it).
        void releaseVoice() noexcept;

        //==============================================================================
        zdsp::MasterBus masterBus; // prepared and reset here, run by the owner's rack
        EngineParams params;

        // Rates
        float sampleRate = 44100.0f;
        float osRate = 88200.0f;
        int osFactor = 2;
        double bpm = 120.0;

        // Clock
        bool playing = false;
        double seqClock = 0.0;   // the step clock's beat; set through setSequencerBeat
        bool freeRun = false;
        double freeClock = 0.0;
        int64_t lastStep = -1;
        double gateEnd = 0.0;
        bool seqNoteOn = false;
        bool prevSlide = false;
        bool curSlide = false;
        int arpIndex = -1;
        int arpBounce = -1;
        zdsp::RelaxedAtomic<int> displayStep { -1 };

        // Keys
        static constexpr int maxHeld = 32;
        std::array<int, maxHeld> heldNotes {};
        std::array<float, maxHeld> heldVel {};
        int heldCount = 0;
        int currentNote = -1;
        float lastVelocity = 0.8f;
        float noteVelocity = 0.8f;
        float noteRandom = 0.0f;
        float pitchBend = 0.0f; // -1 ... 1
        float modWheel = 0.0f;  // 0 ... 1
        float pressure = 0.0f;  // 0 ... 1

        // Pitch
        float pitch = 48.0f;
        float targetPitch = 48.0f;
        float glideCoef = 1.0f;
        bool gateOn = false;
        bool accentOn = false;
        float accentEnv = 0.0f;
        float accentCoef = 0.0f;
        float freqHz = 110.0f;
        zdsp::RelaxedAtomic<float> displayFreq { 110.0f };

        // One input and result of each per-sample exponential, reused while the input stays put
        // (a held note, a settled envelope).
        struct Cached
        {
            float in = -1.0e30f, out = 0.0f;
        };
        Cached hz1, hz2, cutoffOctaves;

        // Oscillators
        zdsp::Osc osc1, osc2;
        std::array<zdsp::Osc, 6> uni1 {}, uni2 {};
        std::array<float, 6> uniRatio {};
        float uniGain = 1.0f;
        bool subFlip = false;
        float osc2Delayed = 0.0f; // oscillator 2 runs one step late while synced

        // Filter
        zdsp::VoiceFilter filter;
        zdsp::Decimator2 dec1; // 2 to 1
        zdsp::Decimator2 dec2; // 4 to 2

        // Envelopes
        zdsp::Envelope env1; // filter
        zdsp::Envelope env2; // amplifier

        // LFOs
        zdsp::Lfo lfo1, lfo2;
        float lfo1Hz = 2.0f, lfo2Hz = 0.5f;

        // Random
        uint32_t noiseRng = 2654435769u;
        uint32_t driftRng = 2654435769u;
        std::array<float, 2> driftOffset {};
        float driftCoef = 0.0f;

        // Matrix
        std::array<float, 20> modDest {};

        // Effects
        zdsp::Distortion dist;
        zdsp::Chorus chorus;
        zdsp::StereoDelay delay;
        zdsp::Reverb reverb;
        float distToneCoef = 1.0f, delayToneCoef = 1.0f;
        float delaySeconds = 0.25f;
        // True while the delay sits out blocks in which its mix is 0 (and no matrix slot moves
        // it): nothing of it can be heard then. It starts again from silence.
        bool delayResting = false;

        // Gain of velocity and accent, smoothed over about a millisecond so that a new note's level
        // never steps while the previous one still sounds.
        float levelGain = 1.0f;
        float levelCoef = 1.0f;

        static constexpr int keysMode = 0, sequencerMode = 1, arpeggiatorMode = 2;
        static constexpr int glideOff = 0, glideLegato = 1, glideAlways = 2;

    private:
        void updateBlockCoefficients() noexcept;
        void updateEnvelope1() noexcept;
        void updateUnison (int voices, float detune) noexcept;
        void setOversampling (int factor) noexcept;
        void clockStep() noexcept;
        void renderVoiceSample (float& left, float& right) noexcept;
        float renderStep (float inc1, float inc2, const zdsp::Osc::Wave& wave1, const zdsp::Osc::Wave& wave2, float fm,
                          float sub, float noise, float fold, int voices) noexcept;
        void clockTick (double beat) noexcept;
        void arpStep() noexcept;
        void startNote (int note, float velocity, bool accent, bool glide, bool retrigger) noexcept;
        void retriggerLfos() noexcept;
        void removeHeld (int note) noexcept;
        void repairState() noexcept;
        void restartRunningState() noexcept;

        // Releases the voice once when params.playMode differs from the mode last played.
        void followPlayMode() noexcept;

        int lastPlayMode = -1;
        double beatsPerSample = 0.0;
        double seqOrigin = 0.0;   // the step clock's beat at its last start or tempo change
        int64_t seqSamples = 0;   // samples the step clock ran since then
        int uniVoicesDesigned = 1;
        std::array<size_t, 8> modSlots {};
        int modSlotCount = 0;
        std::array<bool, 2> lfoRead {};   // whether a slot in use reads LFO 1 / LFO 2

        // Oscillator 2 unheard for the block (level 0, no sync), and the last step it skipped:
        // osc2Delayed takes that step's value when the block ends.
        bool osc2Unheard = false;
        bool osc2Pending = false;
        float osc2PendingAt = 0.0f, osc2PendingInc = 0.0f;
        zdsp::Osc::Wave osc2PendingWave {};
        float uniDetuneDesigned = -1.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
    };
}
