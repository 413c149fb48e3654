/*
 * Turns arrival times in ms into sample positions, one block late, so the spacing of messages
 * within a block survives.
 */
#include "LiveMidiQueue.h"

namespace zdaw
{
    void LiveMidiQueue::reset (double newSampleRate) noexcept
    {
        // A rate of zero or less keeps the previous one.
        if (newSampleRate > 0.0)
            sampleRate.store (newSampleRate);

        ring.clear();
    }

    bool LiveMidiQueue::addMessageToQueue (const juce::MidiMessage& message, double arrivalMs) noexcept
    {
        const int size = message.getRawDataSize();
        if (size <= 0 || size > 3)
            return false;

        const juce::SpinLock::ScopedLockType sl (producerLock);
        return ring.push (message.getRawData(), size, arrivalMs);
    }

    void LiveMidiQueue::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs) noexcept
    {
        if (numSamples <= 0)
            return;

        const double samplesPerMs = sampleRate.load (std::memory_order_relaxed) * 0.001;
        ring.takeAll ([&] (const auto& entry)
        {
            // With 480 samples at 48000 Hz, a message 2 ms old lies 96 samples back and lands on
            // 383; one stamped after nowMs stays on 479.
            const double ago = (nowMs - entry.ms) * samplesPerMs;
            int pos = numSamples - 1;
            if (ago > 0.0)
                pos = ago >= (double) numSamples ? 0 : numSamples - 1 - (int) ago;
            dest.addEvent (entry.data, entry.size, juce::jmax (0, pos));
        });
    }
}
