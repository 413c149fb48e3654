#include "instrument/services/RecordingWriter.h"

namespace zavo
{
    RecordingWriter::RecordingWriter (juce::TimeSliceThread& t, std::unique_ptr<juce::AudioFormatWriter> w, int fifoFrames)
        : thread (t), writer (std::move (w)), fifo (fifoFrames), buffer (2, fifoFrames)
    {
        buffer.clear();
        thread.addTimeSliceClient (this);
    }

    RecordingWriter::~RecordingWriter()
    {
        // Waits for a running slice to end, so only this thread touches the writer from here on.
        thread.removeTimeSliceClient (this);
        drain();
        writer.reset(); // the WAV writer fills in the header sizes as it closes
    }

    bool RecordingWriter::write (const float* left, const float* right, int n) noexcept
    {
        if (n <= 0)
            return true;

        int start1, size1, start2, size2;
        fifo.prepareToWrite (n, start1, size1, start2, size2);
        if (size1 + size2 < n)
            return false;

        buffer.copyFrom (0, start1, left, size1);
        buffer.copyFrom (1, start1, right, size1);
        if (size2 > 0)
        {
            buffer.copyFrom (0, start2, left + size1, size2);
            buffer.copyFrom (1, start2, right + size1, size2);
        }
        fifo.finishedWrite (size1 + size2);
        return true;
    }

    int RecordingWriter::useTimeSlice()
    {
        drain();
        return 5; // a 32768-frame FIFO lasts far longer than this at any rate
    }

    void RecordingWriter::drain()
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        if (size1 > 0)
            writer->writeFromAudioSampleBuffer (buffer, start1, size1);
        if (size2 > 0)
            writer->writeFromAudioSampleBuffer (buffer, start2, size2);
        fifo.finishedRead (size1 + size2);
    }
}
