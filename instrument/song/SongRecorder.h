#pragma once

#include "instrument/song/Song.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <vector>

namespace zavo
{
    // One recorded parameter move: the parameter's index, its new normalised value and the song
    // position at the time.
    struct AutoEvent
    {
        int32_t index = 0;
        float value = 0.0f;
        double beat = 0.0;
    };

    // A single-producer single-consumer queue of recorded moves (4096 slots).
    class AutoQueue
    {
    public:
        static constexpr int size = 4096;

        AutoQueue() : events ((size_t) size) {}

        // Producer side; false when the queue is full (the move is dropped).
        bool push (const AutoEvent& event) noexcept;

        juce::AbstractFifo fifo { size };
        std::vector<AutoEvent> events;
    };

    // Records parameter moves into the song's automation lanes while recording is armed and the
    // song plays, and remembers which controls the user is moving so that their lanes pause.
    //
    // parameterMoved may run on any thread. Moves from the message thread go to queue 0; moves
    // from every other thread share queue 1 through a spin lock that is only ever tried, so that
    // queue keeps one writer at a time and no thread waits (a move that finds it busy is dropped).
    // drain runs on the message thread.
    class SongRecorder
    {
    public:
        static constexpr double touchHoldMs = 350.0;
        static constexpr double gestureGapMs = 400.0;
        static constexpr double jumpWindowBeats = 0.02;

        SongRecorder (juce::AudioProcessor& processor, Song& song);

        // A parameter's normalised value changed (the processor's parameter listener).
        void parameterMoved (int index, float newValue);

        // Applies the queued moves of both queues to the lanes (message thread).
        void drain (juce::AudioProcessorValueTreeState& tree);

        // Applies one move at time now; the caller holds the song's lock.
        void record (const AutoEvent& event, double now, juce::AudioProcessorValueTreeState& tree);

        // True while the user is moving the parameter (audio thread safe).
        bool isTouched (int index, double nowMs) const noexcept;

        int touchedCount() const noexcept { return numTouched; }

        AutoQueue queues[2];

    private:
        void drainQueue (AutoQueue& queue, juce::AudioProcessorValueTreeState& tree);

        juce::AudioProcessor& processor;
        Song& song;
        int numTouched = 0;
        std::unique_ptr<std::atomic<double>[]> touchedUntil;
        juce::SpinLock otherThreads;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongRecorder)
    };
}
