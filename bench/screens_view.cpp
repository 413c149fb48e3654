// The SCHERMEN page's tile view painted at 1292 x 740 from a 1920 x 1080 multiview (a new picture
// on every paint, as the USB preview hands them over) in each of its four layouts, the own layout
// with two network camera pictures; as fractions of a frame at 30 and 60 frames a second and
// against a fill of the same picture. Best of five runs. One arriving multiview scaled into the
// four-input layout's six tiles, by the framework's drawImage and as the view keeps them.
//
// Then the SCHERMEN page in the module at 1360 x 860 replayed frame by frame for 10 s at the
// module's 20 Hz in each layout: a new multiview from the USB preview every frame, in the own
// layout two camera pictures arriving at their 12 frames a second, a show's switcher moving (a
// cut every 1.5 s moves the tally). Each frame is the tick plus the paint of what it asked to
// repaint, as the window paints it; the mean, the 99th percentile and the longest frame as
// fractions of a 60 fps frame, against a fill of the window's picture.

#include "bench/BenchLive.h"
#include "bench/BenchUtil.h"
#include "live/SvxMainComponent.h"
#include "live/ui/SvxLook.h"
#include "live/ui/SvxScreensPage.h"
#include "live/ui/SvxVideoView.h"

#include <cstdio>

namespace
{
    void replays()
    {
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        auto main = std::make_unique<svx::MainComponent> (options);
        main->setSize (1360, 860);
        auto& ctx = main->ctx;
        zbench::fillSwitcher (ctx.atem);
        constexpr int screensTab = 1;
        main->showPage (screensTab);
        auto* screens = dynamic_cast<svx::ScreensPage*> (main->pages[screensTab]);
        if (screens == nullptr)
            return;
        auto& view = screens->view;
        std::printf ("the module's tile view: %d x %d\n", view.getWidth(), view.getHeight());

        // Two cameras without an address (nothing is started), their pictures put in place.
        auto& cams = ctx.netCams;
        cams.mode = 0;
        cams.setEntry (0, "Voordeur", {});
        cams.setEntry (1, "Tuin", {});
        cams.sources[4] = { 4, 0 };
        cams.sources[5] = { 4, 1 };
        const juce::Image camPictures[] = { zbench::multiviewPicture (100).rescaled (640, 360),
                                            zbench::multiviewPicture (101).rescaled (640, 360),
                                            zbench::multiviewPicture (102).rescaled (640, 360) };
        const juce::Image pictures[] = { zbench::multiviewPicture (1), zbench::multiviewPicture (2) };

        auto& recorder = zbench::recordRepaints (*main);
        const double fill = zbench::fillTime (main->getWidth(), main->getHeight());
        std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", main->getWidth(), main->getHeight(),
                     fill * 1.0e3, fill / zbench::frame60);
        const char* const names[] = { "SCHERMEN, 4 inputs", "SCHERMEN, 8 inputs", "SCHERMEN, whole picture",
                                      "SCHERMEN, own, 2 cameras" };
        constexpr int frames = 200; // 10 s at 20 Hz
        for (int layout = 0; layout < 4; ++layout)
        {
            view.layout = layout;
            view.repaint();
            const auto figures = zbench::replay (
                *main, recorder, frames,
                [&] (int f) {
                    zbench::moveSwitcher (ctx, f);
                    zbench::usbPictureArrives (ctx, pictures[f % 2]);
                    // 12 pictures a second from each camera: one in most 50 ms frames.
                    for (int c = 0; c < 2; ++c)
                        if ((f * 12 + c * 7) / 20 != ((f - 1) * 12 + c * 7) / 20)
                        {
                            auto& cam = cams.cams[(size_t) c];
                            const juce::ScopedLock sl (cam.frameLock);
                            cam.latest = camPictures[(size_t) ((f + c) % 3)];
                            ++cam.frames;
                        }
                },
                [&] (int) { main->tick(); });
            zbench::printReplay (names[layout], frames, figures, fill);
        }
    }
}

