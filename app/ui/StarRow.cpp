#include "app/ui/StarRow.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        constexpr float nameMax = 120.0f, hintMax = 150.0f;

        float nameWidth (juce::Rectangle<float> b) { return juce::jmin (b.getWidth(), nameMax); }
        float hintWidth (juce::Rectangle<float> b) { return juce::jmin (b.getWidth() - nameWidth (b), hintMax); }
    }

    StarRow::StarRow (const juce::String& n, const juce::String& low, const juce::String& high)
        : name (n), lowText (low), highText (high)
    {
    }

    StarRow::~StarRow() = default;

    float StarRow::starSize (juce::Rectangle<float> b)
    {
        const float room = b.getWidth() - nameWidth (b) - hintWidth (b);
        return juce::jmin (room / 5.5f, b.getHeight() - 10.0f, 34.0f);
    }

    juce::Rectangle<float> StarRow::starsIn (juce::Rectangle<float> b)
    {
        const float s = starSize (b);
        return { b.getX() + nameWidth (b), b.getY(), juce::jmax (5.4f * s, 0.0f), b.getHeight() };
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
        // Before the first paint the stars lie where that paint will put them.
        const auto stars = starArea.getWidth() > 0.0f ? starArea : starsIn (getLocalBounds().toFloat());
        if (! (stars.getWidth() > 0.0f))
            return;
        const int picked = valueAt (x, stars);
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
        const auto& l = look();
        const auto b = getLocalBounds().toFloat();
        const float nameW = nameWidth (b), hintW = hintWidth (b);

        g.setColour (l.pal.text);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        zfit::drawText (g, TR (name), b.withWidth (nameW), juce::Justification::centredLeft, true);

        g.setColour (l.pal.dim);
        g.setFont (juce::Font (9.5f));
        zfit::drawText (g, TR (lowText) + "  -  " + TR (highText), b.withTrimmedLeft (b.getWidth() - hintW),
                        juce::Justification::centredLeft, true);

        const float s = starSize (b);
        const float left = b.getX() + nameW;
        if (s > 0.0f)
            for (int k = 0; k < numStars; ++k)
            {
                juce::Path star;
                star.addStar ({ left + 0.6f * s + 1.05f * s * (float) k, b.getY() + b.getHeight() * 0.5f }, 5, 0.22f * s,
                              0.5f * s);
                if (k < value)
                {
                    if (l.glow)
                    {
                        g.setColour (l.pal.lime.withAlpha (0.25f));
                        g.strokePath (star, juce::PathStrokeType (4.0f));
                    }
                    g.setColour (l.pal.lime);
                    g.fillPath (star);
                }
                else
                {
                    g.setColour (l.pal.dim.withAlpha (0.35f));
                    g.fillPath (star);
                }
            }
        starArea = starsIn (b);
    }
}
