#pragma once

#include "engine/dsp/KickParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zdaw
{
    // The kick track's own synthesizer: one voice, restarted by every note-on, with a pitch sweep,
    // click, saturation, tone filter and an optional low rumble grown from a reverb of the dry kick.
    // render/run/runDry belong to the audio thread; params may be written from the message thread.
    class KickSynth
    {
    public:
        KickSynth() = default;

        // Sets the rate, silences the voice, clears the filters and sizes the rumble reverb and
        // buffers (allocates).
        void prepare (double sampleRate);

        // Adds one block of kick sound to both channels; note-ons start a new kick at their sample.
        void render (const juce::MidiBuffer& midi, float* left, float* right, int numSamples) noexcept;

        // Adds samples from .. to - 1, with the rumble layer.
        void run (float* left, float* right, int from, int to) noexcept;

        // Adds the dry kick for samples from .. to - 1 and fills the rumble send buffers.
        void runDry (float* left, float* right, int from, int to) noexcept;

        // Starts a new kick now, as a note-on would.
        void trigger (float newVelGain, float newPitchMul) noexcept;

        // The peak outline of one kick of the current sound, rendered on a private synthesizer at
        // 22050 Hz over the given time (message thread).
        std::vector<float> previewShape (int points, double seconds) const;

        // The level factor of a note-on velocity (1..127) and the pitch factor of a key.
        static float velocityGain (int velocity) noexcept;
        static float keyPitch (int note) noexcept;

        bool isSounding() const noexcept;

        static constexpr int rumbleBufferSize = 8192;

        KickParams params;
        double rate = 48000.0;
        double age = 1.0e9;
        double phase = 0.0;
        float velGain = 1.0f;
        float pitchMul = 1.0f;
        float toneLp1 = 0.0f, toneLp2 = 0.0f;
        juce::Random noise;
        juce::Reverb rumbleReverb;
        std::vector<float> rumbleL, rumbleR;
        float rumbleLp1 = 0.0f, rumbleLp2 = 0.0f, rumbleHp = 0.0f;
    };
}
