/*
 * Maps the host's program numbers onto the factory presets and remembers which one was last
 * chosen. Selecting a program records its index, applies the preset to the parameter tree and
 * takes over its name. A restored state passes in only its name, which may move the index but
 * touches no parameter.
 */
#include "instrument/presets/ProgramList.h"
#include "instrument/presets/FactoryPresets.h"

namespace zavo
{
    namespace
    {
        int initIndex() { return juce::jmax (0, findFactoryPreset ("Init")); }
    }

    ProgramList::ProgramList()
        : programIndex (initIndex())
    {
    }

    int ProgramList::getNumPrograms() const
    {
        return static_cast<int> (factoryPresets().size());
    }

    juce::String ProgramList::getProgramName (int index) const
    {
        const auto& programs = factoryPresets();

        if (static_cast<unsigned int> (index) >= programs.size())
            return {};

        return programs[static_cast<size_t> (index)].name;
    }

    void ProgramList::setCurrentProgram (juce::AudioProcessorValueTreeState& state, int index)
    {
        const auto& programs = factoryPresets();

        // The cast turns -1 into 4294967295, so one comparison turns away negative and too large
        // indexes alike.
        if (static_cast<unsigned int> (index) >= programs.size())
            return;

        programIndex = index;
        applyFactoryPreset (state, index);
        presetName = programs[static_cast<size_t> (index)].name;
    }

    void ProgramList::takeRestoredName (const juce::String& name)
    {
        presetName = name;
        if (const auto index = findFactoryPreset (name); index >= 0)
            programIndex = index;
    }

    void ProgramList::applyInitProgram (juce::AudioProcessorValueTreeState& state)
    {
        programIndex = initIndex();
        applyFactoryPreset (state, programIndex);
        presetName = "Init";
    }
}
