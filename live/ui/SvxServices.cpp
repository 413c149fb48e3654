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
