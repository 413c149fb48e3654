#pragma once

#include "engine/midi/ShortMidiRing.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace zdaw
{
    // The engine's MIDI output: the audio callback hands it a block of messages with their due
    // times, and a thread of its own sends each one when it is due. The callback thereby neither
    // allocates nor waits on the device. Messages travel through a fixed ring (one writer, the
    // audio thread; one reader, the sending thread); those longer than three bytes are not sent.
    class MidiOutSender : private juce::Thread
    {
    public:
        using Sink = std::function<void (const juce::MidiMessage&)>;
        using Clock = std::function<double()>;

        static constexpr int capacity = 4096;

        // Sends to an open device, which the sender owns from now on.
        MidiOutSender (std::unique_ptr<juce::MidiOutput> device, Clock clock);

        // Sends to any receiver under the given name (the sending thread calls it).
        MidiOutSender (const juce::String& name, Sink sink, Clock clock);

        // Stops the sending thread; what was not yet due is not sent.
        ~MidiOutSender() override;

        juce::String getDeviceName() const { return deviceName; }

        // Audio thread: queues every short message of the buffer, due at startMs plus its sample
        // position at sampleRate. What does not fit in the ring is dropped and counted.
        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double sampleRate) noexcept;

        int droppedMessages() const noexcept { return ring.droppedMessages(); }

        // How often the sending thread looks for due messages.
        static constexpr int pollIntervalMs = 1;

    private:
        void run() override;

        std::unique_ptr<juce::MidiOutput> device;
        juce::String deviceName;
        Sink sink;
        Clock clock;

        ShortMidiRing<capacity> ring;   // times are when each message is due

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutSender)
    };
}
