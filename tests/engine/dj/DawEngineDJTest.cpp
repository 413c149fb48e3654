/*
 * Checks deck loading and sample decoding against real WAV files on disk. writeWav puts a known
 * sine under the fixture's temporary home, the engine loads it, and the tests then read the deck,
 * cache, lock and log state directly. loadDeck and loadSample share a cache keyed by path, so for
 * the same file both must give the same sample object.
 */
#include "engine/dj/DJCueFile.h"
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
    // Writes a 16-bit WAV of a 200 Hz sine at half scale (right channel at a quarter).
    juce::File writeWav (const juce::File& file, int channels, int frames, double rate = 44100.0)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, (c == 0 ? 0.5f : 0.25f)
                                            * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / rate));

        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        // The writer completes the WAV header when it is destroyed on return, so the caller gets a
        // file that can be decoded straight away.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    class DawEngineDJ : public ztest::EngineTest
    {
    protected:
        juce::File music (const char* name) const { return tempHome.home().getChildFile ("Muziek").getChildFile (name); }
    };
}

TEST_F (DawEngineDJ, LoadDeckTakesTheSideFileAndLogsAfterwards)
{
    // One second of audio, so the first beat at 0.2 s and the cue at 0.75 s both lie inside it.
    const auto file = writeWav (music ("set opener.wav"), 2, 44100);
    ASSERT_TRUE (zdaw::DJCueFile::fileFor (file).replaceWithText (R"({"bpm": 128, "firstBeat": 0.2, "cues": [{"name": "Drop", "sec": 0.75}]})"));

    ASSERT_TRUE (engine.loadDeck (0, file));
    const auto& deck = engine.dj.decks[0];
    ASSERT_NE (deck.sample, nullptr);
    EXPECT_EQ (deck.sample, engine.loadSample (file));
    EXPECT_EQ (deck.name, "set opener");
    EXPECT_DOUBLE_EQ (deck.bpm, 128.0);
    EXPECT_DOUBLE_EQ (deck.position.load(), 0.2);
    EXPECT_DOUBLE_EQ (deck.cues[0], 0.75);
    EXPECT_TRUE (engine.dj.active.load());

    // The lock is free again and the log has the line.
    EXPECT_TRUE (engine.djLock.tryEnter());
    // Balances the tryEnter above, which would otherwise leave the lock held by the test.
    engine.djLock.exit();
    EXPECT_TRUE (zdaw::DawEngine::logFile().loadFileAsString().contains ("DJ deck A: set opener.wav  128.00 BPM\r\n"));
}

TEST_F (DawEngineDJ, LoadDeckRefusesOtherDecksAndUndecodableFiles)
{
    const auto good = writeWav (music ("good.wav"), 2, 8000);
    ASSERT_TRUE (engine.loadDeck (1, good));
    // With the deck playing, a load that fails halfway would show: a refused file may change
    // neither the sample nor this flag.
    engine.dj.decks[1].playing = true;
    const auto before = engine.dj.decks[1].sample;

    // Decks 0 and 1 exist; these are the nearest indexes outside that range.
    EXPECT_FALSE (engine.loadDeck (2, good));
    EXPECT_FALSE (engine.loadDeck (-1, good));

    const auto broken = music ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really a wave file"));
    EXPECT_FALSE (engine.loadDeck (1, broken));
    EXPECT_FALSE (engine.loadDeck (1, music ("missing.wav")));
    // A failed decode must not leave an entry under its path, not even a null one.
    EXPECT_EQ (engine.sampleCache.count (broken.getFullPathName()), 0u);

    EXPECT_EQ (engine.dj.decks[1].sample, before);
    EXPECT_TRUE (engine.dj.decks[1].playing.load());
}

TEST_F (DawEngineDJ, LoadSampleDecodesCachesAndRefusesTinyFiles)
{
    // 22050 frames at 22050 Hz make exactly 1.0 s. The unchanged frame count and rate show that
    // loading does not resample.
    const auto mono = writeWav (music ("mono.wav"), 1, 22050, 22050.0);
    const auto sample = engine.loadSample (mono);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer.getNumChannels(), 2);
    EXPECT_EQ (sample->buffer.getNumSamples(), 22050);
    EXPECT_DOUBLE_EQ (sample->rate, 22050.0);
    EXPECT_DOUBLE_EQ (sample->seconds, 1.0);
    EXPECT_EQ (sample->name, "mono");
    // A mono file must fill both channels with the same samples; a stride of 97 keeps the check
    // short.
    for (int i = 0; i < 22050; i += 97)
        ASSERT_EQ (sample->buffer.getSample (1, i), sample->buffer.getSample (0, i));
    ASSERT_EQ (sample->peaks.size(), 1024u);
    EXPECT_NEAR (*std::max_element (sample->peaks.begin(), sample->peaks.end()), 0.5f, 0.01f);

    // The cache answers by path, even after the file has changed.
    writeWav (mono, 2, 100);
    EXPECT_EQ (engine.loadSample (mono), sample);

    // The limit lies between these two: 15 frames are refused, 16 are accepted.
    EXPECT_EQ (engine.loadSample (writeWav (music ("tiny.wav"), 2, 15)), nullptr);
    EXPECT_NE (engine.loadSample (writeWav (music ("small.wav"), 2, 16)), nullptr);
}
