#pragma once

#include <juce_graphics/juce_graphics.h>

namespace svx::zui
{
    // A picture scaled once and drawn as it is afterwards, with the same pixels the framework's
    // drawImage gives at its default quality for the same picture, rectangle and origin: the
    // part of the rectangle every pixel of which the picture covers is made here in one pass
    // over precomputed rows and columns, and kept; the thin edge of partly covered pixels around
    // it (none where the picture's edges fall on whole pixels) is left to the framework at each
    // paint, since it blends with what lies below.
    class ScaledPicture
    {
    public:
        ScaledPicture() = default;

        // The part of source drawn stretched into target (drawImage with a source rectangle).
        // A picture no one else holds, of the size and kind needed, is written over rather than
        // a new one made (the one kept for the same tile before).
        static ScaledPicture ofPart (const juce::Image& source, juce::Rectangle<int> part, juce::Rectangle<int> target,
                                     juce::Image recycled = {});
        // The whole of source drawn into area, centred, its proportions kept.
        static ScaledPicture fitted (const juce::Image& source, juce::Rectangle<int> area, juce::Image recycled = {});

        // Draws it as drawImage would have drawn it, in the coordinates it was made in.
        void draw (juce::Graphics& g) const;

        bool isEmpty() const { return ! source.isValid(); }

        // What it was made from, to tell whether it still shows what a tile should show.
        bool shows (const juce::Image& picture, juce::Rectangle<int> part, juce::Rectangle<int> target, bool isFitted) const;

        juce::Image scaled;            // the covered part, scaled
        juce::Rectangle<int> covered;  // where scaled goes
        bool hasEdge = false;          // whether partly covered pixels lie around it

    private:
        juce::Image source;            // the picture (or its part) drawn; keeps its pixels alive
        juce::Image whole;             // the picture the part was cut from
        juce::AffineTransform transform;
        juce::Rectangle<int> sourcePart, target;
        bool isFitted = false;

        // Draws nothing, but knows what it was asked to show.
        static ScaledPicture nothingOf (const juce::Image& whole, juce::Rectangle<int> part, juce::Rectangle<int> target, bool fitted);
        static ScaledPicture make (const juce::Image& whole, juce::Rectangle<int> part, const juce::AffineTransform& t,
                                   juce::Rectangle<int> target, bool fitted, juce::Image recycled);
    };
}
