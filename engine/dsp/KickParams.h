#pragma once

#include "engine/dsp/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

namespace zdaw
{
    // The sound of a kick synthesizer: eleven values the kick designer edits while the audio thread
    // plays them (each a relaxed atomic), the name of the preset they came from (message thread
    // only), the 17 named presets and the Kick element of a track.
    struct KickParams
    {
        zdsp::RelaxedAtomic<float> ps { 420.0f };    // pitch at the start of the sweep, Hz
        zdsp::RelaxedAtomic<float> pe { 52.0f };     // pitch at the end of the sweep, Hz
        zdsp::RelaxedAtomic<float> pd { 35.0f };     // pitch sweep time constant, ms
        zdsp::RelaxedAtomic<float> ad { 900.0f };    // amplitude decay time constant, ms
        zdsp::RelaxedAtomic<float> drive { 0.85f };  // saturation drive 0..1
        zdsp::RelaxedAtomic<float> tone { 0.55f };   // low-pass brightness 0..1
        zdsp::RelaxedAtomic<float> click { 0.3f };   // noise click 0..1
        zdsp::RelaxedAtomic<float> tail { 0.25f };   // short to long amplitude envelope 0..1
        zdsp::RelaxedAtomic<float> level { 0.8f };   // output level 0..1
        zdsp::RelaxedAtomic<float> rumble { 0.0f };  // rumble layer 0..1
        zdsp::RelaxedAtomic<float> crunch { 0.0f };  // clipper character 0..1
        juce::String preset { "GABBER" };

        static constexpr int numValues = 11;

        // The i-th of the eleven values above, in their order (0 = ps .. 10 = crunch).
        zdsp::RelaxedAtomic<float>& value (int index) noexcept;
        float value (int index) const noexcept;

        // The defaults with preset = name, overwritten by the table row of a known (exact) name.
        static KickParams fromPreset (const juce::String& name);

        // The 17 preset names in the designer's order.
        static const juce::StringArray& presetNames();

        // The tempo range that suits a preset's style ("200 - 230 BPM"); empty for a preset
        // without one ("909 THUMP", "808 BOOM", "EIGEN" and any unknown name).
        static juce::String tempoHint (const juce::String& preset);

        // The Kick element. Reading keeps the current value for a missing or non-finite attribute,
        // except rumble and crunch, which become 0; finite values are taken as they are.
        void toXml (juce::XmlElement& kick) const;
        void fromXml (const juce::XmlElement& kick);
    };
}
