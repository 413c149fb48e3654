#include "live/ui/SvxCtx.h"

#include <cmath>

namespace svx
{
    // The switcher may publish to the relay from the address it is reached at.
    Ctx::Ctx() { restreamer.setSwitcherAddressSource ([this] { return atem.getSettings().ip; }); }

    Ctx::Ctx (const zatem::AtemClient::Options& switcherOptions) : atem (switcherOptions)
    {
        restreamer.setSwitcherAddressSource ([this] { return atem.getSettings().ip; });
    }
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

        // Every tap starts the next beat at the tap.
        atem.ownBeat = std::floor (atem.ownBeat.load()) + 0.999;
        if (taps.size() < 3)
            return;

        auto s = atem.getSettings();
        const double interval = (taps.getLast() - taps.getFirst()) / (taps.size() - 1);
        s.bpm = (float) juce::jlimit (40.0, 250.0, 60000.0 / interval);
        atem.setSettings (s);
    }
}
