#pragma once

#include "live/core/PcCapture.h"
#include "live/core/Restreamer.h"
#include "live/core/SvxNetCams.h"
#include "live/core/SvxScreenShare.h"
#include "live/core/SvxShutdownLog.h"
#include "live/core/SvxUsbPreview.h"
#include "live/ui/SvxAudioMeter.h"
#include "live/ui/SvxResolveLink.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>


// The module's services beside the switcher client, gathered for the service container.
