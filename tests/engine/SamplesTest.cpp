#include "engine/dj/DJCueFile.h"
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    enum class Format { wav, aiff, flac, ogg };

    // Writes a file with the framework's writer: a 200 Hz sine at half scale on channel 0 and
    // a quarter on channel 1.
    juce::File writeAudio (const juce::File& file, Format format, int channels, int frames, double rate = 44100.0)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, (c == 0 ? 0.5f : 0.25f)
                                            * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / rate));

        std::unique_ptr<juce::AudioFormat> kind;
        switch (format)
        {
            case Format::wav:  kind = std::make_unique<juce::WavAudioFormat>(); break;
            case Format::aiff: kind = std::make_unique<juce::AiffAudioFormat>(); break;
            case Format::flac: kind = std::make_unique<juce::FlacAudioFormat>(); break;
            case Format::ogg:  kind = std::make_unique<juce::OggVorbisAudioFormat>(); break;
        }

        file.getParentDirectory().createDirectory();
        file.deleteFile();
        auto* stream = new juce::FileOutputStream (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            kind->createWriterFor (stream, rate, (unsigned int) channels, 16, {}, format == Format::ogg ? 5 : 0));
        if (writer == nullptr)
        {
            delete stream;
            ADD_FAILURE() << "no writer for " << file.getFullPathName();
            return file;
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    class Samples : public ztest::EngineTest
    {
    protected:
        juce::File music (const juce::String& name) const { return tempHome.home().getChildFile ("Muziek").getChildFile (name); }

        juce::File wav (const juce::String& name, double seconds, double rate = 1000.0, int channels = 2)
        {
            return writeAudio (music (name), Format::wav, channels, juce::roundToInt (seconds * rate), rate);
        }
    };
}

TEST_F (Samples, EveryFormatDecodesIntoTwoChannelsWithItsRateAndPeaks)
{
    struct Case { const char* name; Format format; int channels; float tolerance; };
    const Case cases[] = {
        { "stereo.wav", Format::wav, 2, 0.001f },
        { "mono.wav", Format::wav, 1, 0.001f },
        { "stereo.aiff", Format::aiff, 2, 0.001f },
        { "mono.aif", Format::aiff, 1, 0.001f },
        { "stereo.flac", Format::flac, 2, 0.001f },
        { "stereo.ogg", Format::ogg, 2, 0.05f },
        { "mono.ogg", Format::ogg, 1, 0.05f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int frames = 22050;
        const auto file = writeAudio (music (c.name), c.format, c.channels, frames, 22050.0);
        const auto sample = engine.loadSample (file);
        ASSERT_NE (sample, nullptr);

        EXPECT_EQ (sample->path, file.getFullPathName());
        EXPECT_EQ (sample->name, file.getFileNameWithoutExtension());
        EXPECT_DOUBLE_EQ (sample->rate, 22050.0);
        ASSERT_EQ (sample->buffer.getNumChannels(), 2);
        EXPECT_EQ (sample->buffer.getNumSamples(), frames);
        EXPECT_DOUBLE_EQ (sample->seconds, sample->buffer.getNumSamples() / 22050.0);

        // A mono file plays the same on both sides; a stereo one keeps its right channel.
        const float rightPeak = sample->buffer.getMagnitude (1, 0, sample->buffer.getNumSamples());
        EXPECT_NEAR (sample->buffer.getMagnitude (0, 0, sample->buffer.getNumSamples()), 0.5f, c.tolerance);
        EXPECT_NEAR (rightPeak, c.channels == 1 ? 0.5f : 0.25f, c.tolerance);
        if (c.channels == 1)
        {
            for (int i = 0; i < sample->buffer.getNumSamples(); i += 101)
                ASSERT_EQ (sample->buffer.getSample (1, i), sample->buffer.getSample (0, i));
        }

        ASSERT_EQ (sample->peaks.size(), 1024u);
        EXPECT_NEAR (*std::max_element (sample->peaks.begin(), sample->peaks.end()), 0.5f, c.tolerance);
    }
}

TEST_F (Samples, SixteenFramesLoadWithEveryPeakOverAtLeastOneFrameAndFifteenDoNot)
{
    EXPECT_EQ (engine.loadSample (writeAudio (music ("fifteen.wav"), Format::wav, 2, 15)), nullptr);
    EXPECT_EQ (engine.sampleCache.size(), 0u);

    const auto sample = engine.loadSample (writeAudio (music ("sixteen.flac"), Format::flac, 2, 16, 8000.0));
    ASSERT_NE (sample, nullptr);
    ASSERT_EQ (sample->buffer.getNumSamples(), 16);
    for (int i = 0; i < 1024; ++i)
    {
        const int frame = i * 16 / 1024;
        const float expected = juce::jmax (std::abs (sample->buffer.getSample (0, frame)),
                                           std::abs (sample->buffer.getSample (1, frame)));
        ASSERT_FLOAT_EQ (sample->peaks[(size_t) i], expected) << "peak " << i;
    }
}

TEST_F (Samples, ALongFileIsCutAtSixHundredSeconds)
{
    const auto sample = engine.loadSample (wav ("long.wav", 601.0, 2000.0, 1));
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer.getNumSamples(), 1200000);
    EXPECT_DOUBLE_EQ (sample->seconds, 600.0);
    EXPECT_GT (sample->peaks.back(), 0.4f);
}

