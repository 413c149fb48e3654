/*
 * Paints the video area as one whole picture, a rebuilt multiview or a grid of tiles, and turns
 * clicks on tiles into switcher operations. tiles() makes the list of areas, sources and cache
 * slots that painting, comparing and clicking all work from. pictureOf() finds a tile's image and
 * scales it into its slot only when the slot doesn't already show it, and paint() empties the
 * slots it no longer uses. update() compares what the tiles would show with what they showed last
 * time and repaints just the difference.
 */
#include "live/ui/SvxVideoView.h"

#include "live/ui/SvxLook.h"

#include <cmath>

namespace svx
{
    namespace
    {
        constexpr int inset = 6;

        // The 3 px left round the picture hold the tally frame, which drawTile() draws outside
        // this rectangle so that it covers no picture.
        juce::Rectangle<int> innerOf (juce::Rectangle<int> area) { return area.reduced (3); }

        juce::Font labelFont() { return juce::Font (14.0f, juce::Font::bold); }
    }

    const char* const VideoView::noPictureText = "Nog geen beeld.\nStart het USB-beeld (zet de USB-uitgang van de ATEM op Multiview)\n"
                                                 "of verbind met je andere pc via de VPN.";
    const char* const VideoView::noSwitcherPictureText = "Geen ATEM-beeld (USB / VPN)";
    const char* const VideoView::noUrlText = "Nog geen URL ingesteld (INDELING)";

    VideoView::VideoView (Ctx& c) : ctx (c)
    {
        setOpaque (false);
    }

    VideoView::~VideoView() = default;

    int VideoView::tileCount (const zavo::NetCams& cams)
    {
        switch (cams.mode)
        {
            case 0: return 6;
            case 1: return 10;
            case 2:
            case 3: return 5;
            default: break;
        }
        // Other modes count columns times rows. A negative number counts as 0, so 4 by -1 gives no
        // tiles rather than a negative count.
        return juce::jlimit (0, zavo::NetCams::numTiles, juce::jmax (0, cams.cols) * juce::jmax (0, cams.rows));
    }

    // Kinds 1 and 2 are the left and right halves of the upper half; kind 3 is one of eight
    // windows below, four in a row. In a 1920 x 1080 picture, index 6 starts at (480, 810) and
    // measures 480 x 270. An index outside 1 to 8 is pulled to the nearest end, and other kinds
    // give an empty rectangle.
    juce::Rectangle<int> VideoView::multiviewPart (const zavo::TileSource& source, int w, int h)
    {
        double x = 0.0, y = 0.0, fw = 0.5, fh = 0.5;
        switch (source.kind)
        {
            case 1: break;
            case 2: x = 0.5; break;
            case 3:
            {
                const int m = juce::jlimit (1, 8, source.index);
                x = ((m - 1) % 4) * 0.25;
                y = m <= 4 ? 0.5 : 0.75;
                fw = fh = 0.25;
                break;
            }
            default: return {};
        }
        const auto nearest = [] (double v) { return (int) std::lround (v); };
        return { nearest (w * x), nearest (h * y), nearest (w * fw), nearest (h * fh) };
    }

