/*
 * Holds a page's titled panels and places them in weighted rows. addModule appends to modules, and
 * that order decides which cell a panel gets. rowCells does the geometry without touching a
 * component, and layoutRows applies its result.
 */
#include "instrument/ui/PageBase.h"

#include <cmath>

namespace zui
{
    PageBase::PageBase (ZavoVSTProcessor& p) : processor (p) {}

    PageBase::~PageBase() = default;

    Module& PageBase::addModule (const juce::String& title, juce::Colour colour, int columns,
                                 std::vector<float> rowWeights, std::vector<float> columnWeights)
    {
        modules.push_back (
            std::make_unique<Module> (title, colour, columns, std::move (rowWeights), std::move (columnWeights)));
        addAndMakeVisible (*modules.back());
        return *modules.back();
    }

    std::vector<juce::Rectangle<int>> PageBase::rowCells (juce::Rectangle<int> area, const std::vector<Row>& rows,
                                                          size_t n)
    {
        std::vector<juce::Rectangle<int>> cells;
        auto r = area;
        for (const auto& row : rows)
        {
            // A row of height 0 takes all that is left without using it up, so it belongs last; a
            // row after it would overlap.
            const auto rowRect = row.height > 0 ? r.removeFromTop (std::min (row.height, r.getHeight())) : r;
            r.removeFromTop (std::min (10, r.getHeight()));
            // A row without weights makes no cell but still uses its height, so it works as a
            // spacer.
            if (row.weights.empty())
                continue;
            float sum = 0.0f;
            for (auto w : row.weights)
                sum += w;
            const auto count = (int) row.weights.size();
            // At width 306, weights 1 and 2 leave 300 after one gap: 100 for the first cell, and
            // the last runs from 106 to the edge. The floor of 1 avoids dividing by zero.
            const double unit = (double) (area.getWidth() - 6 * (count - 1)) / (double) std::max (1.0f, sum);
            int x = area.getX();
            for (int k = 0; k < count; ++k)
            {
                if (cells.size() >= n)
                    return cells;
                const int width = k == count - 1 ? area.getRight() - x
                                                 : (int) std::lround ((double) row.weights[(size_t) k] * unit);
                cells.push_back ({x, rowRect.getY(), width, rowRect.getHeight()});
                x += width + 6;
            }
        }
        return cells;
    }

    void PageBase::layoutRows (juce::Rectangle<int> area, const std::vector<Row>& rows)
    {
        const auto cells = rowCells (area, rows, modules.size());
        for (size_t i = 0; i < cells.size(); ++i)
            modules[i]->setBounds (cells[i]);
    }
} // namespace zui
