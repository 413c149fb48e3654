#pragma once

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

// Small video files made at test time with the ffmpeg program, kept in the build folder and
// shared by every test process (each one is written under a temporary name and moved into
// place, so parallel runs never see half a file). The name holds a hash of the command, so a
// changed recipe makes a new file.
namespace ztest::video
{
    // Runs a program with an argument list (never through a shell); its output on success.
    inline bool runTool (const juce::StringArray& args, juce::String& output, int timeoutMs = 120000)
    {
        juce::ChildProcess child;
        if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        output = child.readAllProcessOutput();
        return child.waitForProcessToFinish (timeoutMs) && child.getExitCode() == 0;
    }

    inline juce::File fixtureFolder()
    {
        juce::File folder (ZAVO_VIDEO_FIXTURES);
        folder.createDirectory();
        return folder;
    }

    // The file that ffmpeg makes from these input and output arguments.
    inline juce::File fixture (const juce::String& stem, const juce::String& extension, const juce::StringArray& args)
    {
        const auto key = juce::String::toHexString (args.joinIntoString ("\x1f").hashCode64());
        const auto file = fixtureFolder().getChildFile (stem + "-" + key + extension);
        if (file.existsAsFile())
            return file;

        // A name of this process's own: test processes that run at once may make the same file.
        const auto partial = fixtureFolder().getChildFile (stem + "-" + key + "-part-" + juce::String (::getpid()) + "-"
                                                           + juce::String::toHexString (juce::Random().nextInt64())
                                                           + extension);
        juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
        command.addArray (args);
        command.add (partial.getFullPathName());
        juce::String output;
        const bool made = runTool (command, output);
        EXPECT_TRUE (made) << output;
        // rename() puts the whole file in place in one step, also over another process's copy.
        if (! made || std::rename (partial.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
            partial.deleteFile();
        return file;
    }

    // Solid frames whose colour tells the frame number n: red = (n mod 10) x 25, green =
    // (n / 10) x 18, blue 128. Good for 130 frames; frameNumberOf reads it back.
    inline juce::String colourCode()
    {
        return "format=rgb24,geq=r='mod(N,10)*25':g='floor(N/10)*18':b='128'";
    }

    inline juce::Colour colourOfFrame (int n)
    {
        return juce::Colour ((juce::uint8) ((n % 10) * 25), (juce::uint8) ((n / 10) * 18), (juce::uint8) 128);
    }

    // -1 when the colour is not one of the code's.
    inline int frameNumberOf (juce::Colour c)
    {
        const int units = juce::roundToInt (c.getRed() / 25.0);
        const int tens = juce::roundToInt (c.getGreen() / 18.0);
        if (units > 9 || std::abs (c.getRed() - units * 25) > 8 || std::abs (c.getGreen() - tens * 18) > 8
            || std::abs (c.getBlue() - 128) > 10)
            return -1;
        return tens * 10 + units;
    }

    inline int frameNumberOf (const juce::Image& image)
    {
        if (! image.isValid())
            return -2;
        return frameNumberOf (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }

    // 320 x 180 at 25 fps, 5 s (125 coded frames, a key frame every second) with a 440 Hz sine
    // (amplitude 1/8) in stereo at 48 kHz.
    inline juce::File colourVideo()
    {
        return fixture ("colours", ".mp4",
                        { "-f", "lavfi", "-i", "nullsrc=s=320x180:r=25:d=5," + colourCode(), "-f", "lavfi", "-i",
                          "sine=f=440:sample_rate=48000:d=5", "-af", "pan=stereo|c0=c0|c1=c0", "-c:v", "libx264", "-crf", "12", "-g", "25",
                          "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k" });
    }

    // 2 s of the colour code in another container and codec.
    inline juce::File colourVideoAs (const juce::String& extension, const juce::StringArray& codec)
    {
        juce::StringArray args { "-f", "lavfi", "-i", "nullsrc=s=320x180:r=25:d=2," + colourCode() };
        args.addArray (codec);
        args.addArray (juce::StringArray { "-pix_fmt", "yuv420p" });
        return fixture ("colours", extension, args);
    }

    // A Matroska file whose stream names a codec that no decoder knows (its codec name is
    // patched in place).
    inline juce::File unknownCodec (const juce::File& target, bool inVideo)
    {
        const auto source = fixture ("twocodecs", ".mkv",
                                     { "-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:d=1", "-f", "lavfi", "-i",
                                       "sine=sample_rate=48000:d=1", "-c:v", "libx264", "-c:a", "pcm_s16le" });
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        std::string content (static_cast<const char*> (bytes.getData()), bytes.getSize());
        const std::string from = inVideo ? "V_MPEG4/ISO/AVC" : "A_PCM/INT/LIT";
        const std::string to = inVideo ? "V_ZAVO4/ISO/AVC" : "A_ZAV/INT/LIT";
        const auto at = content.find (from);
        EXPECT_NE (at, std::string::npos);
        if (at != std::string::npos)
            content.replace (at, from.size(), to);
        target.replaceWithData (content.data(), content.size());
        return target;
    }

    // The colour video with its index at the front, so that a cut-off copy still opens.
    inline juce::File colourVideoIndexFirst()
    {
        return fixture ("coloursfaststart", ".mp4",
                        { "-i", colourVideo().getFullPathName(), "-c", "copy", "-movflags", "+faststart" });
    }

    // The same pictures as a raw H.264 stream: no container, no duration, no index.
    inline juce::File rawH264()
    {
        return fixture ("raw", ".h264",
                        { "-f", "lavfi", "-i", "nullsrc=s=320x180:r=25:d=2," + colourCode(), "-c:v", "libx264", "-crf",
                          "12", "-g", "25", "-pix_fmt", "yuv420p", "-f", "h264" });
    }

    // 64 x 36, 30 s with a single key frame: reaching 28 s takes 700 reads.
    inline juce::File longGopVideo()
    {
        return fixture ("longgop", ".mp4",
                        { "-f", "lavfi", "-i", "nullsrc=s=64x36:r=25:d=30," + colourCode(), "-c:v", "libx264", "-crf",
                          "12", "-x264-params", "keyint=1000:min-keyint=1000:scenecut=0", "-pix_fmt", "yuv420p" });
    }

    // Five frames of the 1080p test pattern.
    inline juce::File fullHdVideo()
    {
        return fixture ("fullhd", ".mp4",
                        { "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:d=0.2", "-c:v", "libx264", "-preset",
                          "ultrafast", "-pix_fmt", "yuv420p" });
    }

    inline juce::File monoVideo()
    {
        return fixture ("mono", ".mp4",
                        { "-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:d=1", "-f", "lavfi", "-i",
                          "sine=f=440:sample_rate=44100:d=1", "-ac", "1", "-c:v", "libx264", "-c:a", "aac" });
    }

    // Six channels of one sine at amplitudes 0.1, 0.2, 0.3, 0.05, 0.4 and 0.5 (5.1 order).
    inline juce::File surroundVideo()
    {
        const juce::String s = "*sin(2*PI*440*t)";
        return fixture ("surround", ".mp4",
                        { "-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:d=1", "-f", "lavfi", "-i",
                          "aevalsrc=0.1" + s + "|0.2" + s + "|0.3" + s + "|0.05" + s + "|0.4" + s + "|0.5" + s
                              + ":c=5.1:s=48000:d=1",
                          "-c:v", "libx264", "-c:a", "aac", "-b:a", "384k" });
    }

    // A small picture-only video of the given length (its running counter shows the time),
    // for rules that depend on a file's duration alone.
    inline juce::File timedVideo (double seconds, int rate = 25)
    {
        return fixture ("timed", ".mp4",
                        { "-f", "lavfi", "-i",
                          "testsrc=size=32x18:rate=" + juce::String (rate) + ":d=" + juce::String (seconds), "-c:v",
                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p" });
    }

    inline juce::File silentVideo()
    {
        return fixture ("silent", ".mp4",
                        { "-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:d=1", "-c:v", "libx264" });
    }

    // An audio stream that holds no sample at all.
    inline juce::File emptySoundVideo()
    {
        return fixture ("emptysound", ".mkv",
                        { "-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:d=1", "-f", "lavfi", "-i",
                          "sine=sample_rate=48000", "-t", "1", "-af", "atrim=end_sample=0", "-c:v", "libx264", "-c:a",
                          "pcm_s16le" });
    }

    inline juce::File soundOnly()
    {
        return fixture ("soundonly", ".m4a",
                        { "-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=1", "-c:a", "aac" });
    }

    // A 16-bit WAV: channel c is a sine of f x (c + 1) Hz at the given amplitude.
    inline juce::File writeWav (const juce::File& file, double rate, int channels, double seconds,
                                float amplitude = 0.25f, double f = 440.0)
    {
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        const int frames = (int) std::lround (rate * seconds);
        juce::AudioBuffer<float> buffer (channels, juce::jmax (1, frames));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * (c + 1) * i / rate));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    struct WavInfo
    {
        bool read = false;
        double rate = 0.0;
        int channels = 0;
        int bits = 0;
        juce::int64 length = 0;
        std::vector<double> rms; // per channel
    };

    inline WavInfo readWav (const juce::File& file)
    {
        WavInfo info;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return info;
        info.read = true;
        info.rate = reader->sampleRate;
        info.channels = (int) reader->numChannels;
        info.bits = (int) reader->bitsPerSample;
        info.length = reader->lengthInSamples;
        juce::AudioBuffer<float> buffer (info.channels, (int) info.length);
        reader->read (&buffer, 0, (int) info.length, 0, true, true);
        // Leave out the encoder's start-up and fade at both ends.
        const int from = (int) juce::jmin ((juce::int64) 4096, info.length / 4);
        const int count = juce::jmax (1, (int) info.length - 2 * from);
        for (int c = 0; c < info.channels; ++c)
            info.rms.push_back (buffer.getRMSLevel (c, from, count));
        return info;
    }

    // ffprobe's view of a file as JSON (streams with counted frames, and the format).
    inline juce::var probe (const juce::File& file)
    {
        juce::String output;
        if (! runTool ({ "ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json",
                         file.getFullPathName() },
                       output))
            return {};
        return juce::JSON::parse (output);
    }

    inline juce::var streamOfType (const juce::var& probed, const juce::String& type)
    {
        if (auto* streams = probed["streams"].getArray())
            for (auto& s : *streams)
                if (s["codec_type"].toString() == type)
                    return s;
        return {};
    }

    // A test in a temporary HOME that writes its outputs there: `scratch` names a file in it,
    // `filesLeft` lists what is there besides the fixtures (no temporary left behind).
    class ScratchTest : public ztest::TempHomeTest
    {
    protected:
        juce::File scratch (const juce::String& name) const { return tempHome.home().getChildFile (name); }

        juce::StringArray filesLeft() const
        {
            juce::StringArray names;
            for (const auto& f : tempHome.home().findChildFiles (juce::File::findFiles, false))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }
    };
}
