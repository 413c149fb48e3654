// Start-up to first paint and shut-down of the workstation with a 16-track project (8 built-in
// instrument tracks, 4 drum tracks, 4 kick tracks, each with clips over 64 bars) as the last
// project: the main component built (settings, demo, the project loaded, audio tried, pages,
// browser), laid out and painted once at 1600 x 1000, then destroyed (settings written, audio
// closed). Both as multiples of building the engine alone and loading the same project into it
// (and of destroying that engine). Best of three runs; HOME points at a temporary folder.

#include "app/MainComponent.h"
#include "bench/BenchHome.h"
#include "bench/BenchWindow.h"
#include "bench/BenchUtil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    juce::File writeProject (const juce::File& folder)
    {
        zdaw::DawEngine engine;
        engine.projectName = "Bench 16";
        for (int i = 0; i < 16; ++i)
        {
            const int kind = i < 8 ? 0 : i < 12 ? 1 : 3;
            auto* track = engine.addTrack (kind, "SPOOR " + juce::String (i + 1), i % 8);
            for (int bar = 0; bar < 64; bar += 8)
            {
                zdaw::Clip clip;
                clip.start = bar;
                clip.len = 8;
                clip.slot = (bar / 8) % 4;
                track->clips.push_back (clip);
            }
        }
        const auto file = folder.getChildFile ("bench16.zavodaw");
        engine.save (file);
        return file;
    }
}

int main()
{
    const auto home = zbench::prepareWindowBench();
    juce::ScopedJuceInitialiser_GUI gui;

    const auto project = writeProject (home);
    {
        zdaw::Settings settings;
        settings.lastProject = project.getFullPathName();
        settings.save();
    }

    constexpr int runs = 3;
    double engineBuild = 1.0e30, engineEnd = 1.0e30, start = 1.0e30, end = 1.0e30;
    for (int run = 0; run < runs; ++run)
    {
        std::unique_ptr<zdaw::DawEngine> engine;
        engineBuild = std::min (engineBuild, zbench::seconds ([&] {
            engine = std::make_unique<zdaw::DawEngine>();
            engine->load (project);
        }));
        engineEnd = std::min (engineEnd, zbench::seconds ([&] { engine.reset(); }));

        std::unique_ptr<zdaw::MainComponent> main;
        start = std::min (start, zbench::seconds ([&] {
            main = std::make_unique<zdaw::MainComponent>();
            juce::Image image (juce::Image::RGB, main->getWidth(), main->getHeight(), true);
            juce::Graphics g (image);
            main->paintEntireComponent (g, true);
            zbench::sink = (float) image.getPixelAt (10, 10).getRed();
        }));
        if (main->engine.tracks.size() != 16)
            std::printf ("the project did not load (%d tracks)\n", (int) main->engine.tracks.size());
        end = std::min (end, zbench::seconds ([&] { main.reset(); }));
    }

    std::printf ("engine built with the 16-track project loaded: %8.1f ms\n", engineBuild * 1000.0);
    std::printf ("start-up to first paint:                      %8.1f ms  (%.2fx the engine alone)\n", start * 1000.0,
                 start / engineBuild);
    std::printf ("engine destroyed:                             %8.1f ms\n", engineEnd * 1000.0);
    std::printf ("shut-down:                                    %8.1f ms  (%.2fx the engine alone)\n", end * 1000.0,
                 end / engineEnd);
    home.deleteRecursively();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