    // The list is empty for layout 2, which callers handle apart through wholePicture(). Within
    // one list each tile has its own slot, or two tiles would overwrite each other's scaled
    // picture.
    std::vector<VideoView::Tile> VideoView::tiles() const
    {
        std::vector<Tile> list;
        const auto b = getLocalBounds();
        const int X = b.getX() + inset, Y = b.getY() + inset;
        const int W = juce::jmax (b.getWidth() - 2 * inset, 0), H = juce::jmax (b.getHeight() - 2 * inset, 0);

        if (layout == 0 || layout == 1)
        {
            const int n = layout == 0 ? 1 : 2;
            const int half = W / 2;
            // The height is the least of 16:9 at half the width, the share that leaves n rows of
            // half this height, and the full height. With W = 1200, H = 600 and two rows that is
            // min (337, 300, 600) = 300, which leaves two rows of 150.
            const int large = juce::jmin (half * 9 / 16, 2 * H / (n + 2), H);
            list.push_back ({ { 1, 0 }, { X, Y, half, large }, 0 });
            // Takes W - half rather than half, so an odd pixel isn't left uncovered at the right.
            list.push_back ({ { 2, 0 }, { X + half, Y, W - half, large }, 1 });
            const int quarter = W / 4;
            const int rowHeight = juce::jmin (quarter * 9 / 16, (H - large) / n);
            int y = Y + large;
            for (int r = 0; r < n; ++r)
            {
                const int h = juce::jmax (0, juce::jmin (rowHeight, Y + H - y));
                // Input numbers run from 1 to 4 in the first row and 5 to 8 in the second. Slots 0
                // and 1 belong to the large tiles, so these take 2 to 9.
                for (int c = 0; c < 4; ++c)
                    list.push_back ({ { 3, 4 * r + c + 1 }, { X + c * quarter, y, quarter, h }, 4 * r + c + 2 });
                y += h;
            }
        }
        else if (layout == 3)
        {
            const auto& cams = ctx.netCams;
            const juce::Rectangle<int> inner (X, Y, W, H);
            // A zoomed tile keeps the source and slot it has in the grid. When the mode changes to
            // one with fewer tiles than the zoomed number, the whole grid is shown instead.
            if (zoom >= 0 && zoom < tileCount (cams) && zoom < zavo::NetCams::numTiles)
            {
                list.push_back ({ cams.sources[(size_t) zoom], inner, zoom });
            }
            else
            {
                const auto rects = cams.tileRects (inner);
                for (int i = 0; i < juce::jmin (rects.size(), (int) zavo::NetCams::numTiles); ++i)
                    list.push_back ({ cams.sources[(size_t) i], rects[i], i });
            }
        }
        return list;
    }

    void VideoView::fillBackdrop (juce::Graphics& g, const std::vector<const zui::ScaledPicture*>& pictures)
    {
        // Not below opaque pictures: they replace every pixel they cover.
        g.saveState();
        // Only RGB pictures are left out, since the backdrop has to show through one with an alpha
        // channel.
        for (const auto* p : pictures)
            if (p != nullptr && p->scaled.isValid() && p->scaled.getFormat() == juce::Image::RGB)
                g.excludeClipRegion (p->covered);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
        // Lifts the exclusion again; the pictures drawn next would otherwise be clipped away.
        g.restoreState();
    }

    // Goes through the same slots as paint(), so a picture scaled here is ready when painting
    // starts. Only tiles that touch the given area are looked at, and without a picture the
    // switcher layouts cover nothing.
    juce::RectangleList<int> VideoView::opaqueArea (juce::Rectangle<int> within)
    {
        juce::RectangleList<int> area;
        const auto add = [&area] (const zui::ScaledPicture* p) {
            if (p != nullptr && p->scaled.isValid() && p->scaled.getFormat() == juce::Image::RGB)
                area.add (p->covered);
        };
        if (! picture.isValid() && layout != 3)
            return area;
        if (layout == 2)
        {
            add (wholePicture());
            return area;
        }
        for (const auto& t : tiles())
            if (t.area.intersects (within))
                add (pictureOf (t));
        return area;
    }

    // Callers reach this only with a valid picture. The old scaled image is handed over for reuse,
    // and the returned pointer stays good until the slot is next changed.
    const zui::ScaledPicture* VideoView::wholePicture()
    {
        const auto area = getLocalBounds().reduced (inset);
        auto& whole = scaled[(size_t) wholeSlot];
        if (! whole.shows (picture, picture.getBounds(), area, true))
        {
            whole = zui::ScaledPicture::fitted (picture, area, std::move (whole.scaled));
            ++scaledCount;
        }
        return &whole;
    }

