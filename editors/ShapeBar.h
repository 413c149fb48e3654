#pragma once

#include "editors/core/NoteShape.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace zdaw
{
    // The strip that sets a note clip's shape: a title at the left, then one cell per aspect
    // (velocity, length, speed, melody) with a switch pad and five stars. The owner reads and
    // writes on, stars and melodic directly and repaints after writing; onChange follows every
    // change the user makes. On a drum track (melodic false) length and melody are dimmed and
    // take no clicks. Picking stars also switches the aspect on.
    class ShapeBar : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        ShapeBar();
        ~ShapeBar() override;

        static constexpr int numAspects = NoteShape::numAspects;

        std::array<bool, numAspects> on { { false, false, false, false } };
        std::array<int, numAspects> stars { { 3, 3, 3, 3 } };
        bool melodic = true;
        std::function<void()> onChange;
        juce::String title { "VORM" };

        // The layout of the last paint (or resize), used for hit testing.
        std::array<juce::Rectangle<float>, numAspects> cellRects, switchRects, starRects;

        // The aspect whose stars are being dragged, -1 for none.
        int dragAspect = -1;

        // The aspect's label as drawn (before translation): "AANSLAG", "LENGTE", "SNELHEID", "MELODIE".
        static const char* label (int aspect);

        // Whether the aspect takes clicks and can be lit: always velocity and speed, the other
        // two only while melodic.
        bool available (int aspect) const noexcept { return melodic || aspect == 0 || aspect == 2; }

        // The star value a pointer at x picks on aspect i's stars: 1 left of them, 5 right of them.
        int starValueAt (int aspect, float x) const;

        // Computes the rectangles above for a bar of this size.
        void layout (float width, float height);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void pickStars (int aspect, float x);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeBar)
    };
}
