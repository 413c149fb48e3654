#include "instrument/ui/ScreenFrame.h"
#include "platform/DevicePixels.h"

#include <cstring>

namespace zui
{
    ScreenFrame ScreenFrame::ofView (juce::Rectangle<int> area)
    {
        ScreenFrame f;
        f.area = area;
        f.toPicture = juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY());
        f.width = std::max (area.getWidth(), 0);
        f.height = std::max (area.getHeight(), 0);
        f.at = area.getPosition();
        return f;
    }

    ScreenFrame ScreenFrame::onScreenOf (juce::Rectangle<int> area, const juce::AffineTransform& t)
    {
        const bool turned = t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat11 <= 0.0f;
        const bool wholeShift = t.mat00 == 1.0f && t.mat11 == 1.0f && t.mat02 == std::round (t.mat02)
                                && t.mat12 == std::round (t.mat12);
        // The whole pixels it covers, an edge within a thousandth of a pixel of a pixel's edge
        // taken as on it: the sums of a paint's transforms and of the places miss it that much,
        // either way, and a picture a pixel wider or narrower would be another one.
        const auto exact = area.toFloat().transformedBy (t);
        const auto below = [] (float v) { return (int) std::floor (v + 1.0e-3f); };
        const auto above = [] (float v) { return (int) std::ceil (v - 1.0e-3f); };
        const auto screen = juce::Rectangle<int>::leftTopRightBottom (below (exact.getX()), below (exact.getY()),
                                                                      above (exact.getRight()), above (exact.getBottom()));
        if (turned || wholeShift || area.isEmpty() || screen.getWidth() > 0x3fffff || screen.getHeight() > 0x3fffff)
            return ofView (area);
        ScreenFrame f;
        f.area = area;
        f.toPicture = t.translated ((float) -screen.getX(), (float) -screen.getY());
        f.width = screen.getWidth();
        f.height = screen.getHeight();
        f.onScreen = true;
        f.at = screen.getPosition();
        return f;
    }

    ScreenFrame ScreenFrame::ofPaint (const juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto screen = zplat::deviceTransform (g);
        return screen ? onScreenOf (area, *screen) : ofView (area);
    }

    ScreenFrame ScreenFrame::ofPlace (const juce::Component& component, juce::Rectangle<int> area)
    {
        return onScreenOf (area, placeOf (component));
    }

    juce::AffineTransform ScreenFrame::placeOf (const juce::Component& component)
    {
        // The top component's own place is no part of a paint of it.
        juce::AffineTransform t;
        const juce::Component* c = &component;
        for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        {
            t = t.translated ((float) c->getX(), (float) c->getY());
            if (c->isTransformed())
                t = t.followedBy (c->getTransform());
        }
        if (auto* peer = c->isOnDesktop() ? c->getPeer() : nullptr)
        {
            if (c->isTransformed())
                t = t.followedBy (c->getTransform());
            t = t.scaled ((float) peer->getPlatformScaleFactor());
        }
        return t;
    }

    juce::uint64 ScreenFrame::key() const
    {
        juce::uint64 h = 1469598103934665603ull;
        auto mix = [&h] (juce::uint64 v) { h = (h ^ v) * 1099511628211ull; };
        auto bits = [] (float f)
        {
            juce::uint32 b;
            std::memcpy (&b, &f, sizeof b);
            return (juce::uint64) b;
        };
        mix ((juce::uint64) (juce::uint32) area.getX());
        mix ((juce::uint64) (juce::uint32) area.getY());
        mix ((juce::uint64) area.getWidth());
        mix ((juce::uint64) area.getHeight());
        // On a grid of a thousandth of a pixel and of a millionth of the scale, so that the frame
        // a window's paint gives and the one its components' places give are the same one: the
        // two add up the places and scales in other orders.
        // (+ 0 makes a negative zero the zero it is.)
        auto snap = [] (float v, float step) { return std::round (v / step) * step + 0.0f; };
        for (const float m : {toPicture.mat00, toPicture.mat01, toPicture.mat10, toPicture.mat11})
            mix (bits (snap (m, 1.0f / 1048576.0f)));
        for (const float m : {toPicture.mat02, toPicture.mat12})
            mix (bits (snap (m, 1.0f / 1024.0f)));
        mix ((juce::uint64) width);
        mix ((juce::uint64) height);
        mix (onScreen ? 1u : 2u);
        // On the component's own pixels the picture is drawn at `at` of the component.
        if (! onScreen)
        {
            mix ((juce::uint64) (juce::uint32) at.x);
            mix ((juce::uint64) (juce::uint32) at.y);
        }
        return h;
    }

    bool ScreenFrame::matches (const ScreenFrame& o) const
    {
        if (area != o.area || width != o.width || height != o.height || onScreen != o.onScreen || (! onScreen && at != o.at))
            return false;
        const auto& a = toPicture;
        const auto& b = o.toPicture;
        auto near = [] (float x, float y, float within) { return std::abs (x - y) <= within; };
        return near (a.mat00, b.mat00, 1.0e-6f) && near (a.mat01, b.mat01, 1.0e-6f) && near (a.mat10, b.mat10, 1.0e-6f)
               && near (a.mat11, b.mat11, 1.0e-6f) && near (a.mat02, b.mat02, 1.0e-3f) && near (a.mat12, b.mat12, 1.0e-3f);
    }

    void ScreenFrame::draw (juce::Graphics& g, const juce::Image& picture) const
    {
        if (! onScreen)
        {
            g.drawImageAt (picture, at.x, at.y);
            return;
        }
        // Back through the context's transform onto the screen's pixels it was made for, where
        // the renderer copies it as it is (the transform's rounding left aside).
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (picture, toPicture.inverted());
    }
} // namespace zui
