#include "platform/DevicePixels.h"

#include <gtest/gtest.h>

namespace
{
    bool near (const juce::AffineTransform& a, const juce::AffineTransform& b)
    {
        const float as[] = {a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12};
        const float bs[] = {b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12};
        for (int i = 0; i < 6; ++i)
            if (std::abs (as[i] - bs[i]) > 1.0e-4f)
                return false;
        return true;
    }

    // The transform a context stands at is what its origins and transforms make, under a state
    // saved and restored too.
    TEST (DevicePixels, TheTransformIsWhatTheContextWasGiven)
    {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        EXPECT_TRUE (near (*zplat::deviceTransform (g), {}));
        g.setOrigin ({5, 7});
        EXPECT_TRUE (near (*zplat::deviceTransform (g), juce::AffineTransform::translation (5.0f, 7.0f)));
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::scale (0.86f));
            g.setOrigin ({10, 0});
            EXPECT_TRUE (near (*zplat::deviceTransform (g), juce::AffineTransform::translation (10.0f, 0.0f)
                                                                 .scaled (0.86f)
                                                                 .translated (5.0f, 7.0f)));
        }
        EXPECT_TRUE (near (*zplat::deviceTransform (g), juce::AffineTransform::translation (5.0f, 7.0f)));
    }

    // On a scaled context the clip region itself is asked: an area between two painted areas
    // far apart lies outside it, as it does on an unscaled one.
    TEST (DevicePixels, TheClipRegionIsAskedUnderAScale)
    {
        juce::Image image (juce::Image::ARGB, 400, 400, true);
        for (const auto& [scale, shift] : {std::pair {1.0f, juce::Point<float> (3.0f, 4.0f)}, std::pair {1.0f, juce::Point<float> (0.3f, 0.6f)},
                                           std::pair {0.86f, juce::Point<float> (0.3f, 0.6f)}, std::pair {1.5f, juce::Point<float> (-0.4f, 0.2f)}})
        {
            juce::Graphics g (image);
            juce::RectangleList<int> region;
            region.add ({0, 0, 40, 20});
            region.add ({0, 300, 40, 20});
            g.reduceClipRegion (region);
            const auto t = juce::AffineTransform::scale (scale).translated (shift);
            g.addTransform (t);
            // An area of the image's pixels in the context's coordinates.
            auto area = [&t] (int x, int y, int w, int h)
            { return juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h).transformedBy (t.inverted()).getSmallestIntegerContainer(); };
            const auto what = juce::String (scale) + " at " + shift.toString();
            EXPECT_TRUE (zplat::clipRegionIntersects (g, area (10, 5, 10, 5))) << what;
            EXPECT_TRUE (zplat::clipRegionIntersects (g, area (10, 310, 10, 5))) << what;
            EXPECT_FALSE (zplat::clipRegionIntersects (g, area (0, 100, 40, 100))) << what;
            EXPECT_FALSE (zplat::clipRegionIntersects (g, area (200, 0, 40, 20))) << what;
        }
    }
} // namespace
