/*
 * Describes the panels of the SYNTH and MASTER pages as one constant table and works out the pixel
 * rectangles they occupy. build() fills the table once for synthMasterModules(), and
 * moduleBounds() returns its rectangles in the same order, so one index means the same module in
 * the table, in the bounds and in moduleShownOn(). moduleRows() cuts the page area into three
 * bands and placeRow() spreads a run of modules across a band. Panels of the two pages may get
 * overlapping rectangles, because moduleShownOn() keeps them apart. stepModuleLayout() stands
 * alone and works in the step module's own coordinates.
 */
#include "instrument/ui/SynthMasterModules.h"
#include "instrument/params/Params.h"

#include <cmath>

namespace zui
{
    namespace
    {
        using K = ControlKind;
        using C = Colours;

        // Takes the colour last, although it is the fourth field of ControlSpec, so an entry using
        // the module's colour can leave it out. An entry with its own colour has to spell out both
        // spans first, as sub_level does with 1, 1, &C::osc.
        ControlSpec ctl (K kind, const juce::String& id, const juce::String& label, int column, int row,
                         int columnSpan = 1, int rowSpan = 1, juce::Colour* colour = nullptr)
        {
            return {kind, id, label, colour, column, row, columnSpan, rowSpan};
        }

        // The ids are the prefix plus a fixed suffix: "e1" gives e1_a, e1_d, e1_s and e1_r, laid
        // out as a 2 by 2 grid.
        ModuleSpec envelope (const juce::String& title, const juce::String& prefix)
        {
            return {title, &C::env, 2, {1, 1}, {},
                    {ctl (K::knob, prefix + "_a", "Attack", 0, 0), ctl (K::knob, prefix + "_d", "Decay", 1, 0),
                     ctl (K::knob, prefix + "_s", "Sustain", 0, 1), ctl (K::knob, prefix + "_r", "Release", 1, 1)}};
        }

        // n counts from 1 and appears in both the title and the ids: 1 gives "LFO 1" with l1_rate,
        // l1_shape, l1_sync, l1_retrig and l1_div.
        ModuleSpec lfo (int n)
        {
            const juce::String p = "l" + juce::String (n) + "_";
            return {"LFO " + juce::String (n), &C::mod, 2, {1, 0.5f, 0.5f}, {},
                    {ctl (K::knob, p + "rate", "Rate", 0, 0), ctl (K::choice, p + "shape", "", 1, 0),
                     ctl (K::toggle, p + "sync", "Sync", 0, 1), ctl (K::toggle, p + "retrig", "Retrig", 1, 1),
                     ctl (K::choice, p + "div", "", 0, 2, 2, 1)}};
        }

        // Six columns form two groups of three (source, destination, amount), each holding four
        // modulation slots, with the macro knobs in a taller fifth row beneath. The controls are
        // pushed in loops, so the macros come before the slots in creation order.
        ModuleSpec modMatrix()
        {
            ModuleSpec m {"Mod Matrix + Macros", &C::mod, 6, {1, 1, 1, 1, 2.3f}, {1.05f, 1.05f, 0.9f, 1.05f, 1.05f, 0.9f},
                          {}};
            // The macros sit under the source and destination columns and skip the amount columns
            // 2 and 5. Macro 3, for example, lands in column 3.
            const int macroColumn[] = {0, 1, 3, 4};
            for (int n = 1; n <= 4; ++n)
                m.controls.push_back (ctl (K::knob, "macro" + juce::String (n), "Macro " + juce::String (n),
                                           macroColumn[n - 1], 4));
            for (int k = 0; k < 8; ++k)
            {
                // Slots 0 to 3 fill the left group and 4 to 7 the right one. For k = 5, g is 3 and
                // row is 1, so its three controls take columns 3, 4 and 5 of the second row.
                const int g = k < 4 ? 0 : 3, row = k % 4;
                m.controls.push_back (ctl (K::choice, zavo::modId (k, "src"), "", g, row));
                m.controls.push_back (ctl (K::choice, zavo::modId (k, "dst"), "", g + 1, row));
                m.controls.push_back (ctl (K::amount, zavo::modId (k, "amt"), "", g + 2, row));
            }
            return m;
        }

