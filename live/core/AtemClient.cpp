#include "live/core/AtemClient.h"

namespace zatem
{
    AtemClient::AtemClient() : juce::Thread ("ZavoVST ATEM")
    {
    }

    AtemClient::~AtemClient()
    {
        signalThreadShouldExit();
        {
            const juce::ScopedLock sl (lock);
            if (socket != nullptr)
                socket->shutdown();
        }
        notify();
        stopThread (stopTimeoutMs);
    }

    double AtemClient::currentBeat() const
    {
        return beatSource != nullptr ? beatSource() : 0.0;
    }

    bool AtemClient::hasSocket() const
    {
        const juce::ScopedLock sl (lock);
        return socket != nullptr;
    }

    void AtemClient::run()
    {
        // Idle until the connection work arrives: wake regularly so that an exit request is seen at once.
        while (! threadShouldExit())
            wait (100);
    }
}
