#pragma once

#include <atomic>
#include <cstdint>

namespace zavo
{
    // The drum machine's settings, copied whole from the rack's snapshot at the start of a block.
    struct DrumParams
    {
        struct Voice
        {
            float level = 0.8f;
            float tune = 0.0f; // semitones
            float decay = 0.5f;
            float tone = 0.5f;
            bool mute = false;
        };

        int model = 0; // 0 "TR-808", 1 "TR-909", 2 "Gabber"
        float level = 0.8f;
        float accent = 0.5f;
        Voice voices[8];
        bool lofiOn = false;
        float lofiBits = 12.0f;
        float lofiRate = 2.0f;
        float lofiCrackle = 0.2f;
        float lofiTone = 0.6f;
        float lofiDrive = 0.2f;
        float lofiMix = 1.0f;
    };

    // The instrument's eight-voice drum machine: kick, snare, clap, closed and open hat, two toms
    // and cowbell, each synthesized from oscillators, noise and simple filters in one of three
    // models, with per-voice mutes, a closed hat that chokes the open hat and a lo-fi stage.
    struct DrumSynth
    {
        struct VoiceState
        {
            bool active = false;
            float time = 0.0f;
            float gain = 1.0f;
            float phase = 0.0f, phase2 = 0.0f;
            float sqPhase[6] {};
            float low = 0.0f, band = 0.0f, svfCoef = 0.0f, svfDamp = 1.0f;
            float lpState = 0.0f, lpCoef = 0.0f;
            float noiseLp = 0.0f, noiseLpCoef = 0.0f;
        };

        std::atomic<uint32_t> muteMask { 0 }; // bit k mutes voice k (live pads)
        std::atomic<float> flash[8] {};        // 1 at each trigger; the editor decays them

        float sampleRate = 44100.0f;
        DrumParams params;
        VoiceState voiceState[8];
        uint32_t rng = 2654435769u;

        float lofiLp = 0.0f, lofiLpCoef = 0.0f;
        float lofiHeld = 0.0f;
        float lofiPop = 0.0f;
        int lofiCount = 0;

        DrumSynth() noexcept;

        // Stores the rate, silences every voice and clears all oscillator, filter and lo-fi states.
        void prepare (double rate) noexcept;

        // Takes a block's settings (audio thread); the filter coefficients are designed again only
        // when a setting they depend on changed since the last design.
        void setParams (const DrumParams& p) noexcept;

        // How often the coefficients were designed (prepare and changed settings).
        uint32_t designs() const noexcept { return designCount; }

        // Starts (or restarts) a voice; a closed hat cuts the open hat. Voices outside 0-7 are ignored.
        void trigger (int voice, float gain) noexcept;

        // One output sample of the whole machine.
        void render (float& left, float& right) noexcept;

        // The lo-fi stage on the summed output; render calls it while it is switched on.
        void lofi (float& left, float& right) noexcept;

    private:
        float white() noexcept;
        float draw() noexcept;
        float renderVoice (int voice, VoiceState& v) noexcept;
        void updateCoefficients() noexcept;

        bool designedFor (const DrumParams& p) const noexcept;

        DrumParams designed;      // the settings the coefficients were designed for
        uint32_t designCount = 0;
        float pitch[8] {};        // 2^(tune / 12) per voice
        float endTime[8] {};      // seconds after which each voice ends
        float decayTime[8] {};    // the main decay constant of each voice
    };
}