TEST_F (Samples, AFileClaimingAnAbsurdSampleRateIsRefused)
{
    // The 600-second cut is counted in the file's own samples: at a claimed rate of 2 GHz a
    // broken header could make the decoder allocate its whole stated length.
    auto file = wav ("absurd.wav", 1.0, 1000.0, 1);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    const char tag[] = "fmt ";
    const auto fmt = (size_t) (std::search (data, data + bytes.getSize(), tag, tag + 4) - data);
    ASSERT_LT (fmt + 16, bytes.getSize());
    const juce::uint32 absurd = 2000000000u;
    bytes.copyFrom (&absurd, fmt + 12, 4);   // the rate field of the format chunk
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    EXPECT_EQ (engine.loadSample (file), nullptr);
    EXPECT_TRUE (engine.sampleCache.empty());

    // The same file at its own rate loads.
    EXPECT_NE (engine.loadSample (wav ("plain.wav", 1.0, 1000.0, 1)), nullptr);
}

TEST_F (Samples, ACutOffFileLoadsOnlyTheAudioItHolds)
{
    // A download cut off halfway: the header still names the whole length.
    for (const auto* name : { "cut.wav", "cut.aiff" })
    {
        SCOPED_TRACE (name);
        const auto file = writeAudio (music (name), juce::String (name).endsWith ("wav") ? Format::wav : Format::aiff,
                                      2, 8000, 1000.0);
        const auto whole = file.getSize();
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (whole - 4 * 6000)), 0);

        const auto sample = engine.loadSample (file);
        ASSERT_NE (sample, nullptr);
        // 2000 frames remain; the header's bytes may count as a few frames more, not minutes.
        EXPECT_GE (sample->buffer.getNumSamples(), 2000);
        EXPECT_LE (sample->buffer.getNumSamples(), 2050);
    }
}

