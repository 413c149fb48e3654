#include "live/core/Restreamer.h"

namespace zavo
{
    Restreamer::Restreamer() : juce::Thread ("ZavoVST restream")
    {
    }

    Restreamer::~Restreamer()
    {
        stop();
    }

    void Restreamer::stop()
    {
        enabled = false;
        signalThreadShouldExit();
        notify();
        stopThread (stopTimeoutMs);
        live = false;
        const juce::ScopedLock sl (lock);
        status = "Off";
    }

    juce::String Restreamer::getStatus() const
    {
        const juce::ScopedLock sl (lock);
        return status;
    }

    void Restreamer::run()
    {
        while (enabled && ! threadShouldExit())
            wait (100);
    }
}
