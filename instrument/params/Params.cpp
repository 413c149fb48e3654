/*
 * Holds one table of all the instrument's parameters and turns it into the layout that JUCE's
 * parameter tree is built from. Rows are grouped into blocks; createLayout walks the blocks in
 * order, fills in the family index and has makeParameter build one JUCE parameter per row and
 * index. The remaining functions share the same identifiers and list orders: they spell family
 * identifiers, sort parameters into groups, and turn choice indices, notes and bands into numbers
 * or text. A change to a list or a family therefore has to be matched in the lookup that goes with
 * it.
 */
#include "instrument/params/Params.h"

#include <cmath>
#include <cstdio>

namespace zavo
{
    namespace
    {
        // Selects the JUCE parameter class that makeParameter creates. The numbers of a row are
        // kept as floats whatever its kind, and rounded there where the class needs integers.
        enum class Kind { real, integer, boolean, choice };

        // How an int parameter shows its value.
        enum class IntText { number, rootNote, stepNote };

        // What replaces "{n}" in the display names of a family.
        enum class Display { none, index, indexPlusOne, drumVoice, mixerPart, geqBand };

        // Refers to a list without owning it, so the names have to live as long as the table; the
        // lists below are at namespace scope for that reason. Rows that are no choice carry an
        // empty one.
        struct Items
        {
            const char* const* names;
            int count;
        };

        // The count is deduced from the array itself, so adding an entry to a list also widens the
        // range of each choice that uses it.
        template <size_t N>
        constexpr Items items (const char* const (&names)[N])
        {
            return { names, static_cast<int> (N) };
        }

        // One parameter, or one member of a family when its identifier holds "{i}" (the family
        // index) and its name "{n}" (the index as displayed).
        struct Row
        {
            Kind kind;
            const char* id;
            const char* name;
            // Plain values, not normalised ones. centre is the value shown at the middle of the
            // control's travel and is used for real parameters only.
            float min, max, def, centre;
            const char* label;
            // Used by real parameters only: above 0 it is a fixed number of places, and 0 picks
            // the shortest text, which may still show a fraction (see floatText).
            int decimals;
            Items list;
            IntText intText;
            // A separate flag, because any float, 0 included, can be a genuine default and so
            // cannot mean "not set".
            bool hasRestDefault;
            float restDefault; // default of every family member after the first

            // Returns a changed copy, so it can be chained onto a row inside a table: F (...).rest
            // (0.7f) gives the first family member its own default and the others 0.7.
            constexpr Row rest (float value) const
            {
                Row r = *this;
                r.hasRestDefault = true;
                r.restDefault = value;
                return r;
            }
        };

        // The numbers run min, max, default, centre. Passing none as centre asks for a linear
        // control.
        constexpr Row F (const char* id, const char* name, float min, float max, float def, float centre,
                         const char* label, int decimals)
        {
            return { Kind::real, id, name, min, max, def, centre, label, decimals, {}, IntText::number, false, 0 };
        }

        // Bounds and default are widened to float to fit the row and are rounded back in
        // makeParameter; all of them are small whole numbers, so nothing is lost.
        constexpr Row I (const char* id, const char* name, int min, int max, int def,
                         IntText text = IntText::number)
        {
            return { Kind::integer, id, name, float (min), float (max), float (def), -1, "", 0, {}, text, false, 0 };
        }

        // The default is stored as 0 or 1 and turned back into a bool by comparing with 0.5.
        constexpr Row B (const char* id, const char* name, bool def)
        {
            return { Kind::boolean, id, name, 0, 1, def ? 1.0f : 0.0f, -1, "", 0, {}, IntText::number, false, 0 };
        }

        // The range follows from the list: 14 entries give indices 0 to 13. def is an index too,
        // so an entry inserted ahead of it makes the default point at a different name.
        constexpr Row C (const char* id, const char* name, Items list, int def)
        {
            return { Kind::choice, id, name, 0, float (list.count - 1), float (def), -1, "", 0, list,
                     IntText::number, false, 0 };
        }

        //==============================================================================
        // Item lists

