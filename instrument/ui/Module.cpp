#include "instrument/ui/Module.h"
#include "instrument/ui/Controls.h"
#include "platform/TextFit.h"

#include <cmath>
#include <numeric>

namespace zui
{
    namespace
    {
        // n + 1 lines from start over length, spaced by the weights.
        std::vector<float> gridLines (float start, float length, const std::vector<float>& weights)
        {
            std::vector<float> lines{start};
            const float sum = std::accumulate (weights.begin(), weights.end(), 0.0f);
            for (float w : weights)
                lines.push_back (lines.back() + (sum > 0.0f ? w * length / sum : 0.0f));
            return lines;
        }

        int roundEven (float v)
        {
            return (int)std::nearbyint (v);
        }

        void screw (juce::Graphics& g, float sx, float sy)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa9aeb6), sx - 3.0f, sy - 3.0f,
                                                     juce::Colour (0xff4a4e55), sx + 3.0f, sy + 3.0f, false));
            g.fillEllipse (sx - 3.5f, sy - 3.5f, 7.0f, 7.0f);
            g.setColour (juce::Colour (0xff2a2d32));
            g.drawLine (sx - 2.5f, sy + 1.0f, sx + 2.5f, sy - 1.0f, 1.2f);
        }
    } // namespace

    Module::Module (const juce::String& t, juce::Colour c, int numColumns, std::vector<float> rows,
                    std::vector<float> cols)
        : colour (c), title (t), columns (numColumns), rowWeights (std::move (rows)),
          columnWeights (std::move (cols))
    {
        if (columnWeights.empty())
            columnWeights.assign ((size_t)std::max (columns, 0), 1.0f);
    }

    Module::~Module() = default;

    void Module::add (juce::Component& component, int column, int row, int columnSpan, int rowSpan)
    {
        placements.push_back ({&component, column, row, columnSpan, rowSpan});
        addAndMakeVisible (component);
        // The kit's controls change only when they are used or the host moves them.
        if (component.getCachedComponentImage() == nullptr
            && (dynamic_cast<Knob*> (&component) != nullptr || dynamic_cast<Toggle*> (&component) != nullptr
                || dynamic_cast<Choice*> (&component) != nullptr || dynamic_cast<Segmented*> (&component) != nullptr
                || dynamic_cast<juce::Button*> (&component) != nullptr
                || dynamic_cast<juce::Slider*> (&component) != nullptr))
            KeptFace::keep (component);
    }

    juce::Rectangle<int> Module::cellBounds (juce::Rectangle<int> r, const std::vector<float>& rows,
                                             const std::vector<float>& cols, const Item& item)
    {
        const auto ys = gridLines ((float)r.getY() + 30.0f, (float)std::max (r.getHeight() - 44, 0), rows);
        const auto xs = gridLines ((float)r.getX() + 8.0f, (float)std::max (r.getWidth() - 16, 0), cols);
        const int numRows = (int)rows.size(), numCols = (int)cols.size();
        if (numRows == 0 || numCols == 0)
            return {};
        // A cell outside the grid is taken as its last cell rather than read past the lines.
        const int column = juce::jlimit (0, numCols - 1, item.column);
        const int row = juce::jlimit (0, numRows - 1, item.row);
        const int ce = juce::jlimit (column, numCols, column + item.columnSpan);
        const int re = juce::jlimit (row, numRows, row + item.rowSpan);
        const float x0 = xs[(size_t)column], y0 = ys[(size_t)row];
        return {roundEven (x0 + 3.0f), roundEven (y0 + 2.0f),
                roundEven (std::max (xs[(size_t)ce] - x0 - 6.0f, 0.0f)),
                roundEven (std::max (ys[(size_t)re] - y0 - 4.0f, 0.0f))};
    }

    void Module::resized()
    {
        for (const auto& item : placements)
            if (item.component != nullptr)
                item.component->setBounds (cellBounds (getLocalBounds(), rowWeights, columnWeights, item));
    }

    bool Module::PictureKey::operator== (const PictureKey& o) const
    {
        return fill == o.fill && colour == o.colour && backdrop == o.backdrop && corner == o.corner
               && width == o.width && height == o.height && theme == o.theme && alpha == o.alpha && title == o.title
               && colours == o.colours && recorded == o.recorded;
    }

    void Module::paint (juce::Graphics& g)
    {
        auto* source = findParentComponentOfClass<BackdropSource>();
        auto* owner = dynamic_cast<juce::Component*> (source);
        paintedFromPicture = paintsFromPicture (g);
        if (! paintedFromPicture)
        {
            drawPanel (g);
            return;
        }
        const auto backdrop = source->backdropPicture();
        PictureKey key;
        key.fill = source->backdropFill();
        key.colour = colour;
        key.backdrop = backdrop.getPixelData();
        key.corner = owner->getLocalPoint (this, juce::Point<int>());
        key.width = getWidth();
        key.height = getHeight();
        key.theme = theme;
        key.alpha = moduleAlpha();
        key.title = title;
        key.colours = {Colours::panel.getARGB(), Colours::panel2.getARGB(), Colours::text.getARGB(),
                       outlineCol().getARGB()};
        key.recorded = zfit::recording();
        if (! (key == shownKey) || ! picture.isValid())
        {
            picture = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
            juce::Graphics pg (picture);
            pg.fillAll (key.fill);
            if (backdrop.isValid())
                pg.drawImageAt (backdrop, -key.corner.x, -key.corner.y);
            const zfit::KeptNotes::Keep keep (pictureTexts);
            drawPanel (pg);
            shownKey = key;
            ++pictureRedraws;
        }
        g.drawImageAt (picture, 0, 0);
        pictureTexts.replay();
    }

    bool Module::paintsFromPicture (const juce::Graphics& g) const
    {
        return keptPictures && findParentComponentOfClass<BackdropSource>() != nullptr && getWidth() > 0
               && getHeight() > 0 && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    }

    //==============================================================================
    namespace
    {
        // One picture the size of the window the faces are painted in, shared by them all.
        struct Canvas : juce::DeletedAtShutdown
        {
            ~Canvas() override { clearSingletonInstance(); }

            static juce::Image& get() { return getInstance()->image; }

            juce::Image image;

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Canvas)
        };

        JUCE_IMPLEMENT_SINGLETON (Canvas)
    } // namespace

    KeptFace::KeptFace (juce::Component& c) : owner (c) {}

    void KeptFace::keep (juce::Component& component)
    {
        component.setCachedComponentImage (new KeptFace (component));
    }

    bool KeptFace::Key::operator== (const Key& o) const
    {
        return panel == o.panel && panelRedraws == o.panelRedraws && theme == o.theme && panelAlpha == o.panelAlpha && bounds == o.bounds
               && palette == o.palette && inWindow == o.inWindow && recorded == o.recorded;
    }

    bool KeptFace::invalidateAll()
    {
        stale = true;
        return true;
    }

    bool KeptFace::invalidate (const juce::Rectangle<int>&)
    {
        stale = true;
        return true;
    }

    void KeptFace::releaseResources()
    {
        // Called when the control or a panel or page holding it is hidden: the picture is kept
        // for when it shows again. A control hidden itself asks to be repainted when it shows,
        // and one under a hidden holder still marks its picture stale when it changes.
    }

    void KeptFace::paint (juce::Graphics& g)
    {
        auto* panel = dynamic_cast<Module*> (owner.getParentComponent());
        const auto& under = panel != nullptr ? panel->keptPicture() : juce::Image();
        paintedFromPicture = panel != nullptr && panel->paintedFromPicture && under.isValid()
                             && under.getBounds() == panel->getLocalBounds() && owner.getAlpha() >= 1.0f
                             && owner.getWidth() > 0 && owner.getHeight() > 0 && panel->paintsFromPicture (g);
        if (! paintedFromPicture)
        {
            owner.paintEntireComponent (g, false);
            return;
        }
        Key key;
        key.panel = panel;
        key.panelRedraws = panel->pictureRedraws;
        key.theme = theme;
        key.panelAlpha = panelAlpha;
        key.bounds = owner.getBoundsInParent();
        juce::uint32 palette = 2166136261u;
        for (const auto& c : {Colours::bg, Colours::panel, Colours::panel2, Colours::text, Colours::dimText, Colours::osc,
                              Colours::filter, Colours::env, Colours::mod, Colours::fx, Colours::seq, Colours::voice,
                              Colours::meter, Colours::live})
            palette = (palette ^ c.getARGB()) * 16777619u;
        key.palette = palette;
        key.recorded = zfit::recording();
        // Painted where the window's whole paint puts it, so its paths round to the same pixels.
        key.inWindow = owner.getTopLevelComponent()->getLocalPoint (&owner, juce::Point<int>());
        if (stale || ! (key == shownKey) || ! picture.isValid())
        {
            const auto w = owner.getWidth(), h = owner.getHeight();
            const auto at = key.inWindow;
            if (at.x < 0 || at.y < 0)
            {
                owner.paintEntireComponent (g, false);
                paintedFromPicture = false;
                return;
            }
            auto& canvas = Canvas::get();
            if (canvas.getWidth() < at.x + w || canvas.getHeight() < at.y + h)
                canvas = juce::Image (juce::Image::RGB, std::max (canvas.getWidth(), at.x + w),
                                      std::max (canvas.getHeight(), at.y + h), false);
            {
                juce::Graphics cg (canvas);
                cg.reduceClipRegion ({at.x, at.y, w, h});
                cg.drawImageAt (under, at.x - key.bounds.getX(), at.y - key.bounds.getY());
                cg.setOrigin (at);
                const zfit::KeptNotes::Keep keep (pictureTexts);
                owner.paintEntireComponent (cg, false);
            }
            if (picture.getWidth() != w || picture.getHeight() != h)
                picture = juce::Image (juce::Image::RGB, w, h, false);
            juce::Graphics pg (picture);
            pg.drawImageAt (canvas, -at.x, -at.y);
            shownKey = key;
            stale = false;
            ++redraws;
        }
        g.drawImageAt (picture, 0, 0);
        pictureTexts.replay();
    }

    void Module::drawPanel (juce::Graphics& g)
    {
        const auto local = getLocalBounds().toFloat();
        const juce::Rectangle<float> b (0.5f, 0.5f, std::max (local.getWidth() - 1.0f, 0.0f),
                                        std::max (local.getHeight() - 1.0f, 0.0f));
        const float a = moduleAlpha();
        const bool delta = theme == 2;

        g.setGradientFill (juce::ColourGradient (Colours::panel.brighter (0.06f).withAlpha (a), 0.0f, 0.0f,
                                                 Colours::panel2.withAlpha (a), 0.0f, b.getBottom(), false));
        g.fillRoundedRectangle (b, 6.0f);

        if (! delta)
        {
            g.setColour (juce::Colours::white.withAlpha (0.012f));
            for (float y = b.getY() + 3.0f; y < b.getBottom(); y += 3.0f)
                g.drawHorizontalLine ((int)y, b.getX() + 2.0f, b.getRight() - 2.0f);
        }

        g.setColour (delta ? juce::Colours::white.withAlpha (0.8f) : outlineCol());
        g.drawRoundedRectangle (b, 6.0f, delta ? 1.3f : 1.0f);

        g.setColour (colour);
        g.fillRoundedRectangle (b.getX() + 14.0f, b.getY() + 8.0f, 4.0f, 10.0f, 2.0f);

        g.setColour (Colours::text);
        g.setFont (uiFont (13.5f, true));
        zfit::drawText (
            g, title.toUpperCase(),
            juce::Rectangle<float> (b.getX() + 24.0f, b.getY(),
                                    std::max (std::max (b.getWidth() - 28.0f, 0.0f) - 10.0f, 0.0f), 26.0f),
            juce::Justification::centredLeft, true);

        g.setColour (delta ? juce::Colours::white.withAlpha (0.5f) : colour.withAlpha (0.55f));
        g.fillRect (b.getX() + 8.0f, b.getY() + 26.0f, std::max (b.getWidth() - 16.0f, 0.0f), 1.0f);

        if (! delta)
        {
            screw (g, b.getRight() - 9.0f, b.getY() + 13.0f);
            screw (g, b.getRight() - 9.0f, b.getBottom() - 9.0f);
            screw (g, b.getX() + 9.0f, b.getBottom() - 9.0f);
        }
    }
} // namespace zui
