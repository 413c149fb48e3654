// Video decoding and MP4 writing speed for 1080p25 H.264, as multiples of real time (25 frames
// per second): forward reading at full size and scaled, random seeks, sound extraction and the
// MP4 writer. The test file (10 s with a key frame every 2 s, as the workstation's own exports,
// 8 Mbit/s, pictures with noise so they cost what camera pictures cost) is made with the ffmpeg
// program in a temporary folder.

#include "BenchUtil.h"
#include "video/core/VideoMF.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
    // Both figures are shared by the ffmpeg arguments, the loops and the ratios, though the
    // rate=25 and -g 50 texts in makeTestFile are written out by hand: changing fps means changing
    // those too, since 50 frames are the 2 s key frame distance only at 25 fps.
    constexpr double seconds = 10.0;
    constexpr int fps = 25;

    // Gives true only when ffmpeg could be started, ended within the ten-minute limit and returned
    // exit code 0.
    bool makeTestFile (const juce::File& file)
    {
        juce::ChildProcess child;
        const juce::StringArray args {
            "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=1920x1080:rate=25:d=" + juce::String (seconds) + ",noise=alls=12:allf=t", "-f", "lavfi",
            "-i", "sine=f=440:sample_rate=48000:d=" + juce::String (seconds), "-c:v", "libx264", "-preset", "veryfast",
            "-b:v", "8M", "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", file.getFullPathName()
        };
        if (! child.start (args))
            return false;
        // Reading comes before waiting: it runs until the program closes its output, so ffmpeg
        // can't block on a full pipe while this side waits for its end.
        const auto output = child.readAllProcessOutput();
        const bool ok = child.waitForProcessToFinish (600000) && child.getExitCode() == 0;
        if (! ok)
            std::printf ("ffmpeg failed: %s\n", output.toRawUTF8());
        return ok;
    }

    void line (const char* what, int frames, double elapsed)
    {
        // For example, 250 frames in 2 s are 125 frames per second, printed as 5.00x real time.
        const double perSecond = frames / elapsed;
        std::printf ("%-44s %8.1f frames/s  %6.2fx real time\n", what, perSecond, perSecond / fps);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    // createTempFile only picks an unused name, so the folder has to be created before ffmpeg can
    // write into it.
    const auto folder = juce::File::createTempFile ("zavo-bench-video");
    folder.createDirectory();
    const auto source = folder.getChildFile ("source.mp4");
    std::printf ("making a %.0f s 1080p25 test file...\n", seconds);
    if (! makeTestFile (source))
        return 1;

    const int total = (int) seconds * fps;
    zdaw::VideoReader reader;
    if (! reader.open (source))
    {
        std::printf ("cannot open: %s\n", zdaw::VideoReader::lastError().toRawUTF8());
        return 1;
    }

    std::printf ("\n1080p25 H.264 (ratios against real time, %d frames per case)\n", total);
    for (int width : { 0, 960, 160 })
    {
        // Opening again before the timer starts keeps the cost of opening out of the measured
        // time.
        reader.open (source);
        int shown = 0;
        const double elapsed = zbench::seconds ([&] {
            // Only valid pictures are counted, so failed reads lower the printed rate instead of
            // passing as fast frames.
            for (int i = 0; i < total; ++i)
                shown += reader.frameAt ((double) i / fps, width).isValid() ? 1 : 0;
        });
        const auto name = juce::String ("forward reading, ") + (width == 0 ? juce::String ("full size") : juce::String (width) + " wide");
        line (name.toRawUTF8(), shown, elapsed);
    }

    {
        reader.open (source);
        // The fixed seed asks for the same places on every run, which keeps runs comparable.
        juce::Random random (42);
        const int requests = 40;
        int shown = 0;
        // The reader's counter is read before and after, and only the difference is printed.
        const int seeksBefore = reader.seeksMade();
        const double elapsed = zbench::seconds ([&] {
            // The factor keeps requests below 9.9 s, ahead of the last frame, which starts at 249
            // / 25 = 9.96 s.
            for (int i = 0; i < requests; ++i)
                shown += reader.frameAt (random.nextDouble() * (seconds - 0.1), 0).isValid() ? 1 : 0;
        });
        line ("random seeks, full size", shown, elapsed);
        std::printf ("%-44s %8d of %d requests\n", "  (seeks made)", reader.seeksMade() - seeksBefore, requests);
    }

    {
        const auto wav = folder.getChildFile ("sound.wav");
        // The WAV made here is also the sound track of the MP4 written below, so this step has to
        // come first.
        const double elapsed = zbench::seconds ([&] { zdaw::VideoReader::extractAudio (source, wav, {}); });
        std::printf ("%-44s %26.1fx real time\n", "sound extraction", seconds / elapsed);

        // The writer gets decoded pictures, so it encodes what a real export would.
        std::vector<juce::Image> pictures;
        reader.open (source);
        // Copies of the first 50 frames (2 s) are decoded before the timer starts. A juce::Image
        // shares its pixels when assigned, so createCopy gives each entry pixels of its own.
        for (int i = 0; i < 50; ++i)
            pictures.push_back (reader.frameAt (i / (double) fps, 0).createCopy());
        const auto mp4 = folder.getChildFile ("export.mp4");
        bool ok = false;
        int frames = 0;
        const double written = zbench::seconds ([&] {
            ok = zdaw::VideoReader::writeMp4 (mp4, wav, 1920, 1080, fps, [&] (double t) {
                ++frames;
                // The time becomes a frame number that wraps around the 50 pictures: t = 2.04 s
                // gives 51, so picture 1.
                return pictures[(size_t) juce::roundToInt (t * fps) % pictures.size()];
            }, {});
        });
        if (! ok)
            std::printf ("MP4 writing failed: %s\n", zdaw::VideoReader::lastError().toRawUTF8());
        else
            line ("MP4 writing (H.264 8 Mbit/s + AAC)", frames, written);
    }

    folder.deleteRecursively();
    return 0;
}