int main()
{
    const auto home = zbench::liveModuleHome();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        svx::zui::applyTheme (1);
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        auto ctx = std::make_unique<svx::Ctx> (options);
        svx::zui::Look look;
        svx::VideoView view (*ctx);
        view.setLookAndFeel (&look);
        view.setSize (1292, 740);

        // Two cameras with pictures in the own layout's template of four small tiles.
        auto& cams = ctx->netCams;
        cams.mode = 0;
        cams.setEntry (0, "Voordeur", "rtsp://127.0.0.1:8554/a");
        cams.setEntry (1, "Tuin", "rtsp://127.0.0.1:8554/b");
        cams.sources[4] = { 4, 0 };
        cams.sources[5] = { 4, 1 };
        for (int i = 0; i < 2; ++i)
        {
            const auto picture = zbench::multiviewPicture (100 + i).rescaled (1280, 720);
            const juce::ScopedLock sl (cams.cams[(size_t) i].frameLock);
            cams.cams[(size_t) i].latest = picture;
        }

        const juce::Image pictures[] = { zbench::multiviewPicture (1), zbench::multiviewPicture (2) };
        juce::Image target (juce::Image::ARGB, 1292, 740, true);

        const double fill = zbench::bestSecondsPerCall (5, 50, [&] (int i) {
            juce::Graphics g (target);
            g.drawImageAt (pictures[i % 2].getClippedImage ({ 0, 0, 1292, 740 }), 0, 0);
        });
        std::printf ("fill of the same picture      %8.2f ms\n", fill * 1.0e3);

        // One arriving multiview scaled into the four-input layout's six tiles: by the framework's
        // drawImage, and as the view keeps it.
        {
            view.layout = 0;
            const auto list = view.tiles();
            const double framework = zbench::bestSecondsPerCall (5, 20, [&] (int i) {
                juce::Graphics g (target);
                for (const auto& t : list)
                {
                    const auto inner = t.area.reduced (3);
                    const auto part = svx::VideoView::multiviewPart (t.source, 1920, 1080);
                    g.drawImage (pictures[i % 2], inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), part.getX(),
                                 part.getY(), part.getWidth(), part.getHeight());
                }
            });
            std::vector<svx::zui::ScaledPicture> keptTiles (list.size());
            const double kept = zbench::bestSecondsPerCall (5, 20, [&] (int i) {
                float acc = 0.0f;
                for (size_t k = 0; k < list.size(); ++k)
                {
                    const auto inner = list[k].area.reduced (3);
                    const auto part = svx::VideoView::multiviewPart (list[k].source, 1920, 1080);
                    keptTiles[k] = svx::zui::ScaledPicture::ofPart (pictures[i % 2], part, inner, std::move (keptTiles[k].scaled));
                    acc += (float) keptTiles[k].scaled.getPixelAt (1, 1).getGreen();
                }
                return acc;
            });
            std::printf ("a multiview into 6 tiles: drawImage %.2f ms, scaled to keep %.2f ms (%.3f of a 60 fps frame; %.1fx faster)\n",
                         framework * 1.0e3, kept * 1.0e3, kept / (1.0 / 60.0), framework / kept);
        }

        const char* const names[] = { "4 inputs", "8 inputs", "whole picture", "own, 2 cameras" };
        for (int layout = 0; layout < 4; ++layout)
        {
            view.layout = layout;
            const double paint = zbench::bestSecondsPerCall (5, 20, [&] (int i) {
                view.picture = pictures[i % 2];
                juce::Graphics g (target);
                view.paintEntireComponent (g, false);
            });
            std::printf ("layout %d %-20s %8.2f ms  (%.3f of a 30 fps frame, %.3f of a 60 fps one; %.1fx the fill)\n", layout,
                         names[layout], paint * 1.0e3, paint / (1.0 / 30.0), paint / (1.0 / 60.0), paint / fill);
        }
        view.setLookAndFeel (nullptr);
        cams.stopAll();
        ctx.reset();
        replays();
    }
    home.deleteRecursively();
    return 0;
}
