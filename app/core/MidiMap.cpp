/*
 * Turns incoming MIDI messages into controller actions through two forms of the same map. The
 * ordered bindings, guarded by lock, are what load() fills and save() writes; rebuildRoutes()
 * flattens them into the atomic routes, which handle() reads without that lock. handle() queues
 * actions and learned bindings under producerLock, the timer empties the queue through
 * dispatchPending(), and applyLearned() then brings the bindings in line with a route the MIDI
 * thread has already changed. A change to the bindings must be followed by rebuildRoutes() while
 * lock is still held.
 */
#include "MidiMap.h"

#include "platform/Files.h"

#include <algorithm>

namespace zdaw
{
    namespace
    {
        // Map files are a few kilobytes; anything far larger is not one of ours.
        constexpr juce::int64 maxMapFileBytes = 4 * 1024 * 1024;
        constexpr juce::int64 maxLastFileBytes = 64 * 1024;

        const char* const lastMapFileName = "laatste.txt";
        const char* const firstStartMapName = "Denon SC LIVE";
    }

    MidiMap::MidiMap()
    {
        // Action ids start at 0, so a route left at zero would count as bound; each entry needs
        // noRoute before the first message arrives.
        for (auto& route : routes)
            route.store (noRoute);
        startTimer (drainIntervalMs);
    }

    MidiMap::~MidiMap()
    {
        // Stopped here because the members go before the Timer base does, and a late callback
        // would read a destroyed queue.
        stopTimer();
    }

    juce::File MidiMap::folder()
    {
        auto dir = zplat::productFolder ("ZavoStudio").getChildFile ("Controllers");
        dir.createDirectory();
        return dir;
    }

    juce::File MidiMap::file() const
    {
        // Characters that are not allowed in file names are dropped, so "A:B" and "AB" share the
        // file "AB.xml".
        return folder().getChildFile (juce::File::createLegalFileName (name) + ".xml");
    }

    bool MidiMap::load (const juce::String& newName)
    {
        // Set before file() is called, since the path is derived from the name.
        name = newName;

        // Parsed into a local vector first, so the lock is held only for the swap and not during
        // disk access.
        std::vector<MidiBinding> loaded;
        bool parsed = false;
        const auto source = file();

        // Only a regular file of sane size is read: a FIFO or device would block the message thread.
        if (zplat::isRegularFile (source) && source.getSize() <= maxMapFileBytes)
        {
            if (auto xml = zplat::parseXmlFile (source, zplat::textLimits::controllerMap))
            {
                parsed = true;
                // The order in the file is kept because it decides which of two bindings for the
                // same source wins. Numbers are not checked here; routeIndex() rejects those out
                // of range.
                for (auto* b : xml->getChildWithTagNameIterator ("B"))
                    loaded.push_back ({ b->getIntAttribute ("t", 0), b->getIntAttribute ("c", 1),
                                        b->getIntAttribute ("n", 0), b->getIntAttribute ("a", 0) });
            }
        }

        const juce::ScopedLock sl (lock);
        bindings = std::move (loaded);
        rebuildRoutes();
        return parsed;
    }

    void MidiMap::loadLast()
    {
        const auto last = folder().getChildFile (lastMapFileName);
        juce::String lastName;

        if (zplat::isRegularFile (last) && last.getSize() <= maxLastFileBytes && zplat::readTextFile (last, zplat::TextLimits { maxLastFileBytes, 1 }, lastName))
            lastName = lastName.trim();

        // On a first start the named map may have no file yet; load() then leaves an empty map
        // under that name.
        load (lastName.isEmpty() ? juce::String (firstStartMapName) : lastName);
    }

    bool MidiMap::save() const
    {
        juce::XmlElement root ("ZavoStudioMidiMap");
        root.setAttribute ("name", name);
        {
            // Covers only the copy into XML; the disk writes below need no access to the bindings.
            const juce::ScopedLock sl (lock);
            for (const auto& b : bindings)
            {
                auto* e = root.createNewChildElement ("B");
                e->setAttribute ("t", b.t);
                e->setAttribute ("c", b.c);
                e->setAttribute ("n", b.n);
                e->setAttribute ("a", b.a);
            }
        }

        // Both results are computed before they are combined, so a failed map write does not keep
        // the name from being written.
        const bool mapWritten = zplat::replaceFileAtomically (file(), root.toString());
        const bool lastWritten = zplat::replaceFileAtomically (folder().getChildFile (lastMapFileName), name);
        return mapWritten && lastWritten;
    }

