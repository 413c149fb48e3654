#pragma once

#include "live/core/PcCapture.h"
#include "live/core/Restreamer.h"
#include "live/core/SvxNetCams.h"
#include "live/core/SvxScreenShare.h"
#include "live/core/SvxShutdownLog.h"
#include "live/ui/SvxAudioMeter.h"
#include "live/ui/SvxResolveLink.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The module's services beside the switcher client. The relay and the recorder are the same code
// as the instrument's copies; the others are small services with the members the shell uses
// (stop sequences, flags, callbacks), each replaced by its full version without rewiring.
namespace svx::zavo
{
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

}
