#include "app/ui/PageBase.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"

#include <algorithm>

namespace zdaw
{
    PageBase::PageBase (juce::Component& p) : page (p) {}

    void PageBase::setSource (Source s)
    {
        source = std::move (s);
        page.setOpaque (source != nullptr);
        kept.clear();
        page.repaint();
    }

    bool PageBase::paint (juce::Graphics& g, juce::Colour fill, uint64_t layerKey, const Layer& layer)
    {
        const auto bounds = page.getLocalBounds();
        if (source == nullptr || bounds.isEmpty())
        {
            if (! fill.isTransparent())
            {
                g.setColour (fill);
                g.fillRect (bounds);
            }
            return false;
        }
        const auto under = source();
        PictureKey key;
        key (under.key);
        key (under.origin);
        key (under.picture.getBounds());
        key (fill.getARGB());
        key (look().pal.bg.getARGB());
        key (layer != nullptr);
        key (layerKey);
        key (bounds);
        key (zfit::recording());
        // The pictures of the last few keys are kept: the dock's editor takes another width on
        // a page without the compact mixer, and back.
        auto found = std::find_if (kept.begin(), kept.end(), [&key] (const Kept& k) { return k.key == key.h; });
        if (found != kept.end())
            std::rotate (kept.begin(), found, found + 1);
        else
        {
            kept.insert (kept.begin(), Kept {});
            if (kept.size() > keptPictures)
                kept.resize (keptPictures);
            auto& made = kept.front();
            made.key = key.h;
            made.picture = juce::Image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
            juce::Graphics pg (made.picture);
            // Where the page reaches past the window's picture (scrolled in a small window).
            pg.fillAll (look().pal.bg);
            if (under.picture.isValid())
                pg.drawImageAt (under.picture, -under.origin.x, -under.origin.y);
            if (! fill.isTransparent())
            {
                pg.setColour (fill);
                pg.fillRect (bounds);
            }
            if (layer != nullptr)
            {
                const zfit::KeptNotes::Keep keep (made.texts);
                layer (pg);
            }
            ++redraws;
        }
        drawPicture (g, kept.front().picture, 0, 0);
        // What the page draws next finds the context as the fill left it (a picture drawn then
        // takes the fill's opacity).
        if (! fill.isTransparent())
            g.setColour (fill);
        if (layer != nullptr)
            kept.front().texts.replay();
        return layer != nullptr;
    }
}
