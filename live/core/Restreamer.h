#pragma once

#include "live/core/RestreamRelay.h"

namespace zavo
{
    // The instrument's restream relay: Documents/ZavoVST, its own tools folder, the instrument's
    // event log (given by the owner; nothing is logged without one).
    class Restreamer : public zlive::RestreamRelay
    {
    public:
        explicit Restreamer (std::function<void (const juce::String&)> log = {});
        static Variant variantFor (std::function<void (const juce::String&)> log);
    };
}

namespace svx::zavo
{
    // The live module's restream relay: Documents/Sorvantix, the module's event log, and the
    // instrument's FFmpeg copy when the module has none of its own.
    class Restreamer : public zlive::RestreamRelay
    {
    public:
        Restreamer();
        explicit Restreamer (Settings settings);
        static Variant variant();
    };
}