        const char* const divisionList[] { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                                           "1/4T", "1/4",   "1/4D", "1/2",  "1/1",  "2/1", "4/1" };
        // The order must match seqRateTable, which is indexed by this choice: index 1 is "1/16"
        // here and 0.25 there.
        const char* const stepRateList[] { "1/8", "1/16", "1/32", "1/8T", "1/16T" };
        const char* const targetList[] { "Synth", "Drums", "Synth+Drums" };
        const char* const lfoShapeList[] { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H", "Smooth Rnd" };
        // The index goes unchanged into EngineParams::modSrc, so an entry's place in the list is
        // its meaning. New entries belong at the end, or the later ones change number.
        const char* const sourceList[] { "---",        "LFO 1",     "LFO 2",      "ENV 1",   "ENV 2",   "Velocity",
                                         "Accent",     "Mod Wheel", "Pitch Bend", "Key Track", "Random", "Aftertouch",
                                         "Macro 1",    "Macro 2",   "Macro 3",    "Macro 4" };
        // Its index goes into EngineParams::modDst; as in sourceList, place 0 is the empty choice
        // and the default of every slot.
        const char* const destinationList[] { "---",         "Cutoff",      "Resonance",  "Pitch",        "VCO1 Pitch",
                                              "VCO2 Pitch",  "VCO1 Shape",  "VCO2 Shape", "Pulse Width",  "FM Amount",
                                              "Sub Level",   "Noise Level", "Fold",       "Filter Drive", "Amp",
                                              "LFO1 Rate",   "LFO2 Rate",   "Dist Drive", "Delay Mix",    "Unison Detune" };
        // The first nine entries line up with the targets in lufsTargetValue. "Custom" has index
        // 9, just past that table, and so selects the custom value.
        const char* const lufsList[] { "YouTube  -14",    "Spotify  -14", "Apple Music  -16", "Amazon Music  -14",
                                       "Deezer  -15",     "Tidal  -14",   "SoundCloud  -10",  "Club / DJ  -8",
                                       "Broadcast EBU  -23", "Custom" };
        const char* const filterTypes[] { "Acid 303", "Ladder 24", "SVF LP", "SVF BP", "SVF HP" };
        const char* const glideModes[] { "Off", "Legato", "Always" };
        // EngineParamSource::read turns index 1 into a factor of 4 and any other into 2, in step
        // with these texts.
        const char* const qualities[] { "Normal (2x)", "High (4x)" };
        const char* const playModes[] { "Keys", "Sequencer", "Arpeggiator" };
        const char* const arpModes[] { "Up", "Down", "Up/Down", "Random", "As Played" };
        const char* const distTypes[] { "Tube", "Hard Clip", "Fold", "Crush" };
        const char* const drumModels[] { "TR-808", "TR-909", "Gabber" };
        // Index 2, "B", is the side that the second mixer part starts on, by the rest default in
        // mixerRows.
        const char* const xfSides[] { "A", "THRU", "B" };
        const char* const outputs[] { "Out 1 (Master)", "Out 2" };
        const char* const xfCurves[] { "Smooth", "Sharp" };
        const char* const stutterLengths[] { "1/4", "1/8", "1/16", "1/32", "1/64", "1/8T", "1/16T" };
        const char* const gaterRates[] { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };
        const char* const recFormats[] { "WAV 16-bit", "WAV 24-bit", "WAV 32-bit float" };

        constexpr float none = -1.0f; // a centre of -1: linear unless the range holds -1 strictly inside

        //==============================================================================
        // The parameters, in index order. Each block is a run of rows, or a family whose rows are
        // repeated for every index, all rows of one index before the next.

        const Row synthRows[] {
            // The octave and semitone rows are integers and move in whole steps, while fine tuning
            // in cents and the oscillator shape are continuous.
            F ("o1_shape",      "VCO1 Shape",      0,       3,      2,      none, "",   2),
            I ("o1_oct",        "VCO1 Octave",     -3,      3,      0),
            I ("o1_semi",       "VCO1 Semi",       -12,     12,     0),
            F ("o1_fine",       "VCO1 Fine",       -100,    100,    0,      none, "ct", 0),
            F ("o1_pw",         "VCO1 PW",         0.05f,   0.95f,  0.5f,   none, "",   2),
            F ("o1_level",      "VCO1 Level",      0,       1,      0.8f,   none, "",   2),
            F ("o2_shape",      "VCO2 Shape",      0,       3,      3,      none, "",   2),
            I ("o2_oct",        "VCO2 Octave",     -3,      3,      0),
            I ("o2_semi",       "VCO2 Semi",       -12,     12,     0),
            F ("o2_fine",       "VCO2 Fine",       -100,    100,    7,      none, "ct", 0),
            F ("o2_pw",         "VCO2 PW",         0.05f,   0.95f,  0.5f,   none, "",   2),
            F ("o2_level",      "VCO2 Level",      0,       1,      0,      none, "",   2),
            F ("o2_fm",         "VCO2 FM",         0,       1,      0,      none, "",   2),
            B ("o2_sync",       "VCO2 Sync",       false),
            F ("sub_level",     "Sub Level",       0,       1,      0,      none, "",   2),
            F ("noise_level",   "Noise Level",     0,       1,      0,      none, "",   2),
            F ("fold_amt",      "Fold Amount",     0,       1,      0,      none, "",   2),
            F ("fold_sym",      "Fold Symmetry",   -1,      1,      0,      none, "",   2),
            C ("f_type",        "Filter Type",     items (filterTypes), 0),
            F ("f_cutoff",      "Cutoff",          20,      18000,  400,    800,  "Hz", 0),
            F ("f_reso",        "Resonance",       0,       1,      0.7f,   none, "",   2),
            F ("f_env",         "Env Mod",         -1,      1,      0.6f,   none, "",   2),
            F ("f_drive",       "Filter Drive",    0,       1,      0.3f,   none, "",   2),
            F ("f_key",         "Key Track",       0,       1,      0.3f,   none, "",   2),
            F ("accent",        "Accent",          0,       1,      0.7f,   none, "",   2),
            F ("e1_a",          "ENV1 Attack",     0.0005f, 5,      0.001f, 0.25f, "s", 3),
            F ("e1_d",          "ENV1 Decay",      0.005f,  10,     0.3f,   0.6f, "s",  3),
            F ("e1_s",          "ENV1 Sustain",    0,       1,      0,      none, "",   2),
            F ("e1_r",          "ENV1 Release",    0.005f,  10,     0.1f,   0.6f, "s",  3),
            F ("e2_a",          "ENV2 Attack",     0.0005f, 5,      0.001f, 0.25f, "s", 3),
            F ("e2_d",          "ENV2 Decay",      0.005f,  10,     0.6f,   0.6f, "s",  3),
            F ("e2_s",          "ENV2 Sustain",    0,       1,      0.9f,   none, "",   2),
            F ("e2_r",          "ENV2 Release",    0.005f,  10,     0.02f,  0.6f, "s",  3),
            F ("l1_rate",       "LFO1 Rate",       0.01f,   30,     2,      2,    "Hz", 2),
            B ("l1_sync",       "LFO1 Sync",       false),
            C ("l1_div",        "LFO1 Division",   items (divisionList), 8),
            C ("l1_shape",      "LFO1 Shape",      items (lfoShapeList), 0),
            B ("l1_retrig",     "LFO1 Retrigger",  false),
            F ("l2_rate",       "LFO2 Rate",       0.01f,   30,     0.5f,   2,    "Hz", 2),
            B ("l2_sync",       "LFO2 Sync",       false),
            C ("l2_div",        "LFO2 Division",   items (divisionList), 10),
            C ("l2_shape",      "LFO2 Shape",      items (lfoShapeList), 1),
            B ("l2_retrig",     "LFO2 Retrigger",  false),
            F ("glide",         "Glide",           0,       1,      0.06f,  0.15f, "s", 3),
            C ("glide_mode",    "Glide Mode",      items (glideModes), 1),
            B ("legato_retrig", "Legato Retrigger", false),
            I ("bend_range",    "Bend Range",      1,       24,     2),
            F ("vel_sens",      "Velocity",        0,       1,      0.3f,   none, "",   2),
            F ("drift",         "Drift",           0,       1,      0.15f,  none, "",   2),
            C ("os_quality",    "Quality",         items (qualities), 0),
            I ("uni_voices",    "Unison Voices",   1,       7,      1),
            F ("uni_detune",    "Unison Detune",   0,       1,      0.3f,   none, "",   2),
        };

        // The family starts at 1, so identifier and displayed name carry the same number: "macro1"
        // is "Macro 1".
        const Row macroRows[] {
            F ("macro{i}",      "Macro {n}",       0,       1,      0,      none, "",   2),
        };

        // Identifiers count from 0 and names from 1: "m0_src" shows as "Mod 1 Source". modId has
        // to spell the identifiers the same way as these rows.
        const Row modRows[] {
            C ("m{i}_src",      "Mod {n} Source",  items (sourceList), 0),
            C ("m{i}_dst",      "Mod {n} Dest",    items (destinationList), 0),
            F ("m{i}_amt",      "Mod {n} Amount",  -1,      1,      0,      none, "",   2),
        };

        // The root note is a plain MIDI number that shows as a note name, so its default 36 reads
        // "C1". seq_rate starts at index 1, which is "1/16".
        const Row seqRows[] {
            C ("play_mode",     "Play Mode",       items (playModes), 0),
            I ("seq_len",       "Seq Length",      1,       16,     16),
            C ("seq_rate",      "Seq Rate",        items (stepRateList), 1),
            F ("seq_swing",     "Swing",           0,       1,      0,      none, "",   2),
            F ("seq_gate",      "Gate Length",     0.05f,   1,      0.5f,   none, "",   2),
            I ("seq_root",      "Root Note",       24,      72,     36,     IntText::rootNote),
            C ("arp_mode",      "Arp Mode",        items (arpModes), 0),
            I ("arp_oct",       "Arp Octaves",     1,       4,      1),
        };

        // Sixteen steps of four rows each. All four rows of one step come before the next step, so
        // "s0_slide" is followed by "s1_note". stepId builds the same identifiers.
        const Row stepRows[] {
            I ("s{i}_note",     "Step {n} Note",   0,       24,     0,      IntText::stepNote),
            B ("s{i}_gate",     "Step {n} Gate",   true),
            B ("s{i}_acc",      "Step {n} Accent", false),
            B ("s{i}_slide",    "Step {n} Slide",  false),
        };

        // Effects first, then the opening part of the master section. The delay feedback stops at
        // 0.95, below 1, and the delay time starts at index 6, "1/8D", or 0.75 of a quarter note.
        const Row fxMasterRows[] {
            C ("d_type",        "Dist Type",       items (distTypes), 0),
            F ("d_drive",       "Dist Drive",      0,       1,      0.3f,   none, "",   2),
            F ("d_tone",        "Dist Tone",       0,       1,      0.7f,   none, "",   2),
            F ("d_mix",         "Dist Mix",        0,       1,      0,      none, "",   2),
            F ("c_rate",        "Chorus Rate",     0.05f,   5,      0.5f,   1,    "Hz", 2),
            F ("c_depth",       "Chorus Depth",    0,       1,      0.5f,   none, "",   2),
            F ("c_mix",         "Chorus Mix",      0,       1,      0,      none, "",   2),
            C ("dl_div",        "Delay Time",      items (divisionList), 6),
            F ("dl_fb",         "Delay Feedback",  0,       0.95f,  0.4f,   none, "",   2),
            F ("dl_tone",       "Delay Tone",      0,       1,      0.6f,   none, "",   2),
            B ("dl_pp",         "Ping Pong",       true),
            F ("dl_mix",        "Delay Mix",       0,       1,      0,      none, "",   2),
            F ("rv_size",       "Reverb Size",     0,       1,      0.6f,   none, "",   2),
            F ("rv_damp",       "Reverb Damp",     0,       1,      0.5f,   none, "",   2),
            F ("rv_width",      "Reverb Width",    0,       1,      1,      none, "",   2),
            F ("rv_mix",        "Reverb Mix",      0,       1,      0,      none, "",   2),
            F ("master",        "Master",          -36,     6,      -3,     none, "dB", 1),
            F ("low_cut",       "Low Cut",         20,      300,    20,     60,   "Hz", 0),
            B ("eq_on",         "EQ3 On",          true),
            F ("eq_lf",         "EQ Low Freq",     30,      500,    120,    120,  "Hz", 0),
            F ("eq_lg",         "EQ Low Gain",     -15,     15,     0,      none, "dB", 1),
            F ("eq_mf",         "EQ Mid Freq",     150,     8000,   1000,   1000, "Hz", 0),
            F ("eq_mg",         "EQ Mid Gain",     -15,     15,     0,      none, "dB", 1),
            F ("eq_mq",         "EQ Mid Q",        0.3f,    4,      0.8f,   1,    "",   2),
            F ("eq_hf",         "EQ High Freq",    1500,    16000,  6000,   5000, "Hz", 0),
            F ("eq_hg",         "EQ High Gain",    -15,     15,     0,      none, "dB", 1),
            B ("geq_on",        "Graphic EQ On",   false),
        };

        // Stands between two master runs because the table order is the parameter order. The names
        // come from the band frequencies, for example "GEQ 25 Hz" for band 0.
        const Row geqRows[] {
            F ("geq_{i}",       "GEQ {n} Hz",      -12,     12,     0,      none, "dB", 1),
        };

        // The rest of the master section. Its prefixes are spelled out again in isMasterParam, so
        // a new prefix here has to be added there as well.
        const Row dynamicsRows[] {
            B ("comp_on",       "Comp On",         false),
            F ("comp_thr",      "Comp Threshold",  -40,     0,      -18,    none, "dB", 1),
            F ("comp_ratio",    "Comp Ratio",      1,       20,     3,      4,    ":1", 1),
            F ("comp_att",      "Comp Attack",     0.1f,    100,    10,     10,   "ms", 1),
            F ("comp_rel",      "Comp Release",    10,      1000,   120,    150,  "ms", 0),
            F ("comp_makeup",   "Comp Makeup",     0,       24,     0,      none, "dB", 1),
            F ("comp_mix",      "Comp Mix",        0,       1,      1,      none, "",   2),
            B ("sat_on",        "Tape On",         false),
            F ("sat_drive",     "Tape Drive",      0,       1,      0.3f,   none, "",   2),
            F ("sat_mix",       "Tape Mix",        0,       1,      1,      none, "",   2),
            F ("width",         "Stereo Width",    0,       2,      1,      none, "",   2),
            B ("lim_on",        "Limiter On",      true),
            F ("lim_gain",      "Limiter Gain",    0,       18,     0,      none, "dB", 1),
            F ("lim_ceil",      "Limiter Ceiling", -12,     0,      -0.3f,  none, "dB", 1),
            F ("lim_rel",       "Limiter Release", 5,       1000,   80,     100,  "ms", 0),
            C ("lufs_target",   "LUFS Target",     items (lufsList), 0),
            F ("lufs_custom",   "LUFS Custom",     -30,     -5,     -14,    none, "LUFS", 1),
            B ("lufs_auto",     "LUFS Auto Gain",  false),
        };

        // Every identifier here starts with "dm_", which is how isSynthParam tells these rows from
        // the synth's own.
        const Row drumMachineRows[] {
            C ("dm_model",      "Drum Model",      items (drumModels), 0),
            F ("dm_level",      "Drum Level",      0,       1,      0.6f,   none, "",   2),
            F ("dm_accent",     "Drum Accent",     0,       1,      0.5f,   none, "",   2),
            F ("dm_shuffle",    "Drum Shuffle",    0,       1,      0,      none, "",   2),
            I ("dm_length",     "Drum Length",     1,       16,     16),
            C ("dm_rate",       "Drum Rate",       items (stepRateList), 1),
            B ("dm_play",       "Drum Play",       false),
        };

        // Eight voices with the identifiers "dk0" to "dk7", named after the drum: "dk0_level"
        // shows as "Drum Kick Level". The kick starts at level 0.9, the other seven at 0.7.
        const Row drumVoiceRows[] {
            F ("dk{i}_level",   "Drum {n} Level",  0,       1,      0.9f,   none, "",   2).rest (0.7f),
            F ("dk{i}_tune",    "Drum {n} Tune",   -12,     12,     0,      none, "st", 1),
            F ("dk{i}_decay",   "Drum {n} Decay",  0,       1,      0.5f,   none, "",   2),
            F ("dk{i}_tone",    "Drum {n} Tone",   0,       1,      0.5f,   none, "",   2),
            B ("dk{i}_mute",    "Drum {n} Mute",   false),
        };

        // "live_lock" shares no prefix with its neighbours, so rackPrefixes lists it by its full
        // name.
        const Row lofiRows[] {
            B ("lofi_on",       "404 Lo-Fi On",    false),
            F ("lofi_bits",     "404 Bits",        3,       16,     10,     none, "bit", 0),
            F ("lofi_rate",     "404 Downsample",  1,       16,     3,      none, "x",  0),
            F ("lofi_crackle",  "404 Vinyl",       0,       1,      0.3f,   none, "",   2),
            F ("lofi_tone",     "404 Tone",        0,       1,      0.55f,  none, "",   2),
            F ("lofi_drive",    "404 Drive",       0,       1,      0.25f,  none, "",   2),
            F ("lofi_mix",      "404 Mix",         0,       1,      1,      none, "",   2),
            B ("live_lock",     "LIVE Master Lock", false),
        };

        // Suffixes in the order of chIds.
        const Row mixerRows[] {
            // Repeated for "mx1", shown as "Synth", and "mx2", shown as "Drums". The two sets of
            // defaults differ only in the crossfader side: "A" for the first and "B" for the
            // second.
            F ("mx{i}_level",   "Mix {n} Level",   0,       1,      0.8f,   none, "",   2),
            F ("mx{i}_pan",     "Mix {n} Pan",     -1,      1,      0,      none, "",   2),
            B ("mx{i}_mute",    "Mix {n} Mute",    false),
            B ("mx{i}_solo",    "Mix {n} Solo",    false),
            F ("mx{i}_sendA",   "Mix {n} Send A",  0,       1,      0,      none, "",   2),
            F ("mx{i}_sendB",   "Mix {n} Send B",  0,       1,      0,      none, "",   2),
            F ("mx{i}_gain",    "Mix {n} Gain",    -24,     12,     0,      none, "dB", 1),
            B ("mx{i}_hpf",     "Mix {n} HPF 100Hz", false),
            F ("mx{i}_hi",      "Mix {n} EQ High", -26,     6,      0,      none, "dB", 1),
            F ("mx{i}_mfreq",   "Mix {n} EQ Mid Freq", 200, 5000,   1000,   1000, "Hz", 0),
            F ("mx{i}_mid",     "Mix {n} EQ Mid",  -26,     6,      0,      none, "dB", 1),
            F ("mx{i}_lo",      "Mix {n} EQ Low",  -26,     6,      0,      none, "dB", 1),
            F ("mx{i}_filt",    "Mix {n} Filter",  -1,      1,      0,      none, "",   2),
            C ("mx{i}_xf",      "Mix {n} Crossfader Assign", items (xfSides), 0).rest (2),
            C ("mx{i}_out",     "Mix {n} Output",  items (outputs), 0),
        };

        // The crossfader rows begin with "mx" like the mixer families but carry no index. Each
        // feedback range ends at 0.95, below 1, and the division choices share divisionList with
        // the synth's delay and LFOs.
        const Row rackRows[] {
            F ("mx_xfader",     "Crossfader",      -1,      1,      0,      none, "",   2),
            C ("mx_xfcurve",    "Crossfader Curve", items (xfCurves), 0),
            B ("snd_a_on",      "Send A Reverb On", true),
            F ("snd_a_size",    "Send A Reverb Size", 0,    1,      0.75f,  none, "",   2),
            F ("snd_a_damp",    "Send A Reverb Damp", 0,    1,      0.4f,   none, "",   2),
            B ("snd_b_on",      "Send B Delay On", true),
            C ("snd_b_div",     "Send B Delay Time", items (divisionList), 6),
            F ("snd_b_fb",      "Send B Delay Feedback", 0, 0.95f,  0.45f,  none, "",   2),
            F ("out2_level",    "Out 2 Level",     0,       1,      0.8f,   none, "",   2),
            B ("fx_flt_on",     "FX DJ Filter On", false),
            C ("fx_flt_tgt",    "FX DJ Filter Target", items (targetList), 2),
            F ("fx_flt_freq",   "FX DJ Filter",    -1,      1,      0,      none, "",   2),
            F ("fx_flt_reso",   "FX DJ Filter Reso", 0,     1,      0.3f,   none, "",   2),
            B ("fx_ring_on",    "FX Ringmod On",   false),
            C ("fx_ring_tgt",   "FX Ringmod Target", items (targetList), 0),
            F ("fx_ring_freq",  "FX Ringmod Freq", 20,      4000,   220,    300,  "Hz", 0),
            F ("fx_ring_mix",   "FX Ringmod Mix",  0,       1,      0.5f,   none, "",   2),
            B ("fx_cr_on",      "FX Bitcrusher On", false),
            C ("fx_cr_tgt",     "FX Bitcrusher Target", items (targetList), 1),
            F ("fx_cr_bits",    "FX Bitcrusher Bits", 2,    16,     8,      none, "bit", 0),
            F ("fx_cr_down",    "FX Bitcrusher Downsample", 1, 32,  4,      none, "x",  0),
            F ("fx_cr_mix",     "FX Bitcrusher Mix", 0,     1,      1,      none, "",   2),
            B ("fx_ph_on",      "FX Phaser On",    false),
            C ("fx_ph_tgt",     "FX Phaser Target", items (targetList), 0),
            F ("fx_ph_rate",    "FX Phaser Rate",  0.02f,   8,      0.3f,   0.5f, "Hz", 2),
            F ("fx_ph_depth",   "FX Phaser Depth", 0,       1,      0.7f,   none, "",   2),
            F ("fx_ph_fb",      "FX Phaser Feedback", 0,    0.95f,  0.5f,   none, "",   2),
            F ("fx_ph_mix",     "FX Phaser Mix",   0,       1,      0.5f,   none, "",   2),
            B ("fx_fl_on",      "FX Flanger On",   false),
            C ("fx_fl_tgt",     "FX Flanger Target", items (targetList), 0),
            F ("fx_fl_rate",    "FX Flanger Rate", 0.02f,   5,      0.2f,   0.5f, "Hz", 2),
            F ("fx_fl_depth",   "FX Flanger Depth", 0,      1,      0.6f,   none, "",   2),
            F ("fx_fl_fb",      "FX Flanger Feedback", 0,   0.95f,  0.5f,   none, "",   2),
            F ("fx_fl_mix",     "FX Flanger Mix",  0,       1,      0.5f,   none, "",   2),
            B ("fx_dl_on",      "FX Delay 2 On",   false),
            C ("fx_dl_tgt",     "FX Delay 2 Target", items (targetList), 2),
            C ("fx_dl_div",     "FX Delay 2 Time", items (divisionList), 6),
            F ("fx_dl_fb",      "FX Delay 2 Feedback", 0,   0.95f,  0.45f,  none, "",   2),
            F ("fx_dl_mix",     "FX Delay 2 Mix",  0,       1,      0.3f,   none, "",   2),
            B ("fx_dl_pp",      "FX Delay 2 Ping-Pong", true),
            B ("fx_rv_on",      "FX Reverb 2 On",  false),
            C ("fx_rv_tgt",     "FX Reverb 2 Target", items (targetList), 2),
            F ("fx_rv_size",    "FX Reverb 2 Size", 0,      1,      0.7f,   none, "",   2),
            F ("fx_rv_damp",    "FX Reverb 2 Damp", 0,      1,      0.5f,   none, "",   2),
            F ("fx_rv_mix",     "FX Reverb 2 Mix", 0,       1,      0.25f,  none, "",   2),
            C ("fx_live_tgt",   "Live FX Target",  items (targetList), 2),
            C ("fx_stut_div",   "Stutter Length",  items (stutterLengths), 2),
            F ("fx_tape_time",  "Tape Stop Time",  0.1f,    4,      1,      none, "s",  2),
            C ("fx_gate_div",   "Gater Rate",      items (gaterRates), 2),
            F ("fx_gate_duty",  "Gater Length",    0.05f,   0.95f,  0.5f,   none, "",   2),
            F ("fx_gate_depth", "Gater Depth",     0,       1,      1,      none, "",   2),
            F ("fx_riser_time", "Riser Time",      1,       32,     8,      none, "s",  1),
            B ("fx_live_latch", "Live FX Latch",   false),
        };

        // The low crossover ends at 600 Hz and the high one begins at 1000 Hz, so the two can
        // never meet or change places whatever the user sets.
        const Row recRows[] {
            B ("rec_mb_on",     "Rec Multiband On", true),
            F ("rec_xlo",       "Rec Crossover Low", 60,    600,    200,    200,  "Hz", 0),
            F ("rec_xhi",       "Rec Crossover High", 1000, 10000,  3000,   3000, "Hz", 0),
            F ("rec_lo_thr",    "Rec Low Threshold", -40,   0,      -18,    none, "dB", 1),
            F ("rec_mid_thr",   "Rec Mid Threshold", -40,   0,      -18,    none, "dB", 1),
            F ("rec_hi_thr",    "Rec High Threshold", -40,  0,      -20,    none, "dB", 1),
            F ("rec_ratio",     "Rec Ratio",       1,       10,     3,      3,    ":1", 1),
            F ("rec_att",       "Rec Attack",      0.1f,    100,    10,     10,   "ms", 1),
            F ("rec_rel",       "Rec Release",     10,      1000,   150,    150,  "ms", 0),
            F ("rec_makeup",    "Rec Makeup",      0,       18,     3,      none, "dB", 1),
            B ("rec_lim_on",    "Rec Limiter On",  true),
            F ("rec_lim_gain",  "Rec Limiter Gain", 0,      18,     0,      none, "dB", 1),
            F ("rec_ceiling",   "Rec Ceiling",     -6,      0,      -0.3f,  none, "dB", 1),
            B ("rec_on_out",    "Rec Chain On Output", false),
            C ("rec_bits",      "Rec Format",      items (recFormats), 1),
        };

        // Ties a row table to the indices it is repeated for. It only points at the rows, which
        // live as long as the program.
        struct Block
        {
            const Row* rows;
            int numRows;
            int first, last; // family indices; a plain run has first == last == 0
            Display display;
        };

        // Indices 0 to 0 make the loop in createLayout pass once. The rows hold no placeholder, so
        // the index itself shows up nowhere.
        template <size_t N>
        constexpr Block run (const Row (&rows)[N])
        {
            return { rows, static_cast<int> (N), 0, 0, Display::none };
        }

        // Both ends are included: 0 and 7 give eight members. The first index also marks the
        // member that keeps the row's main default.
        template <size_t N>
        constexpr Block family (const Row (&rows)[N], int first, int last, Display display)
        {
            return { rows, static_cast<int> (N), first, last, display };
        }

        // The order here fixes every parameter index. The 52 synth rows take 0 to 51, so "macro1"
        // is 52, "m0_src" is 56 and "m1_src" is 59; a row added or moved early on shifts
        // everything after it.
        const Block blocks[] {
            run (synthRows),
            family (macroRows, 1, 4, Display::index),
            family (modRows, 0, 7, Display::indexPlusOne),
            run (seqRows),
            family (stepRows, 0, 15, Display::indexPlusOne),
            run (fxMasterRows),
            family (geqRows, 0, 19, Display::geqBand),
            run (dynamicsRows),
            run (drumMachineRows),
            family (drumVoiceRows, 0, 7, Display::drumVoice),
            run (lofiRows),
            family (mixerRows, 1, 2, Display::mixerPart),
            run (rackRows),
            run (recRows),
        };

        //==============================================================================
        juce::String displayText (Display display, int index)
        {
            // Gives the text that replaces "{n}" in a name, which may differ from the number
            // placed in the identifier.
            switch (display)
            {
                case Display::index:        return juce::String (index);
                case Display::indexPlusOne: return juce::String (index + 1);
                case Display::drumVoice:    return drumName (index);
                // The mixer family runs from 1 to 2, so everything but 1 is the drum part.
                case Display::mixerPart:    return index == 1 ? "Synth" : "Drums";
                case Display::geqBand:      return geqBandText (index);
                // Leaves the switch for the empty string below; names in a plain run hold no "{n}"
                // to replace.
                case Display::none:         break;
            }
            return {};
        }

        // A value handed over through the normalised form (as every host and editor reads it)
        // comes back a few float steps of that form off: 7 ct reads 7.00001 ct, 0 dB reads -0.0 dB.
        // A value whose normalised form lies within 16 such steps of a whole number's is that
        // number and reads as it; anything farther is written as it stands (812.01 Hz stays
        // 812.01 Hz). A text that rounds to zero carries no minus sign.
        juce::String floatText (float value, int decimals, const juce::String& label,
                                const juce::NormalisableRange<float>& range)
        {
            const float whole = std::round (value);
            // A whole number outside the range has no normalised form to compare with. For a pulse
            // width of 0.05 to 0.95 both 0 and 1 lie outside, so such values are never snapped.
            if (whole >= range.start && whole <= range.end)
            {
                const float wholeNormal = range.convertTo0to1 (whole);
                // The distance to the next float above the normalised whole number. Aiming at 2
                // keeps the step positive even at 1.0, where aiming at 1 would give zero.
                const float step = std::nextafter (wholeNormal, 2.0f) - wholeNormal;
                // The comparison is made in normalised form because that is where the rounding
                // error arises; a fixed tolerance in plain units would be too wide for some ranges
                // and too tight for others.
                if (std::abs (range.convertTo0to1 (value) - wholeNormal) <= 16.0f * step)
                    value = whole;
            }

            juce::String text;
            if (decimals > 0)
            {
                // Fixed places, trailing zeros included: -3 with one decimal reads "-3.0".
                text = juce::String (value, decimals);
            }
            else
            {
                char buffer[32];
                // Up to six significant digits without trailing zeros: 400 reads "400" and 812.01
                // keeps its fraction.
                std::snprintf (buffer, sizeof (buffer), "%g", static_cast<double> (value));
                text = buffer;
            }
            // With no digit from 1 to 9 the text is some form of zero, so "-0.0" becomes "0.0"
            // while "-0.3" keeps its sign.
            if (text.startsWithChar ('-') && ! text.containsAnyOf ("123456789"))
                text = text.substring (1);
            // The unit is part of the text, after a space: "-3.0 dB".
            if (label.isNotEmpty())
                text << " " << label;
            return text;
        }

        // Solves ((centre - min) / (max - min)) ^ skew = 0.5, which places centre at the middle of
        // the control. For the cutoff, 20 to 18000 with centre 800, the skew is about 0.22, so
        // half the travel covers 20 to 800 Hz.
        float skewFor (float min, float max, float centre)
        {
            // The strict test also keeps the logarithm away from 0 and 1. With centre -1, a range
            // of -1 to 1 stays linear, but -100 to 100 holds -1 inside and gets a skew of about
            // 0.986.
            if (min < centre && centre < max)
                return std::log (0.5f) / std::log ((centre - min) / (max - min));
            return 1.0f;
        }

        // Identifier, name and default come in separately because they depend on the family index;
        // everything else is read from the row.
        std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row, const juce::String& id,
                                                                   const juce::String& name, float def)
        {
            // The 1 is JUCE's version hint for the parameter, the same for all of them.
            const juce::ParameterID pid (id, 1);

            switch (row.kind)
            {
                case Kind::real:
                {
                    // An interval of 0 leaves the value continuous, without snapping to steps.
                    const juce::NormalisableRange<float> range (row.min, row.max, 0.0f,
                                                                skewFor (row.min, row.max, row.centre));
                    const juce::String label (row.label);
                    const int decimals = row.decimals;
                    // The text function is kept by the parameter and called long after this
                    // function has returned, so it captures its own copies of decimals, label and
                    // range.
                    auto attributes = juce::AudioParameterFloatAttributes()
                                          .withLabel (label)
                                          .withStringFromValueFunction ([decimals, label, range] (float v, int)
                                                                        { return floatText (v, decimals, label, range); });
                    return std::make_unique<juce::AudioParameterFloat> (pid, name, range, def, attributes);
                }
                case Kind::integer:
                {
                    // For IntText::number the attributes stay as they are, and JUCE writes the
                    // plain number.
                    auto attributes = juce::AudioParameterIntAttributes();
                    if (row.intText == IntText::rootNote)
                        attributes = attributes.withStringFromValueFunction ([] (int v, int) { return rootNoteText (v); });
                    else if (row.intText == IntText::stepNote)
                        attributes = attributes.withStringFromValueFunction ([] (int v, int) { return stepNoteText (v); });
                    // The row keeps these as floats, so they are rounded back to the integers the
                    // class expects.
                    return std::make_unique<juce::AudioParameterInt> (pid, name, juce::roundToInt (row.min),
                                                                      juce::roundToInt (row.max),
                                                                      juce::roundToInt (def), attributes);
                }
                case Kind::boolean:
                    return std::make_unique<juce::AudioParameterBool> (pid, name, def > 0.5f);
                case Kind::choice:
                {
                    // The names are added in list order, so position in the list and parameter
                    // value are the same number.
                    juce::StringArray choices;
                    for (int i = 0; i < row.list.count; ++i)
                        choices.add (row.list.names[i]);
                    return std::make_unique<juce::AudioParameterChoice> (pid, name, choices, juce::roundToInt (def));
                }
            }
            // Reached only if kind holds none of the listed values; it gives the function a result
            // on every path.
            return {};
        }