    void VideoView::paint (juce::Graphics& g)
    {
        // Marks the slots in use; those still unmarked at the end are emptied. With no picture at
        // all, that is every slot.
        std::array<bool, std::tuple_size<decltype (scaled)>::value> used {};
        if (picture.isValid() || layout == 3)
        {
            if (layout == 2)
            {
                const auto* whole = wholePicture();
                used[(size_t) wholeSlot] = true;
                fillBackdrop (g, { whole });
                whole->draw (g);
            }
            else
            {
                const auto list = tiles();
                std::vector<const zui::ScaledPicture*> pictures;
                for (const auto& t : list)
                {
                    // A tile outside what is painted keeps its picture as it is.
                    used[(size_t) juce::jlimit (0, zavo::NetCams::numTiles - 1, t.slot)] = true;
                    // Tiles outside the clip add a null, so that both lists keep the same
                    // positions for the drawing loop.
                    pictures.push_back (g.clipRegionIntersects (t.area) ? pictureOf (t) : nullptr);
                }
                // The pictures have to be scaled before this, because the backdrop needs to know
                // which pixels they cover.
                fillBackdrop (g, pictures);
                for (size_t i = 0; i < list.size(); ++i)
                    if (g.clipRegionIntersects (list[i].area))
                        drawTile (g, list[i], pictures[i]);
            }
        }
        else
        {
            fillBackdrop (g, {});
            g.setColour (zui::col::dim);
            g.setFont (juce::Font (18.0f));
            zfit::drawFittedText (g, noPictureText, getLocalBounds().reduced (30), juce::Justification::centred, 4);
        }
        // Pictures no tile shows any more are let go.
        for (size_t i = 0; i < scaled.size(); ++i)
            if (! used[i])
                scaled[i] = {};
    }

    juce::Image VideoView::tilePicture (const Tile& tile) const
    {
        const auto kind = tile.source.kind;
        if (kind == 4)
            return ctx.netCams.cams[(size_t) juce::jlimit (0, zavo::NetCams::numCams - 1, tile.source.index)].getLatest();
        // messageOf() decides for the switcher's tiles: as long as it has something to say, the
        // tile gets no picture, so text and image don't contradict each other.
        if (kind >= 1 && kind <= 3 && messageOf (tile).isEmpty())
            return picture;
        return {};
    }

    const zui::ScaledPicture* VideoView::pictureOf (const Tile& tile)
    {
        const auto image = tilePicture (tile);
        if (! image.isValid())
            return nullptr;
        const auto inner = innerOf (tile.area);
        // A camera's image, or a USB output that carries a single source, fills the tile as a
        // whole; a multiview is cut to the window that belongs to this tile.
        const bool fit = tile.source.kind == 4 || singleSource() >= 0;
        const auto part = fit ? image.getBounds() : multiviewPart (tile.source, image.getWidth(), image.getHeight());
        auto& s = scaled[(size_t) juce::jlimit (0, zavo::NetCams::numTiles - 1, tile.slot)];
        // Scaling is the costly step, so it is skipped while the slot already shows this image,
        // part, area and way of fitting.
        if (! s.shows (image, part, inner, fit))
        {
            auto recycled = std::move (s.scaled);
            s = fit ? zui::ScaledPicture::fitted (image, inner, std::move (recycled))
                    : zui::ScaledPicture::ofPart (image, part, inner, std::move (recycled));
            ++scaledCount;
        }
        // An empty result becomes null, which makes drawTile() ask for a message instead.
        return s.isEmpty() ? nullptr : &s;
    }

    // Gives 2 for program, 1 for preview and 0 for neither. An input that is on both counts as
    // program, and cameras get 0.
    int VideoView::tallyOf (const Tile& tile) const
    {
        const auto kind = tile.source.kind;
        const bool onProgram = kind == 2 || (kind == 3 && tile.source.index == ctx.atem.program.load());
        const bool onPreview = ! onProgram && (kind == 1 || (kind == 3 && tile.source.index == ctx.atem.preview.load()));
        return onProgram ? 2 : onPreview ? 1 : 0;
    }

