#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zavo
{
    // The instrument's program list over the factory programs: the processor forwards its
    // program interface here. Holds the index last selected and the name of the loaded preset
    // (which loading a state or user preset also sets). Message thread only.
    class ProgramList
    {
    public:
        ProgramList();

        // The number of factory programs (343).
        int getNumPrograms() const;

        // The program's name; empty for an index outside the list (every negative index).
        juce::String getProgramName (int index) const;

        int getCurrentProgram() const noexcept { return programIndex; }

        // Selects and applies a program to the tree and takes its name as the preset name; an
        // index outside the list changes nothing. Neither the pattern slots nor the drum slots
        // change: the program's pattern goes into the step parameters, which hold the current
        // synth slot.
        void setCurrentProgram (juce::AudioProcessorValueTreeState& state, int index);

        // Applies the "Init" program (program 0 when the list had none), as a new instrument
        // starts; the preset name is "Init".
        void applyInitProgram (juce::AudioProcessorValueTreeState& state);

        // Takes the preset name of a restored state. When it names a factory program, that
        // program becomes the current one without being applied: a host that selects its saved
        // program again after restoring the state (as the VST3 program parameter does) then
        // finds it current and leaves the restored values alone.
        void takeRestoredName (const juce::String& name);

        int programIndex = 0;
        juce::String presetName { "Init" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramList)
    };
}
