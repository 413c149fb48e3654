#pragma once

#include "live/core/PcCapture.h"
#include "live/core/Restreamer.h"
#include "live/ui/SvxAudioMeter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The module's services beside the switcher client. The relay and the recorder are the same code
// as the instrument's copies; the others are small services with the members the shell uses
// (stop sequences, flags, callbacks), each replaced by its full version without rewiring.
namespace svx::zavo
{
    using PcCapture = ::zavo::PcCapture;

    // Records, in order, the shutdown steps of the services (tests read it to check the order).
    juce::StringArray& shutdownLog();
    void noteShutdown (const juce::String& step);

    // DaVinci Resolve's keystroke link: which camera is current, and the key sent for each camera.
    class ResolveLink
    {
    public:
        ResolveLink();
        ~ResolveLink();

        juce::String cameraKey (int cam) const;   // the key configured for camera 1..9
        void sendKey (const juce::String& key);   // one keystroke to Resolve

        bool mirror = false;                      // follow the switcher's program
        std::atomic<int> currentCam { 0 };
        juce::StringArray keys { "1", "2", "3", "4", "5", "6", "7", "8", "9" };
        std::function<void (const juce::String&)> onSendKey;   // where keystrokes go (tests listen)
    };

    class UsbPreview : public juce::Thread
    {
    public:
        UsbPreview();
        ~UsbPreview() override;
        void stop (int timeoutMs = 3000);

        std::atomic<bool> running { false };

    private:
        void run() override;
    };

    class ScreenServer
    {
    public:
        ~ScreenServer();
        void stop();
    };

    class ScreenClient
    {
    public:
        ~ScreenClient();
        void stop();
    };

    class NetCams
    {
    public:
        ~NetCams();
        void stopAll();
    };

    class MidiControl
    {
    public:
        ~MidiControl();
        void closeAll();

        std::atomic<float> clockBpm { 0.0f };   // tempo measured from the MIDI clock
        std::function<void (int action, float value)> onAction;
        std::function<void()> onClock;
        std::function<void()> onStart;
    };
}
