#pragma once

#include "live/core/SvxAtemClient.h"
#include "live/core/SvxMidi.h"
#include "live/ui/SvxServices.h"

namespace svx
{
    // The service container: every long-lived service of the module, built in member order
    // (the switcher client first, so later services find its settings and data folder) and
    // destroyed in reverse. One instance per open module; pages receive it by reference.
    class Ctx
    {
    public:
        Ctx();
        explicit Ctx (const zatem::AtemClient::Options& switcherOptions);
        ~Ctx();

        // One tap of the tap tempo (time in high-resolution milliseconds, the last 8 kept): moves
        // the own clock to just before the next beat and, from the third tap on, sets and saves
        // the tempo from the mean tap interval.
        void tap();
        void tap (double nowMs);

        zatem::AtemClient atem;
        zavo::Restreamer restreamer;
        zavo::PcCapture pcCapture;
        zavo::ResolveLink resolve;
        zavo::UsbPreview usbPreview;
        zavo::ScreenServer screenServer;
        zavo::ScreenClient screenClient;
        zavo::NetCams netCams;
        zavo::AudioMeter meter;
        zavo::MidiControl midi;
        std::function<void()> openMiniPanel;
        juce::Array<double> taps;

        static constexpr int maxTaps = 8;

    private:
        JUCE_DECLARE_NON_COPYABLE (Ctx)
    };
}