        // The order of the push_back calls is a contract: moduleBounds() and moduleShownOn() know
        // modules only by position. Inserting, removing or moving one means adjusting the width
        // lists, the start indices and the size in moduleBounds(), and synthOnlyModules and
        // synthSideModules in the header.
        std::vector<ModuleSpec> build()
        {
            std::vector<ModuleSpec> m;
            m.push_back ({"VCO 1", &C::osc, 3, {1, 1}, {},
                          {ctl (K::knob, "o1_shape", "Shape", 0, 0), ctl (K::bipolarKnob, "o1_oct", "Octave", 1, 0),
                           ctl (K::bipolarKnob, "o1_semi", "Semi", 2, 0), ctl (K::bipolarKnob, "o1_fine", "Fine", 0, 1),
                           ctl (K::knob, "o1_pw", "PW", 1, 1), ctl (K::knob, "o1_level", "Level", 2, 1)}});
            m.push_back ({"VCO 2", &C::osc, 4, {1, 1}, {},
                          {ctl (K::knob, "o2_shape", "Shape", 0, 0), ctl (K::bipolarKnob, "o2_oct", "Octave", 1, 0),
                           ctl (K::bipolarKnob, "o2_semi", "Semi", 2, 0), ctl (K::bipolarKnob, "o2_fine", "Fine", 3, 0),
                           ctl (K::knob, "o2_pw", "PW", 0, 1), ctl (K::knob, "o2_level", "Level", 1, 1),
                           ctl (K::knob, "o2_fm", "FM 1>2", 2, 1), ctl (K::toggle, "o2_sync", "Sync", 3, 1)}});
            // Each row overrides the module's colour or states it outright, because the panel
            // mixes three groups: sources in the oscillator colour, folding in the effects colour
            // and unison in the voice colour.
            m.push_back ({"Mix / Unison", &C::osc, 2, {1, 1, 1}, {},
                          {ctl (K::knob, "sub_level", "Sub", 0, 0, 1, 1, &C::osc),
                           ctl (K::knob, "noise_level", "Noise", 1, 0, 1, 1, &C::osc),
                           ctl (K::knob, "fold_amt", "Fold", 0, 1, 1, 1, &C::fx),
                           ctl (K::bipolarKnob, "fold_sym", "Symmetry", 1, 1, 1, 1, &C::fx),
                           ctl (K::knob, "uni_voices", "Unison", 0, 2, 1, 1, &C::voice),
                           ctl (K::knob, "uni_detune", "Detune", 1, 2, 1, 1, &C::voice)}});
            // For the segmented control the label carries the five segment texts, so their order
            // has to match the values of f_type. Cutoff takes a 2 by 2 block, which is why the
            // other knobs start at column 2.
            m.push_back ({"VCF", &C::filter, 5, {0.42f, 1, 1}, {},
                          {ctl (K::segmented, "f_type", "303|LADDER|LP|BP|HP", 0, 0, 5, 1),
                           ctl (K::knob, "f_cutoff", "Cutoff", 0, 1, 2, 2), ctl (K::knob, "f_reso", "Reso", 2, 1),
                           ctl (K::bipolarKnob, "f_env", "Env Mod", 3, 1), ctl (K::knob, "accent", "Accent", 4, 1),
                           ctl (K::knob, "f_drive", "Drive", 2, 2), ctl (K::knob, "f_key", "Key Trk", 3, 2)}});
            m.push_back (envelope ("Env 1 - Filter", "e1"));
            m.push_back (envelope ("Env 2 - Amp", "e2"));
            m.push_back ({"Voice", &C::voice, 3, {1, 1}, {},
                          {ctl (K::knob, "glide", "Glide", 0, 0), ctl (K::choice, "glide_mode", "Glide Mode", 1, 0, 2, 1),
                           ctl (K::knob, "bend_range", "Bend", 0, 1), ctl (K::knob, "vel_sens", "Velocity", 1, 1),
                           ctl (K::knob, "drift", "Drift", 2, 1)}});
            m.push_back (lfo (1));
            m.push_back (lfo (2));
            m.push_back (modMatrix());
            m.push_back ({"Distortion", &C::fx, 2, {0.45f, 1, 1}, {},
                          {ctl (K::choice, "d_type", "", 0, 0, 2, 1), ctl (K::knob, "d_drive", "Drive", 0, 1),
                           ctl (K::knob, "d_tone", "Tone", 1, 1), ctl (K::knob, "d_mix", "Mix", 0, 2, 2, 1)}});
            m.push_back ({"Chorus", &C::fx, 2, {1, 1}, {},
                          {ctl (K::knob, "c_rate", "Rate", 0, 0), ctl (K::knob, "c_depth", "Depth", 1, 0),
                           ctl (K::knob, "c_mix", "Mix", 0, 1, 2, 1)}});
            m.push_back ({"Delay", &C::fx, 3, {0.45f, 1, 1}, {},
                          {ctl (K::choice, "dl_div", "", 0, 0, 2, 1), ctl (K::toggle, "dl_pp", "P-Pong", 2, 0),
                           ctl (K::knob, "dl_fb", "Feedback", 0, 1), ctl (K::knob, "dl_tone", "Tone", 1, 1),
                           ctl (K::knob, "dl_mix", "Mix", 2, 1)}});
            m.push_back ({"Reverb", &C::fx, 2, {1, 1}, {},
                          {ctl (K::knob, "rv_size", "Size", 0, 0), ctl (K::knob, "rv_damp", "Damp", 1, 0),
                           ctl (K::knob, "rv_width", "Width", 0, 1), ctl (K::knob, "rv_mix", "Mix", 1, 1)}});

            // The three buttons carry their text in the id, not in the label, and are no
            // parameters. Renaming one here also changes the key by which the content knows it.
            m.push_back ({"Sequencer / Arp", &C::seq, 5, {0.5f, 1, 0.42f}, {},
                          {ctl (K::choice, "seq_rate", "Rate", 0, 0, 2, 1), ctl (K::choice, "arp_mode", "Arp Mode", 2, 0, 3, 1),
                           ctl (K::knob, "seq_len", "Length", 0, 1), ctl (K::knob, "seq_swing", "Swing", 1, 1),
                           ctl (K::knob, "seq_gate", "Gate", 2, 1), ctl (K::knob, "seq_root", "Root", 3, 1),
                           ctl (K::knob, "arp_oct", "Arp Oct", 4, 1), ctl (K::button, "RANDOM", "", 0, 2, 2, 1),
                           ctl (K::button, "MUTATE", "", 2, 2, 2, 1), ctl (K::button, "CLEAR", "", 4, 2)}});
            // A single cell holds the whole module; the children inside it get their places from
            // stepModuleLayout(), not from this grid.
            m.push_back ({"Step Sequencer  -  303 Style", &C::seq, 1, {1}, {}, {ctl (K::stepModule, {}, {}, 0, 0)}});

            m.push_back ({"Input", &C::filter, 1, {1, 1}, {},
                          {ctl (K::knob, "low_cut", "Low Cut", 0, 0), ctl (K::knob, "width", "Width", 0, 1)}});
            // The Live toggle is last in the list but sits in the top row: list order decides
            // creation, while column and row alone decide the place.
            m.push_back ({"EQ - 3 Band", &C::filter, 4, {0.38f, 1, 1}, {},
                          {ctl (K::toggle, "eq_on", "On", 0, 0), ctl (K::bipolarKnob, "eq_lg", "Low", 0, 1),
                           ctl (K::bipolarKnob, "eq_mg", "Mid", 1, 1), ctl (K::bipolarKnob, "eq_hg", "High", 2, 1),
                           ctl (K::knob, "eq_mq", "Mid Q", 3, 1), ctl (K::knob, "eq_lf", "Low Hz", 0, 2),
                           ctl (K::knob, "eq_mf", "Mid Hz", 1, 2), ctl (K::knob, "eq_hf", "High Hz", 2, 2),
                           ctl (K::toggle, "live_lock", "Live", 3, 0, 1, 1, &C::live)}});
            m.push_back ({"Compressor", &C::mod, 3, {0.38f, 1, 1}, {},
                          {ctl (K::toggle, "comp_on", "On", 0, 0), ctl (K::knob, "comp_thr", "Thresh", 0, 1),
                           ctl (K::knob, "comp_ratio", "Ratio", 1, 1), ctl (K::knob, "comp_makeup", "Makeup", 2, 1),
                           ctl (K::knob, "comp_att", "Attack", 0, 2), ctl (K::knob, "comp_rel", "Release", 1, 2),
                           ctl (K::knob, "comp_mix", "Mix", 2, 2)}});
            m.push_back ({"Tape", &C::osc, 1, {0.38f, 1, 1}, {},
                          {ctl (K::toggle, "sat_on", "On", 0, 0), ctl (K::knob, "sat_drive", "Drive", 0, 1),
                           ctl (K::knob, "sat_mix", "Mix", 0, 2)}});
            m.push_back ({"Limiter", &C::fx, 2, {0.38f, 1, 1}, {},
                          {ctl (K::toggle, "lim_on", "On", 0, 0), ctl (K::knob, "lim_gain", "Gain", 0, 1),
                           ctl (K::knob, "lim_ceil", "Ceiling", 1, 1), ctl (K::knob, "lim_rel", "Release", 0, 2),
                           ctl (K::knob, "master", "Output", 1, 2)}});
            // lim_gain and lim_ceil also appear in the Limiter module, so a parameter id is not
            // unique across the table. A lookup by id has to expect two controls for these.
            m.push_back ({"Meters - Loudness (LUFS)", &C::seq, 4, {1.5f, 0.55f, 0.5f, 1}, {1.5f, 1, 1, 1},
                          {ctl (K::meters, {}, {}, 0, 0, 1, 4), ctl (K::lufsView, {}, {}, 1, 0, 3, 1),
                           ctl (K::choice, "lufs_target", "", 1, 1, 3, 1, &C::seq),
                           ctl (K::toggle, "lufs_auto", "Auto", 1, 2, 1, 1, &C::seq),
                           ctl (K::button, "RESET", "", 2, 2, 2, 1),
                           ctl (K::knob, "lufs_custom", "Custom", 1, 3, 1, 1, &C::seq),
                           ctl (K::knob, "lim_gain", "Lim Gain", 2, 3, 1, 1, &C::fx),
                           ctl (K::knob, "lim_ceil", "Ceiling", 3, 3, 1, 1, &C::fx)}});
            // Twelve columns keep the toggle and the FLAT button narrow, one column each, while
            // the sliders span the full width below.
            m.push_back ({"Graphic EQ - 20 Band", &C::filter, 12, {0.17f, 1}, {},
                          {ctl (K::toggle, "geq_on", "On", 0, 0), ctl (K::button, "FLAT", "", 1, 0),
                           ctl (K::graphicEq, {}, {}, 0, 1, 12, 1)}});
            return m;
        }

