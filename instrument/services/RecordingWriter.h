#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>

namespace zavo
{
    // One open recording: a lock-free FIFO of stereo frames that the audio thread fills and the
    // recorder's thread drains into a WAV writer. The audio side never waits, allocates or touches
    // the disk; a block that does not fit in the FIFO is dropped. Destroying it writes what is left
    // and closes the file, so the header always carries the right sizes.
    class RecordingWriter : private juce::TimeSliceClient
    {
    public:
        RecordingWriter (juce::TimeSliceThread& thread, std::unique_ptr<juce::AudioFormatWriter> writer, int fifoFrames);
        ~RecordingWriter() override;

        // Audio thread: queues n frames; false when they do not fit (nothing is queued then).
        bool write (const float* left, const float* right, int n) noexcept;

        // Frames queued and not yet on their way to the disk.
        int pendingFrames() const noexcept { return fifo.getNumReady(); }

    private:
        int useTimeSlice() override;
        void drain();

        juce::TimeSliceThread& thread;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::AbstractFifo fifo;
        juce::AudioBuffer<float> buffer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingWriter)
    };
}
