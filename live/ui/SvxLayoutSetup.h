#pragma once

#include "live/ui/SvxCtx.h"

#include <functional>

namespace svx
{
    // "INDELING EN NETWERKCAMERA'S": the panel the SCHERMEN page lays over its tile view to name
    // the eight network cameras and enter their addresses, choose how the own layout is divided
    // (a template or a grid) and what each tile shows. It keeps no values of its own: everything
    // is read from and written to the network cameras, which save cameras.xml on every change.
    class LayoutSetup : public juce::Component
    {
    public:
        LayoutSetup (Ctx& c, std::function<void()> changed);
        ~LayoutSetup() override;

        // Refills the 16 tile boxes and selects each tile's current source.
        void rebuildChoices();

        void visibilityChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        // What the controls do (also called by the tests).
        void commitCamera (int index);
        void templateChosen();
        void tileChosen (int index);
        void done();

        // The template box's item for the cameras' current layout (0 when none matches).
        int templateId() const;

        // The tile box id of a source and the source of an id.
        static int idOf (const zavo::TileSource& source);
        static zavo::TileSource sourceOf (int id);

        static juce::String gridText (int cols, int rows);
        static juce::String hintText();

        // The camera bridge's own web page on this PC, named in the hint.
        static constexpr const char* bridgeAddress = "https://localhost:10443";

        struct Grid
        {
            int id, cols, rows;
        };
        static constexpr Grid grids[] = { { 11, 2, 1 }, { 12, 2, 2 }, { 13, 3, 2 }, { 14, 3, 3 },
                                          { 15, 4, 2 }, { 16, 4, 3 }, { 17, 4, 4 } };

        Ctx& ctx;
        std::function<void()> onChanged;
        juce::Label titleLabel, tilesLabel, hintLabel;
        juce::TextButton doneButton { "KLAAR" };
        juce::ComboBox templateBox;
        juce::OwnedArray<juce::TextEditor> nameEditors;
        juce::OwnedArray<juce::TextEditor> urlEditors;
        juce::OwnedArray<juce::ComboBox> tileBoxes;
        juce::OwnedArray<juce::Label> tileLabels;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutSetup)
    };
}
