/*
 * Records into real WAV files under a temporary home folder and reads them back. The order of
 * calls matters: start() opens a file, takeStartRequest() lets the audio side begin, write() adds
 * blocks, and stop(), another start() or destruction finishes the file. Blocks written before the
 * request is taken are not counted.
 */
#include "instrument/services/AudioRecorder.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    struct AudioRecorderTest : ztest::TempHomeTest
    {
        std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);

        AudioRecorderTest()
        {
            // A sine on the left and a constant on the right, so swapped or mixed channels would
            // show when the file is read back.
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = 0.5f * std::sin (0.05f * static_cast<float> (i));
                right[i] = -0.25f;
            }
        }

        void feed (zavo::AudioRecorder& r, int blocks)
        {
            for (int b = 0; b < blocks; ++b)
                r.write (left.data(), right.data(), static_cast<int> (left.size()));
        }

        static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f)
        {
            juce::WavAudioFormat wav;
            // The reader takes over the released stream; the true argument has the stream deleted
            // if no reader can be made.
            return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (f.createInputStream().release(), true));
        }

        // The RIFF and data chunk sizes agree with the file's length.
        static void expectConsistentHeader (const juce::File& f, juce::int64 frames, int bits)
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (f.loadFileAsData (data));
            const auto* bytes = static_cast<const juce::uint8*> (data.getData());
            ASSERT_GT (data.getSize(), 44u);
            // The RIFF size leaves out its own tag and size field, which are the first 8 bytes.
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), data.getSize() - 8);

            // Chunks start after the 12 bytes of RIFF tag, size and WAVE tag. Each step skips an
            // 8-byte chunk header plus the size it states, so extra chunks before the audio do not
            // matter.
            size_t dataPos = 12;
            while (dataPos + 8 <= data.getSize() && std::memcmp (bytes + dataPos, "data", 4) != 0)
                dataPos += 8 + juce::ByteOrder::littleEndianInt (bytes + dataPos + 4);
            ASSERT_LE (dataPos + 8, data.getSize());
            const auto dataSize = juce::ByteOrder::littleEndianInt (bytes + dataPos + 4);
            // Two channels of bits / 8 bytes per frame: 5120 frames at 24 bits make 30720 bytes.
            EXPECT_EQ (static_cast<juce::int64> (dataSize), frames * 2 * bits / 8);
        }
    };
}

TEST_F (AudioRecorderTest, BitDepthsAndContents)
{
    struct Case { int format; int bits; };
    // Format 9 is beyond the known choices and gives 32 bits, the same as 2.
    for (const auto c : { Case { 0, 16 }, Case { 1, 24 }, Case { 2, 32 }, Case { 9, 32 } })
    {
        zavo::AudioRecorder recorder;
        ASSERT_TRUE (recorder.start (48000.0, c.format));
        EXPECT_TRUE (recorder.isRecording());
        // The request can be taken once per start; the second call finds it gone.
        EXPECT_TRUE (recorder.takeStartRequest());
        EXPECT_FALSE (recorder.takeStartRequest());
        feed (recorder, 10);
        EXPECT_EQ (recorder.samplesWritten.load(), 5120);
        const auto file = recorder.file;
        recorder.stop();
        EXPECT_FALSE (recorder.isRecording());

        expectConsistentHeader (file, 5120, c.bits);
        const auto reader = open (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (static_cast<int> (reader->bitsPerSample), c.bits);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        ASSERT_EQ (reader->lengthInSamples, 5120);

        juce::AudioBuffer<float> back (2, 5120);
        reader->read (&back, 0, 5120, 0, true, true);
        // One step at 16 bits is about 0.00003, so this allows roughly three steps of rounding.
        // The deeper formats get a tighter limit.
        const float tolerance = c.bits == 16 ? 1.0e-4f : 1.0e-6f;
        // The stride of 97 samples the whole recording at changing places within the repeated
        // 512-sample block.
        for (int i = 0; i < 5120; i += 97)
        {
            EXPECT_NEAR (back.getSample (0, i), left[static_cast<size_t> (i % 512)], tolerance);
            EXPECT_NEAR (back.getSample (1, i), -0.25f, tolerance);
        }
    }
}

TEST_F (AudioRecorderTest, NamesCarryTheTimeAndASuffixWithinOneSecond)
{
    const auto folder = tempHome.documents().getChildFile ("ZavoVST/Recordings");
    // The names hold the time to the second, so a tick between two calls spoils the comparison.
    // Three tries make that unlikely to fail the test.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto first = zavo::AudioRecorder::nextFile ("ZavoVST");
        ASSERT_TRUE (first.create());
        const auto second = zavo::AudioRecorder::nextFile ("ZavoVST");
        ASSERT_TRUE (second.create());
        const auto third = zavo::AudioRecorder::nextFile ("ZavoVST");
        const auto stem = first.getFileNameWithoutExtension();
        if (! second.getFileName().startsWith (stem))
            continue; // the clock passed a second boundary in between

        EXPECT_EQ (first.getParentDirectory(), folder);
        EXPECT_EQ (stem.substring (0, 8), "ZavoVST_");
        const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S");
        // Only the length is compared, since the clock may have moved on since the first name was
        // made.
        EXPECT_EQ (stem.length(), 8 + stamp.length());
        EXPECT_EQ (second.getFileName(), stem + "_2.wav");
        if (third.getFileName().startsWith (stem))
        {
            EXPECT_EQ (third.getFileName(), stem + "_3.wav");
        }
        return;
    }
    FAIL() << "no two names within one second";
}

