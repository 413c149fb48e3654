/*
 * Builds the mixer page through the page factory and checks its parameter wiring, meters, layout
 * and picture. Control values go from the page's sliders into the processor's parameters; meter
 * peaks go the other way, from mixMeters into the page on tick(). The layout is tested as a
 * function of the page rectangle alone, with no page built. The last test joins these paths:
 * processed blocks feed the meters, ticks show them and a pixel of the snapshot proves the bar.
 */
#include "instrument/patterns/PatternText.h"
#include "instrument/ui/Controls.h"
#include "instrument/ui/MixerPage.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using MixerPageTest = ztest::UiTest;

    // Returns the page as its own type, or null when the factory gives another type, so callers
    // assert on the result before they use it. The cast comes before the hand-over: if it fails,
    // made still owns the page and deletes it.
    std::unique_ptr<zui::MixerPage> makeMixerPage (ZavoVSTProcessor& p)
    {
        auto made = zui::createPage (4, p);
        auto* page = dynamic_cast<zui::MixerPage*> (made.get());
        if (page == nullptr)
            return nullptr;
        // made has to let go before the new pointer takes over, or both would delete the same
        // page.
        made.release();
        return std::unique_ptr<zui::MixerPage> (page);
    }

    TEST_F (MixerPageTest, ChannelsBindTheirOwnParametersAndTheFadersAreMarked)
    {
        auto page = makeMixerPage (*proc);
        ASSERT_NE (page, nullptr);
        ASSERT_EQ (page->modules.size(), 5u);
        const char* titles[] = {"Channel 1  -  Synth", "Channel 2  -  Drums", "Crossfader / Master",
                                "Bus A  -  Reverb", "Bus B  -  Delay"};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (page->modules[i]->title, titles[i]);

        // Every knob's parameter exists, and channel 2's are its own "mx2_" ones.
        int channel2 = 0;
        // A knob with an unknown id fails the null check. The count of nine catches what that
        // check cannot: a channel 2 knob bound to a channel 1 parameter, which does exist.
        for (const auto& item : page->items)
            if (auto* k = dynamic_cast<zui::Knob*> (item.get()))
            {
                const auto id = k->getProperties()["paramId"].toString();
                EXPECT_NE (proc->apvts.getParameter (id), nullptr) << id;
                channel2 += id.startsWith ("mx2_") ? 1 : 0;
            }
        EXPECT_EQ (channel2, 9);

        ASSERT_EQ (page->attachments.size(), 3u);
        int faders = 0;
        // A Knob contains its slider and is not one itself, so this cast finds just the bare
        // sliders: the two faders and the crossfader.
        for (const auto& item : page->items)
            if (auto* s = dynamic_cast<juce::Slider*> (item.get()))
            {
                const auto id = s->getProperties()["paramId"].toString();
                const bool fader = (bool) s->getProperties()["fader"];
                faders += fader ? 1 : 0;
                EXPECT_EQ (fader, id != "mx_xfader") << id;
                if (id == "mx_xfader")
                {
                    // A double-click centres the crossfader on 0.
                    EXPECT_TRUE (s->isDoubleClickReturnEnabled());
                    EXPECT_EQ (s->getDoubleClickReturnValue(), 0.0);
                    // The synchronous notification runs the attachment before setValue returns, so
                    // the parameter can be read on the next line.
                    s->setValue (0.7, juce::sendNotificationSync);
                    EXPECT_NEAR (param ("mx_xfader"), 0.7f, 1e-4f);
                }
                else
                {
                    EXPECT_TRUE (id == "mx1_level" || id == "mx2_level") << id;
                    s->setValue (0.25, juce::sendNotificationSync);
                    EXPECT_NEAR (param (id), 0.25f, 1e-4f) << id;
                }
            }
        EXPECT_EQ (faders, 2);
    }

    TEST_F (MixerPageTest, MetersSpanMinus48ToPlus3AndDecayPerTick)
    {
        struct Case
        {
            float level, fraction;
        };
        // 1.413 is just over +3 dB and 0.0039 about -48.2 dB, so both lie barely past the ends of
        // the scale. 0.5 is -6.02 dB, which gives 41.98 / 51 = 0.823.
        const Case cases[] = {
            {0.0f, 0.0f},    {-1.0f, 0.0f},   {1.0f, 48.0f / 51.0f}, {1.413f, 1.0f}, {4.0f, 1.0f},
            {0.0039f, 0.0f}, {0.5f, (48.0f - 6.0206f) / 51.0f},
        };
        for (const auto& c : cases)
            EXPECT_NEAR (zui::ChannelMeter::fraction (c.level), c.fraction, 2e-3f) << c.level;

        auto page = makeMixerPage (*proc);
        ASSERT_NE (page, nullptr);
        ASSERT_EQ (page->meters.size(), 2u);
        EXPECT_EQ (page->meters[1]->channel, 1);
        proc->mixMeters[0] = 1.0f;
        page->tick();
        EXPECT_FLOAT_EQ (page->meters[0]->level, 1.0f);
        EXPECT_FLOAT_EQ (page->meters[1]->level, 0.0f);
        proc->mixMeters[0] = 0.0f;
        int ticks = 0;
        // A tick without a peak multiplies the level by 0.85, about -1.41 dB. After 34 ticks the
        // level is -47.995 dB, still a hair above the bottom of the scale, and the 35th takes it
        // below. The bound of 100 ends the loop if the level does not fall.
        while (zui::ChannelMeter::fraction (page->meters[0]->level) > 0.0f && ticks < 100)
        {
            page->tick();
            ++ticks;
        }
        EXPECT_EQ (ticks, 35);
        // A new peak jumps the bar up at once.
        proc->mixMeters[0] = 0.5f;
        page->tick();
        EXPECT_FLOAT_EQ (page->meters[0]->level, 0.5f);
        // A channel number past the two channels reads silence.
        page->meters[1]->channel = 5;
        page->meters[1]->level = 1.0f;
        page->tick();
        // One decay step from 1.0, just as for a channel whose peak is 0.
        EXPECT_FLOAT_EQ (page->meters[1]->level, 0.85f);
    }

    TEST_F (MixerPageTest, NarrowPagesShrinkTheLaterModulesFirst)
    {
        struct Case
        {
            int width, crossfader, buses;
        };
        // Widths are given out from the left: two channels of 330 and a crossfader of 400, each
        // followed by a gap of 8, use 1084. At 1480 the buses get the remaining 396 and at 1084
        // nothing. At 1000 the crossfader gets what the channels and their gaps leave, 1000 - 676
        // = 324.
        const Case cases[] = {{1480, 400, 396}, {1084, 400, 0}, {1000, 324, 0}, {676, 0, 0}, {300, 0, 0}};
        for (const auto& c : cases)
        {
            const auto b = zui::MixerPage::moduleBounds ({0, 0, c.width, 601});
            EXPECT_EQ (b[0].getWidth(), std::min (330, c.width)) << c.width;
            EXPECT_EQ (b[2].getWidth(), c.crossfader) << c.width;
            EXPECT_EQ (b[3].getWidth(), c.buses) << c.width;
            EXPECT_EQ (b[4].getWidth(), c.buses) << c.width;
            EXPECT_EQ (b[0].getHeight(), 601);
            // The buses share the height less a gap of 8: (601 - 8) / 2 is cut to 296. Bus B
            // starts at 296 + 8 = 304 and takes the odd pixel, so it still reaches the bottom
            // edge.
            EXPECT_EQ (b[3].getHeight(), 296);
            EXPECT_EQ (b[4].getY(), 304);
            EXPECT_EQ (b[4].getBottom(), 601);
        }
        // A page too low for the gap gives bus A nothing instead of a negative height.
        const auto low = zui::MixerPage::moduleBounds ({0, 0, 1480, 6});
        // 6 - 8 is negative and is held at 0.
        EXPECT_EQ (low[3].getHeight(), 0);
        EXPECT_EQ (low[4].getBottom(), 6);
    }

    TEST_F (MixerPageTest, SnapshotWithAPatternPlayingAndTheMetersMoving)
    {
        useTheme (1);
        auto page = makeMixerPage (*proc);
        ASSERT_NE (page, nullptr);
        page->setBounds (0, 0, 1480, 800);
        // The fixed seed gives the same random sequence on each run, so the pattern in the
        // snapshot does not change.
        juce::Random seeded (11);
        zavo::generateAcidPattern (proc->apvts, seeded, false);
        setParam ("play_mode", 1);
        proc->clockRunning = true;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 120; ++block)
        {
            buffer.clear();
            proc->processBlock (buffer, midi);
            // Ticking on each sixth block lets the meters rise and decay as the pattern plays. The
            // tick after the loop picks up the peaks of the final blocks.
            if (block % 6 == 0)
                page->tick();
        }
        page->tick();
        proc->clockRunning = false;
        EXPECT_GT (page->meters[0]->level, 0.0f);
        const auto image = ztest::saveSnapshot (*page, "instrument_mixer_page", 1480, 800);
        // The synth meter's bar is lit near its bottom.
        auto* meter = page->meters[0];
        // The image shows the whole page, so the point is converted from the meter's coordinates
        // to the page's before it is sampled.
        const auto at = page->getLocalPoint (meter, juce::Point<int> (meter->getWidth() / 2, meter->getHeight() - 5));
        EXPECT_GT (ztest::colourDistance (image.getPixelAt (at.x, at.y), zui::fieldBg()), 40);
    }
} // namespace
