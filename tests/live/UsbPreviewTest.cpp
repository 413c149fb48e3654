#include "live/core/SvxUsbPreview.h"
#include "tests/live/CaptureFakes.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

namespace capture = zplat::capture;
using svx::zavo::UsbPreview;
using ztest::waitFor;

namespace
{
    // Starts and stops the preview as its page does.
    void start (UsbPreview& p, const juce::String& device = {})
    {
        // The old thread is stopped before the device changes, so one run never sees two devices.
        // running is set again before startThread(), so the new thread finds it set from the
        // start.
        p.running = false;
        p.stopThread (3000);
        {
            const juce::ScopedLock sl (p.lock);
            p.device = device;
        }
        p.running = true;
        p.startThread();
    }

    void stop (UsbPreview& p)
    {
        p.running = false;
        p.stopThread (3000);
    }

    juce::String statusOf (UsbPreview& p)
    {
        // The returned copy is made before the lock is released, so the caller holds a string of
        // its own.
        const juce::ScopedLock sl (p.lock);
        return p.status;
    }

    int framesOf (UsbPreview& p)
    {
        const juce::ScopedLock sl (p.lock);
        return p.frames;
    }

    juce::Image latestOf (UsbPreview& p)
    {
        const juce::ScopedLock sl (p.lock);
        return p.latest;
    }

    bool ended (UsbPreview& p) { return waitFor ([&] { return ! p.isThreadRunning(); }, 5000); }

    // Declare it after the devices and before the preview: destruction then runs in reverse, and
    // the provider stays installed until the preview is gone.
    struct ProviderScope
    {
        explicit ProviderScope (capture::Provider& p) { capture::setProvider (&p); }
        ~ProviderScope() { capture::setProvider (nullptr); }
    };
}

// FFmpeg's generated pictures as the switcher's USB output.
TEST (UsbPreviewTest, ShowsTheSwitchersPictureHalvedAndStopsOnRequest)
{
    capture::TestDevices lavfi { {
        { "HD Webcam", capture::Kind::video, "color=c=blue:size=320x240:rate=25,realtime" },
        { "Blackmagic Web Presenter", capture::Kind::video, "color=c=red:size=1920x1080:rate=30,realtime" },
    } };
    ProviderScope scope (lavfi);

    UsbPreview preview;
    EXPECT_EQ (statusOf (preview), "Uit");
    std::atomic<int> called { 0 };
    juce::Image handed;
    preview.onFrame = [&] (const juce::Image& im) {
        // Only the first call writes handed, and the test reads it after stop() has ended the
        // thread, so the image needs no lock. The counter is read while the preview still runs and
        // is therefore atomic.
        if (called++ == 0)
            handed = im;
    };

    start (preview); // automatic: the switcher comes before the webcam
    ASSERT_TRUE (waitFor ([&] { return framesOf (preview) >= 3; }, 10000)) << statusOf (preview);
    EXPECT_EQ (statusOf (preview), "Live: Blackmagic Web Presenter  1920x1080");
    const auto im = latestOf (preview);
    EXPECT_EQ (im.getFormat(), juce::Image::RGB);
    EXPECT_EQ (im.getWidth(), 960);
    EXPECT_EQ (im.getHeight(), 540);
    const auto c = im.getPixelAt (480, 270);
    EXPECT_GT (c.getRed(), 230);
    EXPECT_LT (c.getGreen(), 25);
    EXPECT_LT (c.getBlue(), 25);
    EXPECT_GE (called.load(), 3);

    stop (preview);
    EXPECT_FALSE (preview.isThreadRunning());
    EXPECT_FALSE (preview.running.load());
    // A requested stop leaves the status and the last picture as they were, unlike a source that
    // ends by itself.
    EXPECT_EQ (statusOf (preview), "Live: Blackmagic Web Presenter  1920x1080");
    const int kept = framesOf (preview);
    EXPECT_TRUE (latestOf (preview).isValid());
    ASSERT_TRUE (handed.isValid());
    EXPECT_EQ (handed.getWidth(), 960);

    // A chosen device by its name, not halved at 320 px; the count goes on.
    start (preview, "HD Webcam");
    // More than kept + 1 means at least two new frames since the restart.
    ASSERT_TRUE (waitFor ([&] { return framesOf (preview) > kept + 1; }, 10000)) << statusOf (preview);
    EXPECT_EQ (statusOf (preview), "Live: HD Webcam  320x240");
    EXPECT_EQ (latestOf (preview).getWidth(), 320);
    EXPECT_GT (latestOf (preview).getPixelAt (10, 10).getBlue(), 230);
    stop (preview);
}

