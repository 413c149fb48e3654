/*
 * Draws a themed panel with a title and an optional detail line, and looks up the selected track's
 * name for callers that show it as the detail.
 */
#include "app/standins/StandIn.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "engine/DawEngine.h"

namespace zdaw::standin
{
    void paintPage (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                    const juce::String& detail)
    {
        const auto& pal = look().pal;
        const auto r = area.toFloat().reduced (4.0f);
        g.setColour (pal.panel2.withAlpha (look().panelAlpha));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (lineColour());
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
        g.setColour (pal.text);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        // The title's box ends 12 px below the panel's middle and the detail starts 16 px below
        // it, leaving 4 px between them at any height large enough for both.
        g.drawText (TR (title), r.withTrimmedBottom (r.getHeight() * 0.5f - 12.0f).toNearestInt(),
                    juce::Justification::centredBottom);
        if (detail.isNotEmpty())
        {
            g.setColour (pal.dim);
            g.setFont (13.0f);
            g.drawFittedText (TR (detail), r.withTrimmedTop (r.getHeight() * 0.5f + 16.0f).toNearestInt(),
                              juce::Justification::centredTop, 3);
        }
    }

    juce::String selectedTrackName (const DawEngine& engine)
    {
        // Loaded once, so the index that passes the range check is the one used.
        const int i = engine.liveTrack.load();
        if (i >= 0 && i < (int) engine.tracks.size())
            return engine.tracks[(size_t) i]->name;
        return {};
    }
}
