// The file browser's selection on the message thread while arrowing through 50 WAV files of 30 s
// each (44.1 kHz stereo, 16 bit): each step selects the next file in the tree, as the arrow key
// does, and the message loop then runs for one 30 Hz frame, in which the preview's worker decodes
// and hands the sound over. Printed as fractions of the 33.3 ms frame: the selection call itself
// (mean and longest) against decoding the same file on the message thread, as a selection did
// before the worker. HOME points at a temporary folder, removed at the end.

#include "app/MainComponent.h"
#include "bench/BenchHome.h"
#include "bench/BenchWindow.h"
#include "bench/BenchUtil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    void writeWav (const juce::File& file, int seconds)
    {
        const int frames = 44100 * seconds;
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.3f * std::sin (0.01f * (float) i * (float) (ch + 1)));
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 44100.0, 2, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
}

int main()
{
    const auto home = zbench::prepareWindowBench();
    {
        juce::ScopedJuceInitialiser_GUI gui;

        constexpr int count = 50;
        const auto folder = home.getChildFile ("Samples");
        folder.createDirectory();
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            files.add (folder.getChildFile ("take " + juce::String (i).paddedLeft ('0', 2) + ".wav"));
            writeWav (files.getLast(), 30);
        }

        constexpr double frameMs = 1000.0 / 30.0;
        {
            auto mc = std::make_unique<zdaw::MainComponent>();
            mc->stopTimer();
            mc->settings.sampleFolders = { folder.getFullPathName() };
            mc->refreshRoots();
            mc->setBrowserTab (1);
            auto pump = [] (double ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) ms); };
            for (int i = 0; i < 200 && (mc->dirList.isStillLoading() || mc->fileTree.getNumRowsInTree() < count); ++i)
                pump (20);

            double total = 0.0, longest = 0.0;
            for (int i = 0; i < count; ++i)
            {
                const double s = zbench::seconds ([&] { mc->fileTree.setSelectedFile (files[i]); }) * 1000.0;
                total += s;
                longest = std::max (longest, s);
                pump (frameMs);
            }
            for (int i = 0; i < 200 && mc->preview.busy(); ++i)
                pump (20);
            const auto last = [&] {
                const juce::SpinLock::ScopedLockType sl (mc->engine.previewLock);
                return mc->engine.preview != nullptr ? mc->engine.preview->path : juce::String();
            }();

            // The same files decoded on the message thread, as a selection did without the worker.
            double syncTotal = 0.0, syncLongest = 0.0;
            for (int i = 0; i < count; ++i)
            {
                const double s = zbench::seconds ([&] { mc->engine.previewFile (files[i]); }) * 1000.0;
                syncTotal += s;
                syncLongest = std::max (syncLongest, s);
            }
            mc->engine.stopPreview();

            const double mean = total / count, syncMean = syncTotal / count;
            std::printf ("browser selection, %d WAV files of 30 s (44.1 kHz stereo), one per 30 Hz frame\n", count);
            std::printf ("  selection (worker decodes): mean %.3f ms = %.4f of a frame, longest %.3f ms = %.4f\n", mean,
                         mean / frameMs, longest, longest / frameMs);
            std::printf ("  decoding on the message thread: mean %.1f ms = %.2f frames, longest %.1f ms = %.2f frames\n",
                         syncMean, syncMean / frameMs, syncLongest, syncLongest / frameMs);
            std::printf ("  the selection takes %.4f of the time a decode there took; last file playing: %s\n",
                         mean / syncMean, last == files.getLast().getFullPathName() ? "yes" : "no");
        }
    }
    home.deleteRecursively();
    return 0;
}
