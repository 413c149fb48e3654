#pragma once

#include "app/core/MidiBinding.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace zdaw
{
    // Binds notes and controllers of any connected controller to controller actions, learns new
    // bindings, and keeps one XML file per named map in Documents/ZavoStudio/Controllers.
    //
    // handle() runs on the MIDI input thread and is lock-free and allocation-free: it reads a
    // fixed routing table of atomics (one entry per kind, channel and number, built from the
    // ordered bindings on the message thread), and hands actions and learned bindings to the
    // message thread through a preallocated queue, which a message-thread timer drains every few
    // milliseconds (posting a message from the MIDI thread would allocate in the framework's
    // queue). Everything else runs on the message thread, where the map must be built.
    class MidiMap : private juce::Timer
    {
    public:
        MidiMap();
        ~MidiMap() override;

        // The action id waiting for its binding; -1 when not learning. Written by the settings
        // dialog, read and reset by the MIDI thread.
        std::atomic<int> learnTarget { -1 };

        // Receives every action on the message thread: (action, value 0-1, pressed, delta).
        std::function<void (int action, float value, bool pressed, int delta)> actionCallback;

        // Called on the message thread after a learned binding has been saved.
        std::function<void()> learnedCallback;

        // The map's name, which is also its file name.
        juce::String name { "Mijn controller" };

        // The Controllers folder, created when missing.
        static juce::File folder();

        // The file of this map: folder() / (legal file name of name + ".xml").
        juce::File file() const;

        // Takes the given name and the bindings of its file; true when the file parsed as XML.
        // A missing, unreadable or non-XML file leaves an empty map under the new name.
        bool load (const juce::String& newName);

        // Loads the map named in "laatste.txt", or "Denon SC LIVE" when there is none.
        void loadLast();

        // Writes the map file and then the map's name into "laatste.txt". Each file is replaced
        // in one step, so a failed write leaves the previous file whole. True when both were written.
        bool save() const;

        // Removes every binding of the action and saves the map.
        void clear (int action);

        // "CC 8  kan. 2" or "noot C3  kan. 1" for the first binding of the action; empty without one.
        juce::String bindingText (int action) const;

        // Names of all saved maps, sorted ignoring case.
        juce::StringArray presets() const;

        // MIDI input thread: matches or learns the message. True when the map used it, in which
        // case it must not reach the instruments.
        bool handle (const juce::MidiMessage& message);

        // A copy of the bindings, in order (message thread).
        std::vector<MidiBinding> getBindings() const;

        // Actions dropped because the message thread fell too far behind (queue full).
        int droppedEvents() const noexcept { return dropped.load(); }

        // Delivers the queued actions and learned bindings now (message thread).
        void dispatchPending();

        static constexpr int queueSize = 512;
        static constexpr int drainIntervalMs = 5;

    private:
        enum class EventType { action, learned };

        struct Event
        {
            EventType type = EventType::action;
            int action = 0;
            float value = 0.0f;
            bool pressed = false;
            int delta = 0;
            MidiBinding binding;
        };

        static constexpr int numRoutes = 2 * 16 * 128;
        static constexpr int noRoute = -2147483647 - 1;

        static int routeIndex (int kind, int channel, int number) noexcept;
        void rebuildRoutes();                          // message thread, under the lock
        bool push (const Event& event) noexcept;       // MIDI thread, producer lock held
        void applyLearned (const MidiBinding& binding);
        void timerCallback() override;

        juce::CriticalSection lock;
        std::vector<MidiBinding> bindings;

        std::array<std::atomic<int>, numRoutes> routes;
        juce::SpinLock producerLock;
        juce::AbstractFifo fifo { queueSize };
        std::array<Event, (size_t) queueSize> events;
        std::atomic<int> dropped { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMap)
    };
}
