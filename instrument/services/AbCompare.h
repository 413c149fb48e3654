#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace zavo
{
    // A/B compare over a processor's two stored states: switching stores the current complete state
    // in the slot being left and restores the one being entered exactly. A restore replaces the
    // parameter tree and with it clears the undo history, so a switch is not undoable. Message thread.
    class AbCompare
    {
    public:
        using States = std::array<std::unique_ptr<juce::XmlElement>, 2>;
        using Capture = std::function<std::unique_ptr<juce::XmlElement>()>;
        using Apply = std::function<void (const juce::XmlElement&)>;

        AbCompare (States& abState, int32_t& abCurrent, Capture capture, Apply apply, juce::UndoManager& undo);

        // Switches to A (slot 0 or less) or B (above 0). The first visit of a slot keeps the sound
        // and stores the current state in both slots.
        void select (int slot);

        // Stores the current state into the slot not in use.
        void copyToOther();

    private:
        States& states;
        int32_t& current;
        Capture captureState;
        Apply applyState;
        juce::UndoManager& undoManager;

        JUCE_DECLARE_NON_COPYABLE (AbCompare)
    };
}
