#include "live/ui/SvxCtx.h"

namespace svx
{
    Ctx::Ctx() = default;
    Ctx::Ctx (const zatem::AtemClient::Options& switcherOptions) : atem (switcherOptions) {}
    Ctx::~Ctx() = default;

    void Ctx::tap() { tap (juce::Time::getMillisecondCounterHiRes()); }

    void Ctx::tap (double nowMs)
    {
        // A pause of more than two seconds starts a new count.
        if (! taps.isEmpty() && nowMs - taps.getLast() > 2000.0)
            taps.clearQuick();
        taps.add (nowMs);
        while (taps.size() > maxTaps)
            taps.remove (0);
    }
}