        // This list and the two after it run in parallel, indexed by voice: voice 0 is "Kick",
        // "BD" and note 36. An entry added to one needs its partner in the others, and the limits
        // in drumName, drumShort and noteForDrum adjusted.
        constexpr const char* drumNames[] { "Kick", "Snare", "Clap", "Closed Hat", "Open Hat", "Low Tom", "Hi Tom", "Cowbell" };
        constexpr const char* drumShorts[] { "BD", "SD", "CP", "CH", "OH", "LT", "HT", "CB" };
        // Note numbers as in the General MIDI percussion map. They are in voice order, not
        // ascending: the open hat's 46 comes before the low tom's 45.
        constexpr int drumNotes[] { 36, 38, 39, 42, 46, 45, 50, 56 };
        // Indexed by semitones above C.
        constexpr const char* pitchNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

        // Prefixes of the parameters that synth presets leave alone, tested in this order.
        const char* const rackPrefixes[] { "dm_", "dk", "lofi_", "live_lock", "mx", "snd_", "out2_", "fx_", "rec_", "os_quality" };
    }

    //==============================================================================
    juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
        // Room for all parameters at once, so the vector does not grow while it is filled.
        parameters.reserve (numParams);

        for (const auto& block : blocks)
        {
            // The index loop lies outside the row loop, which keeps all rows of one family member
            // together in the parameter order.
            for (int index = block.first; index <= block.last; ++index)
            {
                const auto shown = displayText (block.display, index);

                for (int r = 0; r < block.numRows; ++r)
                {
                    const auto& row = block.rows[r];
                    // For "s{i}_note" at index 3 this gives "s3_note", and the name becomes "Step
                    // 4 Note". Text without a placeholder passes through unchanged.
                    const auto id = juce::String (row.id).replace ("{i}", juce::String (index));
                    const auto name = juce::String (row.name).replace ("{n}", shown);
                    // Compared with the block's own first index, not with 0, because families may
                    // start at 1: for the mixer the rest default applies to index 2 only.
                    const float def = (row.hasRestDefault && index > block.first) ? row.restDefault : row.def;
                    parameters.push_back (makeParameter (row, id, name, def));
                }
            }
        }

