#pragma once

#include "engine/midi/ShortMidiRing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace zdaw
{
    // Live MIDI input on its way from the MIDI input threads to the audio callback: a fixed ring of
    // short messages (three bytes at most) with their arrival times. The producers serialise on a
    // spin lock of their own, which the audio thread never touches; the audio thread reads the
    // ring without a lock. Nothing allocates after construction.
    class LiveMidiQueue
    {
    public:
        static constexpr int capacity = 1024;

        LiveMidiQueue() = default;

        // Device start, while no callback runs: stores the rate and forgets what was queued.
        void reset (double newSampleRate) noexcept;

        // MIDI input thread: queues a message that arrived at arrivalMs. False when it is longer
        // than three bytes or the ring is full (then it is counted as dropped).
        bool addMessageToQueue (const juce::MidiMessage& message, double arrivalMs) noexcept;

        // Audio thread: moves everything queued into dest (which keeps its earlier contents),
        // placed in the last numSamples before nowMs: a message that arrived a block ago or earlier
        // lands on sample 0, one that arrived just now on the last sample. Order is kept. dest must
        // have room (see bytesPerMessage) for it to stay allocation-free.
        void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs) noexcept;

        int droppedMessages() const noexcept { return ring.droppedMessages(); }

        // Bytes one message takes in a juce::MidiBuffer (position, size, data), for sizing.
        static constexpr int bytesPerMessage = 12;

    private:
        juce::SpinLock producerLock;
        ShortMidiRing<capacity> ring;
        std::atomic<double> sampleRate { 48000.0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveMidiQueue)
    };
}
