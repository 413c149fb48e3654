/*
 * Runs a capture thread that opens one video device, then loops reading samples, converting them
 * and publishing each picture. The device name goes in and status, latest and frames come out
 * under lock, while running and the thread's exit flag end the loop from outside. Failures before
 * the loop leave through fail, which sets a status and clears running.
 */
#include "live/core/SvxUsbPreview.h"

#include "live/core/SvxShutdownLog.h"
#include "live/core/SvxUsbFrames.h"
#include "platform/Capture.h"
#include "platform/Threads.h"

namespace svx::zavo
{
    UsbPreview::UsbPreview() : juce::Thread (zplat::threadName ("Sorvantix USB preview")) {}

    UsbPreview::~UsbPreview()
    {
        // The thread has to end before the members go, because run and the callback given to open
        // use them.
        running = false;
        stopThread (3000);
        noteShutdown ("~UsbPreview");
    }

    void UsbPreview::setStatus (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        status = text;
    }

    void UsbPreview::run()
    {
        namespace cap = zplat::capture;
        const auto fail = [this] (const juce::String& text) {
            setStatus (text);
            running = false;
        };

        auto& devices = cap::provider();
        if (! devices.available())
            return fail ("Media Foundation niet beschikbaar");

        juce::String wanted;
        {
            // Copied once, so a name changed later takes effect only when the thread is started
            // again.
            const juce::ScopedLock sl (lock);
            wanted = device;
        }
        const auto list = devices.devices (cap::Kind::video);
        const int index = cap::find (cap::namesOf (list), wanted);
        if (index < 0)
            return fail ("Geen ATEM / webcam gevonden (sluit de ATEM aan via USB)");
        const auto& chosen = list[(size_t) index];

        auto source = devices.open (cap::Kind::video, chosen, [this] { return running.load() && ! threadShouldExit(); });
        if (source == nullptr)
            return fail ("Kan " + chosen.name + " niet openen (in gebruik?)");
        if (source->numStreams() < 1 || source->stream (0).kind != cap::Kind::video)
            return fail ("Kan het beeld niet starten");

        // The device's own size; the default when it names none.
        const auto info = source->stream (0);
        // Both sides must be known or both fall back: 1280 x 0 becomes 1920 x 1080, not a mix.
        const int w = info.width > 0 && info.height > 0 ? info.width : defaultWidth;
        const int h = info.width > 0 && info.height > 0 ? info.height : defaultHeight;
        // A size that halves to nothing cannot be shown: never publish an empty picture.
        if (UsbFrames::outputSize (w, h).isEmpty())
            return fail ("Dit beeldformaat wordt niet ondersteund");

        setStatus ("Live: " + chosen.name + "  " + juce::String (w) + "x" + juce::String (h));

        cap::PictureReader reader;
        std::vector<std::uint8_t> bytes;
        int stride = w * 4;
        while (running && ! threadShouldExit())
        {
            cap::Sample sample;
            const auto result = source->read (sample);
            // No sample is not an end: going round again rechecks the stop flags.
            if (result == cap::Read::noSample)
                continue;
            if (result != cap::Read::sample)
            {
                // A stop by the owner ends the read too: that keeps the "Live: " text.
                if (running && ! threadShouldExit())
                    setStatus ("Beeld gestopt (USB losgekoppeld?)");
                break;
            }
            if (sample.stream != 0 || ! reader.picture (sample, w, h, bytes, stride))
                continue; // a frame that cannot be read is dropped
            auto picture = UsbFrames::convert (bytes.data(), bytes.size(), w, h, stride);
            if (! picture.isValid())
                continue;
            {
                // Held only for the handover; juce::Image shares its pixels by reference, so the
                // assignment copies no picture data.
                const juce::ScopedLock sl (lock);
                latest = picture;
                ++frames;
            }
            // Called after the lock is released: a slow handler delays the next read but not those
            // who copy latest.
            if (onFrame != nullptr)
                onFrame (picture);
        }
        // Also reached when the device ends by itself, so the owner can see that the preview
        // stopped.
        running = false;
    }
}
