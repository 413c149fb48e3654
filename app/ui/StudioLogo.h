#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zdaw
{
    // The product's square logo mark (256 x 256), decoded once from the embedded resource.
    // Message thread only.
    juce::Image studioLogo();
}