        // Modules side by side 6 apart, widths scaled and rounded, the last to the right edge.
        void placeRow (std::vector<juce::Rectangle<int>>& out, size_t first, juce::Rectangle<int> row,
                       std::initializer_list<int> widths, double scale)
        {
            // Places one module more than widths has entries, starting at out[first], so out must
            // already be large enough. With a row from x = 0 to 1456, scale 1 and widths 200, 250,
            // 150, 320, 150, 150, the modules start at 0, 206, 462, 618, 944, 1100 and 1256, and
            // the last is 200 wide.
            int x = row.getX();
            size_t i = first, k = 0;
            const size_t n = widths.size() + 1;
            for (; k < n; ++k, ++i)
            {
                // The last module takes whatever is left, which absorbs the rounding of the
                // earlier widths and keeps the row flush with its right edge. The max stops its
                // width from going negative when nothing is left.
                const int w = k + 1 == n ? std::max (0, row.getRight() - x)
                                         : (int) std::lround (widths.begin()[k] * scale);
                out[i] = {x, row.getY(), w, row.getHeight()};
                x += w + 6;
            }
        }
    } // namespace

    const std::vector<ModuleSpec>& synthMasterModules()
    {
        // Built on the first call and kept until the program ends, so callers may hold on to the
        // reference. The entries store addresses of palette colours, not copies, so a changed
        // palette is seen without rebuilding.
        static const std::vector<ModuleSpec> modules = build();
        return modules;
    }

