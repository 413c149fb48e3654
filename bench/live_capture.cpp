// The USB recorder with FFmpeg's 1080p30 test source (and a 1 kHz sine at 48 kHz) in place of the
// switcher's USB output, recorded at 16000 kbps as a multiple of real time: 10 s of pictures and
// sound made as fast as they are asked for (the source ends after 10 s, as a lost device would),
// beside reading the same sources alone. Recordings go to a temporary HOME. Best of three runs.

#include "live/core/PcCapture.h"
#include "platform/Capture.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    namespace capture = zplat::capture;
    constexpr double mediaSeconds = 10.0;

    double wallSeconds (std::function<void()> run)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run();
        return (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
    }
}

int main()
{
    const auto home = juce::File::createTempFile ("bench-capture-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    capture::TestDevices devices ({
        { "Blackmagic Test Video", capture::Kind::video, "testsrc2=size=1920x1080:rate=30:duration=10" },
        { "Test Audio", capture::Kind::audio, "sine=frequency=1000:sample_rate=48000:duration=10" },
    });
    capture::setProvider (&devices);

    // Reading alone: both sources through the same join the recorder uses.
    double readBest = 1e9;
    for (int run = 0; run < 3; ++run)
        readBest = std::min (readBest, wallSeconds ([&] {
            auto v = devices.open (capture::Kind::video, devices.devices (capture::Kind::video)[0], {});
            auto a = devices.open (capture::Kind::audio, devices.devices (capture::Kind::audio)[0], {});
            auto joined = devices.join (v, a, {});
            capture::Sample s;
            int ended = 0;
            while (ended < 2)
            {
                const auto r = joined->read (s);
                if (r == capture::Read::failed)
                    break;
                ended += r == capture::Read::ended ? 1 : 0;
            }
        }));

    double recordBest = 1e9;
    juce::String status;
    for (int run = 0; run < 3; ++run)
    {
        svx::zavo::PcCapture rec;
        recordBest = std::min (recordBest, wallSeconds ([&] {
            rec.start ({}, {}, 16000);
            while (rec.isThreadRunning())
                juce::Thread::sleep (1);
        }));
        status = rec.getStatus();
    }
    capture::setProvider (nullptr);
    home.deleteRecursively();

    std::printf ("reading the 1080p30 test source and sound: %.2f s for %.0f s, %.1fx real time\n", readBest, mediaSeconds, mediaSeconds / readBest);
    std::printf ("recording them at 16000 kbps (H.264 + AAC): %.2f s for %.0f s, %.2fx real time (%.2f of reading's speed; last status: %s)\n",
                 recordBest, mediaSeconds, mediaSeconds / recordBest, readBest / recordBest, status.toRawUTF8());
    return 0;
}
