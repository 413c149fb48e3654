/*
 * Draws one strip per track and reports clicks on them. Painting and hit testing both use
 * stripWidth(), so they agree in either width. A click does not change the selection here: it goes
 * to onSelect, and the border follows engine.liveTrack at the next paint.
 */
#include "app/standins/MixerView.h"

#include "app/ui/Draw.h"
#include "app/ui/Look.h"

namespace zdaw
{
    MixerView::MixerView (DawEngine& e) : engine (e) {}
    MixerView::~MixerView() = default;

    void MixerView::mouseDown (const juce::MouseEvent& e)
    {
        // At 62 pixels a strip, x = 130 gives strip 2; a click to the right of the last strip is
        // ignored.
        const int i = e.x / stripWidth();
        if (i >= 0 && i < (int) engine.tracks.size() && onSelect)
            onSelect (i);
    }

    void MixerView::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        g.setColour (pal.bg.withAlpha (look().panelAlpha));
        g.fillRect (getLocalBounds());
        const float w = (float) stripWidth();
        const float h = (float) getHeight();
        for (size_t i = 0; i < engine.tracks.size(); ++i)
        {
            const auto& t = *engine.tracks[i];
            juce::Rectangle<float> r ((float) i * w + 2.0f, 2.0f, w - 4.0f, h - 4.0f);
            fillRack (g, r);
            if ((int) i == engine.liveTrack.load())
            {
                g.setColour (pal.lime);
                g.drawRoundedRectangle (r, 3.0f, 1.5f);
            }
            g.setColour (trackColour (t.colour));
            g.fillRect (r.withHeight (4.0f));
            g.setColour (pal.text);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.drawFittedText (t.name, r.withHeight (30.0f).withTrimmedTop (6.0f).toNearestInt(), juce::Justification::centred, 2);
            // A 62 pixel strip is 58 wide inside its margins; taking 18.6 off either side leaves a
            // bar of 20.8.
            const auto meter = r.reduced (w * 0.3f, 40.0f).withTrimmedBottom (10.0f);
            // The bar shows the volume setting, with 1.2 as full height: 0.6 gives half, and
            // anything above 1.2 stays at full.
            drawSegments (g, meter, juce::jlimit (0.0f, 1.0f, t.vol.load() / 1.2f), 16, true);
        }
    }
}
