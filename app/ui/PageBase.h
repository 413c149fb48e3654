#pragma once

#include "app/ui/Draw.h"
#include "platform/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zdaw
{
    // The see-through fill a page lays over the window's backdrop. Where the window hands the
    // page its backdrop, the page is opaque: the part of the backdrop under it with the fill over
    // it is kept as one picture, drawn again when the backdrop, the page's place in it, its size
    // or the fill change, so that the window paints nothing under the page and the page copies
    // one picture where it blended its fill over the backdrop pixel by pixel. Without one, the
    // fill goes over whatever was painted under the page.
    class PageBase
    {
    public:
        // The window's backdrop, the page's top left in it, and the key of what it shows.
        using Underlay = zdaw::Underlay;
        using Source = std::function<Underlay()>;

        explicit PageBase (juce::Component& page);

        // The backdrop's source (none: the page is see-through again).
        void setSource (Source source);
        bool opaque() const { return source != nullptr; }

        // Fills the page's area, as the first thing its paint draws. A transparent fill leaves
        // the context alone. A layer (with the key of what it shows) is what the page draws next
        // that does not move: kept in the picture too, its texts noted each time it shows.
        // Returns whether the layer was drawn, from the picture (else the page draws it itself).
        using Layer = std::function<void (juce::Graphics&)>;
        bool paint (juce::Graphics& g, juce::Colour fill, uint64_t layerKey = 0, const Layer& layer = {});

        // How often the kept picture was drawn anew.
        int redraws = 0;

    private:
        juce::Component& page;
        Source source;
        struct Kept
        {
            uint64_t key = 0;
            juce::Image picture;
            zfit::KeptNotes texts;
        };
        std::vector<Kept> kept; // the one shown first
        static constexpr size_t keptPictures = 3;

        JUCE_DECLARE_NON_COPYABLE (PageBase)
    };
}
