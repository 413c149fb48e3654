/*
 * Turns video files into pictures and sound, and pictures and sound into an MP4, on top of the
 * platform's media sources and writer. A reader keeps one open source and the time of the last
 * sample it read, which lets frameAt choose between reusing that frame, reading on and seeking.
 * The two file-making functions run as jobs: they check the current thread's exit flag in every
 * round, and the target gets its name only after everything has been written. Failure messages go
 * into one text shared by the whole process.
 */
#include "VideoMF.h"

#include "platform/AudioFiles.h"
#include "platform/Files.h"
#include "platform/Media.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zdaw
{
    namespace
    {
        juce::CriticalSection& errorLock()
        {
            // A local static is created on first use, so the lock and the text are ready even if a
            // reader is used during start-up. Both belong to all readers together, not to one.
            static juce::CriticalSection lock;
            return lock;
        }

        juce::String& errorText()
        {
            static juce::String text;
            return text;
        }

        // Sound beside the target until it is whole.
        juce::File temporaryBeside (const juce::File& target)
        {
            // For song.wav this is song_temp.wav, with a number added if that exists. Being in the
            // target's own folder keeps both on one volume, which the final rename needs.
            return target.getParentDirectory().getNonexistentChildFile (target.getFileNameWithoutExtension() + "_temp",
                                                                         target.getFileExtension(), false);
        }
    }

    struct VideoReader::Impl
    {
        // Holds the platform's source behind a pointer, so the header needs no media types. The
        // rows buffer stays between frames instead of being set up for each one.
        zplat::MediaVideoSource source;
        std::vector<std::uint8_t> rows;
    };

    VideoReader::VideoReader() : impl (std::make_unique<Impl>()) {}

    VideoReader::~VideoReader()
    {
        close();
    }

    void VideoReader::close()
    {
        // Replacing the whole Impl destroys the old source and its buffer together. Width, height
        // and duration keep their old values, but frameAt does not use them while ok is false. The
        // negative lastPos means that no frame has been read, so the first request seeks.
        impl = std::make_unique<Impl>();
        ok = false;
        lastPos = -1.0;
    }

    juce::String VideoReader::lastError()
    {
        const juce::ScopedLock sl (errorLock());
        return errorText();
    }

    void VideoReader::setLastError (const juce::String& text)
    {
        const juce::ScopedLock sl (errorLock());
        errorText() = text;
    }

    bool VideoReader::open (const juce::File& file)
    {
        // The old file is let go first, so after a failed open the reader is empty and does not go
        // on showing the previous video.
        close();
        switch (impl->source.open (file))
        {
            case zplat::MediaVideoSource::OpenResult::cannotOpen:
                setLastError ("Kan video niet openen: " + file.getFileName());
                return false;
            case zplat::MediaVideoSource::OpenResult::noDecoder:
                setLastError ("Geen decoder voor " + file.getFileName() + " (HEVC? installeer HEVC-video-extensies)");
                return false;
            case zplat::MediaVideoSource::OpenResult::opened: break;
        }

        width = impl->source.width();
        height = impl->source.height();
        if (impl->source.frameRate() > 0.0)
            fps = impl->source.frameRate();
        duration = impl->source.duration();
        // A source that opens but reports no width or height counts as not opened, which also
        // keeps the division by width in frameAt valid.
        ok = width > 0 && height > 0;
        return ok;
    }

    juce::Image VideoReader::frameAt (double seconds, int maxWidth)
    {
        reads = 0;
        if (! ok)
            return {};

        // Stays 0.05 s before the end, where there is still a frame to read: a request for 12 s in
        // a 10 s file becomes 9.95. With a duration of zero each request becomes time 0.
        const double t = seconds < 0.0 ? 0.0 : juce::jmin (seconds, juce::jmax (duration - 0.05, 0.0));
        const double halfFrame = 0.5 / juce::jmax (fps, 1.0);
        auto& source = impl->source;

        // The frame read last is still the one shown while the time lies within half a frame
        // of it, on either side: reading on would hand out the next frame too early (a player
        // asking every 15 ms would run ahead of the clock, and a file without a duration would
        // not stay on its first frame), and a request just before it would seek back to it.
        const bool sameFrame = lastPos >= 0.0 && t > lastPos - halfFrame && t <= lastPos + halfFrame;
        // At 25 fps half a frame is 0.02 s. With the last frame at 2.00, requests after 1.98 up to
        // 2.02 reuse it, and 2.03 reads on to the frame at 2.04. Reuse skips only the reading: the
        // picture is still made again below, so a changed maxWidth takes effect.
        if (! sameFrame)
        {
            // Forward playback reads on; a jump back, a jump of more than a second ahead, or a
            // request after the end of the stream seeks.
            if (t > lastPos + 1.0 || lastPos < 0.0 || t < lastPos - 0.001)
            {
                ++seeks;
                if (! source.seek (t))
                {
                    // The source's position is unknown after a failed seek, so the next request
                    // has to seek again.
                    lastPos = -1.0;
                    return {};
                }
            }

            bool found = false;
            // After a seek the first samples may lie before the wanted time and are passed over:
            // for 5.00 at 25 fps, 4.96 is refused and 5.00 accepted. Reads without a sample count
            // too, so a decoder that delivers nothing cannot hold the thread here for good.
            while (! found && reads < maxReadsPerFrame)
            {
                ++reads;
                double sampleTime = 0.0;
                switch (source.read (sampleTime))
                {
                    case zplat::MediaRead::failed:
                    case zplat::MediaRead::endOfStream: lastPos = -1.0; return {};
                    case zplat::MediaRead::noSample: break;
                    case zplat::MediaRead::sample:
                        lastPos = sampleTime;
                        // More than half a frame before the wanted time: not yet the one.
                        found = t <= sampleTime + halfFrame;
                        break;
                }
            }
            // The read limit was reached. lastPos keeps the time of the last sample, so a
            // following request close to it continues from there.
            if (! found)
                return {};
        }

        int outWidth = width;
        int outHeight = height;
        if (maxWidth > 0 && maxWidth < width)
        {
            outWidth = maxWidth;
            // 1920 x 1080 with maxWidth 960 gives 960 x 540. The product is formed in 64 bits so
            // that it cannot overflow, and a very flat picture keeps at least one row. Pictures
            // are only made smaller, not larger.
            outHeight = (int) juce::jmax ((juce::int64) 1, (juce::int64) height * maxWidth / width);
        }

        int stride = 0;
        if (! source.picture (outWidth, outHeight, impl->rows, stride))
            return {};

        juce::Image image (juce::Image::ARGB, outWidth, outHeight, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        // Copied row by row, because the source's stride and the image's line length may each be
        // longer than the four bytes per pixel that are used.
        for (int y = 0; y < outHeight; ++y)
            std::memcpy (pixels.getLinePointer (y), impl->rows.data() + (size_t) y * (size_t) stride,
                         (size_t) outWidth * 4);
        return image;
    }

    // Decodes the sound block by block into a 16-bit WAV under a temporary name, then renames it
    // to the target. It blocks until that is done and calls progress on the calling thread.
    bool VideoReader::extractAudio (const juce::File& video, const juce::File& wav, std::function<void (float)> progress)
    {
        zplat::MediaAudioSource source;
        switch (source.open (video))
        {
            case zplat::MediaAudioSource::OpenResult::cannotOpen: setLastError ("Kan video niet openen"); return false;
            case zplat::MediaAudioSource::OpenResult::noAudio: setLastError ("Deze video heeft geen geluid"); return false;
            case zplat::MediaAudioSource::OpenResult::noDecoder:
                setLastError ("Geen audio-decoder voor deze video");
                return false;
            case zplat::MediaAudioSource::OpenResult::opened: break;
        }

        const int sourceChannels = source.channels();
        const int rate = source.sampleRate();
        const double length = source.duration();
        // Mono stays mono. With more channels the first two are taken as they are, without mixing
        // the others in.
        const int channels = sourceChannels == 1 ? 1 : 2;

        const auto temporary = temporaryBeside (wav);
        auto stream = std::make_unique<juce::FileOutputStream> (temporary, 32768);
        if (stream->failedToOpen())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));
        if (writer == nullptr)
        {
            // When createWriterFor fails it leaves the stream with the caller, so the file is
            // closed here before it is deleted.
            stream.reset();
            temporary.deleteFile();
            return false;
        }
        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> buffer (2, 0);
        juce::int64 written = 0;
        bool writeFailed = false;
        bool stopped = false;
        for (;;)
        {
            if (juce::Thread::currentThreadShouldExit())
            {
                stopped = true;
                break;
            }
            const std::int16_t* samples = nullptr;
            int frames = 0;
            double seconds = 0.0;
            const auto result = source.read (samples, frames, seconds);
            if (result == zplat::MediaRead::failed || result == zplat::MediaRead::endOfStream)
                break;
            if (result == zplat::MediaRead::noSample || frames <= 0)
                continue;

            // Only a block of another size changes the buffer, and memory that is already large
            // enough is kept.
            if (buffer.getNumChannels() != channels || buffer.getNumSamples() != frames)
                buffer.setSize (channels, frames, false, false, true);
            for (int c = 0; c < channels; ++c)
            {
                auto* out = buffer.getWritePointer (c);
                // Samples are interleaved: with 6 channels, frame 3 of channel 1 is at index 19.
                // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5.
                for (int j = 0; j < frames; ++j)
                    out[j] = (float) samples[(size_t) j * (size_t) sourceChannels + (size_t) c] / 32768.0f;
            }
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
            {
                writeFailed = true;
                break;
            }
            written += frames;
            if (progress && length > 0.0)
                progress ((float) juce::jlimit (0.0, 1.0, seconds / length));
        }
        writer.reset(); // finishes the header
        // Checked again because a read gives up when the thread is asked to stop, which ends the
        // loop like the end of the stream. Without this a cut-off recording would be renamed as if
        // it were complete.
        stopped = stopped || juce::Thread::currentThreadShouldExit();

        // A recording without a single frame is also thrown away, so an older file at the target
        // survives every failure up to here. A stop takes precedence over the other two reasons in
        // the message.
        if (stopped || writeFailed || written == 0)
        {
            temporary.deleteFile();
            setLastError (stopped       ? "Afgebroken"
                          : writeFailed ? "WAV schrijven mislukt"
                                        : "Geen geluid gelezen uit deze video");
            return false;
        }
        // rename() replaces an older file of that name in one step.
        if (std::rename (temporary.getFullPathName().toRawUTF8(), wav.getFullPathName().toRawUTF8()) != 0)
        {
            temporary.deleteFile();
            setLastError ("WAV schrijven mislukt");
            return false;
        }
        return true;
    }

    // Sets up the writer in a fixed order: create, add video, add audio, begin. Then each round
    // writes one picture followed by its share of the sound, so both streams advance together, and
    // finish() completes the file. Pictures are asked for by time in seconds, on the calling
    // thread.
    bool VideoReader::writeMp4 (const juce::File& mp4, const juce::File& wav, int width, int height, int fps,
                                std::function<juce::Image (double)> frameFor, std::function<void (float)> progress)
    {
        // Through the guarded reader: a regular file with a sane header, and its length what
        // the file really holds.
        const auto reader = zplat::openPcmReader (wav, {});
        if (reader == nullptr)
        {
            setLastError ("WAV niet leesbaar");
            return false;
        }
        const double rate = reader->sampleRate;
        const juce::int64 length = reader->lengthInSamples;
        const int wholeRate = (int) rate;

        // A write that fails because the thread was asked to stop says so.
        const auto failWriting = [] (const juce::String& text) {
            setLastError (juce::Thread::currentThreadShouldExit() ? juce::String ("Afgebroken") : text);
            return false;
        };

        // Until finish() succeeds the file has a temporary name, removed on every failure.
        zplat::Mp4Writer writer;
        if (! writer.create (mp4))
        {
            setLastError ("Kan MP4 niet maken");
            return false;
        }
        switch (writer.addVideo (width, height, fps, videoBitRate))
        {
            case zplat::Mp4Writer::StreamResult::noEncoder: setLastError ("Geen H.264-encoder"); return false;
            case zplat::Mp4Writer::StreamResult::refused:
                setLastError ("H.264-encoder accepteert het beeld niet");
                return false;
            case zplat::Mp4Writer::StreamResult::added: break;
        }
        switch (writer.addAudio (wholeRate, 2, audioBitRate))
        {
            case zplat::Mp4Writer::StreamResult::noEncoder: setLastError ("Geen AAC-encoder"); return false;
            case zplat::Mp4Writer::StreamResult::refused:
                setLastError ("AAC: sample rate " + juce::String (wholeRate)
                              + " niet ondersteund (gebruik 44.1 of 48 kHz)");
                return false;
            case zplat::Mp4Writer::StreamResult::added: break;
        }
        if (! writer.begin())
        {
            setLastError ("MP4 schrijven mislukt");
            return false;
        }

        // Rounded up so that the last bit of sound has a picture too: 100000 samples at 48 kHz and
        // 25 fps are 52.08 frames, so 53 are written.
        const auto frames = (juce::int64) std::ceil ((double) length / rate * fps);
        const int soundPerFrame = wholeRate / fps;
        juce::AudioBuffer<float> sound (2, juce::jmax (1, soundPerFrame));
        sound.clear();
        juce::Image black;
        juce::int64 position = 0;

        for (juce::int64 i = 0; i < frames; ++i)
        {
            if (juce::Thread::currentThreadShouldExit())
            {
                setLastError ("Afgebroken");
                return false;
            }

            auto image = frameFor ? frameFor ((double) i / fps) : juce::Image();
            if (! image.isValid())
            {
                // The black picture is made when first needed and then used for each frame that
                // frameFor does not supply.
                if (! black.isValid())
                    black = juce::Image (juce::Image::ARGB, width, height, true);
                image = black;
            }
            else if (image.getFormat() != juce::Image::ARGB)
            {
                // The writer is handed raw rows, so every picture is first brought to the same
                // four-byte pixel layout.
                image = image.convertedToFormat (juce::Image::ARGB);
            }
            {
                // A picture of another size is scaled to the stream's on the way in.
                const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
                if (! writer.writeVideo (pixels.data, pixels.lineStride, image.getWidth(), image.getHeight()))
                {
                    return failWriting ("Video-frame schrijven mislukt");
                }
            }

            // Usually a full share, 1920 samples at 48 kHz and 25 fps, and at the end what is
            // left: 160 for the 53rd frame of 100000 samples. Once the WAV is used up, a frame
            // gets a picture only.
            const auto count = (int) juce::jmin (length - position, (juce::int64) soundPerFrame);
            if (count >= 1)
            {
                // A mono WAV fills both channels.
                if (! reader->read (&sound, 0, count, position, true, true))
                    sound.clear();
                // A WAV with floating-point samples can go beyond full scale, so the values are
                // limited before encoding.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::clip (sound.getWritePointer (c), sound.getReadPointer (c), -1.0f, 1.0f,
                                                       count);
                if (! writer.writeAudio (sound.getArrayOfReadPointers(), count))
                {
                    return failWriting ("Audio schrijven mislukt");
                }
                position += count;
            }

            // Reported on every tenth frame and always below 1: with 53 frames the last report is
            // 50 / 53. Completion shows in the return value.
            if (i % 10 == 0 && progress)
                progress ((float) ((double) i / (double) frames));
        }

        if (! writer.finish())
        {
            return failWriting ("MP4 afronden mislukt");
        }
        return true;
    }
}
