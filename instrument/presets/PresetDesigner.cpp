#include "instrument/presets/PresetDesigner.h"

namespace zavo::pdesign
{
    namespace
    {
        // Builds one pair list. draw (lo, hi) takes the generator's next float, in single
        // precision: lo + r * (hi - lo).
        struct Designer
        {
            explicit Designer (unsigned int seed) : random (static_cast<juce::int64> (seed)) {}

            void add (const char* id, float value) { pairs.emplace_back (id, value); }

            float draw (float lo, float hi)
            {
                const float r = random.nextFloat();
                const float span = hi - lo;
                const float scaled = r * span;
                return lo + scaled;
            }

            juce::Random random;
            Pairs pairs;
        };

        bool isHard (const juce::String& category, const juce::String& name)
        {
            return has (category, { "Hard", "Raw", "Hardcore", "Uptempo", "Hardstyle" })
                || has (name, { "Hard", "Distorted", "Industrial", "Gabber", "Terror", "Raw", "Crush" });
        }

        bool isEuphoric (const juce::String& name)
        {
            return has (name, { "Trance", "Euphoric", "Dream", "Anthem", "Goa", "Psy" });
        }

        bool isAcid (const juce::String& category, const juce::String& name)
        {
            return category.startsWith ("Acid") || has (name, { "Acid", "303", "Squelch", "Bleep" });
        }

        bool isArp (const juce::String& category, const juce::String& name)
        {
            return category == "Arp" || has (name, { "Arp" });
        }

        bool isBass (const juce::String& name)
        {
            return has (name, { "Bass", "Sub", "Rumble", "Bootjes", "Hoempa", "Polonaise" });
        }

        void kick (Designer& d, const juce::String& name, bool hard)
        {
            d.add ("play_mode", 0);
            d.add ("o1_shape", 0);
            d.add ("o1_level", 1);
            d.add ("o2_level", 0);
            d.add ("f_type", 1);
            d.add ("f_cutoff", d.draw (900.0f, 2500.0f));
            d.add ("f_reso", 0.1f);
            d.add ("f_env", 0.3f);
            d.add ("e2_a", 0.0005f);
            d.add ("e2_d", hard ? d.draw (0.25f, 0.5f) : d.draw (0.35f, 0.9f));
            d.add ("e2_s", 0);
            d.add ("e2_r", 0.05f);
            d.add ("e1_d", 0.12f);
            d.add ("m0_src", 3);
            d.add ("m0_dst", 3);
            d.add ("m0_amt", d.draw (0.25f, 0.45f));
            d.add ("seq_root", 31);
            d.add ("glide_mode", 0);

            if (hard)
            {
                d.add ("d_type", has (name, { "Raw", "Crush", "Terror" }) ? 1.0f : 0.0f);
                d.add ("d_drive", d.draw (0.6f, 0.95f));
                d.add ("d_mix", 1);
                d.add ("d_tone", d.draw (0.3f, 0.6f));
            }

            if (has (name, { "Euphoric", "Reverse" }))
                d.add ("rv_mix", 0.18f);
        }

        void drum (Designer& d, const juce::String& name)
        {
            d.add ("play_mode", 0);
            d.add ("o2_level", 0);
            d.add ("e2_a", 0.0005f);
            d.add ("e2_s", 0);
            d.add ("e2_r", 0.03f);
            d.add ("glide_mode", 0);

            if (has (name, { "Hat" }))
            {
                d.add ("o1_level", 0);
                d.add ("noise_level", 1);
                d.add ("f_type", 4);
                d.add ("f_cutoff", 8000);
                d.add ("e2_d", has (name, { "Open" }) ? 0.35f : 0.06f);
            }
            else if (has (name, { "Snare", "Clap" }))
            {
                d.add ("o1_shape", 1);
                d.add ("o1_level", 0.4f);
                d.add ("noise_level", 0.8f);
                d.add ("f_type", 3);
                d.add ("f_cutoff", 1500);
                d.add ("e2_d", 0.18f);
                d.add ("rv_mix", has (name, { "Gated", "Clap" }) ? 0.35f : 0.15f);
            }
            else if (has (name, { "Tom", "Pew" }))
            {
                d.add ("o1_shape", 0);
                d.add ("o1_level", 1);
                d.add ("e2_d", 0.3f);
                d.add ("m0_src", 3);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.3f);
                d.add ("e1_d", 0.2f);
                d.add ("f_cutoff", 3000);
            }
            else
            {
                d.add ("o1_shape", 3);
                d.add ("o2_level", 0.6f);
                d.add ("o2_shape", 3);
                d.add ("o2_semi", 7);
                d.add ("f_type", 3);
                d.add ("f_cutoff", 2400);
                d.add ("f_reso", 0.5f);
                d.add ("e2_d", 0.12f);
            }
        }