    // Gathers what a tile's look depends on, including the single source, which decides between
    // the whole picture and a part of it. Anything new that drawTile() shows belongs here too, or
    // update() won't notice it changing.
    VideoView::Shown VideoView::shownBy (const Tile& tile) const
    {
        return { tile.area, tilePicture (tile), tallyOf (tile), singleSource(), labelOf (tile), messageOf (tile) };
    }

    void VideoView::update()
    {
        const auto bounds = getLocalBounds();
        const bool hasPicture = picture.isValid();
        std::vector<Shown> now;
        if (layout == 2)
            now.push_back ({ bounds.reduced (inset), picture, 0, -1, {}, {} });
        else if (hasPicture || layout == 3)
            for (const auto& t : tiles())
                now.push_back (shownBy (t));

        // A change of layout, zoom, size or number of tiles moves the tiles themselves, so
        // everything is repainted. It also guarantees that both lists are equally long in the loop
        // below.
        if (layout != lastLayout || zoom != lastZoom || bounds != lastBounds || hasPicture != lastHadPicture
            || now.size() != lastShown.size())
        {
            repaint();
        }
        else
        {
            // Repaints the old and the new area together, so nothing of a tile's former place
            // stays behind.
            for (size_t i = 0; i < now.size(); ++i)
                if (! (now[i] == lastShown[i]))
                    repaint (now[i].area.getUnion (lastShown[i].area));
        }
        lastShown = std::move (now);
        lastLayout = layout;
        lastZoom = zoom;
        lastBounds = bounds;
        lastHadPicture = hasPicture;
    }

    juce::String VideoView::labelOf (const Tile& tile) const
    {
        switch (tile.source.kind)
        {
            case 1: return "PREVIEW  (klik = CUT)";
            case 2: return "PROGRAM";
            case 3: return ctx.atem.getInputName (tile.source.index);
            case 4: return ctx.netCams.label (juce::jlimit (0, zavo::NetCams::numCams - 1, tile.source.index));
            default: break;
        }
        return {};
    }

    int VideoView::singleSource() const
    {
        const auto& atem = ctx.atem;
        const int aux = atem.auxSource.load();
        // Gives -1 while disconnected, while the output's source isn't known yet, or when it is
        // the multiview. In all three cases the picture is then treated as a multiview.
        return atem.connected.load() && atem.auxKnown.load() && aux != multiviewSource ? aux : -1;
    }

    bool VideoView::carries (const Tile& tile, int source)
    {
        switch (tile.source.kind)
        {
            case 1: return source == previewSource;
            case 2: return source == programSource;
            case 3: return tile.source.index == source;
            default: break;
        }
        return false;
    }

    juce::String VideoView::messageOf (const Tile& tile) const
    {
        const auto kind = tile.source.kind;
        if (kind == 4)
        {
            const int index = juce::jlimit (0, zavo::NetCams::numCams - 1, tile.source.index);
            const auto& cam = ctx.netCams.cams[(size_t) index];
            if (cam.getLatest().isValid())
                return {};
            // A camera's own status is shown only once a URL is set; until then the text tells the
            // operator to enter one.
            return ctx.netCams.isConfigured (index) ? cam.getStatus() : juce::String (noUrlText);
        }
        if (kind < 1 || kind > 3)
            return {};
        if (! picture.isValid())
            return noSwitcherPictureText;
        // The USB output carries one source rather than the multiview: only the tile that shows
        // that source has a picture.
        const int single = singleSource();
        // The output's source id is compared, not what is on air: the PROGRAM tile needs the
        // program output itself on USB, and gets this text when the output carries an input that
        // happens to be on program.
        if (single >= 0 && ! carries (tile, single))
            return "Zet de USB-uitgang op MULTIVIEW om dit vak te zien\n(nu: " + ctx.atem.getInputName (single) + ")";
        return {};
    }

