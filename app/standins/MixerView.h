#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zdaw
{
    // The mixer in its first form: one strip per track with its name, volume and meter. The
    // main window holds two: the compact mixer of the bottom area and the MIXER page (`wide`).
    class MixerView : public juce::Component
    {
    public:
        explicit MixerView (DawEngine& engine);
        ~MixerView() override;

        bool wide = false;

        std::function<void (int)> onSelect;
        std::function<void (int)> onOpenInstrument;
        std::function<void (int)> onRemove;
        std::function<void (int)> onRename;
        std::function<void (int)> onOpenStrip;
        std::function<void (int)> onAddEffect;
        std::function<void()> onOpenMaster;

        int stripWidth() const { return wide ? 74 : 62; }

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
    };
}
