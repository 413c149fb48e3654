#include "live/ui/SvxServices.h"

namespace svx::zavo
{
    juce::StringArray& shutdownLog()
    {
        static juce::StringArray log;
        return log;
    }

    void noteShutdown (const juce::String& step)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            shutdownLog().add (step);
    }

    ResolveLink::ResolveLink() = default;
    ResolveLink::~ResolveLink() { noteShutdown ("~ResolveLink"); }

    juce::String ResolveLink::cameraKey (int cam) const { return juce::isPositiveAndBelow (cam - 1, keys.size()) ? keys[cam - 1] : juce::String(); }

    void ResolveLink::sendKey (const juce::String& key)
    {
        if (key.isNotEmpty() && onSendKey)
            onSendKey (key);
    }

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

    ScreenServer::~ScreenServer() { noteShutdown ("~ScreenServer"); }
    void ScreenServer::stop() { noteShutdown ("ScreenServer::stop"); }
    ScreenClient::~ScreenClient() { noteShutdown ("~ScreenClient"); }
    void ScreenClient::stop() { noteShutdown ("ScreenClient::stop"); }
    NetCams::~NetCams()
    {
        stopAll();
        noteShutdown ("~NetCams");
    }
    void NetCams::stopAll() {}

    MidiControl::~MidiControl() { noteShutdown ("~MidiControl"); }
    void MidiControl::closeAll() { noteShutdown ("MidiControl::closeAll"); }
}
