/*
 * Checks which parameters a track offers to the eight knobs and how a choice is stored. The
 * choices are built from a track, and reading or changing a knob then works on two mappings owned
 * by the caller: parameter ids for the built-in instrument and parameter indices for a VST3 one.
 * The kind of track decides which mapping is used, and the other must stay as it was.
 */
#include "engine/DawEngine.h"
#include "mixing/plugins/KnobChoices.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/TempHome.h"

namespace
{
    using zdaw::KnobChoices;

    class KnobChoicesTest : public ztest::TempHomeTest
    {
    protected:
        juce::StringArray knobs { "f_cutoff", "f_reso", "f_env", "accent", "f_drive", "fold_amt", "glide", "e2_d" };
        // Each knob starts on the parameter with its own number, so knob 3 reads back as 3 before
        // anything is chosen.
        std::array<int, 8> plugKnobs { { 0, 1, 2, 3, 4, 5, 6, 7 } };
        zdaw::DawEngine engine;
    };

    TEST_F (KnobChoicesTest, ABuiltInInstrumentOffersEveryParameterIdInOrderAndTicksTheMappedOne)
    {
        auto* synth = engine.addTrack (0, "SYNTH", 0);
        const auto choices = KnobChoices::of (*synth);
        ASSERT_TRUE (choices.available && choices.builtIn);
        const auto& parameters = synth->instrument->getParameters();
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ (choices.ids.size(), parameters.size());
        for (int i = 0; i < parameters.size(); ++i)
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
            ASSERT_NE (withId, nullptr);
            EXPECT_EQ (choices.ids[i], withId->getParameterID());
            EXPECT_LE (choices.names[i].length(), 40);
        }
        // The current choice is a position in the offered list, not an id, so it is looked up
        // there before comparing.
        EXPECT_EQ (choices.ids[choices.current (0, knobs, plugKnobs)], "f_cutoff");

        // Choice 5 for knob 3 stores the sixth id; an id the instrument lacks ticks nothing.
        EXPECT_TRUE (choices.choose (2, 5, knobs, plugKnobs));
        EXPECT_EQ (knobs[2], choices.ids[5]);
        EXPECT_EQ (choices.current (2, knobs, plugKnobs), 5);
        knobs.set (4, "gone");
        EXPECT_EQ (choices.current (4, knobs, plugKnobs), -1);
        // Both calls go one past the end, the first in the list of ids and the second in knobs 0
        // to 7. They are refused and knob 1 keeps its id.
        EXPECT_FALSE (choices.choose (1, choices.ids.size(), knobs, plugKnobs));
        EXPECT_FALSE (choices.choose (8, 0, knobs, plugKnobs));
        EXPECT_EQ (knobs[1], "f_reso");
        EXPECT_EQ (plugKnobs[2], 2);   // the VST3 mapping is apart
    }

    TEST_F (KnobChoicesTest, AVst3InstrumentOffersOnlyItsFirst128ParametersByIndex)
    {
        const auto folder = tempHome.home().getChildFile ("vst3");
        ztest::TestPlugins::copyInto (ztest::TestPlugins::synth(), folder);
        // Exactly one plugin must be found, since the next step takes the first known type.
        ASSERT_EQ (engine.scanPlugins (nullptr, { folder.getFullPathName() }), 1);
        juce::String error;
        auto* track = engine.addPluginTrack (engine.knownPlugins.getTypes()[0], error);
        ASSERT_NE (track, nullptr) << error;
        // With 128 parameters or fewer the limit would never come into play.
        ASSERT_GT (track->plugin->getParameters().size(), 128);

        const auto choices = KnobChoices::of (*track);
        ASSERT_TRUE (choices.available);
        EXPECT_FALSE (choices.builtIn);
        ASSERT_EQ (choices.ids.size(), 128);
        // A VST3 id is the parameter's index written as text, so position and id agree from 0 to
        // 127.
        EXPECT_EQ (choices.ids[0], "0");
        EXPECT_EQ (choices.ids[127], "127");
        EXPECT_EQ (choices.names[0], "Level");
        EXPECT_EQ (choices.current (3, knobs, plugKnobs), 3);
        EXPECT_TRUE (choices.choose (3, 127, knobs, plugKnobs));
        EXPECT_EQ (plugKnobs[3], 127);
        plugKnobs[5] = 200;   // beyond what the menu offers
        EXPECT_EQ (choices.current (5, knobs, plugKnobs), -1);
        // Knob 3 was just given 127 in the VST3 mapping, while its built-in id stays.
        EXPECT_EQ (knobs[3], "accent");
    }

    TEST_F (KnobChoicesTest, TracksWithoutAnInstrumentOfferNothing)
    {
        // None of these kinds carries an instrument, so the list of ids is empty as well as marked
        // unavailable.
        for (int kind : { 2, 3, 4, 5 })
        {
            auto* t = engine.addTrack (kind, "T", 0);
            EXPECT_FALSE (KnobChoices::of (*t).available) << kind;
            EXPECT_TRUE (KnobChoices::of (*t).ids.isEmpty());
        }
    }
}
