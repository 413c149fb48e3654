/*
 * Runs a thread that idles in 20 ms waits until stop(), also called by the destructor, clears its
 * flag and ends it.
 */
#include "live/ui/SvxServices.h"

namespace svx::zavo
{
    UsbPreview::UsbPreview() : juce::Thread ("Sorvantix USB preview") {}
    UsbPreview::~UsbPreview()
    {
        stop();
        noteShutdown ("~UsbPreview");
    }

    void UsbPreview::stop (int timeoutMs)
    {
        running = false;
        stopThread (timeoutMs);
    }

    void UsbPreview::run()
    {
        while (running && ! threadShouldExit())
            wait (20);
    }

}