TEST_F (Samples, OnlyExistingRegularFilesOfAKnownFormatAreOpened)
{
    // Sound data under a name the readers do not know, no data under a known name, a folder,
    // a FIFO and a device: none of them gives a sample, and none blocks.
    const auto mp3 = wav ("song.mp3", 1.0);
    const auto broken = music ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF and nothing else"));
    const auto folder = music ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = music ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { mp3, broken, folder, fifo, music ("missing.wav"), juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (engine.loadSample (file), nullptr);
        EXPECT_EQ (engine.addAudioClip (-1, file, 0), nullptr);
    }
    EXPECT_TRUE (engine.tracks.empty());
    EXPECT_TRUE (engine.sampleCache.empty());

    // A FIFO in place of a deck's cue side file is not read: the deck loads with no cues.
    const auto deckFile = wav ("deck.wav", 1.0);
    ASSERT_EQ (::mkfifo (zdaw::DJCueFile::fileFor (deckFile).getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (engine.loadDeck (0, deckFile));

    // A project that names the FIFO still syncs: the clip plays nothing.
    auto& track = appendTrack (zdaw::Track::audioKind, "AUDIO");
    zdaw::Clip clip;
    clip.file = fifo.getFullPathName();
    track.clips.push_back (clip);
    engine.syncTrack (0);
    ASSERT_EQ (track.playClips.size(), 1u);
    EXPECT_EQ (track.playClips[0].sample, nullptr);
}

TEST_F (Samples, AudioClipsAreAsLongAsTheFileInWholeBars)
{
    engine.bpm = 120.0;   // 2 s a bar
    struct Case { double seconds; int bars; };
    const Case cases[] = { { 7.99, 4 }, { 8.0, 4 }, { 8.03, 4 }, { 8.1, 5 }, { 0.5, 1 }, { 0.02, 1 } };

    auto* first = engine.addAudioClip (-1, wav ("first.wav", 1.0), 0);
    ASSERT_NE (first, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        auto* track = engine.addAudioClip (0, wav (juce::String (c.seconds) + ".wav", c.seconds), 3);
        ASSERT_EQ (track, first);
        EXPECT_EQ (track->clips.back().len, c.bars);
    }
}

TEST_F (Samples, AddingAnAudioClipFillsTheClipAndRebuildsThePlayList)
{
    engine.bpm = 150.0;
    appendTrack (zdaw::Track::instrumentKind, "SYNTH");
    const auto file = wav ("a very long drum loop name.wav", 3.2);

    // Not an audio track: a new one is made, named after the file.
    auto* track = engine.addAudioClip (0, file, -5);
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (engine.tracks.size(), 2u);
    EXPECT_EQ (engine.tracks[1].get(), track);
    EXPECT_EQ (track->kind, zdaw::Track::audioKind);
    EXPECT_EQ (track->name, "A VERY LONG DRUM");
    EXPECT_EQ (track->colour, 6);

    ASSERT_EQ (track->clips.size(), 1u);
    const auto& clip = track->clips[0];
    EXPECT_EQ (clip.start, 0);
    EXPECT_EQ (clip.len, 2);   // 3.2 s at 150 BPM is exactly 2 bars
    EXPECT_EQ (clip.file, file.getFullPathName());
    EXPECT_EQ (clip.slot, 0);
    EXPECT_FLOAT_EQ (clip.gain, 1.0f);
    EXPECT_FALSE (clip.loop || clip.fit || clip.noteClip);
    EXPECT_EQ (clip.fadeIn + clip.fadeOut + clip.srcBpm + clip.offset, 0.0);
    EXPECT_EQ (clip.shape.toString(), zdaw::NoteShape().toString());

    // The play list holds the cached sample itself.
    ASSERT_EQ (track->playClips.size(), 1u);
    EXPECT_EQ (track->playClips[0].sample, engine.loadSample (file));
    EXPECT_DOUBLE_EQ (track->playClips[0].endBeat, 8.0);

    // An index past the end also makes a new track; the audio track's own index reuses it.
    EXPECT_EQ (engine.addAudioClip (1, file, 7), track);
    EXPECT_EQ (track->clips.size(), 2u);
    EXPECT_NE (engine.addAudioClip (9, file, 0), track);
    EXPECT_EQ (engine.tracks.size(), 3u);
}

TEST_F (Samples, PreviewStartsReplacesAndStops)
{
    const auto a = wav ("a.wav", 1.0);
    engine.previewFile (a);
    ASSERT_NE (engine.preview, nullptr);
    EXPECT_EQ (engine.preview, engine.loadSample (a));
    EXPECT_EQ (engine.previewPos, 0.0);

    engine.previewPos = 300.0;
    const auto b = writeAudio (music ("b.aiff"), Format::aiff, 2, 500, 1000.0);
    engine.previewFile (b);
    EXPECT_EQ (engine.preview->path, b.getFullPathName());
    EXPECT_EQ (engine.previewPos, 0.0);

    // An unknown extension, a file that does not decode, or one of 200 MiB or more stops it.
    const auto text = music ("a.txt");
    ASSERT_TRUE (a.copyFileTo (text));
    const auto big = music ("big.wav");
    ASSERT_TRUE (a.copyFileTo (big));
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 209715200), 0);   // sparse

    for (const auto& file : { text, music ("missing.wav"), big })
    {
        engine.previewFile (b);
        ASSERT_NE (engine.preview, nullptr);
        engine.previewFile (file);
        EXPECT_EQ (engine.preview, nullptr) << file.getFileName();
    }
    EXPECT_EQ (engine.sampleCache.count (big.getFullPathName()), 0u);

    engine.previewFile (b);
    engine.stopPreview();
    EXPECT_EQ (engine.preview, nullptr);
    EXPECT_TRUE (engine.previewLock.tryEnter());
    engine.previewLock.exit();
}

