// Picture sharing's pushFrame of a 1920 x 1080 picture (scaling to 960 x 540 and JPEG encoding)
// with one viewer watching, against its budget of one picture per 83 ms (12 a second); and the
// USB preview's conversion of a 1920 x 1080 frame (halved to 960 x 540) against a 60 fps frame,
// alone and with the capture layer's turning of a decoded device frame into 32-bit pixels before
// it. Best of five runs.

#include "bench/BenchUtil.h"
#include "live/core/PublisherGate.h"
#include "live/core/SvxScreenShare.h"
#include "live/core/SvxUsbFrames.h"
#include "platform/Capture.h"

#include <cstdio>
#include <thread>
#include <vector>

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image picture (juce::Image::RGB, 1920, 1080, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill ({ juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 1920.0f, 1080.0f, false });
        g.fillAll();
        juce::Random r (7);
        for (int i = 0; i < 400; ++i)
        {
            g.setColour (juce::Colour ((juce::uint32) r.nextInt()));
            g.fillRect (r.nextInt (1900), r.nextInt (1060), 20 + r.nextInt (200), 10 + r.nextInt (100));
        }
    }

    svx::zavo::ScreenServer server;
    const auto port = zlive::PublisherGate::freeLoopbackPort();
    server.start (port, "123456");
    juce::Thread::sleep (200);
    juce::StreamingSocket viewer;
    if (! viewer.connect ("127.0.0.1", port, 2000))
    {
        std::printf ("cannot reach the server on loopback\n");
        return 1;
    }
    svx::zavo::sendAll (viewer, "QRTV1 123456\n", 13);
    for (int i = 0; i < 50 && server.viewerCount() == 0; ++i)
        juce::Thread::sleep (20);

    std::atomic<bool> reading { true };
    std::thread drain ([&] {
        char buffer[65536];
        while (reading.load())
            if (viewer.waitUntilReady (true, 100) == 1 && viewer.read (buffer, sizeof (buffer), false) <= 0)
                break;
    });

    const auto perCall = zbench::bestSecondsPerCall (5, 10, [&] (int) {
        server.lastFrameMs = 0.0;
        server.pushFrame (picture);
    });
    const auto budget = 1.0 / 12.0;
    std::printf ("pushFrame 1920x1080 -> 960x540 JPEG: %.2f ms, %.3f of its %.1f ms budget (%d pictures encoded)\n",
                 perCall * 1000.0, perCall / budget, budget * 1000.0, server.frameCount());
    std::vector<juce::uint8> frame ((size_t) 1920 * 1080 * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (juce::uint8) (i * 7);
    const auto convert = zbench::bestSecondsPerCall (5, 20, [&] (int) {
        return (float) svx::zavo::UsbFrames::convert (frame.data(), frame.size(), 1920, 1080, -1920 * 4).getWidth();
    });
    const auto frame60 = 1.0 / 60.0;
    std::printf ("USB preview conversion 1920x1080 -> 960x540: %.3f ms, %.3f of a 60 fps frame\n", convert * 1000.0, convert / frame60);

    // A decoded frame as a device delivers it (FFmpeg's generated 1920 x 1080 test picture).
    namespace cap = zplat::capture;
    cap::TestDevices lavfi { { { "Blackmagic Bench", cap::Kind::video, "testsrc2=size=1920x1080:rate=30" } } };
    auto source = lavfi.open (cap::Kind::video, lavfi.devices (cap::Kind::video).front(), [] { return true; });
    cap::Sample sample;
    if (source != nullptr && source->read (sample) == cap::Read::sample)
    {
        cap::PictureReader reader;
        std::vector<std::uint8_t> bytes;
        int stride = 0;
        const auto whole = zbench::bestSecondsPerCall (5, 20, [&] (int) {
            reader.picture (sample, 1920, 1080, bytes, stride);
            return (float) svx::zavo::UsbFrames::convert (bytes.data(), bytes.size(), 1920, 1080, stride).getWidth();
        });
        std::printf ("USB preview frame (device picture -> RGB32 -> 960x540): %.3f ms, %.3f of a 60 fps frame\n", whole * 1000.0, whole / frame60);
    }
    else
    {
        std::printf ("no generated device picture: FFmpeg's test source is missing\n");
    }

    server.stop();
    reading = false;
    viewer.close();
    drain.join();
    return 0;
}
