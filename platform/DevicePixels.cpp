#include "platform/DevicePixels.h"

namespace zplat
{
    namespace
    {
        // The renderer keeps its state stack for its subclasses; a pointer to that member, formed
        // in one, reads it from any renderer.
        struct StateOf : juce::LowLevelGraphicsSoftwareRenderer
        {
            static constexpr auto states = &StateOf::stack;
        };
    } // namespace

    std::optional<juce::AffineTransform> deviceTransform (const juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return std::nullopt;
        return ((*renderer).*StateOf::states)->transform.getTransform();
    }

    bool clipRegionIntersects (const juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return g.clipRegionIntersects (area);
        const auto& state = *((*renderer).*StateOf::states);
        if (state.clip == nullptr)
            return false;
        if (state.transform.isOnlyTranslated || state.transform.isRotated)
            return g.clipRegionIntersects (area);
        // The area's pixels on the screen, a pixel more all round for what the rounding and the
        // edges' shading reach.
        const auto onScreen = area.toFloat().transformedBy (state.transform.complexTransform).getSmallestIntegerContainer();
        return state.clip->clipRegionIntersects (onScreen.expanded (1));
    }
} // namespace zplat
