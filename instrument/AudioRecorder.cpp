/*
 * Records two-channel audio to time-stamped WAV files. write hands blocks to a buffered writer,
 * and this object's own background thread moves them to disk. start and stop swap the writer under
 * writerLock, which write only tries to take, so the audio side drops a block rather than wait.
 */
#include "instrument/AudioRecorder.h"

namespace zavo
{
    AudioRecorder::AudioRecorder() : juce::TimeSliceThread ("ZavoVST recorder")
    {
        startThread();
    }

    AudioRecorder::~AudioRecorder()
    {
        // The writer goes first, while the thread that serves it still runs.
        stop();
        stopThread (4000);
    }

    void AudioRecorder::stop()
    {
        {
            // Once this lock is released no write call can still be using the writer, so it can be
            // destroyed outside the lock.
            const juce::ScopedLock sl (writerLock);
            activeWriter = nullptr;
        }
        writer.reset(); // flushes what is buffered and closes the file
    }

    bool AudioRecorder::start (double sampleRate, int formatIndex)
    {
        stop();
        // Written this way round, the test also refuses NaN.
        if (! (sampleRate > 0.0))
            return false;

        file = nextFile ("ZavoVST");
        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
        if (! stream->openedOk())
            return false;

        const int bits = formatIndex == 0 ? 16 : (formatIndex == 1 ? 24 : 32);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> wavWriter (wav.createWriterFor (stream.get(), sampleRate, 2,
                                                                                bits, {}, 0));
        if (wavWriter == nullptr)
            return false;

        stream.release(); // the writer owns it now
        writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (wavWriter.release(), *this, 32768);
        startMs = juce::Time::getMillisecondCounter();
        samplesWritten = 0;
        // Published last, so write never meets a half-prepared recording.
        const juce::ScopedLock sl (writerLock);
        activeWriter = writer.get();
        return true;
    }

    void AudioRecorder::write (const float* left, const float* right, int n) noexcept
    {
        if (activeWriter.load() == nullptr || n <= 0)
            return;

        const juce::ScopedTryLock stl (writerLock);
        if (! stl.isLocked())
            return;

        // Checked again because stop may have cleared it before the lock was taken.
        if (auto* w = activeWriter.load())
        {
            const float* channels[] { left, right };
            w->write (channels, n);
            samplesWritten += n;
        }
    }

    juce::File AudioRecorder::recordingsFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("ZavoVST")
                          .getChildFile ("Recordings");
        folder.createDirectory();
        return folder;
    }

    juce::File AudioRecorder::nextFile (const juce::String& prefix)
    {
        const auto folder = recordingsFolder();
        const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S");
        auto candidate = folder.getChildFile (prefix + "_" + stamp + ".wav");
        // A second recording within the same second gets the suffix _2, the next _3.
        for (int n = 2; candidate.exists(); ++n)
            candidate = folder.getChildFile (prefix + "_" + stamp + "_" + juce::String (n) + ".wav");
        return candidate;
    }
}