        // Checked in debug builds only. Whoever adds or removes a row, or changes a family's
        // range, has to bring numParams into line.
        jassert (parameters.size() == static_cast<size_t> (numParams));
        // The layout takes the parameters over from the vector, whose pointers are left empty.
        return { parameters.begin(), parameters.end() };
    }

    // Must give exactly what createLayout makes of modRows, as EngineParamSource looks the values
    // up by this text: slot 0 with "src" is "m0_src".
    juce::String modId (int slot, const char* suffix)
    {
        return "m" + juce::String (slot) + "_" + suffix;
    }

    // The counterpart for stepRows, with steps counted from 0: step 15 with "gate" is "s15_gate".
    juce::String stepId (int step, const char* suffix)
    {
        return "s" + juce::String (step) + "_" + suffix;
    }

    bool isSynthParam (const juce::String& id)
    {
        // Works by exclusion: whatever matches no prefix counts as a synth parameter, an unknown
        // identifier included. "dk" and "mx" have no underscore in the list because the index
        // follows directly, as in "dk0_tune".
        for (auto* prefix : rackPrefixes)
            if (id.startsWith (prefix))
                return false;
        return true;
    }

    bool isMasterParam (const juce::String& id)
    {
        // Works by inclusion, the reverse of isSynthParam, and the two overlap: "low_cut" is true
        // for both. "geq" covers the switch and all the bands. The level parameter "master"
        // matches nothing here and gives false.
        return id == "low_cut" || id.startsWith ("eq_") || id.startsWith ("geq") || id.startsWith ("comp_")
               || id.startsWith ("sat_") || id == "width" || id.startsWith ("lim_") || id.startsWith ("lufs_");
    }

    const char* drumName (int voice)
    {
        // A voice out of range yields an empty text, never a null pointer. The result points to a
        // constant string that the caller must not free.
        return (voice >= 0 && voice < 8) ? drumNames[voice] : "";
    }

    const char* drumShort (int voice)
    {
        return (voice >= 0 && voice < 8) ? drumShorts[voice] : "";
    }

    int noteForDrum (int voice)
    {
        // Limits the voice instead of reporting an error: -1 gives the kick's 36 and 9 gives the
        // cowbell's 56.
        return drumNotes[juce::jlimit (0, 7, voice)];
    }

    // Exact in double: the step clocks compare positions to multiples of these over a whole song.
    const std::array<double, 5>& seqRateTable()
    {
        // Step lengths in quarter notes, in the order of stepRateList: "1/8" is 0.5 and "1/8T" is
        // a third. Built on the first call and returned by reference ever after.
        static const std::array<double, 5> table { 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
        return table;
    }

    const std::array<float, 14>& divisionTable()
    {
        // Lengths in quarter notes, one for each entry of divisionList and in the same order:
        // index 6, "1/8D", is 0.75 and index 13, "4/1", is 16.
        static const std::array<float, 14> table { 0.125f, 1.0f / 6.0f, 0.25f, 0.375f, 1.0f / 3.0f, 0.5f, 0.75f,
                                                   2.0f / 3.0f, 1.0f, 1.5f, 2.0f, 4.0f, 8.0f, 16.0f };
        return table;
    }

    float lufsTargetValue (int index, float custom)
    {
        // Loudness targets in the order of lufsList, without its last entry, "Custom".
        static constexpr float targets[] { -14, -14, -16, -14, -15, -14, -10, -8, -23 };
        // Index 6 gives -10. Index 9, and any other index outside the table, falls back to the
        // custom value.
        return (index >= 0 && index < 9) ? targets[index] : custom;
    }

    juce::String rootNoteText (int note)
    {
        // The arguments ask for sharps, an octave number, and octave 3 for middle C, so 60 reads
        // "C3" and 36 reads "C1".
        return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
    }

    juce::String stepNoteText (int semitones)
    {
        // 36 is a multiple of 12, so it does not change the letter: a step of 0 always reads "C"
        // and 7 reads "G", whatever root note is set.
        const int note = semitones + 36;
        // The remainder of a negative number is negative in C++; adding 12 and taking it again
        // keeps the index within 0 to 11, so -1 becomes 11.
        juce::String text (pitchNames[((note % 12) + 12) % 12]);
        // One mark per octave above the first: 12 reads "C'" and 24 reads "C''". The higher limit
        // is tested first, as 24 would pass the test for 12 as well.
        if (semitones >= 24)
            text << "''";
        else if (semitones >= 12)
            text << "'";
        return text;
    }

    float geqBandFrequency (int band)
    {
        // Twenty bands spaced by a constant factor of about 1.405, from 25 Hz at band 0 to 25 *
        // 640 = 16000 Hz at band 19. The 19 is the number of gaps, one less than the number of
        // bands.
        return 25.0f * std::pow (640.0f, static_cast<float> (band) / 19.0f);
    }

    juce::String geqBandText (int band)
    {
        const float f = geqBandFrequency (band);
        // Below 1000 Hz the frequency is a whole number, above it one decimal and a "k": band 10
        // reads "750", band 11 "1.1k" and band 19 "16.0k".
        if (f < 1000.0f)
            return juce::String (juce::roundToInt (f));
        return juce::String (f / 1000.0f, 1) + "k";
    }
}