        void pad (Designer& d, const juce::String& name)
        {
            d.add ("play_mode", 0);
            d.add ("o1_shape", d.draw (1.6f, 2.2f));
            d.add ("o2_shape", 2);
            d.add ("o2_level", 0.7f);
            d.add ("o2_fine", d.draw (6.0f, 14.0f));
            d.add ("f_type", 1);
            d.add ("f_cutoff", d.draw (500.0f, 2200.0f));
            d.add ("f_reso", d.draw (0.15f, 0.4f));
            d.add ("f_env", 0.15f);
            d.add ("e2_a", d.draw (0.3f, 1.2f));
            d.add ("e2_d", 1.5f);
            d.add ("e2_s", 0.85f);
            d.add ("e2_r", d.draw (0.8f, 2.5f));
            d.add ("e1_a", 0.8f);
            d.add ("e1_d", 2);
            d.add ("c_mix", 0.6f);
            d.add ("rv_mix", d.draw (0.35f, 0.55f));
            d.add ("rv_size", 0.85f);
            d.add ("glide_mode", 0);

            if (has (name, { "Fifth" }))
                d.add ("o2_semi", 7);

            if (has (name, { "Drone", "Dark" }))
            {
                d.add ("f_cutoff", 300);
                d.add ("m0_src", 2);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.3f);
                d.add ("l2_rate", 0.07f);
            }

            if (has (name, { "Acid" }))
            {
                d.add ("f_type", 0);
                d.add ("f_reso", 0.8f);
            }

            if (has (name, { "Noise", "Wind" }))
                d.add ("noise_level", 0.5f);

            if (has (name, { "Gate" }))
            {
                d.add ("m1_src", 1);
                d.add ("m1_dst", 14);
                d.add ("m1_amt", -0.9f);
                d.add ("l1_sync", 1);
                d.add ("l1_div", 2);
                d.add ("l1_shape", 4);
            }

