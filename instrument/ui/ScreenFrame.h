#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace zui
{
    // Where a kept picture of part of a component lies on the pixels it is drawn onto. At a scale
    // of 1 it is the area's whole pixels of the component, drawn as it is; on a scaled screen it
    // is the screen's own pixels the area covers, what a paint through the screen's transform
    // makes of the area drawn into it, so that it is copied onto the screen without resampling
    // and shows what the paint shows there.
    struct ScreenFrame
    {
        juce::Rectangle<int> area;         // the component's pixels it shows
        juce::AffineTransform toPicture;   // the component's coordinates to the picture's pixels
        int width = 0, height = 0;         // the picture's size
        // Drawn at `at` of the component as it is, else through the context's transform onto the
        // screen's pixels at `at`. A window paints what it repaints into a picture that starts
        // where the repainted area does, so on the screen `at` holds for the paint it came from
        // only; the picture, and its key, are the same for every such paint.
        bool onScreen = false;
        juce::Point<int> at;

        // The whole pixels of `area` in the component.
        static ScreenFrame ofView (juce::Rectangle<int> area);
        // The screen's pixels `area` covers through `toScreen`; the component's own where that
        // only moves it by whole pixels or turns or mirrors it (drawn resampled then).
        static ScreenFrame onScreenOf (juce::Rectangle<int> area, const juce::AffineTransform& toScreen);
        // The frame a paint into g gives, where the renderer tells its transform; the
        // component's own pixels where it does not.
        static ScreenFrame ofPaint (const juce::Graphics& g, juce::Rectangle<int> area);
        // The frame the component's place in its window gives: the places and transforms of it
        // and of the components it sits in, and the window's scale. What a paint of the window
        // will find, for what is made ahead of it.
        static ScreenFrame ofPlace (const juce::Component& c, juce::Rectangle<int> area);
        // That transform, from the component's coordinates to the window's pixels.
        static juce::AffineTransform placeOf (const juce::Component& c);

        float pictureX (float x) const { return x * toPicture.mat00 + toPicture.mat02; }
        float viewX (float pictureX) const { return (pictureX - toPicture.mat02) / toPicture.mat00; }
        // What a stroke's curves are flattened for: the scale, as a stroke through it would.
        float accuracy() const { return std::sqrt (std::abs (toPicture.getDeterminant())); }
        // What the picture shows, apart from what lies in the area: the same for every paint that
        // puts the component on the same screen pixels (`at` left out).
        juce::uint64 key() const;
        // Whether a picture made for the other frame shows what one made for this one would: the
        // same but for `at` on the screen, and for what adding up the same transforms in another
        // order leaves (a thousandth of a pixel at most). A picture kept is kept across them.
        bool matches (const ScreenFrame& o) const;

        // Draws a picture made for the frame where it was made for.
        void draw (juce::Graphics& g, const juce::Image& picture) const;
    };
} // namespace zui