TEST (UsbPreviewTest, APulledCableEndsThePreviewAndKeepsTheLastPicture)
{
    // Half a second at 30 pictures a second gives about 15 pictures; then the source ends, as it
    // does when the cable is pulled.
    capture::TestDevices lavfi { { { "ATEM Mini", capture::Kind::video, "color=c=green:size=640x360:rate=30:duration=0.5,realtime" } } };
    ProviderScope scope (lavfi);
    UsbPreview preview;
    start (preview);
    ASSERT_TRUE (ended (preview));
    EXPECT_EQ (statusOf (preview), "Beeld gestopt (USB losgekoppeld?)");
    EXPECT_FALSE (preview.running.load());
    EXPECT_GT (framesOf (preview), 0);
    EXPECT_EQ (latestOf (preview).getWidth(), 640);
}

TEST (UsbPreviewTest, FailuresSayWhatWentWrongAndTurnThePreviewOff)
{
    struct Case
    {
        const char* what;
        std::function<void (ztest::ScriptDevices&)> setUp;
        juce::String device;
        juce::String status;
    };
    // A named device that is gone must not fall back to the webcam that is present. The 2000 x 1
    // picture is over the width limit and would halve to 1000 x 0, so it is refused.
    const Case cases[] = {
        { "no device layer", [] (auto& d) { d.isAvailable = false; }, {}, "Media Foundation niet beschikbaar" },
        { "no devices", [] (auto& d) { d.videoNames.clear(); }, {}, "Geen ATEM / webcam gevonden (sluit de ATEM aan via USB)" },
        { "named device gone", [] (auto& d) { d.videoNames = { "HD Webcam" }; }, "Camera 2", "Geen ATEM / webcam gevonden (sluit de ATEM aan via USB)" },
        { "device in use", [] (auto& d) { d.openVideo = false; }, {}, "Kan Blackmagic Design niet openen (in gebruik?)" },
        { "halves to no rows", [] (auto& d) { d.video = { capture::Kind::video, 2000, 1, 30, 1, 0, 0 }; }, {}, "Dit beeldformaat wordt niet ondersteund" },
    };
    for (const auto& c : cases)
    {
        ztest::ScriptDevices devices;
        c.setUp (devices);
        ProviderScope scope (devices);
        UsbPreview preview;
        start (preview, c.device);
        ASSERT_TRUE (ended (preview)) << c.what;
        EXPECT_EQ (statusOf (preview), c.status) << c.what;
        EXPECT_FALSE (preview.running.load()) << c.what;
        EXPECT_EQ (framesOf (preview), 0) << c.what;
    }
}

// Samples whose picture cannot be read are dropped without a word; the preview stays live.
TEST (UsbPreviewTest, UnreadableFramesAreDroppedQuietly)
{
    ztest::ScriptDevices devices;
    devices.script = { { 0, 0 }, { 0, 333333 }, { 0, 666666 } }; // samples without pictures
    ProviderScope scope (devices);
    UsbPreview preview;
    start (preview);
    ASSERT_TRUE (waitFor ([&] { return statusOf (preview).startsWith ("Live: "); }, 5000));
    // The status turns live without any picture having been read, so a count of 0 at that moment
    // would prove little. The pause gives the thread time to work through the samples.
    juce::Thread::sleep (100);
    EXPECT_EQ (framesOf (preview), 0);
    EXPECT_TRUE (preview.isThreadRunning());
    stop (preview);
    EXPECT_EQ (statusOf (preview), "Live: Blackmagic Design  1280x720");
    EXPECT_FALSE (latestOf (preview).isValid());
}