    void VideoView::drawTile (juce::Graphics& g, const Tile& tile) { drawTile (g, tile, pictureOf (tile)); }

    void VideoView::drawTile (juce::Graphics& g, const Tile& tile, const zui::ScaledPicture* scaledPicture)
    {
        const auto inner = innerOf (tile.area);
        const auto kind = tile.source.kind;
        // A tile with another kind of source is an empty place: just a faint frame, without
        // message, tally or label.
        if (kind < 1 || kind > 4)
        {
            g.setColour (zui::col::line.withAlpha (0.4f));
            g.drawRect (inner, 1);
            return;
        }

        juce::String message;
        if (scaledPicture != nullptr)
            scaledPicture->draw (g);
        else
            message = messageOf (tile);

        if (message.isNotEmpty())
        {
            g.setColour (zui::col::dim);
            g.setFont (juce::Font (14.0f));
            zfit::drawFittedText (g, message, inner.reduced (10), juce::Justification::centred, 3);
        }

        // Tally: red on program, green on preview, else a thin line.
        const int tally = tallyOf (tile);
        const bool onProgram = tally == 2, onPreview = tally == 1;
        const int thickness = onProgram || onPreview ? 3 : 1;
        g.setColour (onProgram ? zui::col::red : onPreview ? zui::col::green : zui::col::line);
        // drawRect() draws inward, so a frame of 3 fills exactly the ring between the picture and
        // the tile's edge, and a frame of 1 lies right against the picture.
        g.drawRect (inner.expanded (thickness), thickness);

        const auto text = labelOf (tile);
        const auto font = labelFont();
        const int b = juce::jmin (inner.getHeight(), 24);
        // The text sits 6 px inside the band at either side, hence the 12: a label 80 wide gets a
        // band of 92. In a tile 60 wide the band stops at 46, and the text is cut short.
        const int bandWidth = juce::jmax (0, juce::jmin (juce::roundToInt (font.getStringWidthFloat (text)) + 12, tile.area.getWidth() - 14));
        const juce::Rectangle<int> band (tile.area.getX() + 7, inner.getBottom() - b + 2, bandWidth, juce::jmax (0, b - 4));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (band);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        zfit::drawText (g, text,
                        juce::Rectangle<int> (tile.area.getX() + 13, band.getY(),
                                              juce::jmax (0, tile.area.getWidth() - 20), band.getHeight()),
                        juce::Justification::centredLeft, true);
    }

    void VideoView::mouseDown (const juce::MouseEvent& e)
    {
        if (layout == 2)
            return;
        // While a tile is zoomed, a click anywhere only goes back to the grid; it isn't passed on
        // to the tile below it.
        if (zoom >= 0)
        {
            zoom = -1;
            repaint();
            return;
        }
        const auto at = e.getPosition();
        for (const auto& t : tiles())
        {
            if (! t.area.contains (at))
                continue;
            // JUCE reports a double click as two presses with counts 1 and 2. On an input the
            // first press therefore sets preview before the second sets program; on a camera the
            // first does nothing.
            const bool doubleClick = e.getNumberOfClicks() >= 2;
            switch (t.source.kind)
            {
                case 4:
                    if (doubleClick)
                    {
                        zoom = t.slot;
                        repaint();
                    }
                    break;
                case 3:
                    if (doubleClick)
                        ctx.atem.setProgram (t.source.index);
                    else
                        ctx.atem.setPreview (t.source.index);
                    break;
                // The click count isn't read here, so every press on PREVIEW cuts.
                case 1:
                    ctx.atem.cut();
                    break;
                default:
                    break;
            }
            // Only the first tile that contains the point reacts, even when its source kind has no
            // action.
            return;
        }
    }
}