TEST_F (AudioRecorderTest, RecordingsStartedBackToBackGetTwoFiles)
{
    zavo::AudioRecorder recorder;
    ASSERT_TRUE (recorder.start (44100.0, 0));
    const auto first = recorder.file;
    recorder.takeStartRequest();
    feed (recorder, 2);
    ASSERT_TRUE (recorder.start (44100.0, 0)); // finishes the first
    EXPECT_NE (recorder.file, first);
    const auto reader = open (first);
    ASSERT_NE (reader, nullptr);
    // Both blocks fed before the second start are in the first file: 2 * 512 frames.
    EXPECT_EQ (reader->lengthInSamples, 1024);
}

TEST_F (AudioRecorderTest, NothingIsRecordedBeforeTheAudioThreadTakesTheStart)
{
    zavo::AudioRecorder recorder;
    ASSERT_TRUE (recorder.start (44100.0, 1));
    feed (recorder, 3);
    EXPECT_EQ (recorder.samplesWritten.load(), 0);
    ASSERT_TRUE (recorder.takeStartRequest());
    feed (recorder, 1);
    EXPECT_EQ (recorder.samplesWritten.load(), 512);
}

TEST_F (AudioRecorderTest, DestroyingTheRecorderMidRecordingLeavesAValidFile)
{
    juce::File file;
    {
        zavo::AudioRecorder recorder;
        ASSERT_TRUE (recorder.start (44100.0, 1));
        recorder.takeStartRequest();
        // 40 blocks are 20480 frames. Leaving the scope destroys the recorder without stop(), and
        // the queued audio must still reach the file.
        feed (recorder, 40); // more than the writer thread has had time for
        file = recorder.file;
    }
    expectConsistentHeader (file, 40 * 512, 24);
    const auto reader = open (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 40 * 512);
}

TEST_F (AudioRecorderTest, FeedingAllocatesNothingAndSkipsABusyLock)
{
    zavo::AudioRecorder recorder;
    ASSERT_TRUE (recorder.start (44100.0, 2));
    recorder.takeStartRequest();
    {
        // Opened after the start, so the counter covers feeding alone and not the setup of the
        // file.
        ztest::AllocationCounter counter;
        feed (recorder, 8);
        EXPECT_EQ (counter.count(), 0);
    }
    EXPECT_EQ (recorder.samplesWritten.load(), 8 * 512);

    const juce::ScopedLock held (recorder.writerLock);
    // The lock is re-entrant, so feeding from this thread would get in; another thread is needed
    // to find it busy. If write() waited for the lock, join() would never return. Instead the
    // block is dropped and the count stays the same.
    std::thread audio ([&] { feed (recorder, 1); });
    audio.join();
    EXPECT_EQ (recorder.samplesWritten.load(), 8 * 512);
}

TEST_F (AudioRecorderTest, RefusedStartsLeaveItIdle)
{
    zavo::AudioRecorder recorder;
    // A sample rate of zero or below is refused, and no writer is left behind.
    EXPECT_FALSE (recorder.start (0.0, 0));
    EXPECT_FALSE (recorder.start (-1.0, 0));
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_EQ (recorder.writer, nullptr);
    recorder.stop(); // idle: nothing happens
    feed (recorder, 1);
    EXPECT_EQ (recorder.samplesWritten.load(), 0);
}
