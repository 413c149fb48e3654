/*
 * Records stereo audio to WAV files without making the audio thread wait. Opening a file, building
 * its writer and closing it happen in start and stop, while write only tries the lock and hands
 * frames over. The writer may be destroyed only after its published pointer has been withdrawn.
 */
#include "instrument/services/AudioRecorder.h"
#include "instrument/services/EventLog.h"
#include "platform/Threads.h"

namespace zavo
{
    AudioRecorder::AudioRecorder() : juce::TimeSliceThread (zplat::threadName ("ZavoVST recorder"))
    {
        startThread();
    }

    AudioRecorder::~AudioRecorder()
    {
        // The writer was built on this thread, so it is finished while the thread still runs.
        stop();
        stopThread (4000);
    }

    void AudioRecorder::stop()
    {
        {
            const juce::ScopedLock sl (writerLock);
            // Once the lock has been held here, no block is still inside the writer and later ones
            // find null, so the slow closing below needs no lock.
            activeWriter = nullptr;
        }
        startRequest = false;
        writer.reset(); // writes what is queued and closes the file
    }

    int AudioRecorder::bitsForFormat (int formatIndex) noexcept
    {
        return formatIndex == 0 ? 16 : (formatIndex == 1 ? 24 : 32);
    }

    bool AudioRecorder::start (double sampleRate, int formatIndex)
    {
        stop();
        // Written as a negation so that NaN is refused along with 0 and negative rates.
        if (! (sampleRate > 0.0))
            return false;

        file = nextFile ("ZavoVST");
        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> wavWriter (wav.createWriterFor (stream.get(), sampleRate, 2,
                                                                                bitsForFormat (formatIndex), {}, 0));
        if (wavWriter == nullptr)
        {
            // Closes the file before it is deleted.
            stream.reset();
            file.deleteFile();
            return false;
        }
        stream.release(); // the WAV writer owns it now

        writer = std::make_unique<RecordingWriter> (*this, std::move (wavWriter), fifoFrames);
        startMs = juce::Time::getMillisecondCounter();
        samplesWritten = 0;
        framesDropped = 0;
        // Raised before the writer is published; otherwise a block could be recorded before the
        // chain has been cleared.
        startRequest = true;

        const juce::ScopedLock sl (writerLock);
        activeWriter = writer.get();
        return true;
    }

    void AudioRecorder::write (const float* left, const float* right, int n) noexcept
    {
        if (activeWriter.load() == nullptr || n <= 0 || startRequest.load())
            return;

        const juce::ScopedTryLock stl (writerLock);
        if (! stl.isLocked())
            return;

        // Read again under the lock, as stop may have withdrawn the writer since the first check.
        if (auto* w = activeWriter.load())
        {
            // Only frames the writer refuses count as dropped; blocks skipped above are in neither
            // total.
            if (w->write (left, right, n))
                samplesWritten += n;
            else
                framesDropped += n;
        }
    }

    juce::File AudioRecorder::recordingsFolder()
    {
        auto folder = EventLog::zavoFolder().getChildFile ("Recordings");
        folder.createDirectory();
        return folder;
    }

    juce::File AudioRecorder::nextFile (const juce::String& prefix)
    {
        const auto folder = recordingsFolder();
        const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S");
        auto candidate = folder.getChildFile (prefix + "_" + stamp + ".wav");
        for (int n = 2; candidate.exists(); ++n)
            candidate = folder.getChildFile (prefix + "_" + stamp + "_" + juce::String (n) + ".wav");
        return candidate;
    }
}
