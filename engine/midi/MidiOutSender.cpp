/*
 * The audio callback stamps messages with due times into the ring, and the thread polls its head
 * against the clock. Both constructors fill the same sink, so the loop need not know whether a
 * device is behind it. Due times and clock must share one origin.
 */
#include "MidiOutSender.h"
#include "platform/Threads.h"

namespace zdaw
{
    MidiOutSender::MidiOutSender (std::unique_ptr<juce::MidiOutput> output, Clock c)
        : juce::Thread (zplat::threadName ("ZavoStudio MIDI uit")),
          device (std::move (output)),
          clock (std::move (c))
    {
        if (device != nullptr)
        {
            deviceName = device->getName();
            auto* target = device.get();
            sink = [target] (const juce::MidiMessage& m) { target->sendMessageNow (m); };
        }
        // Started last, because run() uses the sink and clock straight away.
        startThread();
    }

    MidiOutSender::MidiOutSender (const juce::String& name, Sink s, Clock c)
        : juce::Thread (zplat::threadName ("ZavoStudio MIDI uit")),
          deviceName (name),
          sink (std::move (s)),
          clock (std::move (c))
    {
        startThread();
    }

    MidiOutSender::~MidiOutSender()
    {
        // The thread must end before the members it uses are destroyed.
        stopThread (2000);
    }

    void MidiOutSender::sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double sampleRate) noexcept
    {
        const double msPerSample = sampleRate > 0.0 ? 1000.0 / sampleRate : 0.0;

        for (const auto meta : buffer)
        {
            if (meta.numBytes <= 0 || meta.numBytes > 3)
                continue;

            ring.push (meta.data, meta.numBytes, startMs + meta.samplePosition * msPerSample);
        }
    }

    void MidiOutSender::run()
    {
        while (! threadShouldExit())
        {
            // The ring is in due order: send from its head while the head is due.
            while (const auto* entry = ring.head())
            {
                // Only the head is checked, so an earlier due time queued behind it waits.
                if (entry->ms > clock())
                    break;

                if (sink)
                    sink (juce::MidiMessage (entry->data, entry->size, entry->ms * 0.001));
                // Popped only after sending: entry points into the ring, and a freed slot may be
                // overwritten.
                ring.popHead();
            }

            wait (pollIntervalMs);
        }
    }
}