    bool moduleShownOn (int module, int page, int synthOnlyCount, int synthSideCount)
    {
        // Only the two bounds are compared. With the default counts, module 13 shows on page 0,
        // modules 14 and 15 on pages 0 and 1, and module 16 on page 1.
        if (module < synthOnlyCount)
            return page == 0;
        if (module < synthSideCount)
            return page == 0 || page == 1;
        return page == 1;
    }

    std::vector<juce::Rectangle<int>> moduleRows (juce::Rectangle<int> area)
    {
        auto r = area;
        // Each cut is limited to the height still left, so a low area starves the lower rows
        // first. A height of 700 gives rows of 272, 222 and 182; a height of 280 gives 272, 0 and
        // 0.
        const auto row1 = r.removeFromTop (std::min (r.getHeight(), 272));
        r.removeFromTop (std::min (r.getHeight(), 12));
        const auto row2 = r.removeFromTop (std::min (r.getHeight(), 222));
        r.removeFromTop (std::min (r.getHeight(), 12));
        return {row1, row2, r};
    }

    std::vector<juce::Rectangle<int>> moduleBounds (juce::Rectangle<int> area)
    {
        const auto rows = moduleRows (area);
        const double w = area.getWidth();
        // One entry per module of build(). The calls below fill 0 to 6, 7 to 13, 14 to 15 and 16
        // to 21, and the last entry is set directly.
        std::vector<juce::Rectangle<int>> out (23);
        // The scale is the width left after the 6 pixel gaps divided by the row's design width.
        // Here six gaps take 36, and the listed widths add up to 1220 of 1420, which leaves 200
        // for the seventh module. A changed width or module count needs both numbers redone.
        placeRow (out, 0, rows[0], {200, 250, 150, 320, 150, 150}, (w - 36.0) / 1420.0);
        placeRow (out, 7, rows[1], {165, 165, 430, 150, 140, 210}, (w - 36.0) / 1410.0);
        placeRow (out, 14, rows[2], {330}, (w - 6.0) / 1450.0);
        // Reuses the first row for the MASTER modules, over the same pixels as modules 0 to 6. Six
        // modules have five gaps, hence 30.
        placeRow (out, 16, rows[0], {115, 300, 255, 95, 170}, (w - 30.0) / 1455.0);
        out[22] = rows[1];
        return out;
    }

