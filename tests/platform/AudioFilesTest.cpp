/*
 * Checks how audio files are decoded into memory and how PCM files are opened for streaming. The
 * tests put files into a temporary home, either through JUCE's own writers or from hand-made bytes
 * whose headers don't match their contents, and then open them through decodeAudioFile() or
 * openPcmReader(). JUCE's readers supply the expected samples for well-formed files. For the
 * others the frame counts follow from the bytes really present, and refusals must leave an empty
 * result.
 */
#include "platform/AudioFiles.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/TempHome.h"

#include <future>
#include <sys/stat.h>

namespace
{
    struct AudioFilesTest : ztest::TempHomeTest
    {
        // Returns the file even when writing failed, with the failure recorded by EXPECT. An
        // existing file of that name is replaced.
        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = tempHome.home().getChildFile (name);
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        // A file written by the framework's own writer, with a ramp on each channel.
        juce::File written (juce::AudioFormat& format, const juce::String& name, int channels, int bits, int frames)
        {
            // The name has to be new within a test: a JUCE file stream appends to an existing
            // file, which would leave two recordings in one.
            const auto file = tempHome.home().getChildFile (name);
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000.0,
                                                                                     (unsigned int) channels, bits, {}, 0));
            EXPECT_NE (writer, nullptr) << name;
            // EXPECT records the failure but carries on, so this return keeps the null writer from
            // being used.
            if (writer == nullptr)
                return file;
            // A writer that was created owns the stream from here on. Releasing it any earlier
            // would leak the stream when no writer could be made; not releasing it would delete it
            // twice.
            stream.release();
            juce::AudioBuffer<float> buffer (channels, frames);
            // The ramp repeats every 200 frames and runs from -100 / 128 to 99 / 128, so it
            // doesn't clip. The other channels are inverted at half level, so swapped or mixed
            // channels give different samples.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < frames; ++i)
                    buffer.setSample (ch, i, (float) ((i % 200) - 100) / 128.0f * (ch == 0 ? 1.0f : -0.5f));
            // The file is complete once the writer is destroyed on return, when the header gets
            // its final length and buffered audio is written out. The caller can open it from then
            // on.
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
            return file;
        }
    };
}

TEST_F (AudioFilesTest, DecodesWhatTheFrameworkWritesAsItsOwnReaderDoes)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case { juce::AudioFormat* format; const char* name; int channels; int bits; };
    const Case cases[] = {
        { &wav, "s16.wav", 2, 16 }, { &wav, "m24.wav", 1, 24 }, { &wav, "u8.wav", 2, 8 }, { &wav, "f32.wav", 2, 32 },
        { &wav, "six.wav", 6, 16 }, { &aiff, "s16.aiff", 2, 16 }, { &aiff, "m24.aiff", 1, 24 }, { &aiff, "s8.aiff", 2, 8 },
        { &flac, "s16.flac", 2, 16 }, { &flac, "m24.flac", 1, 24 },
    };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        const auto file = written (*c.format, c.name, c.channels, c.bits, 3000);
        zplat::DecodedAudio decoded;
        juce::String error;
        ASSERT_TRUE (zplat::decodeAudioFile (file, {}, decoded, &error)) << c.name << ": " << error;
        EXPECT_EQ (decoded.sampleRate, 48000.0) << c.name;
        EXPECT_EQ (decoded.fileChannels, c.channels) << c.name;
        // The result is stereo whatever the file holds: one channel and six channels both arrive
        // as two, while fileChannels keeps the file's own count.
        ASSERT_EQ (decoded.buffer.getNumChannels(), 2) << c.name;
        ASSERT_EQ (decoded.buffer.getNumSamples(), 3000) << c.name;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << c.name;
        juce::AudioBuffer<float> expected (2, 3000);
        // With both flags set, JUCE's reader fills both channels from a mono file and takes the
        // first two of six, which is the rule the decoder is held to. Comparing with this and not
        // with the ramp leaves out the rounding at 8 and 16 bits.
        reader->read (&expected, 0, 3000, 0, true, true);
        // Every seventh frame is enough: 7 and 200 share no factor, so the 429 frames looked at
        // pass through every step of the ramp.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3000; i += 7)
                ASSERT_NEAR (decoded.buffer.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << c.name << " " << ch << " " << i;
    }

    // Ogg Vorbis is lossy: the length and a sensible level are what can be checked.
    juce::OggVorbisAudioFormat vorbis;
    const auto oggFile = written (vorbis, "tone.ogg", 2, 16, 9600);
    zplat::DecodedAudio decoded;
    ASSERT_TRUE (zplat::decodeAudioFile (oggFile, {}, decoded));
    EXPECT_EQ (decoded.buffer.getNumSamples(), 9600);
    // The written ramp has an RMS level of about 0.45, so 0.2 leaves room for coding loss but
    // still rejects silence.
    EXPECT_GT (decoded.buffer.getRMSLevel (0, 0, 9600), 0.2f);
}

