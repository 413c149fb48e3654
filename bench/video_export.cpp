// The MP4 video export: the frame callback's time per 1920 x 1080 frame against the 40 ms a
// frame lasts at 25 fps, and a whole export of a 60-second song (the -14 LUFS master, the still,
// the MP4 with every frame drawn) as a multiple of real time, beside its steps and beside an
// MP4 of black frames (the encoder's own share) measured in the same process.

#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "engine/DawEngine.h"
#include "project/MasterExport.h"
#include "video/YouTubeVideo.h"
#include "video/core/VideoMF.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    // The song's 60 s appear again as 30 bars at 120 BPM (2 s per bar) in still() and run(); the
    // length, the tempo and the bar counts have to change together.
    constexpr double rate = 48000.0;
    constexpr double songSeconds = 60.0;
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    // Writes a steady test song as a 24-bit stereo WAV and hands back the same file, so the caller
    // can use the call as a value.
    juce::File writeSong (const juce::File& file)
    {
        const int n = (int) (songSeconds * rate);
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // k is the time since the last half second, one beat at 120 BPM. It restarts the
            // decaying 55 Hz thump on each beat; at the end of a beat the thump has fallen to
            // exp(-5), under 1 % of its start. The 220 Hz tone swells and fades once every 10 s.
            const double k = std::fmod (t, 0.5);
            const double v = std::exp (-k * 10.0) * std::sin (twoPi * 55.0 * k) + 0.3 * std::sin (twoPi * 220.0 * t)
                             * (0.5 + 0.5 * std::sin (twoPi * 0.1 * t));
            // The sum stays within 1.3, so the left channel peaks below 0.26 and nothing clips.
            // The right channel is slightly quieter, which makes the two differ.
            b.setSample (0, i, 0.2f * (float) v);
            b.setSample (1, i, 0.18f * (float) v);
        }
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the WAV header when it is destroyed at the end
        // of this function, so the file is finished before the caller reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (b, 0, n);
        return file;
    }

    zdaw::YouTubeStill still()
    {
        zdaw::YouTubeStill s;
        s.title = "Bench";
        s.tempo = 120.0;
        s.lastBar = 30;
        s.accent = juce::Colour (0xffb8ff3c);
        // The four parts start at 0, 8, 16 and 24.
        for (int i = 0; i < 4; ++i)
            s.sections.push_back ({ "PART " + juce::String (i + 1), i * 8, 8, juce::Colour (0xff33d6ff) });
        return s;
    }

    void run (const juce::File& home)
    {
        const auto song = writeSong (home.getChildFile ("song.wav"));
        zdaw::DawEngine engine;
        engine.sampleRate = rate;
        engine.blockSize = 512;
        engine.bpm = 120.0;
        engine.baseBpm = 120.0;
        engine.projectName = "Bench";
        auto* track = engine.addTrack (zdaw::Track::audioKind, "MIX", 0);
        zdaw::Clip clip;
        clip.len = 30;   // 60 s at 120 BPM
        clip.file = song.getFullPathName();
        track->clips.push_back (clip);
        // The track and its clip are in place before the engine is prepared, and the master is
        // rendered from this engine further down.
        engine.prepareOfflineRender();

        // Frame callback: one 1920 x 1080 frame at several places of the song.
        std::vector<float> peaks;
        // drawStill also fills peaks, which drawFrame needs, so the still has to be drawn first.
        // It stays outside the timer because an export draws it once, not per frame.
        const auto picture = zdaw::youtube::drawStill (still(), 1920, 1080, song, peaks);
        constexpr int frames = 40;
        const double perFrame = zbench::bestSecondsPerCall (3, frames, [&] (int i) {
            // The 40 places lie 60 / 40 = 1.5 s apart: i = 10 draws the frame at 15 s.
            const auto f = zdaw::youtube::drawFrame (picture, songSeconds * i / frames, songSeconds, peaks, juce::Colours::lime);
            // Returning a pixel's brightness makes the result depend on the drawn frame, so the
            // drawing can't be dropped as unused work.
            return (float) f.getPixelAt (960, 842).getBrightness();
        });
        std::printf ("frame callback (1920 x 1080, 1689 peaks): %.2f ms = %.2f of the 40 ms frame at 25 fps\n",
                     perFrame * 1000.0, perFrame / 0.040);

        // The whole export, step by step.
        double before = 0.0, after = 0.0;
        // Declared outside the timed step because the still and both MP4 files below are made from
        // this master.
        juce::File wav;
        const double master = zbench::seconds ([&] {
            wav = zdaw::masterexport::writeLoudnessMaster (engine, "Bench", 30, -14.0, {}, before, after);
        });
        // A second set of peaks, taken from the master and not from the raw song above, as the
        // export's frames show the sound that is written with them.
        std::vector<float> songPeaks;
        juce::Image background;
        const double stillTime = zbench::seconds ([&] {
            background = zdaw::youtube::drawStill (still(), 1920, 1080, wav, songPeaks);
        });
        const auto mp4 = home.getChildFile ("bench.mp4");
        bool ok = false;
        const double writing = zbench::seconds ([&] {
            ok = zdaw::VideoReader::writeMp4 (mp4, wav, 1920, 1080, 25, [&] (double t) {
                return zdaw::youtube::drawFrame (background, t, songSeconds, songPeaks, juce::Colours::lime);
            }, {});
        });
        const auto black = home.getChildFile ("black.mp4");
        bool blackOk = false;
        // Same sound, size and frame rate as the export above, so the difference between the two
        // times comes from the pictures.
        const double blackWriting = zbench::seconds ([&] {
            blackOk = zdaw::VideoReader::writeMp4 (black, wav, 1920, 1080, 25, [] (double) { return juce::Image(); }, {});
        });
        if (! ok || ! blackOk)
            std::printf ("MP4 writing failed: %s\n", zdaw::VideoReader::lastError().toRawUTF8());

        // The black MP4 is left out of the sum: it is a comparison, not a step of an export.
        const double whole = master + stillTime + writing;
        std::printf ("60-second song at 48 kHz, 1080p25 (one run)\n");
        std::printf ("  -14 LUFS master (render, level work, file): %6.2f s = %6.1fx real time\n", master, songSeconds / master);
        std::printf ("  still picture and peaks:                    %6.2f s\n", stillTime);
        std::printf ("  MP4 with drawn frames:                      %6.2f s = %6.2fx real time\n", writing, songSeconds / writing);
        // The last figure divides the two writing times: 12 s with drawn frames against 8 s with
        // black ones prints 1.50x.
        std::printf ("  MP4 of black frames (encoder alone):        %6.2f s = %6.2fx real time (drawing adds %.2fx)\n",
                     blackWriting, songSeconds / blackWriting, writing / blackWriting);
        std::printf ("  whole export:                               %6.2f s = %6.2fx real time\n", whole, songSeconds / whole);
    }
}

int main()
{
    // The exports write under the home folder: keep that out of the user's own.
    const auto home = zbench::temporaryHome();

    {
        // The inner block ends the engine and JUCE before the temporary home is deleted, so
        // neither still uses files in it.
        juce::ScopedJuceInitialiser_GUI juce;
        run (home);
    }
    home.deleteRecursively();
    return 0;
}
