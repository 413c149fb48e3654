#include "app/ui/PageBase.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"

namespace zdaw
{
    PageBase::PageBase (juce::Component& p) : page (p) {}

    void PageBase::setSource (Source s)
    {
        source = std::move (s);
        page.setOpaque (source != nullptr);
        picture = juce::Image();
        page.repaint();
    }

    void PageBase::paint (juce::Graphics& g, juce::Colour fill)
    {
        const auto bounds = page.getLocalBounds();
        if (source == nullptr || bounds.isEmpty())
        {
            g.setColour (fill);
            g.fillRect (bounds);
            return;
        }
        const auto under = source();
        PictureKey key;
        key (under.key);
        key (under.at);
        key (under.picture.getBounds());
        key (fill.getARGB());
        key (look().pal.bg.getARGB());
        if (! picture.isValid() || picture.getBounds() != bounds || key.h != shows)
        {
            picture = juce::Image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
            juce::Graphics pg (picture);
            // Where the page reaches past the window's picture (scrolled in a small window).
            pg.fillAll (look().pal.bg);
            if (under.picture.isValid())
                pg.drawImageAt (under.picture, -under.at.x, -under.at.y);
            pg.setColour (fill);
            pg.fillRect (bounds);
            shows = key.h;
            ++redraws;
        }
        drawPicture (g, picture, 0, 0);
        // What the page draws next finds the context as the fill left it (a picture drawn then
        // takes the fill's opacity).
        g.setColour (fill);
    }
}
