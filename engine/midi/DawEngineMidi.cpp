#include "engine/DawEngine.h"

// MIDI input (clock follow, the controller map, the live input queue) on the MIDI input thread,
// and opening the MIDI output on the message thread.

namespace zdaw
{
    namespace
    {
        constexpr double shortestClockMs = 2.0;
        constexpr double longestClockMs = 60.0;
        constexpr int intervalsBeforeFollowing = 24;
    }

    void DawEngine::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m)
    {
        const double now = nowMs();

        if (clockIn.load())
        {
            if (m.isMidiClock())
            {
                const double dt = now - lastClockInMs;
                if (lastClockInMs > 0.0 && dt > shortestClockMs && dt < longestClockMs)
                {
                    clockIntervalMs = clockIntervals == 0 ? dt : clockIntervalMs * 0.92 + dt * 0.08;
                    if (clockIntervals >= intervalsBeforeFollowing)
                    {
                        const double tempo = 60000.0 / (clockIntervalMs * 24.0);
                        if (tempo > 40.0 && tempo < 400.0 && std::abs (tempo - bpm.load()) > 0.05)
                            bpm.store (std::round (tempo * 10.0) / 10.0);
                    }
                    ++clockIntervals;
                }
                lastClockInMs = now;
                return;
            }

            if (m.isMidiStart())
            {
                position.store (0.0);
                playing.store (true);
                clockIntervals = 0;
                return;
            }

            if (m.isMidiContinue())
            {
                playing.store (true);
                return;
            }

            if (m.isMidiStop())
            {
                countInPending.store (false);
                countInCancel.store (true);
                playing.store (false);

                // The track list may only be walked under the engine lock, which this thread
                // never takes (even a try could make an audio block go silent): the next audio
                // block raises the requests before it renders anything.
                resetPending.store (true);
                return;
            }

            if (m.isSongPositionPointer())
            {
                position.store (m.getSongPositionPointerMidiBeat() * 0.25);
                return;
            }
        }

        if (midiMap.handle (m))
            return;

        midiCollector.addMessageToQueue (m, now);
    }

    //==============================================================================
    bool DawEngine::openMidiOut (const juce::String& name)
    {
        std::unique_ptr<MidiOutSender> sender;
        if (name.isNotEmpty())
            if (auto device = juce::MidiOutput::openDevice (name))
                sender = std::make_unique<MidiOutSender> (std::move (device), [this] { return nowMs(); });

        const bool opened = sender != nullptr;
        swapMidiOut (std::move (sender));   // the previous output's thread stops here

        log ("MIDI uit: " + (opened ? midiOutName() : juce::String ("geen")));
        return opened || name.isEmpty();
    }

    std::unique_ptr<MidiOutSender> DawEngine::swapMidiOut (std::unique_ptr<MidiOutSender> sender)
    {
        {
            const juce::SpinLock::ScopedLockType sl (midiOutLock);
            std::swap (midiOut, sender);
        }
        return sender;
    }

    juce::String DawEngine::midiOutName() const
    {
        return midiOut != nullptr ? midiOut->getDeviceName() : juce::String();
    }
}
