// The SESSION page at 1920 x 900 with 16 sections and 64 tracks, playing: one whole paint (as when
// the page is shown), then 10 s of playback replayed frame by frame at 60 frames a second with the
// page's 30 Hz refresh on every second frame, the meters moving, a section queued (its pad
// blinks), tracks muted and an effect pad held; each frame paints what the page asked to repaint,
// as the window does. It prints the mean, the 99th percentile and the longest frame as fractions
// of a 60 fps frame, against a fill of the same picture.

#include "app/ui/Look.h"
#include "bench/BenchEngine.h"
#include "bench/BenchFrames.h"
#include "bench/BenchHome.h"
#include "editors/SessionView.h"

#include <cstdio>

int main()
{
    zbench::temporaryHome();
    juce::ScopedJuceInitialiser_GUI gui;
    zdaw::DawEngine engine;
    zbench::addInstrumentTracks (engine, 64, 8);
    for (int i = 0; i < 16; ++i)
        engine.sections.push_back ({ "S" + juce::String (i + 1), i * 8, 8, i, 0.0, 0.0 });
    zbench::startLooping (engine, 48000.0, 256, 120.0, 128);

    double clock = 0.0;
    engine.nowMs = [&clock] { return clock; };
    const auto meters = [&] (int frame)
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
        {
            const float level = (float) ((frame * 7 + (int) i * 13) % 100) / 100.0f;
            engine.tracks[i]->meterL.store (level);
            engine.tracks[i]->meterR.store (level * 0.8f);
        }
    };

    zdaw::SessionView page (engine);
    page.setSize (1920, 900);
    const auto background = zdaw::look().pal.bg;

    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    const double whole = zbench::bestSecondsPerCall (5, 10, [&] (int frame)
    {
        meters (frame);
        engine.position.store (0.1 * frame);
        juce::Graphics g (image);
        g.fillAll (background);
        page.paintEntireComponent (g, true);
        return (float) image.getPixelAt (page.getWidth() / 2, page.getHeight() / 2).getGreen();
    });
    const double fill = zbench::fillTime (page.getWidth(), page.getHeight(), background);
    std::printf ("fill of a 1920 x 900 picture: %.2f ms, %.3f of a 60 fps frame\n", fill * 1.0e3,
                 fill / zbench::frame60);
    std::printf ("whole paint, 16 sections, 64 tracks: %.2f ms, %.3f of a 60 fps frame (%.1fx the fill)\n",
                 whole * 1.0e3, whole / zbench::frame60, whole / fill);

    zbench::RepaintedArea repainted (page);
    page.refresh();
    const auto mouse = [&] (juce::Point<float> at, bool down)
    {
        const auto e = zbench::mouseAt (page, at);
        if (down)
            page.mouseDown (e);
        else
            page.mouseUp (e);
    };
    zbench::replay ("10 s of playback", page, repainted, 600, [&] (int frame)
    {
        clock = frame * 1000.0 / 60.0;
        engine.position.store (4.0 * 2.0 * frame / 60.0); // 120 BPM: two beats a second
        if (frame == 60)
            engine.queueSection (5);
        if (frame % 90 == 30)
            mouse (page.trackRects()[(size_t) (frame / 90) % 64].getCentre(), true);
        if (frame == 300)
            mouse (page.fxRects()[0].getCentre(), true);
        if (frame == 360)
            mouse (page.fxRects()[0].getCentre(), false);
        if (frame % 2 == 0)
        {
            meters (frame);
            page.refresh();
        }
    }, background, fill);
}
