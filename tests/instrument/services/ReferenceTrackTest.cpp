#include "instrument/services/ReferenceTrack.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <cmath>
#include <future>
#include <limits>
#include <sys/stat.h>

namespace
{
    struct ReferenceTrackTest : ztest::TempHomeTest
    {
        zavo::ReferenceTrack::Decoded out;

        // A WAV file of the given length, channels and level (a constant of that level).
        juce::File writeWav (const juce::String& name, double rate, juce::int64 frames, int channels, float level,
                             int bits = 16)
        {
            const auto file = tempHome.home().getChildFile (name);
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate,
                                                                                  static_cast<unsigned int> (channels),
                                                                                  bits, {}, 0));
            EXPECT_NE (writer, nullptr);
            stream.release();
            juce::AudioBuffer<float> block (channels, 4096);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), ch == 0 ? level : level * 0.5f, 4096);
            for (juce::int64 done = 0; done < frames; done += 4096)
                writer->writeFromAudioSampleBuffer (block, 0, static_cast<int> (std::min<juce::int64> (4096, frames - done)));
            return file;
        }

        juce::String decode (const juce::File& f) { return zavo::ReferenceTrack::decode (f, out); }
    };
}

TEST_F (ReferenceTrackTest, RefusalsUseTheirTextsAndLeaveTheResultAlone)
{
    const auto text = tempHome.home().getChildFile ("notes.txt");
    text.replaceWithText ("not audio");

    struct Case { juce::File file; const char* expected; };
    const Case cases[] {
        { text, "This file type can not be read (use WAV, AIFF, FLAC, OGG or MP3)." },
        { tempHome.home().getChildFile ("missing.wav"), "This file type can not be read (use WAV, AIFF, FLAC, OGG or MP3)." },
        { writeWav ("half.wav", 8000.0, 4000, 2, 0.5f), "The track is shorter than 1 second." },
        { writeWav ("silent.wav", 8000.0, 16000, 2, 0.0f), "The track is silent." },
    };
    for (const auto& c : cases)
    {
        out.rms = -1.0f;
        EXPECT_EQ (decode (c.file), c.expected) << c.file.getFileName();
        EXPECT_EQ (out.rms, -1.0f);
        EXPECT_EQ (out.buffer.getNumSamples(), 0);
    }
}

TEST_F (ReferenceTrackTest, CutOffFileLoadsOnlyTheAudioItHolds)
{
    // The header still claims four seconds; the file holds what survived the cut.
    juce::int64 headerBytes = 0;
    const auto cutTo = [this, &headerBytes] (const juce::String& name, juce::int64 frames)
    {
        const auto file = writeWav (name, 8000.0, 32000, 2, 0.5f);
        headerBytes = file.getSize() - 32000 * 4;
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        data.setSize (static_cast<size_t> (headerBytes + frames * 4));
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    };

    EXPECT_EQ (decode (cutTo ("half.wav", 4000)), "The track is shorter than 1 second.");
    EXPECT_EQ (out.buffer.getNumSamples(), 0);

    // At most the header's size in frames of padding remains, not the 20000 frames cut off.
    EXPECT_EQ (decode (cutTo ("short.wav", 12000)), "");
    EXPECT_GE (out.buffer.getNumSamples(), 12000);
    EXPECT_LE (out.buffer.getNumSamples(), 12000 + headerBytes / 4);
    EXPECT_NEAR (out.buffer.getSample (1, 11999), 0.25f, 1.0e-3f);
}

TEST_F (ReferenceTrackTest, MonoFillsBothChannelsAndLongFilesStopAtSixMinutes)
{
    ASSERT_EQ (decode (writeWav ("One second.wav", 8000.0, 8000, 1, 0.5f)), "");
    EXPECT_EQ (out.name, "One second");
    EXPECT_EQ (out.sampleRate, 8000.0);
    ASSERT_EQ (out.buffer.getNumChannels(), 2);
    EXPECT_EQ (out.buffer.getNumSamples(), 8000);
    EXPECT_NEAR (out.buffer.getSample (1, 4000), 0.5f, 1.0e-4f);
    EXPECT_NEAR (out.rms, 0.5f, 1.0e-4f);

    ASSERT_EQ (decode (writeWav ("long.wav", 2000.0, 2000 * 600, 2, 0.4f)), "");
    EXPECT_EQ (out.buffer.getNumSamples(), 2000 * 360);
    EXPECT_NEAR (out.rms, std::sqrt ((0.16f + 0.04f) / 2.0f), 1.0e-4f);
}

TEST_F (ReferenceTrackTest, DamagedFloatSamplesAreSilenced)
{
    const auto file = tempHome.home().getChildFile ("damaged.wav");
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 8000.0, 2, 32, {}, 0));
        stream.release();
        juce::AudioBuffer<float> block (2, 8000);
        block.clear();
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 8000);
        block.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        block.setSample (1, 20, std::numeric_limits<float>::infinity());
        writer->writeFromAudioSampleBuffer (block, 0, 8000);
    }
    ASSERT_EQ (decode (file), "");
    EXPECT_EQ (out.buffer.getSample (0, 10), 0.0f);
    EXPECT_EQ (out.buffer.getSample (1, 20), 0.0f);
    EXPECT_TRUE (std::isfinite (out.rms));
}

TEST (ReferenceGain, MatchesTheProgramWithinLimits)
{
    struct Case { float programMeanSquare, referenceRms, gain; };
    const Case cases[] {
        { 0.25f, 0.05f, 4.0f },         // 10, limited to 4
        { 0.01f, 0.2f, 0.5f },
        { 0.0f, 0.1f, 2.0f },           // no program level yet: 0.2
        { 0.00000001f, 0.4f, 0.5f },    // a level of 0.0001 is not above 0.0001
        { 0.0001f, 1.0f, 0.05f },       // 0.01, raised to 0.05
        { 0.04f, 0.0f, 4.0f },          // reference level taken as 0.00001
        { std::numeric_limits<float>::quiet_NaN(), 0.1f, 2.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (zavo::ReferenceTrack::matchingGain (c.programMeanSquare, c.referenceRms), c.gain, 1.0e-5f)
            << c.programMeanSquare << " " << c.referenceRms;
}

TEST_F (ReferenceTrackTest, HostileFilesAndFifosAreRefusedWithoutBlocking)
{
    // A FIFO given as the reference track blocked the loader for ever.
    const auto fifo = tempHome.home().getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    auto decoding = std::async (std::launch::async, [&]
    {
        zavo::ReferenceTrack::Decoded result;
        return zavo::ReferenceTrack::decode (fifo, result);
    });
    ASSERT_EQ (decoding.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (decoding.get(), "This file type can not be read (use WAV, AIFF, FLAC, OGG or MP3).");

    for (const auto& c : ztest::hostileAudio::refused())
    {
        const auto file = tempHome.home().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        out.rms = -1.0f;
        EXPECT_EQ (decode (file), "This file type can not be read (use WAV, AIFF, FLAC, OGG or MP3).") << c.name;
        EXPECT_EQ (out.rms, -1.0f) << c.name;
    }

    // A FLAC claiming an hour holds a tenth of a second: too short, and nothing was allocated for the hour.
    const auto flac = tempHome.home().getChildFile ("claims.flac");
    const auto bytes = ztest::hostileAudio::flacClaimingTooMuch (4800);
    ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (decode (flac), "The track is shorter than 1 second.");
}
