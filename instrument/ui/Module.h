#pragma once

#include "instrument/ui/Theme.h"

#include <vector>

namespace zui
{
    // A titled panel with a weighted grid in which the pages place their controls: a 30-pixel
    // title band, a 14-pixel bottom margin, 8 pixels at the sides, each cell inset by 3 x 2.
    // The placed components stay owned by the caller.
    class Module : public juce::Component
    {
    public:
        struct Item
        {
            juce::Component* component = nullptr;
            int column = 0, row = 0, columnSpan = 1, rowSpan = 1;
        };

        // Empty columnWeights become columns weights of 1.
        Module (const juce::String& title, juce::Colour colour, int columns, std::vector<float> rowWeights,
                std::vector<float> columnWeights = {});
        ~Module() override;

        // Places a component at a cell; spans that run past the grid end at its last line.
        void add (juce::Component& component, int column, int row, int columnSpan = 1, int rowSpan = 1);

        // The bounds every placed item gets in a module of the given bounds.
        static juce::Rectangle<int> cellBounds (juce::Rectangle<int> bounds,
                                                const std::vector<float>& rowWeights,
                                                const std::vector<float>& columnWeights, const Item& item);

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Colour colour;
        juce::String title;
        int columns;
        std::vector<float> rowWeights, columnWeights;
        std::vector<Item> placements;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Module)
    };
} // namespace zui
