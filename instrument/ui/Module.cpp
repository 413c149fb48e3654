#include "instrument/ui/Module.h"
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
               && colours == o.colours;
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
        if (! (key == shownKey) || ! picture.isValid())
        {
            picture = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
            juce::Graphics pg (picture);
            pg.fillAll (key.fill);
            if (backdrop.isValid())
                pg.drawImageAt (backdrop, -key.corner.x, -key.corner.y);
            drawPanel (pg);
            shownKey = key;
            ++pictureRedraws;
        }
        g.drawImageAt (picture, 0, 0);
    }

    bool Module::paintsFromPicture (const juce::Graphics& g) const
    {
        // While the text record is on, the title is drawn each time, so the record holds it.
        return findParentComponentOfClass<BackdropSource>() != nullptr && getWidth() > 0 && getHeight() > 0
               && ! zfit::recording() && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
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
