#pragma once

#include "instrument/ui/Module.h"
#include "instrument/ui/Tabs.h"
#include "instrument/ui/Controls.h"

#include <memory>
#include <utility>
#include <vector>

class ZavoVSTProcessor;

namespace zui
{
    // The base of the editor's pages 2 to 9: the processor the page binds to, ownership of every
    // component it makes and of its titled panels, a row layout for those panels and the refresh
    // hook the editor's timer calls on the visible page. Message thread only.
    class PageBase : public juce::Component
    {
    public:
        explicit PageBase (ZavoVSTProcessor& processor);
        ~PageBase() override;

        // Periodic refresh of what changes without a parameter change; called on the visible
        // page only. Does nothing here.
        virtual void tick() {}

        // Work a hidden page can do ahead of its first show while the editor is idle, one small
        // step a call: true when it did a step, false once nothing is left. Nothing here.
        virtual bool prepareAhead() { return false; }

        // Makes a T owned by the page (in items) and returns it; it is added to no parent.
        template <typename T, typename... Args>
        T& make (Args&&... args)
        {
            auto owned = std::make_unique<T> (std::forward<Args> (args)...);
            auto& ref = *owned;
            items.push_back (std::move (owned));
            return ref;
        }

        // Appends a titled panel to modules and shows it on the page.
        Module& addModule (const juce::String& title, juce::Colour colour, int columns, std::vector<float> rowWeights,
                           std::vector<float> columnWeights = {});

        struct Row
        {
            int height = 0; // 0 or less: the rest of the area
            std::vector<float> weights;
        };

        // Places modules in order, row by row: rows 10 pixels apart, cells 6 pixels apart sharing
        // the width by weight, the last cell of a row reaching the area's right edge. Modules
        // past the last cell keep their bounds.
        void layoutRows (juce::Rectangle<int> area, const std::vector<Row>& rows);

        // The bounds layoutRows gives the first n modules, for a layout without components.
        static std::vector<juce::Rectangle<int>> rowCells (juce::Rectangle<int> area, const std::vector<Row>& rows,
                                                           size_t n);

        ZavoVSTProcessor& processor;
        std::vector<std::unique_ptr<juce::Component>> items;
        std::vector<std::unique_ptr<Module>> modules;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageBase)
    };

    // The editor's page of the given number, fully built and without a size: 2 drums, 3 pads,
    // 4 mixer, 5 effects, 6 recorder, 7 switcher, 8 stream, 9 song. Null for a number that has
    // no page (0 and 1 are the content's own modules) and for a page not built yet.
    std::unique_ptr<PageBase> createPage (int type, ZavoVSTProcessor& processor);
} // namespace zui