TEST_F (Samples, TheCacheKeepsSamplesInUseAndDropsTheRestAtANewPreview)
{
    const auto clipFile = wav ("clip.wav", 1.0);
    const auto deckFile = wav ("deck.wav", 1.0);
    const auto first = wav ("first.wav", 1.0);
    const auto second = wav ("second.wav", 1.0);

    auto* track = engine.addAudioClip (-1, clipFile, 0);
    ASSERT_NE (track, nullptr);
    ASSERT_TRUE (engine.loadDeck (0, deckFile));
    const auto held = engine.loadSample (wav ("held.wav", 1.0));   // an editor still holds it

    engine.previewFile (first);
    engine.loadSample (wav ("glance.wav", 1.0));   // painted once, then let go
    EXPECT_EQ (engine.sampleCache.size(), 5u);

    engine.previewFile (second);
    EXPECT_EQ (engine.sampleCache.count (first.getFullPathName()), 0u);
    EXPECT_EQ (engine.sampleCache.count (music ("glance.wav").getFullPathName()), 0u);
    EXPECT_EQ (engine.sampleCache.size(), 4u);

    // Samples in use keep answering with the same object.
    EXPECT_EQ (engine.loadSample (clipFile), track->playClips[0].sample);
    EXPECT_EQ (engine.loadSample (deckFile), engine.dj.decks[0].sample);
    EXPECT_EQ (engine.loadSample (held->path), held);
    EXPECT_EQ (engine.loadSample (second), engine.preview);

    // A dropped path decodes afresh.
    EXPECT_NE (engine.loadSample (first).get(), nullptr);
}

TEST_F (Samples, APreviewThatEndsOnTheAudioThreadIsFreedLaterOnTheMessageThread)
{
    engine.sampleRate = 1000.0;
    const auto file = wav ("short.wav", 0.1);
    engine.previewFile (file);
    const std::weak_ptr<zdaw::Sample> watch = engine.preview;

    std::vector<float> l (256), r (256);
    juce::MidiBuffer midi;
    engine.renderChunk (l.data(), r.data(), 256, true, midi);
    EXPECT_EQ (engine.preview, nullptr);
    EXPECT_FALSE (watch.expired());   // the cache still holds it: nothing was freed there

    engine.previewFile (wav ("next.wav", 0.1));
    EXPECT_TRUE (watch.expired());
}

TEST_F (Samples, PassingTheBudgetDropsSamplesNobodyHolds)
{
    const auto a = wav ("a.wav", 1.0);    // 2 x 1000 floats each, and the peaks
    const auto b = wav ("b.wav", 1.0);
    const auto c = wav ("c.wav", 1.0);
    const juce::int64 one = 2 * 1000 * 4 + 1024 * 4;
    engine.sampleCacheBudget = 2 * one;

    const auto keep = engine.loadSample (a);
    engine.loadSample (b);
    EXPECT_EQ (engine.cachedSampleBytes(), 2 * one);
    EXPECT_EQ (engine.sampleCache.size(), 2u);   // at the budget, nothing goes

    const auto latest = engine.loadSample (c);
    EXPECT_EQ (engine.sampleCache.size(), 2u);
    EXPECT_EQ (engine.sampleCache.count (b.getFullPathName()), 0u);
    EXPECT_EQ (engine.loadSample (a), keep);
    EXPECT_EQ (engine.loadSample (c), latest);
}
