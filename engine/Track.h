#pragma once

#include "engine/Clip.h"
#include "engine/PlayClip.h"
#include "engine/PlayNote.h"
#include "engine/dsp/ChannelStrip.h"
#include "engine/dsp/KickSynth.h"
#include "instrument/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zdaw
{
    // One track of the project: its clips, its sound source (built-in instrument, kick synthesizer
    // or hosted plug-in, whichever matches the kind), inserts, channel strip, mixer values, and
    // the play lists the audio thread reads. Owned by the engine through a unique pointer.
    //
    // Clips and the rest of the model are edited on the message thread; the atomics are also
    // written by controller actions and read by the audio thread; the play lists are replaced
    // only as whole vectors under playLock.
    struct Track
    {
        enum Kind
        {
            instrumentKind = 0,
            drumsKind = 1,
            audioKind = 2,
            kickKind = 3,
            pluginKind = 4,
            videoKind = 5
        };

        // Bytes reserved in the MIDI buffer of tracks that play notes.
        static constexpr size_t midiReserveBytes = 16384;

        // True for the kinds that play note lists (instrument, drums, kick, plug-in).
        static bool playsNotes (int kind) noexcept { return kind == 0 || kind == 1 || kind == 3 || kind == 4; }

        // A number no other track of this run gets, so that a job can find the track again after
        // tracks were added, moved or removed (a pointer could be reused by a new track).
        static uint64_t nextUid() noexcept
        {
            static std::atomic<uint64_t> counter { 0 };
            return ++counter;
        }
        const uint64_t uid = nextUid();

        juce::String name;
        int32_t kind = 0;
        int32_t colour = 0;
        std::vector<Clip> clips;
        std::unique_ptr<ZavoVSTProcessor> instrument;
        std::atomic<float> vol { 0.8f };
        std::atomic<float> pan { 0.0f };
        std::atomic<bool> mute { false };
        std::atomic<bool> solo { false };
        std::atomic<float> sendA { 0.0f };
        std::atomic<float> sendB { 0.0f };
        std::atomic<bool> duck { false };
        std::atomic<int32_t> extCh { 0 };
        std::unique_ptr<KickSynth> kick;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::String pluginName;
        std::unique_ptr<juce::XmlElement> missingPluginXml;
        std::atomic<float> meterL { 0.0f };
        std::atomic<float> meterR { 0.0f };
        bool showLane = false;   // the arrangement shows the automation lane under the track (not saved)
        ChannelStrip strip;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> inserts;
        std::vector<std::unique_ptr<juce::XmlElement>> missingInserts;
        juce::AudioBuffer<float> work;
        juce::SpinLock playLock;
        std::vector<PlayClip> playClips;
        std::vector<PlayNote> playNotes;
        juce::MidiBuffer midi;
        uint64_t sounding[2] = { 0, 0 };
        double lastEnd = -1.0;

        // For each sounding pitch: the start and scheduled end beat of the note that switched it
        // on, so the pitch is ended on time even when an edit has removed the note since.
        std::array<double, 128> soundingStart {};
        std::array<double, 128> soundingEnd {};
    };
}
