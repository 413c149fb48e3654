/*
 * Supplies the hand-set factory sounds as one constant table, returned by reference. The program
 * builder looks up each row of the factory name table here and, on a match, copies the pattern and
 * pairs instead of designing a sound. The name is the whole link between the two tables: if it is
 * changed here alone, the row no longer matches and gets a designed sound without any error. Ids
 * are not checked here either; when a program is applied, an id the parameter tree lacks is
 * skipped.
 */
#include "instrument/presets/FactoryPresets.h"

namespace zavo
{
    // An entry needs only the values that differ from the defaults, because applying a program
    // resets the synth parameters first; "Init" gets by with a single pair. Values are in plain
    // units, so f_cutoff 260 is converted to 0-1 only when it is applied. Each pattern has sixteen
    // tokens; a missing one would play as the root note, not as a rest. In "Squelch Machine" the
    // opening "0 0a 12 0 . 0s" puts an accent on step 1, a rest on step 4 and a slide on step 5,
    // counted from 0.
    const std::vector<HandPreset>& handPresets()
    {
        // Name, step pattern, parameter pairs (plain values) in the order they are applied.
        static const std::vector<HandPreset> table {
            { "Init", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
              { { "play_mode", 0.0f } } },
            { "Squelch Machine", "0 0a 12 0 . 0s 3 0 0a 15 0 10s 12 . 0 7a",
              { { "f_cutoff", 260.0f }, { "f_reso", 0.86f }, { "f_env", 0.62f }, { "accent", 0.85f }, { "e1_d", 0.28f }, { "f_drive", 0.35f }, { "m0_src", 1.0f }, { "m0_dst", 1.0f }, { "m0_amt", 0.12f }, { "l1_rate", 0.08f } } },
            { "Square Acid", "0 . 12a 0 3s 5 . 0 0 12 0a 10 . 7s 8 0",
              { { "o1_shape", 3.0f }, { "o1_pw", 0.5f }, { "f_cutoff", 220.0f }, { "f_reso", 0.9f }, { "f_env", 0.55f }, { "accent", 0.9f }, { "e1_d", 0.35f }, { "seq_gate", 0.6f } } },
            { "Acid Rain Delay", "0 0 12s 12 0a . 3 3 0 0 15as 15 0 . 10 12a",
              { { "f_cutoff", 300.0f }, { "f_reso", 0.82f }, { "f_env", 0.5f }, { "e1_d", 0.4f }, { "dl_div", 6.0f }, { "dl_fb", 0.55f }, { "dl_tone", 0.45f }, { "dl_mix", 0.35f }, { "rv_mix", 0.18f }, { "rv_size", 0.7f } } },
            { "Distorted Warehouse", "0a 0 0 12 0a 0 0s 3 0a 0 0 15 0a 0 12s 10",
              { { "f_cutoff", 330.0f }, { "f_reso", 0.8f }, { "f_env", 0.58f }, { "accent", 0.9f }, { "f_drive", 0.6f }, { "d_type", 0.0f }, { "d_drive", 0.65f }, { "d_tone", 0.55f }, { "d_mix", 0.85f }, { "master", -8.0f } } },
            { "Folded Acid", "0 12 0 12s 0 15 0 3 0 12a 0 10 0 7s 5 3",
              { { "o1_shape", 1.6f }, { "fold_amt", 0.35f }, { "fold_sym", 0.2f }, { "f_cutoff", 500.0f }, { "f_reso", 0.75f }, { "f_env", 0.45f }, { "m0_src", 2.0f }, { "m0_dst", 12.0f }, { "m0_amt", 0.3f }, { "l2_sync", 1.0f }, { "l2_div", 11.0f }, { "l2_shape", 1.0f } } },
            { "Rubber Sub Line", "0 . 0 0s 0 . 12 0 0 . 0 3s 5 . 0 0",
              { { "f_type", 1.0f }, { "f_cutoff", 180.0f }, { "f_reso", 0.5f }, { "f_env", 0.4f }, { "sub_level", 0.6f }, { "e1_d", 0.2f }, { "seq_gate", 0.45f }, { "seq_root", 33.0f } } },
            { "Rave Arp", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
              { { "play_mode", 2.0f }, { "arp_oct", 2.0f }, { "arp_mode", 2.0f }, { "f_type", 1.0f }, { "o1_shape", 2.0f }, { "o2_shape", 2.0f }, { "o2_level", 0.7f }, { "o2_fine", 12.0f }, { "f_cutoff", 900.0f }, { "f_reso", 0.45f }, { "f_env", 0.4f }, { "e1_d", 0.25f }, { "c_mix", 0.6f }, { "rv_mix", 0.25f }, { "dl_mix", 0.2f }, { "seq_gate", 0.7f } } },
            { "Sync Scream", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
              { { "play_mode", 0.0f }, { "o2_sync", 1.0f }, { "o2_level", 0.9f }, { "o1_level", 0.2f }, { "o2_shape", 2.0f }, { "o2_semi", 7.0f }, { "m0_src", 3.0f }, { "m0_dst", 5.0f }, { "m0_amt", 0.6f }, { "m1_src", 1.0f }, { "m1_dst", 5.0f }, { "m1_amt", 0.08f }, { "l1_rate", 5.5f }, { "f_type", 1.0f }, { "f_cutoff", 2500.0f }, { "f_reso", 0.3f }, { "e1_d", 0.8f }, { "e2_s", 1.0f }, { "d_mix", 0.5f }, { "d_drive", 0.4f }, { "glide_mode", 1.0f }, { "glide", 0.08f } } },
            { "Wobble Acid", "0 0 0 0s 12 12 0 0 3 3 0 0s 15 0 10 0",
              { { "f_cutoff", 350.0f }, { "f_reso", 0.8f }, { "f_env", 0.3f }, { "m0_src", 1.0f }, { "m0_dst", 1.0f }, { "m0_amt", 0.35f }, { "l1_sync", 1.0f }, { "l1_div", 5.0f }, { "l1_shape", 0.0f }, { "seq_gate", 0.9f } } },
            { "Deep Hypnotic", "0 . 0 3 . 0 7s 5 0 . 0 3 . 12 10s 7",
              { { "seq_len", 12.0f }, { "seq_swing", 0.35f }, { "f_cutoff", 200.0f }, { "f_reso", 0.78f }, { "f_env", 0.45f }, { "e1_d", 0.6f }, { "m0_src", 1.0f }, { "m0_dst", 1.0f }, { "m0_amt", 0.25f }, { "l1_rate", 0.05f }, { "rv_mix", 0.3f }, { "rv_size", 0.85f }, { "dl_mix", 0.22f }, { "dl_div", 4.0f } } },
            { "Bitcrush Acid", "0a 0 12 0 0 15s 12 0 0a 0 7 0 10s 12 0 0",
              { { "f_cutoff", 400.0f }, { "f_reso", 0.82f }, { "f_env", 0.55f }, { "d_type", 3.0f }, { "d_drive", 0.45f }, { "d_mix", 0.7f }, { "d_tone", 0.8f } } },
            { "Acid Lead", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
              { { "play_mode", 0.0f }, { "glide_mode", 2.0f }, { "glide", 0.09f }, { "f_type", 1.0f }, { "o2_level", 0.6f }, { "o2_shape", 2.0f }, { "o2_fine", 9.0f }, { "o1_oct", 1.0f }, { "o2_oct", 1.0f }, { "f_cutoff", 1200.0f }, { "f_reso", 0.55f }, { "f_env", 0.35f }, { "e1_d", 0.7f }, { "e2_s", 1.0f }, { "dl_mix", 0.3f }, { "rv_mix", 0.25f }, { "m0_src", 7.0f }, { "m0_dst", 3.0f }, { "m0_amt", 0.02f }, { "m1_src", 7.0f }, { "m1_dst", 1.0f }, { "m1_amt", 0.4f } } },
            { "Random Walk", "0 3 0 7 0 12a 0 5s 0 3 0 10 0 15a 0 0s",
              { { "f_cutoff", 320.0f }, { "f_reso", 0.84f }, { "f_env", 0.5f }, { "m0_src", 2.0f }, { "m0_dst", 1.0f }, { "m0_amt", 0.3f }, { "l2_sync", 1.0f }, { "l2_div", 2.0f }, { "l2_shape", 5.0f }, { "dl_mix", 0.2f } } },
            { "Noise Snap", "0a . 0 . 0a . 0 0 0a . 0 . 0a 0 12 .",
              { { "noise_level", 0.45f }, { "o1_level", 1.0f }, { "f_type", 3.0f }, { "f_cutoff", 900.0f }, { "f_reso", 0.7f }, { "f_env", 0.5f }, { "f_drive", 0.7f }, { "e1_d", 0.15f }, { "e2_d", 0.35f }, { "e2_s", 0.0f }, { "rv_mix", 0.2f }, { "comp_on", 1.0f }, { "comp_makeup", 9.0f }, { "comp_thr", -24.0f } } },
        };

        // The table is built on the first call and lasts until the program ends, so callers may
        // keep the reference. "Deep Hypnotic" shows how pairs and pattern combine: its text still
        // fills all sixteen steps, while its seq_len pair sets the length to 12, which writing the
        // steps does not alter. Steps 12 to 15 therefore hold notes beyond that length.
        return table;
    }
}
