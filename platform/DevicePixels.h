#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace zplat
{
    // The transform from a context's coordinates to the pixels it draws on, as it stands now: the
    // origins, transforms and screen scale it was given. Only the framework's software renderer
    // (what every window and picture here is painted with) tells it; none for another context.
    // A view that keeps pictures of what it draws uses it to keep them on the screen's own
    // pixels, so that on a scaled screen they are drawn without resampling.
    std::optional<juce::AffineTransform> deviceTransform (const juce::Graphics& g);

    // Whether the context's clip region reaches into `area` (of the context's coordinates), as
    // Graphics::clipRegionIntersects tells, but asking the region itself under any transform that
    // does not turn the context, where the framework asks only its bounds once the context is
    // scaled: a paint of two areas far apart then tells what lies between them unpainted.
    bool clipRegionIntersects (const juce::Graphics& g, juce::Rectangle<int> area);
}
