#include "app/ui/StarRow.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        constexpr float titleShare = 0.3f, titleMax = 130.0f;
        constexpr float wordShare = 0.17f, wordMax = 78.0f;
    }

    StarRow::StarRow (const juce::String& t, const juce::String& low, const juce::String& high)
        : title (t), lowWord (low), highWord (high)
    {
    }

    StarRow::~StarRow() = default;

    juce::Rectangle<float> StarRow::starsIn (juce::Rectangle<float> bounds)
    {
        const float w = bounds.getWidth();
        bounds.removeFromLeft (juce::jmin (titleMax, w * titleShare));
        const float word = juce::jmin (wordMax, w * wordShare);
        bounds.removeFromLeft (juce::jmin (word, bounds.getWidth()));
        bounds.removeFromRight (juce::jmin (word, bounds.getWidth()));
        return bounds;
    }

    int StarRow::valueAt (float x, juce::Rectangle<float> stars)
    {
        const float cell = stars.getWidth() / (float) numStars;
        if (! (cell > 0.0f) || x < stars.getX())
            return 1;
        const auto index = std::floor ((x - stars.getX()) / cell);
        return juce::jlimit (1, numStars, (int) juce::jmin (index, 8.0f) + 1);
    }

    void StarRow::pick (float x)
    {
        const int picked = valueAt (x, starsIn (getLocalBounds().toFloat()));
        if (picked == value)
            return;
        value = picked;
        repaint();
        if (onChange)
            onChange();
    }

    void StarRow::mouseDown (const juce::MouseEvent& e) { pick (e.position.x); }

    void StarRow::mouseDrag (const juce::MouseEvent& e) { pick (e.position.x); }

    void StarRow::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        auto bounds = getLocalBounds().toFloat();
        const auto stars = starsIn (bounds);

        const float w = bounds.getWidth();
        const auto titleBox = bounds.removeFromLeft (juce::jmin (titleMax, w * titleShare));
        const float word = juce::jmin (wordMax, w * wordShare);
        const auto lowBox = juce::Rectangle<float> (titleBox.getRight(), bounds.getY(), stars.getX() - titleBox.getRight(), bounds.getHeight());
        const auto highBox = juce::Rectangle<float> (stars.getRight(), bounds.getY(), juce::jmin (word, bounds.getRight() - stars.getRight()), bounds.getHeight());

        g.setColour (pal.text);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawFittedText (TR (title), titleBox.reduced (2.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.7f);

        g.setColour (pal.dim);
        g.setFont (juce::Font (10.0f));
        g.drawFittedText (TR (lowWord), lowBox.reduced (4.0f, 0.0f).toNearestInt(), juce::Justification::centredRight, 1, 0.7f);
        g.drawFittedText (TR (highWord), highBox.reduced (4.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.7f);

        const float cell = stars.getWidth() / (float) numStars;
        const float size = juce::jmin (cell * 0.8f, stars.getHeight() * 0.7f);
        if (! (size > 1.0f))
            return;

        for (int i = 0; i < numStars; ++i)
        {
            const juce::Point<float> centre (stars.getX() + cell * ((float) i + 0.5f), stars.getCentreY());
            juce::Path star;
            star.addStar (centre, 5, size * 0.22f, size * 0.5f, 0.0f);
            if (i < value)
            {
                g.setColour (pal.lime);
                g.fillPath (star);
            }
            else
            {
                g.setColour (pal.dim.withAlpha (0.6f));
                g.strokePath (star, juce::PathStrokeType (1.2f));
            }
        }
    }
}
