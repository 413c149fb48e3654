/*
 * Does the slow work, such as saving bindings and writing the log, on a timer tick, prompted by
 * flags in the processor.
 */
#include "instrument/services/SoundLog.h"

ZavoVSTProcessor::SoundLog::SoundLog (ZavoVSTProcessor& owner) : processor (owner)
{
    zavo::SoundLogLine::liveFxText (0); // builds the shared texts before the audio thread needs one
}

ZavoVSTProcessor::SoundLog::~SoundLog()
{
    stopTimer();
}

void ZavoVSTProcessor::SoundLog::timerCallback()
{
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    // No transaction begins during a drag, so the whole gesture undoes as one step.
    if (! mouse.isDragging() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        processor.undoManager.beginNewTransaction();

    // Reads and clears at once, so a change flagged during the save waits for the next tick.
    if (processor.learnChanged.exchange (false))
        processor.saveLearn();

    if (processor.soundLogPending.load())
    {
        // Copied before the flag is cleared; the formatting then uses only the copies.
        const auto snapshot = processor.soundSnapshot;
        const auto fx = processor.soundLogFx;
        processor.soundLogPending = false;

        const auto wrapper = juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
        zavo::SoundLogLine::append (zavo::SoundLogLine::file(),
                                    zavo::SoundLogLine::format (juce::Time::getCurrentTime(), snapshot, fx, wrapper));
    }
}