            if (has (name, { "Sweep" }))
            {
                d.add ("m0_src", 2);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.45f);
                d.add ("l2_rate", 0.1f);
            }

            if (has (name, { "Square" }))
            {
                d.add ("o1_shape", 3);
                d.add ("o2_shape", 3);
            }
        }

        void effect (Designer& d, const juce::String& name)
        {
            d.add ("play_mode", 0);
            d.add ("o1_shape", has (name, { "Siren", "Alarm" }) ? 3.0f : 2.0f);
            d.add ("e2_s", 1);
            d.add ("e2_r", 0.6f);
            d.add ("f_type", 1);
            d.add ("f_cutoff", 1500);
            d.add ("rv_mix", 0.35f);
            d.add ("dl_mix", 0.25f);

            if (has (name, { "Riser" }))
            {
                d.add ("noise_level", 0.6f);
                d.add ("m0_src", 3);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.4f);
                d.add ("e1_a", 4);
                d.add ("e1_s", 1);
                d.add ("f_env", 0.6f);
            }

            if (has (name, { "Down", "Drop", "Dive" }))
            {
                d.add ("m0_src", 3);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", -0.5f);
                d.add ("e1_d", 1.5f);
                d.add ("o1_shape", 0);
            }

            if (has (name, { "Siren", "Alarm" }))
            {
                d.add ("m0_src", 1);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.25f);
                d.add ("l1_rate", has (name, { "Alarm" }) ? 4.0f : 0.8f);
                d.add ("l1_shape", 1);
            }

            if (has (name, { "Zap", "Laser" }))
            {
                d.add ("m0_src", 3);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.7f);
                d.add ("e1_d", 0.08f);
                d.add ("e2_s", 0);
                d.add ("e2_d", 0.2f);
            }

            if (has (name, { "Wind" }))
            {
                d.add ("o1_level", 0);
                d.add ("noise_level", 1);
                d.add ("f_type", 3);
                d.add ("m0_src", 2);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.5f);
                d.add ("l2_rate", 0.15f);
            }

            if (has (name, { "Glitch", "Bubbles" }))
            {
                d.add ("m0_src", 10);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.3f);
                d.add ("play_mode", 2);
                d.add ("arp_mode", 3);
                d.add ("arp_oct", 3);
                d.add ("seq_rate", 2);
            }

            if (has (name, { "Whistle" }))
            {
                d.add ("o1_level", 0.05f);
                d.add ("f_reso", 1);
                d.add ("f_cutoff", 1800);
                d.add ("m0_src", 1);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.05f);
                d.add ("l1_rate", 5);
            }
        }

        void arp (Designer& d, const juce::String& name, bool acid)
        {
            d.add ("play_mode", 2);
            d.add ("arp_mode", has (name, { "Down" }) ? 1.0f
                             : has (name, { "Random" }) ? 3.0f
                             : has (name, { "Played" }) ? 4.0f
                             : 2.0f);
            d.add ("arp_oct", has (name, { "Wide" }) ? 3.0f : 2.0f);
            d.add ("seq_rate", has (name, { "1-32", "Fast" }) ? 2.0f
                             : has (name, { "1-8", "Slow" }) ? 0.0f
                             : has (name, { "Triplet" }) ? 4.0f
                             : 1.0f);
            d.add ("o1_shape", has (name, { "Bell" }) ? 0.0f : 2.0f);
            d.add ("o2_level", 0.5f);
            d.add ("o2_fine", 10);
            d.add ("f_type", acid ? 0.0f : 1.0f);
            d.add ("f_cutoff", d.draw (700.0f, 1800.0f));
            d.add ("f_reso", acid ? 0.8f : 0.4f);
            d.add ("f_env", 0.45f);
            d.add ("e1_d", 0.2f);
            d.add ("e2_d", 0.25f);
            d.add ("e2_s", 0.2f);
            d.add ("seq_gate", 0.6f);
            d.add ("dl_mix", 0.3f);
            d.add ("rv_mix", 0.25f);

            if (has (name, { "Bell" }))
            {
                d.add ("o2_fm", 0.5f);
                d.add ("o2_semi", 12);
            }
        }

        void lead (Designer& d, const juce::String& name, bool hard, bool euphoric)
        {
            d.add ("play_mode", 0);
            d.add ("glide_mode", 1);
            d.add ("glide", d.draw (0.03f, 0.12f));
            d.add ("o1_shape", 2);
            d.add ("o2_shape", 2);
            d.add ("o2_level", 0.7f);
            d.add ("o2_fine", d.draw (8.0f, 18.0f));
            d.add ("o1_oct", 1);
            d.add ("o2_oct", 1);
            d.add ("f_type", 1);
            d.add ("f_cutoff", d.draw (1500.0f, 4000.0f));
            d.add ("f_reso", d.draw (0.2f, 0.5f));
            d.add ("f_env", 0.25f);
            d.add ("e2_s", 1);
            d.add ("e2_r", 0.25f);
            d.add ("dl_mix", 0.25f);
            d.add ("rv_mix", euphoric ? 0.4f : 0.25f);
            d.add ("c_mix", euphoric ? 0.6f : 0.2f);

            if (has (name, { "Square", "Arcade", "Retro", "Game" }))
            {
                d.add ("o1_shape", 3);
                d.add ("o2_shape", 3);
            }

            if (has (name, { "Sine", "Soft", "Whistle", "Panfluit" }))
            {
                d.add ("o1_shape", 0.4f);
                d.add ("o2_level", 0.1f);
                d.add ("m0_src", 1);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.01f);
                d.add ("l1_rate", 5.5f);
            }

            if (has (name, { "Sync" }))
            {
                d.add ("o2_sync", 1);
                d.add ("o2_semi", 7);
                d.add ("m0_src", 3);
                d.add ("m0_dst", 5);
                d.add ("m0_amt", 0.5f);
            }

            if (has (name, { "Fifth" }))
                d.add ("o2_semi", 7);

            if (has (name, { "Bell", "DX", "Steeldrum" }))
            {
                d.add ("o1_shape", 0);
                d.add ("o2_fm", 0.6f);
                d.add ("o2_semi", 12);
                d.add ("e2_s", 0);
                d.add ("e2_d", 0.8f);
            }

            if (has (name, { "Vibrato", "Sax", "Jodel" }))
            {
                d.add ("m0_src", 1);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", 0.012f);
                d.add ("l1_rate", 5.8f);
            }

            if (has (name, { "Noise" }))
                d.add ("noise_level", 0.4f);

            if (has (name, { "Screech", "Scream", "Raw", "Terror", "Distorted" }))
            {
                d.add ("f_type", 3);
                d.add ("f_reso", 0.75f);
                d.add ("d_type", 1);
                d.add ("d_drive", 0.8f);
                d.add ("d_mix", 1);
                d.add ("m0_src", 1);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.35f);
                d.add ("l1_sync", 1);
                d.add ("l1_div", 2);
                d.add ("o1_oct", 0);
                d.add ("o2_oct", 0);
            }

            if (has (name, { "Hoover", "Mentasm" }))
            {
                d.add ("o1_oct", 0);
                d.add ("o2_oct", -1);
                d.add ("o2_fine", 25);
                d.add ("c_mix", 0.9f);
                d.add ("c_depth", 0.8f);
                d.add ("glide_mode", 2);
                d.add ("glide", 0.15f);
                d.add ("m0_src", 3);
                d.add ("m0_dst", 3);
                d.add ("m0_amt", -0.08f);
                d.add ("e1_d", 0.3f);
                d.add ("o1_pw", 0.2f);
                d.add ("o2_pw", 0.3f);
            }

            if (has (name, { "Pitch", "Big Room" }))
            {
                d.add ("m1_src", 4);
                d.add ("m1_dst", 3);
                d.add ("m1_amt", 0.08f);
            }

            if (has (name, { "Tuba", "Toeter", "Accordeon", "Blaas" }))
            {
                d.add ("o1_oct", 0);
                d.add ("o2_oct", 0);
                d.add ("f_cutoff", 900);
                d.add ("f_env", 0.5f);
                d.add ("e1_d", 0.25f);
                d.add ("c_mix", 0.4f);
            }

            if (has (name, { "Robot", "Vocoder" }))
            {
                d.add ("f_type", 3);
                d.add ("f_reso", 0.7f);
                d.add ("m0_src", 1);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.4f);
                d.add ("l1_rate", 7);
            }

            if (hard)
            {
                d.add ("d_drive", d.draw (0.5f, 0.8f));
                d.add ("d_mix", 0.8f);
            }
        }

        void stab (Designer& d, const juce::String& name, bool hard)
        {
            d.add ("play_mode", 1);
            d.add ("o1_shape", has (name, { "Organ", "Orgel" }) ? 3.0f : 2.0f);
            d.add ("o2_level", 0.7f);
            d.add ("o2_shape", 2);
            d.add ("o2_semi", has (name, { "Minor" }) ? 3.0f : 7.0f);
            d.add ("f_type", 1);
            d.add ("f_cutoff", d.draw (500.0f, 1300.0f));
            d.add ("f_reso", 0.3f);
            d.add ("f_env", d.draw (0.4f, 0.7f));
            d.add ("e1_d", d.draw (0.12f, 0.3f));
            d.add ("e2_d", d.draw (0.18f, 0.4f));
            d.add ("e2_s", 0);
            d.add ("e2_r", 0.15f);
            d.add ("rv_mix", 0.3f);
            d.add ("dl_mix", 0.2f);

            if (has (name, { "Piano" }))
            {
                d.add ("o1_shape", 1);
                d.add ("o2_shape", 1);
                d.add ("o2_semi", 12);
                d.add ("e2_d", 0.6f);
            }

            if (has (name, { "Pluck" }))
            {
                d.add ("e2_d", 0.15f);
                d.add ("f_env", 0.75f);
                d.add ("c_mix", 0.5f);
            }

            if (has (name, { "Brass" }))
            {
                d.add ("e1_a", 0.06f);
                d.add ("e2_a", 0.02f);
                d.add ("e2_s", 0.7f);
                d.add ("f_env", 0.5f);
            }

            if (hard)
            {
                d.add ("d_drive", 0.7f);
                d.add ("d_mix", 0.8f);
            }

            d.add ("__pattern", 0);
        }

        void acid (Designer& d, const juce::String& name, bool hard)
        {
            d.add ("play_mode", 1);
            d.add ("f_type", 0);
            d.add ("o1_shape", d.random.nextBool() ? 2.0f : 3.0f);
            d.add ("f_cutoff", d.draw (200.0f, 420.0f));
            d.add ("f_reso", d.draw (0.72f, 0.92f));
            d.add ("f_env", d.draw (0.4f, 0.7f));
            d.add ("accent", d.draw (0.7f, 0.95f));
            d.add ("e1_d", d.draw (0.2f, 0.5f));
            d.add ("seq_gate", d.draw (0.45f, 0.7f));

            if (hard)
            {
                d.add ("d_type", 0);
                d.add ("d_drive", d.draw (0.5f, 0.85f));
                d.add ("d_mix", 0.8f);
            }

            if (has (name, { "Tube" }))
            {
                d.add ("d_type", 0);
                d.add ("d_drive", 0.5f);
                d.add ("d_mix", 0.7f);
            }

            if (has (name, { "Noisy" }))
                d.add ("noise_level", 0.25f);

            if (has (name, { "Sync" }))
            {
                d.add ("o2_sync", 1);
                d.add ("o2_level", 0.6f);
                d.add ("o2_semi", 7);
            }

            if (has (name, { "Sub" }))
                d.add ("sub_level", 0.6f);

            if (has (name, { "Triplet" }))
                d.add ("seq_rate", 4);

            if (has (name, { "Swing", "Chicago" }))
                d.add ("seq_swing", 0.4f);

            if (has (name, { "Detroit", "Deep", "Liquid" }))
            {
                d.add ("dl_mix", 0.25f);
                d.add ("rv_mix", 0.2f);
            }

            if (has (name, { "Drill", "Uptempo" }))
                d.add ("seq_rate", 2);
        }

        void bass (Designer& d, const juce::String& name, bool hard, bool bassFlag)
        {
            d.add ("play_mode", 1);
            d.add ("o1_shape", d.draw (1.8f, 3.0f));
            d.add ("f_type", 1);
            d.add ("f_cutoff", d.draw (180.0f, 700.0f));
            d.add ("f_reso", d.draw (0.2f, 0.55f));
            d.add ("f_env", d.draw (0.3f, 0.6f));
            d.add ("e1_d", d.draw (0.12f, 0.35f));
            d.add ("e2_d", d.draw (0.2f, 0.5f));
            d.add ("e2_s", bassFlag ? 0.6f : 0.2f);
            d.add ("seq_gate", d.draw (0.4f, 0.75f));

            if (bassFlag)
            {
                d.add ("sub_level", d.draw (0.3f, 0.7f));
                d.add ("seq_root", 33);
            }

            if (has (name, { "Reese" }))
            {
                d.add ("o2_level", 0.9f);
                d.add ("o2_shape", 2);
                d.add ("o2_fine", 22);
                d.add ("c_mix", 0.3f);
                d.add ("play_mode", 0);
            }

            if (has (name, { "Sub", "Pure" }))
            {
                d.add ("o1_shape", 0);
                d.add ("f_cutoff", 300);
                d.add ("sub_level", 0.8f);
            }

            if (has (name, { "FM", "Growl" }))
            {
                d.add ("o2_fm", 0.55f);
                d.add ("o2_level", 0);
                d.add ("d_drive", 0.5f);
                d.add ("d_mix", 0.6f);
            }

            if (has (name, { "Wobble", "Fidget" }))
            {
                d.add ("m0_src", 1);
                d.add ("m0_dst", 1);
                d.add ("m0_amt", 0.4f);
                d.add ("l1_sync", 1);
                d.add ("l1_div", 5);
                d.add ("f_reso", 0.6f);
            }

            if (has (name, { "Fold" }))
            {
                d.add ("fold_amt", 0.4f);
                d.add ("o1_shape", 1);
            }

            if (has (name, { "Pluck", "Plucked", "Blip", "Click", "Glass", "Zap", "Bliep" }))
            {
                d.add ("e2_s", 0);
                d.add ("e2_d", 0.12f);
                d.add ("f_env", 0.7f);
                d.add ("dl_mix", 0.25f);
            }

            if (has (name, { "Octave", "Disco", "Italo" }))
                d.add ("seq_rate", 0);

            if (has (name, { "Rolling", "Psy", "Gallop" }))
            {
                d.add ("seq_rate", 1);
                d.add ("seq_gate", 0.35f);
                d.add ("e2_s", 0);
                d.add ("e2_d", 0.12f);
            }

            if (has (name, { "Reverse" }))
            {
                d.add ("e2_a", 0.15f);
                d.add ("e2_d", 0.2f);
                d.add ("e2_s", 0);
                d.add ("d_drive", 0.6f);
                d.add ("d_mix", 0.8f);
            }

            if (has (name, { "Rumble", "Industrial" }))
            {
                d.add ("rv_mix", 0.45f);
                d.add ("rv_size", 0.9f);
                d.add ("d_drive", 0.6f);
                d.add ("d_mix", 0.7f);
                d.add ("f_cutoff", 200);
            }

            if (has (name, { "Donk" }))
            {
                d.add ("o1_shape", 0.5f);
                d.add ("fold_amt", 0.5f);
                d.add ("e2_s", 0);
                d.add ("e2_d", 0.15f);
            }

            if (has (name, { "Hypnotic", "Berlin", "Kraut", "Sequence", "Seq", "Loop" }))
            {
                d.add ("dl_mix", 0.28f);
                d.add ("rv_mix", 0.2f);
            }

            if (hard)
            {
                d.add ("d_type", 0);
                d.add ("d_drive", d.draw (0.55f, 0.85f));
                d.add ("d_mix", 0.8f);
            }
        }
    }

    bool has (const juce::String& text, std::initializer_list<const char*> words)
    {
        for (const auto* word : words)
            if (text.containsIgnoreCase (word))
                return true;

        return false;
    }

    Branch chooseBranch (const juce::String& category, const juce::String& name)
    {
        if (has (name, { "Kick" }))
            return Branch::kick;

        if (has (name, { "Snare", "Clap", "Hat", "Perc", "Rim", "Cowbell", "Tom" }))
            return Branch::drum;

        if (has (name, { "Pad", "Drone", "Strings", "Atmos", "Swell" }))
            return Branch::pad;

        if (has (name, { "Riser", "Sweep", "Siren", "Zap", "Laser", "Wind", "Alarm", "Glitch",
                         "Whistle", "Drop", "Bubbles", "FX", "Dive" }))
            return Branch::effect;

        const bool arpFlag = isArp (category, name);
        const bool leadFlag = has (name, { "Lead", "Whistle", "Sax", "Panfluit", "Jodel", "Toeter", "Melody", "Bell",
                                           "Tuba", "Accordeon", "Steeldrum", "Robot", "Screech", "Scream", "Hoover" });
        const bool stabFlag = has (name, { "Stab", "Chord", "Piano", "Organ", "Brass", "Pluck", "Orgel", "Hit" });
        const bool acidFlag = isAcid (category, name);

        if (acidFlag && ! arpFlag && ! leadFlag)
            return Branch::acid;

        if (arpFlag)
            return Branch::arp;

        if (leadFlag)
            return Branch::lead;

        if (stabFlag)
            return Branch::stab;

        return Branch::bass;
    }

    Pairs design (const juce::String& category, const juce::String& name, unsigned int seed)
    {
        Designer d (seed);
        const bool hard = isHard (category, name);
        const bool euphoric = isEuphoric (name);

        switch (chooseBranch (category, name))
        {
            case Branch::kick:   kick (d, name, hard); break;
            case Branch::drum:   drum (d, name); break;
            case Branch::pad:    pad (d, name); break;
            case Branch::effect: effect (d, name); break;
            case Branch::acid:   acid (d, name, hard); break;
            case Branch::arp:    arp (d, name, isAcid (category, name)); break;
            case Branch::lead:   lead (d, name, hard, euphoric); break;
            case Branch::stab:   stab (d, name, hard); break;
            case Branch::bass:   bass (d, name, hard, isBass (name)); break;
        }

        return std::move (d.pairs);
    }

    juce::String defaultPattern (const juce::String& category, const juce::String& name, unsigned int seed)
    {
        static constexpr int scale[10] = { 0, 0, 0, 3, 5, 7, 10, 12, 12, 15 };

        juce::Random random (static_cast<juce::int64> (seed) + 7);

        if (has (name, { "Kick" }))
            return has (name, { "Roll" }) ? "0a 0 0a 0 0a 0 0a 0 0a 0 0a 0 0a 0 0a 0"
                                          : "0a . . . 0a . . . 0a . . . 0a . . .";

        if (has (name, { "Snare", "Clap" }))
            return ". . . . 0a . . . . . . . 0a . . .";

        if (has (name, { "Hat" }))
            return has (name, { "Open" }) ? ". . 0 . . . 0 . . . 0 . . . 0 ."
                                          : "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";

        const bool dense = has (category, { "Hardcore", "Uptempo" });
        juce::StringArray tokens;

        for (int step = 0; step < 16; ++step)
        {
            if (! dense && random.nextFloat() < 0.15f)
            {
                tokens.add (".");
                continue;
            }

            juce::String token (scale[random.nextInt (10)]);

            if (random.nextFloat() < 0.25f)
                token << 'a';

            if (random.nextFloat() < 0.15f)
                token << 's';

            tokens.add (token);
        }

        return tokens.joinIntoString (" ");
    }
}
