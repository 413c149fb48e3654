#pragma once

#include "instrument/params/EngineParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace zavo
{
    // Where the synth engine's settings come from: the instrument's parameter values, found once by
    // identifier (bind, on the message thread) and then read into an EngineParams record every block
    // (updateEngineParams, on the audio thread) without looking anything up or allocating.
    class EngineParamSource
    {
    public:
        // Returns the live plain value of a parameter, or nullptr for an unknown identifier.
        using Lookup = std::function<const std::atomic<float>* (const juce::String& id)>;

        void bind (const Lookup& lookup);
        void bind (juce::AudioProcessorValueTreeState& tree);

        // Identifiers the last bind could not find; their fields keep whatever they held.
        const juce::StringArray& getMissing() const noexcept { return missing; }

        // Fills params as the parameter list says. transpose is the live transposition in semitones
        // (added to the root note), liveFilter the live cut-off offset in octaves.
        void read (EngineParams& params, int transpose, float liveFilter) const noexcept;

    private:
        template <typename Field>
        struct Binding
        {
            const std::atomic<float>* value;
            Field field;
        };

        std::vector<Binding<float EngineParams::*>> raws;
        std::vector<Binding<int EngineParams::*>> nearests;
        std::vector<Binding<bool EngineParams::*>> flags;
        std::vector<Binding<float zdsp::MasterParams::*>> masterRaws;
        std::vector<Binding<bool zdsp::MasterParams::*>> masterFlags;
        std::vector<Binding<size_t>> macros, modSources, modDestinations, modAmounts;
        std::vector<Binding<size_t>> stepNotes, stepGates, stepAccents, stepSlides, graphicGains;
        const std::atomic<float>* quality = nullptr;
        const std::atomic<float>* root = nullptr;
        const std::atomic<float>* master = nullptr;
        const std::atomic<float>* lufsTarget = nullptr;
        const std::atomic<float>* lufsCustom = nullptr;
        juce::StringArray missing;
    };

    // Copies the parameter values into params (see EngineParamSource::read).
    void updateEngineParams (EngineParams& params, const EngineParamSource& source, int transpose,
                             float liveFilter) noexcept;
}
