#include "live/ui/SvxVideoView.h"

#include "live/ui/SvxLook.h"

#include <cmath>

namespace svx
{
    namespace
    {
        constexpr int inset = 6;

        juce::Rectangle<int> innerOf (juce::Rectangle<int> area) { return area.reduced (3); }

        // The picture drawn whole into r, centred, its proportions kept.
        void drawFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> r)
        {
            if (r.isEmpty())
                return;
            g.setOpacity (1.0f);
            g.drawImage (image, r.toFloat(), juce::RectanglePlacement::centred);
        }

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
        return juce::jlimit (0, zavo::NetCams::numTiles, juce::jmax (0, cams.cols) * juce::jmax (0, cams.rows));
    }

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
            const int large = juce::jmin (half * 9 / 16, 2 * H / (n + 2), H);
            list.push_back ({ { 1, 0 }, { X, Y, half, large }, 0 });
            list.push_back ({ { 2, 0 }, { X + half, Y, W - half, large }, 1 });
            const int quarter = W / 4;
            const int rowHeight = juce::jmin (quarter * 9 / 16, (H - large) / n);
            int y = Y + large;
            for (int r = 0; r < n; ++r)
            {
                const int h = juce::jmax (0, juce::jmin (rowHeight, Y + H - y));
                for (int c = 0; c < 4; ++c)
                    list.push_back ({ { 3, 4 * r + c + 1 }, { X + c * quarter, y, quarter, h }, 4 * r + c + 2 });
                y += h;
            }
        }
        else if (layout == 3)
        {
            const auto& cams = ctx.netCams;
            const juce::Rectangle<int> inner (X, Y, W, H);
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

    void VideoView::paint (juce::Graphics& g)
    {
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

        if (picture.isValid() || layout == 3)
        {
            if (layout == 2)
            {
                drawFitted (g, picture, getLocalBounds().reduced (inset));
            }
            else
            {
                for (const auto& t : tiles())
                    drawTile (g, t);
            }
            return;
        }
        g.setColour (zui::col::dim);
        g.setFont (juce::Font (18.0f));
        zfit::drawFittedText (g, noPictureText, getLocalBounds().reduced (30), juce::Justification::centred,
                              4);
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
            return ctx.netCams.isConfigured (index) ? cam.getStatus() : juce::String (noUrlText);
        }
        if (kind < 1 || kind > 3)
            return {};
        if (! picture.isValid())
            return noSwitcherPictureText;
        // The USB output carries one source rather than the multiview: only the tile that shows
        // that source has a picture.
        const int single = singleSource();
        if (single >= 0 && ! carries (tile, single))
            return "Zet de USB-uitgang op MULTIVIEW om dit vak te zien\n(nu: " + ctx.atem.getInputName (single) + ")";
        return {};
    }

    void VideoView::drawTile (juce::Graphics& g, const Tile& tile)
    {
        const auto inner = innerOf (tile.area);
        const auto kind = tile.source.kind;
        if (kind < 1 || kind > 4)
        {
            g.setColour (zui::col::line.withAlpha (0.4f));
            g.drawRect (inner, 1);
            return;
        }

        juce::String message;
        if (kind == 4)
        {
            const int index = juce::jlimit (0, zavo::NetCams::numCams - 1, tile.source.index);
            const auto latest = ctx.netCams.cams[(size_t) index].getLatest();
            if (latest.isValid())
                drawFitted (g, latest, inner);
            else
                message = messageOf (tile);
        }
        else
        {
            message = messageOf (tile);
            if (message.isEmpty())
            {
                if (singleSource() >= 0)
                {
                    drawFitted (g, picture, inner);
                }
                else
                {
                    const auto part = multiviewPart (tile.source, picture.getWidth(), picture.getHeight());
                    g.setOpacity (1.0f);
                    if (! inner.isEmpty() && ! part.isEmpty())
                        g.drawImage (picture, inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(),
                                     part.getX(), part.getY(), part.getWidth(), part.getHeight());
                }
            }
        }

        if (message.isNotEmpty())
        {
            g.setColour (zui::col::dim);
            g.setFont (juce::Font (14.0f));
            zfit::drawFittedText (g, message, inner.reduced (10), juce::Justification::centred, 3);
        }

        // Tally: red on program, green on preview, else a thin line.
        const bool onProgram = kind == 2 || (kind == 3 && tile.source.index == ctx.atem.program.load());
        const bool onPreview = ! onProgram && (kind == 1 || (kind == 3 && tile.source.index == ctx.atem.preview.load()));
        const int thickness = onProgram || onPreview ? 3 : 1;
        g.setColour (onProgram ? zui::col::red : onPreview ? zui::col::green : zui::col::line);
        g.drawRect (inner.expanded (thickness), thickness);

        const auto text = labelOf (tile);
        const auto font = labelFont();
        const int b = juce::jmin (inner.getHeight(), 24);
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
                case 1:
                    ctx.atem.cut();
                    break;
                default:
                    break;
            }
            return;
        }
    }
}
