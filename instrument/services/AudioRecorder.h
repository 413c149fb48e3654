#pragma once

#include "instrument/services/RecordingWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>

namespace zavo
{
    // The instrument's WAV recorder of its recording-chain output. The message thread opens and
    // closes recordings and publishes or withdraws the active writer under writerLock; the audio
    // thread only tries that lock and hands each block to the writer's lock-free FIFO, which the
    // recorder's own thread writes to the disk.
    //
    // A new recording waits for the audio thread to take its start (takeStartRequest), so the
    // processor can clear its recording chain on the audio thread before the first recorded block.
    class AudioRecorder : public juce::TimeSliceThread
    {
    public:
        static constexpr int fifoFrames = 32768;

        AudioRecorder();

        // Withdraws the writer, closes the file with everything written so far and stops the thread.
        ~AudioRecorder() override;

        // Finishes any recording, then opens a new stereo WAV file (16 bits for format 0, 24 for 1,
        // 32 otherwise) in the recordings folder. False, and idle, when the rate is not above 0 or
        // the file or writer cannot be opened.
        bool start (double sampleRate, int formatIndex);

        // Withdraws the writer and closes the file. Does nothing while idle.
        void stop();

        // Audio thread, at the start of a block: true once after start, when the recording chain is
        // to be cleared before this block's audio is recorded.
        bool takeStartRequest() noexcept { return startRequest.exchange (false); }

        // Audio thread: hands n frames to the active writer when the lock is free and the start has
        // been taken; a busy lock skips the block.
        void write (const float* left, const float* right, int n) noexcept;

        bool isRecording() const noexcept { return activeWriter.load() != nullptr; }

        // Bit depth of a format index.
        static int bitsForFormat (int formatIndex) noexcept;

        // prefix + "_" + the local time + ".wav" in the recordings folder, with "_2", "_3" ...
        // before the extension while the name is taken.
        static juce::File nextFile (const juce::String& prefix);

        // Documents/ZavoVST/Recordings, created when missing.
        static juce::File recordingsFolder();

        std::unique_ptr<RecordingWriter> writer;
        juce::CriticalSection writerLock;
        std::atomic<RecordingWriter*> activeWriter { nullptr };
        std::atomic<juce::int64> samplesWritten { 0 };
        std::atomic<juce::int64> framesDropped { 0 };
        juce::File file;
        juce::uint32 startMs = 0;

    private:
        std::atomic<bool> startRequest { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
    };
}
