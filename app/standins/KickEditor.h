/*
 * A component that redraws when its owner calls refresh(); it does not watch the engine itself.
 */
#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace zdaw
{
    // The kick designer of the bottom area in its first form.
    class KickEditor : public juce::Component
    {
    public:
        explicit KickEditor (DawEngine& engine);
        ~KickEditor() override;

        std::function<void()> onChange;

        void refresh();
        // Goes up once per refresh() call, however many paints follow.
        int refreshes = 0;

        void paint (juce::Graphics& g) override;

    private:
        // Not owned; it has to outlive this component.
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickEditor)
    };
}
