#pragma once

#include "instrument/ui/PageBase.h"

#include <atomic>
#include <utility>
#include <vector>

namespace zui
{
    // One insert effect's module as data: its title, the prefix of its parameter ids, its knobs
    // (suffix and caption) and its optional time choice and ping-pong switch (full ids).
    struct EffectModuleSpec
    {
        juce::String title, prefix;
        std::vector<std::pair<juce::String, juce::String>> knobs;
        juce::String pingPong, time;
    };

    // The seven insert effects, "DJ Filter" to "Reverb 2", in page order.
    const std::vector<EffectModuleSpec>& effectModules();

    // The cell (column, row) of knob slot k in an effect module: three columns under the
    // On / target row.
    juce::Point<int> effectSlot (int k);

    // Page 5: the seven insert effects and the live effects held from four buttons. The buttons
    // light from the processor's flags on every tick, whoever set them.
    class FxPage : public PageBase
    {
    public:
        explicit FxPage (ZavoVSTProcessor& processor);

        void resized() override;
        void tick() override;

        // Whether "fx_live_latch" is on: presses then toggle a flag and releases do nothing.
        bool latched() const;

        std::vector<std::pair<HoldButton*, std::atomic<bool>*>> holds;

    private:
        void addEffect (const EffectModuleSpec& spec);
    };
} // namespace zui