TEST_F (AudioFilesTest, RefusesHostileHeaders)
{
    for (const auto& c : ztest::hostileAudio::refused())
    {
        zplat::DecodedAudio decoded;
        juce::String error;
        EXPECT_FALSE (zplat::decodeAudioFile (write (c.name, c.bytes), {}, decoded, &error)) << c.name;
        EXPECT_TRUE (error.isNotEmpty()) << c.name;
        // A refusal has to leave no frames behind, so a caller that ignores the return value gets
        // no half-decoded audio.
        EXPECT_EQ (decoded.buffer.getNumSamples(), 0) << c.name;
    }

    // The limits are the caller's.
    zplat::AudioLimits stereoOnly;
    // The default limits accept the six-channel file above. Here 600 data bytes make 100 whole
    // frames of three channels or 150 of two, so the channel count alone decides, and a count
    // equal to the limit still passes.
    stereoOnly.maxChannels = 2;
    zplat::DecodedAudio decoded;
    EXPECT_FALSE (zplat::decodeAudioFile (write ("three.wav", ztest::hostileAudio::wav (3, 16, 44100, 600)), stereoOnly, decoded));
    EXPECT_TRUE (zplat::decodeAudioFile (write ("two.wav", ztest::hostileAudio::wav (2, 16, 44100, 600)), stereoOnly, decoded));
    EXPECT_EQ (decoded.buffer.getNumSamples(), 150);
}

TEST_F (AudioFilesTest, ReadsOnlyTheFramesAFileHolds)
{
    struct Case { const char* name; juce::MemoryBlock bytes; int frames; };
    // The frame count is the smaller of what the header claims and what the bytes hold. At 4 bytes
    // a frame, 4000 bytes give 1000 frames, and the 3 spare bytes of 4003 are dropped. An AIFF
    // file that claims 10 frames gives 10 although more data follows.
    const Case cases[] = {
        // Data chunks that claim far more than the file has, up to 4 GB.
        { "claims.wav", ztest::hostileAudio::wav (2, 16, 44100, 4000, 0xfffffff0), 1000 },
        { "odd.wav", ztest::hostileAudio::wav (2, 16, 44100, 4003, 1u << 30), 1000 },
        { "claims.aiff", ztest::hostileAudio::aiff (2, 16, 0xffffffffu, 4000), 1000 },
        { "fewer.aiff", ztest::hostileAudio::aiff (2, 16, 10, 4000), 10 },
        // Compressed streams whose headers claim gigabytes of frames: decoded to their end.
        { "claims.flac", ztest::hostileAudio::flacClaimingTooMuch (4800), 4800 },
        { "header-only.flac", ztest::hostileAudio::flacHeaderOnly(), 0 },
    };
    for (const auto& c : cases)
    {
        zplat::DecodedAudio decoded;
        juce::String error;
        // A stream without any audio frames counts as success with 0 frames, not as a refusal.
        ASSERT_TRUE (zplat::decodeAudioFile (write (c.name, c.bytes), {}, decoded, &error)) << c.name << ": " << error;
        EXPECT_EQ (decoded.buffer.getNumSamples(), c.frames) << c.name;
    }
    // The 4-byte marker, a 4-byte block header and the 34 bytes of stream information add up to
    // 42, so this file really has no audio after its header.
    EXPECT_EQ (ztest::hostileAudio::flacHeaderOnly().getSize(), 42u);

    const auto ogg = ztest::hostileAudio::oggClaimingTooMuch (4800);
    ASSERT_GT (ogg.getSize(), 0u);
    zplat::DecodedAudio decoded;
    ASSERT_TRUE (zplat::decodeAudioFile (write ("claims.ogg", ogg), {}, decoded));
    EXPECT_GE (decoded.buffer.getNumSamples(), 4800);
    // Vorbis decodes in blocks, so the end may lie somewhat past the 4800 frames put in; the bound
    // still rules out the claimed length.
    EXPECT_LT (decoded.buffer.getNumSamples(), 4800 + 4096);

    // The cap in seconds holds for every format.
    zplat::AudioLimits short10ms;
    // 0.01 s at 44100 Hz is 441 frames. The buffer still holds the longer Ogg result from above,
    // so the count also shows that a new decode replaces the old contents.
    short10ms.maxSeconds = 0.01;
    ASSERT_TRUE (zplat::decodeAudioFile (write ("cut.flac", ztest::hostileAudio::flacClaimingTooMuch (4800)), short10ms, decoded));
    EXPECT_EQ (decoded.buffer.getNumSamples(), 441);
    ASSERT_TRUE (zplat::decodeAudioFile (write ("cut.ogg", ogg), short10ms, decoded));
    EXPECT_EQ (decoded.buffer.getNumSamples(), 441);
}

