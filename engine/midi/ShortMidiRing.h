#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace zdaw
{
    // A fixed ring of short MIDI messages (three bytes at most), each with a time in ms, for one
    // writer and one reader at a time. What does not fit is dropped and counted. Nothing
    // allocates after construction.
    template <int capacity>
    class ShortMidiRing
    {
    public:
        struct Entry
        {
            uint8_t data[3] {};
            uint8_t size = 0;
            double ms = 0.0;
        };

        // Writer: queues size bytes (1 to 3) with their time. False when the ring is full.
        bool push (const uint8_t* data, int size, double ms) noexcept
        {
            const auto scope = fifo.write (1);
            if (scope.blockSize1 < 1)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false;
            }

            auto& entry = entries[(size_t) scope.startIndex1];
            for (int i = 0; i < 3; ++i)
                entry.data[i] = i < size ? data[i] : 0;
            entry.size = (uint8_t) size;
            entry.ms = ms;
            return true;
        }

        // Reader: hands every queued entry to fn in order and empties the ring.
        template <typename Fn>
        void takeAll (Fn&& fn) noexcept
        {
            const auto scope = fifo.read (fifo.getNumReady());
            for (int i = scope.startIndex1; i < scope.startIndex1 + scope.blockSize1; ++i)
                fn (entries[(size_t) i]);
            for (int i = scope.startIndex2; i < scope.startIndex2 + scope.blockSize2; ++i)
                fn (entries[(size_t) i]);
        }

        // Reader: forgets everything queued.
        void clear() noexcept
        {
            const auto scope = fifo.read (fifo.getNumReady());
            juce::ignoreUnused (scope);
        }

        // Reader: the oldest entry, or nullptr when the ring is empty; popHead removes it.
        const Entry* head() const noexcept
        {
            if (fifo.getNumReady() <= 0)
                return nullptr;
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            fifo.prepareToRead (1, start1, size1, start2, size2);
            return size1 < 1 ? nullptr : &entries[(size_t) start1];
        }

        void popHead() noexcept { fifo.finishedRead (1); }

        int droppedMessages() const noexcept { return dropped.load (std::memory_order_relaxed); }

    private:
        juce::AbstractFifo fifo { capacity + 1 };   // a fifo holds one less than its size
        std::array<Entry, (size_t) capacity + 1> entries {};
        std::atomic<int> dropped { 0 };
    };
}
