/*
 * A timer callback starts a new undo transaction whenever no mouse button is held, so a whole drag
 * stays one undo step, and lowers two of the processor's flags.
 */
#include "instrument/SoundLog.h"

ZavoVSTProcessor::SoundLog::SoundLog (ZavoVSTProcessor& owner) : processor (owner)
{
}

ZavoVSTProcessor::SoundLog::~SoundLog()
{
    stopTimer();
}

void ZavoVSTProcessor::SoundLog::timerCallback()
{
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (! mouse.isDragging() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        processor.undoManager.beginNewTransaction();

    processor.learnChanged.exchange (false);

    if (processor.soundLogPending.load())
        processor.soundLogPending = false;
}
