#pragma once

#include "live/ui/SvxCtx.h"
#include "live/ui/SvxPictureScale.h"

#include <array>
#include <vector>

namespace svx
{
    // The SCHERMEN page's picture area: the switcher's multiview (from this PC's USB preview or
    // from another PC) cut into tiles for preview, program and the inputs, mixed with network
    // camera pictures in the own layout. Each tile has a label and a tally-coloured border; a
    // click on an input puts it on preview, a double click on program, a click on the preview
    // tile cuts, and a double click on a camera shows it alone until the next click.
    class VideoView : public juce::Component
    {
    public:
        explicit VideoView (Ctx& c);
        ~VideoView() override;

        struct Tile
        {
            zavo::TileSource source;
            juce::Rectangle<int> area;   // in view coordinates
            int slot = 0;                // tile number
        };

        // The tiles of the current layout at the current size.
        std::vector<Tile> tiles() const;

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void drawTile (juce::Graphics& g, const Tile& tile);

        // The page's refresh: repaints the tiles whose picture, tally, label or message changed
        // since the last call, the whole view when the layout, the size or the zoom did.
        void update();

        // Where the next paint covers every pixel with an opaque picture (the view's
        // coordinates; tiles outside `within` left out), so that what lies below need not be
        // painted there.
        juce::RectangleList<int> opaqueArea (juce::Rectangle<int> within);

        // The tile's picture as kept for painting (scaled once per arriving picture, tile and
        // layout), or nothing when the tile shows a message or is empty.
        const zui::ScaledPicture* pictureOf (const Tile& tile);

        // The number of tiles of the network cameras' layout: 6, 10, 5 and 5 for the templates,
        // columns times rows for the grid.
        static int tileCount (const zavo::NetCams& cams);

        // Where a switcher source lies in a multiview picture of w x h (empty for other kinds).
        static juce::Rectangle<int> multiviewPart (const zavo::TileSource& source, int w, int h);

        // The tile's label text (empty for an empty tile), and the message it shows in place of
        // a picture (empty when it shows one, or is empty).
        juce::String labelOf (const Tile& tile) const;
        juce::String messageOf (const Tile& tile) const;

        // The source on the switcher's USB output when that carries one source rather than the
        // multiview (connected, auxiliary output 1 reported and not on the multiview), else -1.
        int singleSource() const;
        // Whether the tile is the one showing this switcher source.
        static bool carries (const Tile& tile, int source);

        static const char* const noPictureText;
        static const char* const noSwitcherPictureText;
        static const char* const noUrlText;

        static constexpr int multiviewSource = 9001;
        static constexpr int programSource = 10010;
        static constexpr int previewSource = 10011;

        int layout = 0;        // 0 four inputs, 1 eight inputs, 2 the whole picture, 3 own layout
        juce::Image picture;   // the multiview as the page handed it over
        int zoom = -1;         // in layout 3 the tile shown alone, -1 for none
        Ctx& ctx;

        // How many tile pictures have been scaled (tests read it).
        int scaledCount = 0;

    private:
        // What a tile shows, to tell when it must be painted again.
        struct Shown
        {
            juce::Rectangle<int> area;
            juce::Image picture;   // held, so that a new picture cannot take its place in memory
            int tally = 0, single = -1;
            juce::String label, message;
            bool operator== (const Shown& o) const
            {
                return area == o.area && picture.getPixelData() == o.picture.getPixelData() && tally == o.tally && single == o.single && label == o.label
                    && message == o.message;
            }
        };
        Shown shownBy (const Tile& tile) const;
        const zui::ScaledPicture* wholePicture();
        void drawTile (juce::Graphics& g, const Tile& tile, const zui::ScaledPicture* scaledPicture);
        void fillBackdrop (juce::Graphics& g, const std::vector<const zui::ScaledPicture*>& pictures);
        juce::Image tilePicture (const Tile& tile) const;
        int tallyOf (const Tile& tile) const;

        static constexpr int wholeSlot = zavo::NetCams::numTiles;   // layout 2's one picture
        std::array<zui::ScaledPicture, zavo::NetCams::numTiles + 1> scaled;
        std::vector<Shown> lastShown;
        int lastLayout = -1, lastZoom = -2;
        bool lastHadPicture = false;
        juce::Rectangle<int> lastBounds;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoView)
    };
}