    StepModuleLayout stepModuleLayout (int w, int h)
    {
        StepModuleLayout l;
        // The margins are 10 at each side, 30 above and 12 below; both sizes stop at zero for a
        // tiny module.
        const int n = std::max (w - 20, 0), o = std::max (h - 42, 0);
        const int u = std::min (o, 24);
        // The pattern buttons share n with MIDI and the arrows, so each gets a fourteenth at most,
        // capped at 64.
        const int r = std::min (n / 14, 64);
        // Leaves 2 pixels free at each side of a slot. A slot under 5 wide gives width 0 instead
        // of a sliver or a negative width.
        const auto inset = [] (int x, int width) { return width < 5 ? std::pair {x + 2, 0} : std::pair {x + 2, width - 4}; };

        // left is the width not yet claimed, and each claim is limited to it, so nothing overlaps.
        // Claims go to the patterns, MIDI, the gap, ">" and then "<", so "<" is the first to
        // shrink. At w = 160 the patterns take 80, MIDI 26, the gap 10 and ">" 24, and "<" gets
        // width 0.
        int x = 10, left = n;
        for (auto& pat : l.patterns)
        {
            const int slot = std::min (left, r);
            const auto [bx, bw] = inset (x, slot);
            pat = {bx, 30, bw, u};
            x += slot;
            left -= slot;
        }
        // From here slots are taken from the right edge inwards, so spare width ends up between
        // the patterns and "<". At w = 1120 the patterns end at 522, while "<" starts its slot at
        // 952, ">" at 986 and MIDI at 1030.
        int right = 10 + n;
        const int midiSlot = std::min (left, r + 16);
        right -= midiSlot;
        left -= midiSlot;
        {
            const auto [bx, bw] = inset (right, midiSlot);
            l.midi = {bx, 30, bw, u};
        }
        const int gap = std::min (left, 10);
        right -= gap;
        left -= gap;
        const int rightSlot = std::min (left, 34);
        right -= rightSlot;
        left -= rightSlot;
        {
            const auto [bx, bw] = inset (right, rightSlot);
            l.shiftRight = {bx, 30, bw, u};
        }
        const int leftSlot = std::min (left, 34);
        right -= leftSlot;
        {
            const auto [bx, bw] = inset (right, leftSlot);
            l.shiftLeft = {bx, 30, bw, u};
        }

        // Kept as a fraction so that rounding each column from its exact position does not add up
        // over 16 columns. With n = 1100, c is 68.75 and the first two columns start at 12 and 81,
        // each about 4 narrower than its step.
        const double c = n / 16.0;
        // The gap below the buttons shrinks to what the height allows. At h = 182 the columns
        // start at 58 and are 112 high, ending 12 above the bottom; at h = 60 the buttons use all
        // 18 pixels and the columns get height 0.
        const int g = std::min (o - u, 4);
        for (int i = 0; i < 16; ++i)
            l.columns[(size_t) i] = {(int) std::lround (12 + i * c), (int) std::lround (30 + u + g),
                                     (int) std::lround (std::max (c - 4.0, 0.0)), std::max (o - u - g, 0)};
        return l;
    }
} // namespace zui
