#include "live/core/PcCapture.h"

namespace zavo
{
    PcCapture::PcCapture() : juce::Thread ("ZavoVST PC REC")
    {
    }

    PcCapture::~PcCapture()
    {
        stop();
    }

    void PcCapture::stop()
    {
        running = false;
        signalThreadShouldExit();
        notify();
        stopThread (stopTimeoutMs);
        setStatus ("Idle");
    }

    juce::String PcCapture::getStatus() const
    {
        const juce::ScopedLock sl (lock);
        return status;
    }

    void PcCapture::setStatus (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        status = text;
    }

    void PcCapture::run()
    {
        while (running && ! threadShouldExit())
            wait (50);
    }
}
