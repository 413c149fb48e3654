#pragma once

#include "live/core/CaptureRecorder.h"

namespace zavo
{
    // The instrument's USB recorder: thread "ZavoVST PC REC", recordings in
    // Documents/ZavoVST/Recordings. It starts idle with the status "Idle".
    class PcCapture : public zlive::CaptureRecorder
    {
    public:
        explicit PcCapture (Backend b = {});
        static Variant variant();
        static juce::File recordingsFolder() { return recordingsFolderOf (variant().product); }
    };
}

namespace svx::zavo
{
    // The live module's USB recorder: thread "Sorvantix PC REC", recordings in
    // Documents/Sorvantix/Recordings.
    class PcCapture : public zlive::CaptureRecorder
    {
    public:
        explicit PcCapture (Backend b = {});
        static Variant variant();
        static juce::File recordingsFolder() { return recordingsFolderOf (variant().product); }
    };
}
