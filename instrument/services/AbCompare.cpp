/*
 * Works on slots and an index that the owner holds, so both must outlive this object and the index
 * must be 0 or 1. A switch captures the slot being left before it moves the index, then applies
 * the entered slot, or fills it when empty.
 */
#include "instrument/services/AbCompare.h"

namespace zavo
{
    AbCompare::AbCompare (States& abState, int32_t& abCurrent, Capture capture, Apply apply, juce::UndoManager& undo)
        : states (abState), current (abCurrent), captureState (std::move (capture)), applyState (std::move (apply)),
          undoManager (undo)
    {
    }

    void AbCompare::select (int slot)
    {
        const int32_t targetSlot = slot > 0 ? 1 : 0;
        if (current == targetSlot)
            return;

        states[static_cast<size_t> (current)] = captureState();
        current = targetSlot;

        if (const auto* stored = states[static_cast<size_t> (targetSlot)].get())
        {
            // Keeps whatever the apply records apart from earlier edits.
            undoManager.beginNewTransaction();
            const juce::XmlElement copy (*stored); // the apply may capture into the slots again
            applyState (copy);
        }
        else
        {
            states[static_cast<size_t> (targetSlot)] = captureState();
        }
    }

    void AbCompare::copyToOther()
    {
        states[static_cast<size_t> (1 - current)] = captureState();
    }
}
