/*
 * Builds a page of effect modules from a table and adds a module of four performance buttons that
 * write straight to flags in the processor. Each table entry passes through addEffect, which
 * derives parameter ids from the entry's prefix and places its controls with effectSlot. The
 * buttons' handlers only change the flags, and tick() lights the buttons from those flags, so a
 * change made elsewhere shows as well.
 */
#include "instrument/ui/FxPage.h"
#include "instrument/PluginProcessor.h"

namespace zui
{
    const std::vector<EffectModuleSpec>& effectModules()
    {
        // Built on the first call and kept for the life of the program, so the returned reference
        // stays valid. The last two fields are the ping-pong id and then the time id, both
        // complete, unlike the knob suffixes.
        static const std::vector<EffectModuleSpec> modules {
            {"DJ Filter", "fx_flt_", {{"freq", "LP <> HP"}, {"reso", "Reso"}}, {}, {}},
            {"Ringmod", "fx_ring_", {{"freq", "Freq"}, {"mix", "Mix"}}, {}, {}},
            {"Bitcrusher", "fx_cr_", {{"bits", "Bits"}, {"down", "Downsmp"}, {"mix", "Mix"}}, {}, {}},
            {"Phaser", "fx_ph_", {{"rate", "Rate"}, {"depth", "Depth"}, {"fb", "Feedback"}, {"mix", "Mix"}}, {}, {}},
            {"Flanger", "fx_fl_", {{"rate", "Rate"}, {"depth", "Depth"}, {"fb", "Feedback"}, {"mix", "Mix"}}, {}, {}},
            {"Delay 2", "fx_dl_", {{"fb", "Feedback"}, {"mix", "Mix"}}, "fx_dl_pp", "fx_dl_div"},
            {"Reverb 2", "fx_rv_", {{"size", "Size"}, {"damp", "Damp"}, {"mix", "Mix"}}, {}, {}},
        };
        return modules;
    }

    // Row 0 stays free for the switch and target: slot 0 is column 0, row 1, and slot 4 is column
    // 1, row 2.
    juce::Point<int> effectSlot (int k) { return {k % 3, k / 3 + 1}; }

    FxPage::FxPage (ZavoVSTProcessor& p) : PageBase (p)
    {
        for (const auto& spec : effectModules())
            addEffect (spec);

        auto& tree = processor.apvts;
        const auto colour = Colours::live;
        auto& live = addModule ("Live FX  (hold)", colour, 4, {0.55f, 1, 1});
        live.add (make<Choice> (tree, "fx_live_tgt", juce::String(), colour), 0, 0, 2, 1);
        live.add (make<Toggle> (tree, "fx_live_latch", "Latch", colour), 2, 0, 2, 1);

        const std::pair<const char*, std::atomic<bool>*> buttons[] = {
            {"STUTTER", &processor.fxStutter},
            {"TAPE STOP", &processor.fxTape},
            {"GATER", &processor.fxGate},
            {"RISER", &processor.fxRiser},
        };
        int column = 0;
        for (const auto& [text, flag] : buttons)
        {
            auto& button = make<HoldButton> (text, colour);
            // A plain copy of the pointer, since a structured binding cannot be captured by a
            // lambda before C++20.
            auto* f = flag;
            button.onPress = [this, f]
            {
                // The latch is read on each press and release, not when the page is built.
                // Switching it on while a button is held therefore leaves the effect running after
                // release.
                if (latched())
                    f->store (! f->load());
                else
                    f->store (true);
            };
            button.onRelease = [this, f]
            {
                if (! latched())
                    f->store (false);
            };
            live.add (button, column++, 1);
            holds.emplace_back (&button, flag);
        }
        live.add (make<Choice> (tree, "fx_stut_div", "Stutter", colour), 0, 2);
        live.add (make<Knob> (tree, "fx_tape_time", "Tape", colour, false), 1, 2);
        live.add (make<Choice> (tree, "fx_gate_div", "Gater", colour), 2, 2);
        live.add (make<Knob> (tree, "fx_riser_time", "Riser", colour, false), 3, 2);
    }

    void FxPage::addEffect (const EffectModuleSpec& spec)
    {
        auto& tree = processor.apvts;
        const auto colour = Colours::fx;
        auto& m = addModule (spec.title, colour, 3, {0.55f, 1, 1});
        m.add (make<Toggle> (tree, spec.prefix + "on", "On", colour), 0, 0);
        m.add (make<Choice> (tree, spec.prefix + "tgt", juce::String(), colour), 1, 0, 2, 1);
        int k = 0;
        // The time choice takes slot 0 when present and pushes the knobs along. For "Delay 2" the
        // knobs get slots 1 and 2, and the ping-pong switch slot 3, at column 0, row 2.
        if (spec.time.isNotEmpty())
        {
            const auto at = effectSlot (k++);
            m.add (make<Choice> (tree, spec.time, "Time", colour), at.x, at.y);
        }
        for (const auto& [suffix, caption] : spec.knobs)
        {
            // The prefix is tested too because "Ringmod" also has a "freq" knob, which is not
            // bipolar.
            const bool bipolar = suffix == "freq" && spec.prefix == "fx_flt_";
            const auto at = effectSlot (k++);
            m.add (make<Knob> (tree, spec.prefix + suffix, caption, colour, bipolar), at.x, at.y);
        }
        if (spec.pingPong.isNotEmpty())
        {
            const auto at = effectSlot (k);
            m.add (make<Toggle> (tree, spec.pingPong, "P-Pong", colour), at.x, at.y);
        }
    }

    bool FxPage::latched() const
    {
        // A missing parameter counts as not latched, so the buttons then work as plain holds.
        const auto* latch = processor.apvts.getRawParameterValue ("fx_live_latch");
        return latch != nullptr && latch->load() > 0.5f;
    }

    void FxPage::resized()
    {
        const int first = (getHeight() - 10) / 2;
        layoutRows (getLocalBounds(), {{first, {1, 1, 1, 1}}, {0, {1, 1, 1, 1}}});
    }

    void FxPage::tick()
    {
        for (auto& [button, flag] : holds)
        {
            const bool on = flag->load();
            // Compares with the state last drawn, so an unchanged button costs no repaint.
            if (button->lit != on)
            {
                button->lit = on;
                button->repaint();
            }
        }
    }
} // namespace zui
