#pragma once

#include "engine/DawEngine.h"
#include "project/Export.h"
#include "tests/engine/TestClips.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace ztest
{
    // An audio file read back whole.
    struct ReadBack
    {
        bool ok = false;
        int channels = 0;
        int bits = 0;
        double rate = 0.0;
        juce::int64 frames = 0;
        juce::AudioBuffer<float> audio;

        // RMS of channel 0 over [from, to) frames.
        double rms (int from, int to) const
        {
            double sum = 0.0;
            for (int i = from; i < to; ++i)
                sum += (double) audio.getSample (0, i) * audio.getSample (0, i);
            return to > from ? std::sqrt (sum / (to - from)) : 0.0;
        }
    };

    inline ReadBack readAudio (const juce::File& file)
    {
        ReadBack r;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return r;
        r.ok = true;
        r.channels = (int) reader->numChannels;
        r.bits = (int) reader->bitsPerSample;
        r.rate = reader->sampleRate;
        r.frames = reader->lengthInSamples;
        r.audio.setSize (juce::jmax (1, r.channels), (int) r.frames);
        reader->read (&r.audio, 0, (int) r.frames, 0, true, true);
        return r;
    }

    // Frames of a render of `beats` at a steady tempo: whole render blocks (at most 512).
    inline juce::int64 renderFrames (double beats, double bpm, double rate, int deviceBlock)
    {
        const int n = juce::jlimit (1, 512, deviceBlock);
        const double samples = beats * 60.0 / bpm * rate;
        return (juce::int64) std::ceil (samples / n - 1.0e-6) * n;
    }

    // An engine under a temporary HOME, stopped somewhere in the song at a known tempo, with
    // helpers that add audio tracks playing sine files.
    class ExportTest : public TempHomeTest
    {
    protected:
        void SetUp() override
        {
            engine.sampleRate = 44100.0;
            engine.blockSize = 256;
            engine.bpm = 120.0;
            engine.baseBpm = 120.0;
            engine.projectName = "Song";
            engine.position = 37.5;
            engine.playing = false;
        }

        // A stereo sine file of that frequency and amplitude, `seconds` long at `rate`.
        juce::File sineFile (const juce::String& name, double frequency, float amplitude, double rate,
                             double seconds = 6.0)
        {
            const auto file = tempHome.home().getChildFile (name + ".wav");
            const int n = (int) (rate * seconds);
            juce::AudioBuffer<float> buffer (2, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi
                                                                          * frequency * i / rate));
            file.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
            EXPECT_NE (writer, nullptr);
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (buffer, 0, n);
            return file;
        }

        // An audio track at volume `vol` playing the file from bar `start` for `len` bars.
        zdaw::Track* sineTrack (const juce::String& name, const juce::File& file, int start, int len, float vol = 0.5f)
        {
            auto* track = engine.addTrack (zdaw::Track::audioKind, name, 6);
            zdaw::Clip clip;
            clip.start = start;
            clip.len = len;
            clip.file = file.getFullPathName();
            track->clips.push_back (clip);
            track->vol = vol;
            engine.syncTrack ((int) engine.tracks.size() - 1);
            return track;
        }

        juce::String logText() const { return zdaw::DawEngine::logFile().loadFileAsString(); }

        // The engine as a finished render must leave it.
        void expectEngineRestored (double position, bool playing, double bpm)
        {
            EXPECT_DOUBLE_EQ (engine.position.load(), position);
            EXPECT_EQ (engine.playing.load(), playing);
            EXPECT_DOUBLE_EQ (engine.bpm.load(), bpm);
            EXPECT_FALSE (engine.offline.load());
            ASSERT_TRUE (engine.lock.tryEnter());
            engine.lock.exit();
            for (const auto& t : engine.tracks)
            {
                if (t->instrument != nullptr)
                {
                    EXPECT_FALSE (t->instrument->isNonRealtime());
                }
            }
        }

        zdaw::DawEngine engine;
    };

    // A folder where writing stops after 64 KiB: a small tmpfs mounted there when this process
    // may mount one, else the process's file size limit (which refuses writes past 64 KiB in
    // any file; its signal is ignored for the while).
    class RefusingFolder
    {
    public:
        RefusingFolder (const juce::File& f, bool useMount) : folder (f)
        {
            folder.createDirectory();
            if (useMount)
            {
                mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") == 0;
                ready = mounted;
                return;
            }
            ::getrlimit (RLIMIT_FSIZE, &previousLimit);
            previousSignal = std::signal (SIGXFSZ, SIG_IGN);
            rlimit small = previousLimit;
            small.rlim_cur = 65536;
            limited = ::setrlimit (RLIMIT_FSIZE, &small) == 0;
            ready = limited;
        }

        ~RefusingFolder()
        {
            if (mounted)
                ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
            if (limited)
            {
                ::setrlimit (RLIMIT_FSIZE, &previousLimit);
                std::signal (SIGXFSZ, previousSignal);
            }
        }

        bool ready = false;
        juce::File folder;

    private:
        bool mounted = false, limited = false;
        rlimit previousLimit {};
        void (*previousSignal) (int) = SIG_DFL;
    };
}