    void MidiMap::clear (int action)
    {
        const juce::ScopedLock sl (lock);
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                        [action] (const MidiBinding& b) { return b.a == action; }),
                        bindings.end());
        rebuildRoutes();
        // Runs with the lock still held and takes it again inside; that works because
        // juce::CriticalSection is re-entrant. With a non-recursive lock this would deadlock.
        save();
    }

    juce::String MidiMap::bindingText (int action) const
    {
        const juce::ScopedLock sl (lock);
        for (const auto& b : bindings)
        {
            if (b.a != action)
                continue;

            // Middle C is octave 3 here, so note 60 reads "C3" and note 61 "C#3".
            const auto source = b.t == 1 ? "CC " + juce::String (b.n)
                                         : "noot " + juce::MidiMessage::getMidiNoteName (b.n, true, true, 3);
            return source + "  kan. " + juce::String (b.c);
        }
        return {};
    }

    juce::StringArray MidiMap::presets() const
    {
        juce::StringArray names;
        // Subfolders are not searched. The names come from the files, so they are the legal file
        // name form of the map names.
        for (const auto& f : folder().findChildFiles (juce::File::findFiles, false, "*.xml"))
            names.add (f.getFileNameWithoutExtension());
        names.sort (true);
        return names;
    }

    std::vector<MidiBinding> MidiMap::getBindings() const
    {
        const juce::ScopedLock sl (lock);
        return bindings;
    }

    int MidiMap::routeIndex (int kind, int channel, int number) noexcept
    {
        if ((kind != 0 && kind != 1) || channel < 1 || channel > 16 || number < 0 || number > 127)
            return -1;
        // Kind, channel and number pack into one index without gaps. CC 8 on channel 2 gives (16 +
        // 1) * 128 + 8 = 2184; the highest, CC 127 on channel 16, gives 4095, which is numRoutes -
        // 1.
        return (kind * 16 + (channel - 1)) * 128 + number;
    }

    void MidiMap::rebuildRoutes()
    {
        // The first binding of a source wins; a negative action keeps the source unbound.
        std::array<int, numRoutes> table;
        table.fill (noRoute);
        // Kept apart from the table because a negative action also claims its source, and the
        // table value alone could not show that. With CC 7 bound first to -1 and later to 5, the
        // entry stays -1 and handle() passes the message on.
        std::array<bool, numRoutes> taken {};

        for (const auto& b : bindings)
        {
            const int index = routeIndex (b.t, b.c, b.n);
            if (index >= 0 && ! taken[(size_t) index])
            {
                taken[(size_t) index] = true;
                table[(size_t) index] = b.a;
            }
        }

        // The table is finished before anything is published, so the MIDI thread goes from an old
        // route straight to its new one and never meets a map that is cleared but not yet filled.
        // Entries change one by one, which is enough because a message reads a single entry.
        for (size_t i = 0; i < table.size(); ++i)
            routes[i].store (table[i], std::memory_order_release);
    }

    bool MidiMap::push (const Event& event) noexcept
    {
        // The scope object publishes the slot when it is destroyed, so the event is stored before
        // the reader can see it. AbstractFifo keeps one slot free: of the 512, 511 can wait.
        const auto scope = fifo.write (1);
        if (scope.blockSize1 < 1)
            return false;
        events[(size_t) scope.startIndex1] = event;
        return true;
    }

    bool MidiMap::handle (const juce::MidiMessage& m)
    {
        int kind = 0, number = 0, delta = 0;
        float value = 0.0f;
        bool pressed = false;

        // A note-on with velocity 0 is not a note-on for JUCE but falls into the note-off branch,
        // giving value 0 and pressed false.
        if (m.isNoteOn())
        {
            number = m.getNoteNumber();
            value = m.getFloatVelocity();
            pressed = true;
        }
        else if (m.isNoteOff())
        {
            number = m.getNoteNumber();
        }
        else if (m.isController())
        {
            kind = 1;
            number = m.getControllerNumber();
            const int v = m.getControllerValue();
            value = (float) v / 127.0f;
            pressed = v >= 64;
            // Reads the controller value as a signed 7-bit step for endless knobs: 1 gives +1, 127
            // gives -1 and 65 gives -63. Value and pressed are filled in as well, so the receiver
            // picks the one that suits the control.
            delta = v < 64 ? v : v - 128;
        }
        else
        {
            return false;
        }

        const int channel = m.getChannel();
        const int index = routeIndex (kind, channel, number);
        if (index < 0)
            return false;

        const int target = learnTarget.load();

        // A note-off cannot be learned, otherwise releasing a key held since before learning began
        // would bind it. It takes the normal route below instead.
        if (target >= 0 && (kind == 1 || pressed))
        {
            {
                const juce::SpinLock::ScopedLockType producer (producerLock);

                // With the queue full the message is still taken and learning stays armed:
                // the next movement of the control binds it.
                if (fifo.getFreeSpace() < 1)
                    return true;

                // Disarms learning only if the target is still the one read above. When it changed
                // in between, the message is swallowed and binds nothing. The free slot was
                // checked first because after this exchange a failed push would lose the binding.
                int expected = target;
                if (! learnTarget.compare_exchange_strong (expected, -1))
                    return true;

                // One source per action and one action per source, effective at once; the
                // message thread applies the same change to the bindings and saves them.
                for (auto& route : routes)
                    if (route.load (std::memory_order_relaxed) == target)
                        route.store (noRoute, std::memory_order_relaxed);
                routes[(size_t) index].store (target, std::memory_order_release);

                Event e;
                e.type = EventType::learned;
                e.binding = { kind, channel, number, target };
                // Cannot fail: the producer lock keeps other writers out and the reader can only
                // add free space.
                push (e);
            }
            return true;
        }

        const int action = routes[(size_t) index].load (std::memory_order_acquire);
        // Covers both noRoute and a source bound to a negative action; the caller may then pass
        // the message to the instruments.
        if (action < 0)
            return false;

        Event e;
        e.action = action;
        e.value = value;
        e.pressed = pressed;
        e.delta = delta;

        bool queued = false;
        {
            const juce::SpinLock::ScopedLockType producer (producerLock);
            queued = push (e);
        }

        // A lost action is only counted. The message still counts as used, so a bound control does
        // not start playing notes when the queue is full.
        if (! queued)
            dropped.fetch_add (1);
        return true;
    }

    void MidiMap::applyLearned (const MidiBinding& learned)
    {
        {
            const juce::ScopedLock sl (lock);
            bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                            [&learned] (const MidiBinding& b)
                                            {
                                                // Drops the action's old source as well as the
                                                // source's old action. If action 5 sat on CC 1 and
                                                // CC 7 held action 3, learning CC 7 for 5 removes
                                                // both, leaving one binding.
                                                return b.a == learned.a
                                                    || (b.t == learned.t && b.c == learned.c && b.n == learned.n);
                                            }),
                            bindings.end());
            bindings.push_back (learned);
            rebuildRoutes();
        }
        // Called after the lock is released, so neither the disk write nor the callback below
        // holds it.
        save();

        if (learnedCallback)
            learnedCallback();
    }

    void MidiMap::dispatchPending()
    {
        for (;;)
        {
            // The event is copied out and its slot released before any callback runs, so a slow
            // callback does not block a slot and one that calls dispatchPending() again continues
            // with the next event.
            Event e;
            {
                const auto scope = fifo.read (1);
                if (scope.blockSize1 < 1)
                    return;
                e = events[(size_t) scope.startIndex1];
            }

            if (e.type == EventType::learned)
                applyLearned (e.binding);
            else if (actionCallback)
                actionCallback (e.action, e.value, e.pressed, e.delta);
        }
    }

    void MidiMap::timerCallback()
    {
        dispatchPending();
    }
}