TEST_F (AudioFilesTest, OpensOnlyRegularFiles)
{
    const auto fifo = tempHome.home().getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    // The decoder therefore runs on its own thread, and a wait of 10 seconds tells a refusal from
    // a hang.
    auto reading = std::async (std::launch::async, [&]
    {
        zplat::DecodedAudio decoded;
        juce::String error;
        // The exact message matters: a refusal for another reason, such as an unreadable header,
        // would mean the pipe had been opened and read.
        return ! zplat::decodeAudioFile (fifo, {}, decoded, &error) && error == "not a regular file";
    });
    ASSERT_EQ (reading.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_TRUE (reading.get());

    zplat::DecodedAudio decoded;
    EXPECT_FALSE (zplat::decodeAudioFile (tempHome.home(), {}, decoded));
    EXPECT_FALSE (zplat::decodeAudioFile (tempHome.home().getChildFile ("missing.wav"), {}, decoded));
    EXPECT_FALSE (zplat::decodeAudioFile (write ("text.wav", juce::MemoryBlock ("not audio at all", 16)), {}, decoded));

    // As the framework's readers are chosen by name, content under another format's name is refused.
    const auto wav = ztest::hostileAudio::wav (2, 16, 44100, 600);
    // The extension is matched without regard to case. The same bytes are then refused under two
    // other names, so those refusals come from the name and not from the content.
    EXPECT_TRUE (zplat::decodeAudioFile (write ("ok.WAV", wav), {}, decoded));
    EXPECT_FALSE (zplat::decodeAudioFile (write ("song.mp3", wav), {}, decoded));
    EXPECT_FALSE (zplat::decodeAudioFile (write ("song.flac", wav), {}, decoded));
}

TEST_F (AudioFilesTest, StreamingReaderReadsWhatTheFileHolds)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff })
    {
        // The format's first extension comes with its dot, which is trimmed because the name
        // already has one.
        const auto file = written (*format, "long." + format->getFileExtensions()[0].trimCharactersAtStart ("."), 3, 24, 10000);
        const auto reader = zplat::openPcmReader (file, {});
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_EQ (reader->lengthInSamples, 10000);
        // Unlike the decoder, the streaming reader keeps all the file's channels.
        EXPECT_EQ (reader->numChannels, 3u);

        // A window across the end: the frames past it are silence.
        std::unique_ptr<juce::AudioFormatReader> expected (formats.createReaderFor (file));
        // A new AudioBuffer isn't cleared, so the silence has to be written by the reader. The
        // window starts at 9700 and the file ends at 10000, which leaves 300 real frames and 300
        // past the end, and the read must still report success.
        juce::AudioBuffer<float> got (3, 600), want (3, 600);
        ASSERT_TRUE (reader->read (&got, 0, 600, 9700, true, true));
        ASSERT_TRUE (expected->read (&want, 0, 600, 9700, true, true));
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 600; ++i)
                ASSERT_NEAR (got.getSample (ch, i), want.getSample (ch, i), 1.0e-6f) << ch << " " << i;
        EXPECT_EQ (got.getMagnitude (0, 300, 300), 0.0f);
    }

    // The same refusals as the decoder, and a header that claims more gives what is there.
    for (const auto& c : ztest::hostileAudio::refused())
        EXPECT_EQ (zplat::openPcmReader (write (c.name, c.bytes), {}), nullptr) << c.name;
    const auto claims = zplat::openPcmReader (write ("claims.wav", ztest::hostileAudio::wav (2, 16, 44100, 4000, 0xfffffff0)), {});
    ASSERT_NE (claims, nullptr);
    // The reader's length comes from the 4000 bytes present, at 4 bytes a frame, so code that
    // trusts lengthInSamples doesn't run past the data.
    EXPECT_EQ (claims->lengthInSamples, 1000);
    // A FLAC file is refused here though the decoder takes that format: streaming is for
    // uncompressed files, and callers must be ready for a null reader.
    EXPECT_EQ (zplat::openPcmReader (write ("x.flac", ztest::smallAudioFile ("flac", 100)), {}), nullptr);
}
