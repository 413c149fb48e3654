/*
 * Supplies the names, the file name, the flag and the log function that set two relays apart over
 * one shared base. Neither class adds state: each constructor passes the base a Variant built by a
 * static function, which needs no finished object.
 */
#include "live/core/Restreamer.h"

#include "live/core/SvxEventLog.h"

namespace zavo
{
    Restreamer::Restreamer (std::function<void (const juce::String&)> log) : zlive::RestreamRelay (variantFor (std::move (log)))
    {
    }

    zlive::RestreamRelay::Variant Restreamer::variantFor (std::function<void (const juce::String&)> log)
    {
        return { "ZavoVST restream", "ZavoVST", "ZavoVST Restream", "ZavoVST-Restream-ATEM.xml", false, std::move (log) };
    }
}

namespace svx::zavo
{
    Restreamer::Restreamer() : zlive::RestreamRelay (variant())
    {
    }

    Restreamer::Restreamer (Settings s) : zlive::RestreamRelay (variant(), std::move (s))
    {
    }

    zlive::RestreamRelay::Variant Restreamer::variant()
    {
        return { "Sorvantix restream", "Sorvantix", "Sorvantix Restream", "Sorvantix-Restream-ATEM.xml", true,
                 [] (const juce::String& text) { svx::zavo::logEvent (text); } };
    }
}
