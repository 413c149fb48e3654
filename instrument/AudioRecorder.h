#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>

namespace zavo
{
    // The instrument's WAV recorder: a background thread that writes what the audio thread hands
    // to the active writer. The message thread publishes and withdraws the writer under writerLock;
    // the audio thread only tries that lock.
    class AudioRecorder : public juce::TimeSliceThread
    {
    public:
        AudioRecorder();

        // Withdraws the writer, closes the file with everything written so far and stops the thread.
        ~AudioRecorder() override;

        // Finishes any recording, then opens a new WAV file (16 bits for format 0, 24 for 1, 32
        // otherwise) in the recordings folder. False, and idle, when the rate is not above 0 or
        // the file or writer cannot be opened.
        bool start (double sampleRate, int formatIndex);

        // Withdraws the writer and closes the file. Does nothing while idle.
        void stop();

        // Audio thread: hands n frames to the active writer when the lock is free; a busy lock
        // skips the block.
        void write (const float* left, const float* right, int n) noexcept;

        bool isRecording() const noexcept { return activeWriter.load() != nullptr; }

        // prefix + "_" + the local time + ".wav" in the recordings folder, with "_2", "_3" ...
        // before the extension while the name is taken.
        static juce::File nextFile (const juce::String& prefix);

        // Documents/ZavoVST/Recordings, created when missing.
        static juce::File recordingsFolder();

        std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
        juce::CriticalSection writerLock;
        std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
        std::atomic<juce::int64> samplesWritten { 0 };
        juce::File file;
        juce::uint32 startMs = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
    };
}
