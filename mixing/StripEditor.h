#pragma once

#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zdaw
{
    // The channel-strip editor, the content of a track's channel window: the track's VST3
    // inserts in processing order (open, move up and down, remove, add) and its built-in low cut,
    // three-band EQ and compressor with the gain-reduction meter and a menu of quick settings.
    // It keeps no values of its own: every knob stores into one atomic of the track's strip,
    // and the insert list is changed only by the owner, through the four callbacks.
    class StripEditor : public juce::Component, private juce::Timer
    {
    public:
        StripEditor (DawEngine& engine, Track* track);
        ~StripEditor() override;

        std::function<void()> onAddEffect;
        std::function<void (int)> onOpenInsert;
        std::function<void (int)> onRemoveInsert;
        std::function<void (int, int)> onMoveInsert;

        Track* track;

        KnobControl lowCutKnob { "LOW CUT" }, lowKnob { "LAAG" }, midKnob { "MID" }, midFreqKnob { "MID FREQ" },
            highKnob { "HOOG" };
        KnobControl threshKnob { "DREMPEL" }, ratioKnob { "RATIO" }, attackKnob { "ATTACK" },
            releaseKnob { "RELEASE" }, makeupKnob { "MAKE-UP" };
        PadButton eqButton { "EQ" }, compButton { "COMPRESSOR" }, presetButton { "SNELLE KEUZE..." },
            addButton { "+ EFFECT TOEVOEGEN" };

        // One insert: its name (upper-cased, first 22 characters) and "^", "v", "X".
        class FxRow : public juce::Component
        {
        public:
            explicit FxRow (const juce::String& pluginName);
            ~FxRow() override;
            void resized() override;

            PadButton nameButton, upButton { "^" }, downButton { "v" }, removeButton { "X" };

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRow)
        };

        std::vector<std::unique_ptr<FxRow>> rows;
        std::vector<std::function<void()>> knobSyncs;
        juce::Rectangle<int> meterArea;

        // A knob's field range and scale; position and value convert through them.
        struct Scale
        {
            float minimum, maximum;
            bool logarithmic;

            float position (float value) const;
            float value (float position) const;
        };

        // The ten knobs in order (EQ then compressor) with their scales and value texts.
        static const std::array<Scale, 10>& scales();
        static juce::String valueText (int knob, float value);
        std::array<KnobControl*, 10> knobs();

        void refresh();
        void presetMenu();

        // The quick settings: the menu (ids 1 to 7) and what an id does to the strip.
        static juce::PopupMenu buildPresetMenu();
        void applyPreset (int id);

        // The gain-reduction caption for a reduction in dB (clamped to 0 .. 24).
        static juce::String meterCaption (float reductionDb);

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void timerCallback() override;
        void bind (KnobControl& knob, zdsp::RelaxedAtomic<float>& field, int index);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripEditor)
    };
}
