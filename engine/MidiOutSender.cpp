/*
 * Sends rendered MIDI to an output at the moment each message is due, on a thread of its own. The
 * rendering side turns sample positions into due times and puts the messages in a ring; the thread
 * polls the head of that ring against the clock and hands due messages to the sink. The sink is
 * either a real device or a function given by the caller.
 */
#include "MidiOutSender.h"

namespace zdaw
{
    // With a null device the sink stays empty; the thread then still takes due messages off the
    // ring but sends nothing.
    MidiOutSender::MidiOutSender (std::unique_ptr<juce::MidiOutput> output, Clock c)
        : juce::Thread ("ZavoStudio MIDI uit"),
          device (std::move (output)),
          clock (std::move (c))
    {
        if (device != nullptr)
        {
            deviceName = device->getName();
            // The sink holds a plain pointer, which stays valid because this object owns the
            // device and stops the thread before its members are destroyed.
            auto* target = device.get();
            sink = [target] (const juce::MidiMessage& m) { target->sendMessageNow (m); };
        }
        // Started last, since run uses the sink and the clock as soon as it begins.
        startThread();
    }

    MidiOutSender::MidiOutSender (const juce::String& name, Sink s, Clock c)
        : juce::Thread ("ZavoStudio MIDI uit"),
          deviceName (name),
          sink (std::move (s)),
          clock (std::move (c))
    {
        startThread();
    }

    MidiOutSender::~MidiOutSender()
    {
        // Wakes the thread from its wait and gives it up to two seconds to finish. Messages not
        // yet due are left unsent.
        stopThread (2000);
    }

    // Takes no lock, and the ring allows one writer, so calls must not overlap. startMs must be on
    // the same time scale as the clock.
    void MidiOutSender::sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double sampleRate) noexcept
    {
        // Without a valid rate every message of the block falls due at startMs.
        const double msPerSample = sampleRate > 0.0 ? 1000.0 / sampleRate : 0.0;

        for (const auto meta : buffer)
        {
            if (meta.numBytes <= 0 || meta.numBytes > 3)
                continue;

            // One scope per message: it publishes the entry at the end of each pass, so the thread
            // can send early messages while later ones are still being copied. When the ring is
            // full the message is counted and skipped.
            const auto scope = fifo.write (1);
            if (scope.blockSize1 < 1)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                continue;
            }

            auto& entry = entries[(size_t) scope.startIndex1];
            for (int i = 0; i < 3; ++i)
                entry.data[i] = i < meta.numBytes ? meta.data[i] : 0;
            entry.size = (uint8_t) meta.numBytes;
            // At 48000 Hz, sample position 240 is due 5 ms after startMs.
            entry.dueMs = startMs + meta.samplePosition * msPerSample;
        }
    }

    void MidiOutSender::run()
    {
        while (! threadShouldExit())
        {
            // The ring is in due order: send from its head while the head is due.
            while (fifo.getNumReady() > 0)
            {
                int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
                // Only looks at the head; the entry stays in the ring until finishedRead, so a
                // message that isn't due yet is found again on the next poll.
                fifo.prepareToRead (1, start1, size1, start2, size2);
                if (size1 < 1)
                    break;

                const auto& entry = entries[(size_t) start1];
                if (entry.dueMs > clock())
                    break;

                // JUCE message time stamps are in seconds, hence the factor. The slot is released
                // only afterwards, because entry refers straight into the ring.
                if (sink)
                    sink (juce::MidiMessage (entry.data, entry.size, entry.dueMs * 0.001));
                fifo.finishedRead (1);
            }

            // A message can go out later than its due time by about one poll interval. Stopping
            // the thread ends this wait early.
            wait (pollIntervalMs);
        }
    }
}
