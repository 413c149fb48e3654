/*
 * Duplicates a plug-in track through the track menu and checks what the copy holds, once with the
 * plug-in still on disk and once after its files are gone. Each test copies the test synth into
 * its temporary home, scans it and builds a track from it. The duplicate must load a second
 * instance from those files and take over the source's state; when loading fails, the track is
 * still made but without a plug-in, and a status message gives the reason.
 */
#include "tests/editors/ui/ArrangeFixture.h"
#include "tests/engine/TestPlugins.h"

namespace
{
    using zdaw::ArrangeView;

    // A VST3 instrument track made from the engine's test synth, scanned from a private folder.
    class ArrangeDuplicatePluginTest : public ztest::RecordingArrangeTest
    {
    protected:
        // Returns a track for the first plug-in found, leaving the loop on its first pass. On
        // failure it returns null with the failure recorded, so callers must check the pointer
        // before using it.
        zdaw::Track* pluginTrack()
        {
            const auto folder = tempHome.home().getChildFile ("vst3");
            bundle = ztest::TestPlugins::copyInto (ztest::TestPlugins::synth(), folder);
            EXPECT_EQ (engine.scanPlugins (nullptr, { folder.getFullPathName() }), 1);
            for (const auto& d : engine.knownPlugins.getTypes())
            {
                juce::String error;
                auto* t = engine.addPluginTrack (d, error);
                EXPECT_NE (t, nullptr) << error;
                return t;
            }
            ADD_FAILURE() << "the test synth was not scanned";
            return nullptr;
        }

        // The copied plug-in on disk, set by pluginTrack. A test can delete it to make a later
        // load fail.
        juce::File bundle;
    };

    TEST_F (ArrangeDuplicatePluginTest, ADuplicateGetsItsOwnInstanceWithTheSourcesState)
    {
        auto* source = pluginTrack();
        ASSERT_NE (source, nullptr);
        ASSERT_NE (source->plugin, nullptr);
        auto params = source->plugin->getParameters();
        ASSERT_FALSE (params.isEmpty());
        params[0]->setValueNotifyingHost (0.25f);
        ztest::TestPlugins::playNote (*source->plugin);   // a state beyond the parameters
        source->clips = { noteClip (0, 4) };
        source->colour = 2;

        view.applyTrackMenu (0, ArrangeView::tmDuplicate);
        ASSERT_EQ (engine.tracks.size(), 2u);
        auto& copy = *engine.tracks[1];
        EXPECT_EQ (copy.kind, zdaw::Track::pluginKind);
        EXPECT_EQ (copy.name, source->name + " 2");
        EXPECT_EQ (copy.colour, 3);
        ASSERT_NE (copy.plugin, nullptr);
        // Two tracks sharing one instance would pass the name and parameter checks, so the
        // pointers are compared as well.
        EXPECT_NE (copy.plugin.get(), source->plugin.get());
        EXPECT_EQ (copy.plugin->getName(), source->plugin->getName());
        EXPECT_NEAR (copy.plugin->getParameters()[0]->getValue(), 0.25f, 1e-4);
        auto state = ztest::TestPlugins::ownState (*copy.plugin);
        ASSERT_NE (state, nullptr);
        // The one note played on the source shows up in the copy's count. Copying the parameter
        // values alone would leave it out.
        EXPECT_EQ (state->getIntAttribute ("noteOns"), 1);
        EXPECT_EQ (copy.clips.size(), 1u);
    }

    TEST_F (ArrangeDuplicatePluginTest, APlugInThatCannotBeLoadedAgainGivesThePlainTrackAndSaysWhy)
    {
        auto* source = pluginTrack();
        ASSERT_NE (source, nullptr);
        const auto name = source->plugin->getPluginDescription().name;
        // Deleted after the source has loaded, so the source keeps its instance and only the
        // duplicate's load from disk fails.
        ASSERT_TRUE (bundle.deleteRecursively());

        view.applyTrackMenu (0, ArrangeView::tmDuplicate);
        ASSERT_EQ (engine.tracks.size(), 2u);
        EXPECT_EQ (engine.tracks[1]->kind, zdaw::Track::pluginKind);
        EXPECT_EQ (engine.tracks[1]->plugin, nullptr);
        EXPECT_EQ (engine.tracks[1]->name, source->name + " 2");
        ASSERT_EQ (statuses.size(), 1);
        EXPECT_TRUE (statuses[0].startsWith ("Kon " + name + " niet laden: ")) << statuses[0];
        // The message must go on after the fixed part, so an error text is present; its wording is
        // left open.
        EXPECT_GT (statuses[0].length(), ("Kon " + name + " niet laden: ").length());
    }
} // namespace
