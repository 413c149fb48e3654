/*
 * Carries short MIDI messages from the threads that receive them to the block being rendered,
 * through a fixed ring of entries. Each message is stored with its arrival time in milliseconds.
 * When a block is drained, that time becomes a sample position, so notes keep their spacing
 * instead of all landing on the block's first sample. The sample rate set by reset scales that
 * conversion.
 */
#include "LiveMidiQueue.h"

namespace zdaw
{
    // A rate of zero or less keeps the previous one. Messages still waiting are discarded: the
    // read scope spans everything ready and marks it as consumed when it is destroyed, without any
    // entry being looked at.
    void LiveMidiQueue::reset (double newSampleRate) noexcept
    {
        if (newSampleRate > 0.0)
            sampleRate.store (newSampleRate);

        const auto scope = fifo.read (fifo.getNumReady());
        juce::ignoreUnused (scope);
    }

    // Returns false when the message is empty, longer than three bytes (such as system exclusive)
    // or finds the ring full; only the full ring raises the dropped counter.
    bool LiveMidiQueue::addMessageToQueue (const juce::MidiMessage& message, double arrivalMs) noexcept
    {
        const int size = message.getRawDataSize();
        if (size <= 0 || size > 3)
            return false;

        // The ring supports one writer at a time, so producers on different threads take turns
        // here. The reader doesn't take this lock.
        const juce::SpinLock::ScopedLockType sl (producerLock);
        const auto scope = fifo.write (1);
        if (scope.blockSize1 < 1)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        // The entry becomes visible to the reader only when scope is destroyed on return, so all
        // its fields must be filled in before then.
        auto& entry = entries[(size_t) scope.startIndex1];
        const auto* raw = message.getRawData();
        for (int i = 0; i < 3; ++i)
            entry.data[i] = i < size ? raw[i] : 0;
        entry.size = (uint8_t) size;
        entry.ms = arrivalMs;
        return true;
    }

    // Appends to dest without clearing it. Without samples to fill it returns before touching the
    // ring, so the messages wait for the next call.
    void LiveMidiQueue::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs) noexcept
    {
        if (numSamples <= 0)
            return;

        const double samplesPerMs = sampleRate.load (std::memory_order_relaxed) * 0.001;
        const auto scope = fifo.read (fifo.getNumReady());

        const auto take = [&] (int start, int count)
        {
            for (int i = start; i < start + count; ++i)
            {
                const auto& entry = entries[(size_t) i];
                // The block's last sample stands for nowMs, and older messages lie further back.
                // At 48000 Hz with 512 samples, a message from 5 ms ago gives ago = 240 and
                // position 511 - 240 = 271. One older than the block goes to sample 0, and one
                // stamped at or after nowMs to the last sample.
                const double ago = (nowMs - entry.ms) * samplesPerMs;
                int pos = numSamples - 1;
                if (ago > 0.0)
                    pos = ago >= (double) numSamples ? 0 : numSamples - 1 - (int) ago;
                dest.addEvent (entry.data, entry.size, juce::jmax (0, pos));
            }
        };

        // The ready entries may wrap past the end of the ring; the second range then holds the
        // newer ones, so this order keeps them in arrival order.
        take (scope.startIndex1, scope.blockSize1);
        take (scope.startIndex2, scope.blockSize2);
    }
}
